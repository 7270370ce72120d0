// The chunk reader: main section, block walk and the blocks 1, 2, 3 and 5.
#include "chunk_reader_p.h"
#include "chunk_writer_p.h"

#include <core/logger/log.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_ids.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace JOX::detail {

using namespace ChunkFormat;

namespace {

constexpr const char* ReadFailed = "Something went wrong during preset read - next blocks won't be read.";
constexpr const char* HeaderReadException = "Exception during preset header read: ";

} // namespace

ChunkReader::ChunkReader(ChunkInput& input, IParamContainer& container, Scratch& scratch)
    : input_(input), container_(container), scratch_(scratch)
{
}

// Fields -------------------------------------------------------------------------

std::uint32_t ChunkReader::readU32()
{
    // A failed read becomes a ChunkError here, so a block body can read field after field without
    // testing each one. The main section calls `input_` itself instead, because there a failed
    // read is answered with a return value.
    std::uint32_t value = 0;
    if (!input_.readU32(value))
        throw ChunkError("Error during TEMPLATE read!");
    return value;
}

double ChunkReader::readF64()
{
    double value = 0;
    if (!input_.readF64(value))
        throw ChunkError("Error during TEMPLATE read!");
    return value;
}

// Has to run before the first tagged string of a block: `readTaggedString` measures its limits
// against the size read here and a position counted from 0.
void ChunkReader::beginBlock()
{
    blockSize_ = readU32();
    blockPosition_ = 0;
}

// Reads tag, length and text in that order and checks each before it trusts the next. A wrong tag
// or a length that breaks a limit throws before `text` is changed.
void ChunkReader::readTaggedString(std::string& text, std::uint32_t expectedTag)
{
    if (blockPosition_ + 8 >= blockSize_)
        throw ChunkError("Size mismatch!");
    std::uint32_t tag = 0;
    if (!input_.readU32(tag))
        throw ChunkError("Read configId from buffer failed!");
    blockPosition_ += 4;
    if (tag != expectedTag)
        throw ChunkError("Something went wrong during config header read - terminating!");
    std::uint32_t length = 0;
    if (!input_.readU32(length))
        throw ChunkError("Read data size from buffer failed!");
    blockPosition_ += length;
    const auto left = input_.left();
    // The length is tested before the resize below, so a damaged length cannot ask for a huge
    // allocation. `MaxTextLength` itself passes, since it is the longest length the writer stores:
    // at most `MaxTextLength` - 1 characters and the zero byte. A source that does not know what
    // is left is held to the other two limits only.
    if (blockPosition_ >= blockSize_ || length > MaxTextLength || (left && length > *left))
        throw ChunkError("Size mismatch!");
    // An empty text is stored as length 0 without a zero byte. `text` is not touched then, so a
    // caller that wants an empty result hands in an empty string.
    if (length == 0)
        return;
    // Straight into the caller's text, whose room is used again.
    text.resize(length);
    if (!input_.read(reinterpret_cast<std::uint8_t*>(text.data()), length))
        throw ChunkError("Can't read string!");
    // The stored length counts the zero byte: "Pad" comes with length 4, is read into four
    // characters and cut back to 3 here. If the data holds no zero byte, the string's own
    // terminator stops the search at `length`.
    text.resize(std::strlen(text.c_str()));
}

// An end mark has the form of a tagged string, so it goes through the same tag and size checks. A
// text it might carry is read past and dropped.
void ChunkReader::readEndMark(std::uint32_t tag)
{
    std::string ignored;
    readTaggedString(ignored, tag);
}

void ChunkReader::checkCount(std::uint64_t count, std::uint64_t entryBytes, std::uint32_t maximum,
                             const char* what) const
{
    const auto left = input_.left();
    // The maximum also bounds the count when the source does not know its end. `entryBytes` is the
    // least an entry can take: 5 channels at 16 bytes need 80 bytes still to come, or the count is
    // refused before anything is sized by it.
    if (count > maximum || (left && count * entryBytes > *left))
        throw ChunkError(std::string(what) + " count " + std::to_string(count) + " does not fit the chunk!");
}

void ChunkReader::readValueTable(const char* what, std::vector<ValueEntry>& table)
{
    // An empty reference can only match an empty table, and the answer is dropped anyway; this is
    // the plain way to read a table in id order.
    static const std::vector<ValueEntry> none;
    (void)readValueTableLike(what, table, none);
}

// Leaves `table` in strictly ascending id order without repeats. True means that the ids were read
// in that order and equal those of `reference`, position by position. False promises no
// difference: a stream answers false each time, and so does a table that had to be sorted.
// `reference` must not be `table` itself, because each entry is overwritten before its id is
// compared.
bool ChunkReader::readValueTableLike(const char* what, std::vector<ValueEntry>& table,
                                     const std::vector<ValueEntry>& reference)
{
    const std::uint32_t count = readU32();
    checkCount(count, 12, MaxParameters, what);
    bool ordered = true;
    bool like = false;
    if (const std::uint8_t* bytes = input_.borrow(std::size_t{count} * ValueEntrySize)) {
        // Every entry is written below: a table of the same size as the last
        // is neither cleared nor filled first. The comparison with the
        // reference rides along, without a branch, on ids read anyway.
        table.resize(count);
        // With another size the comparison is dropped at once: `other` stays null, so the loop
        // never reads past the end of a shorter reference.
        like = reference.size() == count;
        const ValueEntry* const other = like ? reference.data() : nullptr;
        ValueEntry* const entries = table.data();
        // The previous id stays in a register and both findings gather bits
        // without a branch: read back from the table, each id would wait
        // for the store of the one before.
        std::int64_t previous = -1;
        std::uint32_t unordered = 0;
        std::uint32_t differs = 0;
        for (std::uint32_t i = 0; i < count; ++i, bytes += ValueEntrySize) {
            const std::uint32_t id = decodeU32(bytes);
            entries[i] = {id, decodeF64(bytes + 4)};
            // The comparison is made in signed 64 bits, so the start value -1 lets id 0 pass as
            // the first id. An id equal to the one before counts as unordered too, because the
            // clean-up below is also what removes repeats.
            unordered |= static_cast<std::uint32_t>(id <= previous);
            previous = id;
            // XOR gives 0 only for equal ids, and OR keeps a set bit once there is one, so
            // `differs` is still 0 at the end only if all ids matched.
            if (other != nullptr)
                differs |= other[i].id ^ id;
        }
        ordered = unordered == 0;
        like = like && differs == 0;
    } else {
        // Without a known end the count may still be a lie: the table grows
        // only as far as the data goes.
        table.clear();
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t id = readU32();
            const double value = readF64();
            ordered = ordered && (table.empty() || table.back().id < id);
            table.push_back({id, value});
        }
    }
    if (ordered)
        return like;
    // Id order, the last of a repeated id winning.
    std::stable_sort(table.begin(), table.end(),
                     [](const ValueEntry& a, const ValueEntry& b) { return a.id < b.id; });
    // An entry is kept only if the next one has another id. Ids 7, 3, 7 with values a, b, c sort
    // to 3b, 7a, 7c, as the stable sort keeps the chunk's order among equal ids; what stays is 3b,
    // 7c. `kept` never passes `i`, so the entries can move down in place.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (i + 1 == table.size() || table[i + 1].id != table[i].id)
            table[kept++] = table[i];
    table.resize(kept);
    return false;
}

void ChunkReader::readPresetInfo(std::string& name, std::string& category)
{
    readTaggedString(name, Tag::PresetName);
    readTaggedString(category, Tag::PresetCategory);
    readEndMark(Tag::EntryEnd);
}

// Hands the queued values to the container in one call for the one bank and configuration they
// belong to. It has to run before the queue moves to another configuration and before the
// container is read or written directly; otherwise a read misses queued values, or an older queued
// value lands on top of a newer one.
void ChunkReader::flushStores()
{
    PendingStores& pending = scratch_.pending;
    if (pending.empty())
        return;
    container_.setBankValues(pending.bank(), pending.configuration(), pending.ids(), pending.values());
    pending.clear();
}

// The whole load -------------------------------------------------------------------

void ChunkReader::prepare(const IParamContainer& container, Scratch& scratch)
{
    // Index and targets follow from the descriptions alone: they are worked
    // out again only when those may have changed.
    const std::uint64_t revision = container.getDescriptionRevision();
    if (revision == scratch.revision)
        return;
    scratch.index.build(container);
    // Targets are stamped with this counter when they are worked out, so raising it makes the old
    // ones recognisable without clearing the tables. When it wraps to 0, old stamps could match
    // again: the tables are emptied and counting starts over at 1.
    if (++scratch.load == 0) {
        scratch.mainTargets.clear();
        scratch.defaultTargets.clear();
        scratch.valueTargets.clear();
        scratch.load = 1;
    }
    // Set only after the index is built: if the build throws, the old revision stays and the next
    // call builds again.
    scratch.revision = revision;
    // Which parameters are excluded follows from the descriptions too;
    // room for all, as a load may exclude more for the next.
    scratch.excluded.clear();
    scratch.excluded.reserve(scratch.index.all().size());
    for (const auto& [id, d] : scratch.index.all())
        if (d->isExcludedFromBankRecall())
            scratch.excluded.push_back(id);
}

// Loads the main section first, as its version word decides what follows. Version 2 has one preset
// section without a block header, versions 3, 4 and 6 a row of blocks. With another non-zero
// version the main section's values stand alone and the load still counts as done. A failure does
// not undo what was already stored.
ChunkReader::Outcome ChunkReader::read()
{
    // A load that ended early may have left values queued; they must not reach the container with
    // this one.
    scratch_.pending.clear();
    traceEntries_ = logEnabled(LogLevel::Debug);
    traceBankValues_ = logEnabled(LogLevel::Trace);
    // Block 5 can only exclude parameters, so the listed ones are included again first. Without
    // this, a chunk that has no such block would leave the earlier exclusions standing.
    for (const std::uint32_t id : scratch_.excluded)
        container_.setIncludedInBankRecall(id, true);

    switch (readMainSection()) {
    case MainSection::NoPreset:
        JOX_LOG(LogLevel::Error, "Something went wrong during MAIN section load, next sections won't be parsed!");
        return Outcome::NoPreset;
    case MainSection::Damaged:
        return Outcome::Failed;
    case MainSection::Read:
        break;
    }

    switch (version_) {
    case 2:
        JOX_LOG(LogLevel::Info, "Loading preset using V2.");
        if (!loadPresetSection()) {
            JOX_LOG(LogLevel::Warning, ReadFailed);
            return Outcome::Failed;
        }
        setDefaultChannelNames();
        break;
    case 3:
    case 4:
    case 6:
        useMapperConversion_ = version_ != 3;
        version6Chunk_ = version_ == 6;
        JOX_LOG(LogLevel::Info, "Loading preset using V3: " << version_);
        if (!walkBlocks())
            return Outcome::Failed;
        // Has to follow the walk, as it compares the main section with what the blocks left in
        // bank 0.
        keepFinerMainValues();
        if (!channelsRead_)
            setDefaultChannelNames();
        break;
    default:
        setDefaultChannelNames();
        break;
    }
    return Outcome::Loaded;
}

// A single channel gets the unit name as it is; several get a number from 1 on, so a unit "Comp"
// with two channels gives "Comp1" and "Comp2".
void ChunkReader::setDefaultChannelNames()
{
    JOX_LOG(LogLevel::Info, "Channels went not present in the chunk, let's initialize");
    const std::string unit = container_.getUnitName();
    const std::uint32_t channels = container_.getChannelCount();
    if (channels == 1) {
        container_.setChannelName(0, unit);
        return;
    }
    for (std::uint32_t k = 0; k < channels; ++k)
        container_.setChannelName(k, unit + std::to_string(k + 1));
}

// Main section ------------------------------------------------------------------

ChunkReader::MainSection ChunkReader::readMainSection()
{
    std::uint32_t parameters = 0;
    const MainSection header = readMainHeader(parameters);
    if (header != MainSection::Read)
        return header;
    if (!readMainTables(parameters))
        return MainSection::Damaged;
    finishMainSection();
    return MainSection::Read;
}

ChunkReader::MainSection ChunkReader::readMainHeader(std::uint32_t& parameters)
{
    std::uint32_t version = 0;
    if (!input_.readU32(version)) {
        JOX_LOG(LogLevel::Error, "Reading active config failed!");
        return MainSection::Damaged;
    }
    version_ = version;
    if (version == 0) {
        JOX_LOG(LogLevel::Info, "There is no preset to read. Just ignoring....");
        return MainSection::NoPreset;
    }
    std::uint32_t active = 0;
    std::uint32_t configurations = 0;
    if (!input_.readU32(active) || !input_.readU32(configurations) || !input_.readU32(parameters)) {
        JOX_LOG(LogLevel::Error, "Reading active config failed!");
        return MainSection::Damaged;
    }
    // Worked out in 64 bits, as two 32-bit counts can pass 2^32 when multiplied. 3 configurations
    // of 200 parameters need 3 * 200 * 12 = 7200 bytes, which must still be there if the source
    // knows its end.
    const std::uint64_t tableBytes = std::uint64_t{configurations} * parameters * ValueEntrySize;
    const auto left = input_.left();
    if (configurations > MaxConfigurations || parameters > MaxParameters || (left && tableBytes > *left)) {
        JOX_LOG(LogLevel::Error, "Value table of " << configurations << " x " << parameters
                                                   << " entries does not fit the chunk!");
        return MainSection::Damaged;
    }

    const std::uint32_t containerConfigurations = container_.getConfigCount();
    container_.getParameterIds(scratch_.ids);
    const auto containerParameters = static_cast<std::uint32_t>(scratch_.ids.size());
    if (configurations != containerConfigurations) {
        JOX_LOG(LogLevel::Warning,
                "Number of configuration during preset read doesn't match. Taking current number of configs.");
        JOX_LOG(LogLevel::Warning, "In preset: " << configurations << " current configuration: "
                                                 << containerConfigurations);
    }
    if (parameters != containerParameters) {
        JOX_LOG(LogLevel::Warning,
                "Number of params during preset read doesn't match. Taking current number of configs.");
        JOX_LOG(LogLevel::Warning, "In preset: " << parameters << " current configuration: " << containerParameters);
    }
    chunkConfigCount_ = configurations;
    // The chunk's own count is kept beside the used one, because each of its tables has to be read
    // past to reach the next section. With 4 configurations in the chunk and 3 in the container,
    // tables 0 to 2 are stored and table 3 is read and dropped.
    usedConfigCount_ = std::min(configurations, containerConfigurations);
    activeConfig_ = active;
    usedParameters_ = std::min(parameters, containerParameters);
    return MainSection::Read;
}

bool ChunkReader::readMainTables(std::uint32_t parameters)
{
    secondChannelEntries_ = 0;
    // Keeps hold of all main tables for `keepFinerMainValues`, which goes back to them after the
    // blocks are read. The bytes must therefore stay in place until the load ends.
    mainTables_ = input_.peek(std::size_t{chunkConfigCount_} * parameters * ValueEntrySize);
    mainParameters_ = parameters;
    // Sized before the planning below, which already fills targets by position. References to
    // targets are handed out from then on, so the vector must not grow inside the loop.
    if (scratch_.mainTargets.size() < usedParameters_)
        scratch_.mainTargets.resize(usedParameters_);
    const bool planned = planMainSection();
    for (std::uint32_t c = 0; c < chunkConfigCount_; ++c) {
        // The queue holds values of one configuration at a time, so the last table's remainder
        // goes out before this one starts.
        flushStores();
        const auto configuration = static_cast<std::uint8_t>(c);
        if (c < usedConfigCount_)
            JOX_LOG(LogLevel::Debug, "Loading preset - config: " << c);
        // In memory the table is known to fit (checked above); a stream is
        // read entry by entry.
        const std::uint8_t* table = input_.borrow(std::size_t{parameters} * ValueEntrySize);
        if (table != nullptr && planned && c < usedConfigCount_) {
            storeMainTable(configuration, table);
            continue;
        }
        // Entries beyond the used counts are read as well, though not stored: on a stream this is
        // what moves the position to the next table.
        for (std::uint32_t i = 0; i < parameters; ++i) {
            std::uint32_t id = 0;
            double value = 0;
            if (table != nullptr) {
                id = decodeU32(table + std::size_t{i} * ValueEntrySize);
                value = decodeF64(table + std::size_t{i} * ValueEntrySize + 4);
            } else if (!input_.readU32(id) || !input_.readF64(value)) {
                // A damaged table stops at its first failed read.
                flushStores();
                JOX_LOG(LogLevel::Error, "Reading preset values failed at configuration " << c << ", entry " << i
                                                                                          << "!");
                return false;
            }
            if (c < usedConfigCount_ && i < usedParameters_)
                takeMainEntry(configuration, i, id, value);
        }
    }
    flushStores();
    return true;
}

// Prepares the fast way once for all configurations. `mainStops` lists the positions whose entry
// needs more than a plain store, worked out from the container's ids; with 5 parameters and a
// special one at position 2 it is {2, 5}.
bool ChunkReader::planMainSection()
{
    // Every entry is logged while tracing: entries go one by one then.
    if (traceEntries_ || usedParameters_ == 0)
        return false;
    const std::uint32_t* const ids = scratch_.ids.data();
    std::vector<std::uint32_t>& stops = scratch_.mainStops;
    stops.clear();
    for (std::uint32_t i = 0; i < usedParameters_; ++i)
        if (!mainTarget(i, ids[i]).storesValue)
            stops.push_back(i);
    // The closing stop lies past the last position, so the search for the next stop in
    // `storeMainTable` ends without a bounds check.
    stops.push_back(usedParameters_);
    BankValuePlan::Rules rules;
    rules.normalized = true;
    container_.planBankValues(std::span<const std::uint32_t>(ids, usedParameters_), rules, scratch_.mainPlan);
    return true;
}

void ChunkReader::storeMainTable(std::uint8_t configuration, const std::uint8_t* table)
{
    // Runs of entries that list the container's ids in its order and whose
    // targets store the value go straight in by the plan; the entry a run
    // stops at takes the one-by-one way. The table is read entry by entry
    // from the first run that stores nothing.
    const std::size_t used = usedParameters_;
    const auto* const bytes = reinterpret_cast<const std::byte*>(table);
    PlainValueTable values{bytes + 4, ValueEntrySize, 0, true, bytes};
    const std::uint32_t* stop = scratch_.mainStops.data();
    std::size_t i = 0;
    // With 5 entries and stops {2, 5}, entries 0 and 1 go in as a run, entry 2 alone, then 3 and 4
    // as a run. If the chunk has another id at position 1, the first run ends there: entry 1 is
    // taken alone and the loop goes on at 2.
    while (i < used) {
        while (*stop < i)
            ++stop;
        std::size_t done = i;
        if (i < *stop) {
            // Entries taken one by one may still be queued. They go out before the run, so that
            // values arrive in the chunk's order and the later of a repeated id wins.
            flushStores();
            // The count is the end position in the table, not the length of the run, since the
            // store starts at `i` and answers the position it stopped at.
            values.count = *stop;
            done = container_.storePlainBankValues(0, configuration, scratch_.mainPlan, values, i);
            // A run does not pass through `takeMainEntry`, which counts its own entries, so its
            // second-channel entries are added here.
            countSecondChannel(configuration, i, done);
            if (done == i)
                break;
        }
        if (done >= used)
            return;
        takeMainEntry(configuration, done, decodeU32(table + done * ValueEntrySize),
                      decodeF64(table + done * ValueEntrySize + 4));
        i = done + 1;
    }
    for (; i < used; ++i)
        takeMainEntry(configuration, i, decodeU32(table + i * ValueEntrySize),
                      decodeF64(table + i * ValueEntrySize + 4));
}

// Only the active configuration is counted, which makes the sum comparable with the number of
// parameters of one channel. The container's ids can stand in for the chunk's, because a run
// covers only entries where both agree.
void ChunkReader::countSecondChannel(std::uint8_t configuration, std::size_t first, std::size_t last)
{
    if (configuration != activeConfig_)
        return;
    const std::uint32_t* const ids = scratch_.ids.data();
    for (std::size_t i = first; i < last; ++i)
        secondChannelEntries_ += ids[i] >= ParamIds::ChannelStride ? 1 : 0;
}

void ChunkReader::takeMainEntry(std::uint8_t configuration, std::size_t position, std::uint32_t id, double value)
{
    // The common entry, as `applyMainEntry` takes it, without a call.
    const MainTarget& target = mainTarget(position, id);
    // The range test also sends a value that is no number to `applyMainEntry`, as every comparison
    // with it is false. Each entry takes just one of the two ways, so it is counted once.
    if (target.storesValue && !traceEntries_ && value >= 0.0 && value <= 1.0) {
        if (configuration == activeConfig_ && id >= ParamIds::ChannelStride)
            ++secondChannelEntries_;
        scratch_.pending.add(0, configuration, id, value);
        return;
    }
    applyMainEntry(configuration, position, id, value);
}

void ChunkReader::finishMainSection()
{
    if (container_.getChannelCount() == 2) {
        const std::size_t configured = container_.getChannelParameterIds(1).size();
        if (secondChannelEntries_ != configured)
            JOX_LOG(LogLevel::Warning, "Parameters differs for channel 2, loaded: " << secondChannelEntries_
                                                                                    << ", configured: " << configured);
        // Without a single entry for the second channel, that channel takes over the first one's
        // settings in each configuration that was loaded.
        if (secondChannelEntries_ == 0) {
            JOX_LOG(LogLevel::Info, "There are not parameters for channel 2, let's copy settings.");
            for (std::uint32_t c = 0; c < usedConfigCount_; ++c)
                (void)container_.copyChannels(static_cast<std::uint8_t>(c), 0, 1, false);
        }
    }
    // The limit is applied before the cast to 8 bits: a stored 256 becomes 2, whereas the cast
    // alone would turn it into 0.
    container_.switchConfiguration(static_cast<std::uint8_t>(std::min<std::uint32_t>(activeConfig_, 2)), true);
}

// Decides once per position what happens to an entry, so that the further configurations need not
// look up the description again. The slot notes the id and the load stamp it was worked out for.
// The order of the tests matters: a parameter ignored on preset change stays untouched even if it
// is also not persistent and would otherwise be set to its default.
const ChunkReader::MainTarget& ChunkReader::workOutMainTarget(std::size_t position, std::uint32_t id)
{
    MainTarget& target = scratch_.mainTargets[position];
    target = MainTarget{};
    target.id = id;
    target.load = scratch_.load;
    const DefaultParameterConfig* d = id == ParamIds::PluginId ? nullptr : describe(id);
    target.description = d;
    if (d == nullptr)
        target.rule = MainRule::Skip;
    else if (d->getIgnoreOnPresetChange())
        target.rule = MainRule::Ignored;
    else if (!d->getPersistent())
        target.rule = d->getDefaultOnPresetChange() ? MainRule::SetDefault : MainRule::NotPersistent;
    else
        target.rule = MainRule::Value;
    if (target.rule == MainRule::SetDefault)
        target.defaultValue = plainToNormalized(*d, d->getDefault(), false);
    // Only the channels after the first are marked; the first channel's own entry is stored like
    // any other and gives the value the others follow.
    target.solitary = d != nullptr && d->isSolitary() && id >= ParamIds::ChannelStride;
    // The virtual id always takes `applyMainEntry`, which converts it in
    // chunks before version 4: a target does not depend on the chunk.
    target.storesValue = target.rule == MainRule::Value && !target.solitary && id != ParamIds::ConnectionVirtualId;
    return target;
}

void ChunkReader::keepFinerMainValues()
{
    // Block 4 holds bank 0 again, as plain values on each parameter's
    // decimals. Where it holds what the main section's value gives, that
    // finer value stands: a state restored and saved again is the state it
    // was, and a host's value between two steps is not rounded away.
    if (mainTables_ == nullptr || !banksRead_ || usedParameters_ == 0)
        return;
    // The bank values read below must include what is still queued.
    flushStores();
    std::vector<std::uint32_t>& ids = scratch_.finerIds;
    std::vector<double>& values = scratch_.finerValues;
    ids.resize(usedParameters_);
    values.resize(usedParameters_);
    for (std::uint32_t i = 0; i < usedParameters_; ++i)
        ids[i] = decodeU32(mainTables_ + std::size_t{i} * ValueEntrySize);
    for (std::uint32_t c = 0; c < usedConfigCount_; ++c) {
        const auto configuration = static_cast<std::uint8_t>(c);
        // Rows are as wide as the chunk's parameter count, not the used one; with the smaller
        // count, each row after the first would start too early.
        const std::uint8_t* table = mainTables_ + std::size_t{c} * mainParameters_ * ValueEntrySize;
        container_.getBankValues(0, configuration, ids, values);
        for (std::uint32_t i = 0; i < usedParameters_; ++i) {
            const double value = decodeF64(table + std::size_t{i} * ValueEntrySize + 4);
            // Equal values need no store, and a value out of range or no number must not replace
            // the one already cleaned up on loading. The negated form catches both.
            if (value == values[i] || !(value >= 0.0 && value <= 1.0))
                continue;
            const MainTarget& target = mainTarget(i, ids[i]);
            // `storesValue` is tested first because it implies a description; a skipped entry has
            // none to dereference.
            if (target.storesValue && ChunkWriter::sameBankEntry(*target.description, value, values[i]))
                store(0, configuration, ids[i], value);
        }
    }
    flushStores();
}

void ChunkReader::applyMainEntry(std::uint32_t configuration, std::size_t position, std::uint32_t id, double value)
{
    if (traceEntries_) {
        flushStores();
        JOX_LOG(LogLevel::Debug, "Loading preset - parameter: " << id << ", value: " << value);
    }
    // Counted before the rule is looked at, so a skipped or ignored entry still shows that the
    // chunk has a second channel.
    if (configuration == activeConfig_ && id >= ParamIds::ChannelStride)
        ++secondChannelEntries_;
    const MainTarget& target = mainTarget(position, id);
    const auto c = static_cast<std::uint8_t>(configuration);
    switch (target.rule) {
    case MainRule::Skip:
        return;
    case MainRule::Ignored:
        JOX_LOG(LogLevel::Debug, "Parameter is ignored. (getIgnoreOnPresetChange)");
        return;
    case MainRule::SetDefault:
        JOX_LOG(LogLevel::Debug, "Setting default value.");
        store(0, c, id, target.defaultValue);
        return;
    case MainRule::NotPersistent:
        JOX_LOG(LogLevel::Debug, "Parameter is ignored. (getPersistent)");
        return;
    case MainRule::Value:
        break;
    }
    // Has to come before the range test: a NaN is neither below 0 nor above 1 and would pass it.
    // The container keeps the value it had.
    if (!std::isfinite(value)) {
        flushStores();
        JOX_LOG(LogLevel::Warning, "Stored value of parameter " << id << " is not a number, ignored.");
        return;
    }
    if (value < 0.0 || value > 1.0) {
        flushStores();
        JOX_LOG(LogLevel::Warning, "Stored value of parameter " << id << " outside 0..1 clamped: " << value);
        value = std::clamp(value, 0.0, 1.0);
    }
    const DefaultParameterConfig* d = target.description;
    // A solitary parameter has one value for all channels, so the chunk's value for a further
    // channel gives way to the one the container holds under the local id. The flush comes first
    // because that value may still be queued.
    if (target.solitary) {
        flushStores();
        std::uint32_t local = 0;
        std::int32_t channel = 0;
        if (!container_.resolveId(id, local, channel))
            return;
        const double solitary = container_.getParameterValue(local);
        if (value == solitary)
            return;
        container_.setBankValue(0, c, id, solitary);
        JOX_LOG(LogLevel::Warning, "Solitary parameter has differnt values for each channel, solitary value: "
                                       << solitary << ", value for channel: " << channel << " = " << value);
        return;
    }
    if (id == ParamIds::ConnectionVirtualId && version_ < 4) {
        flushStores();
        // Chunks before version 4 hold the plain virtual id divided by 249.
        const double plain = std::round(value * 249.0) + 0.0;
        // A stored 0.4016 times 249 is 99.998 and rounds to plain id 100, which is then normalized
        // by the parameter's own description. Adding 0.0 before turned a possible -0 into 0.
        const double normalized = plainToNormalized(*d, plain, false);
        container_.setBankValue(0, c, id, normalized);
        JOX_LOG(LogLevel::Warning, "VIRTUAL ID CONVERSION - Old value: "
                                       << plain << ", newValue: " << normalizedToPlain(*d, normalized, false, false)
                                       << ", old Value norm: " << value << ", new Value norm: " << normalized);
        return;
    }
    store(0, c, id, value);
}

// Block walk ----------------------------------------------------------------------

bool ChunkReader::readBlockHeader(std::uint32_t& id)
{
    // Block id 5 has the words -1, 4, 9, 14, then 5, then 1, 6, 11, 16, with -1 standing for the
    // largest 32-bit number. The end of the data and a damaged header both answer false and leave
    // `id` alone.
    std::array<std::uint32_t, BlockHeaderWords> words{};
    for (std::uint32_t& word : words)
        if (!input_.readU32(word))
            return false;
    if (!isValidBlockHeader(words))
        return false;
    id = words[4];
    return true;
}

// Blocks are taken in whatever order they come. The walk ends well at the first place that holds
// no valid header, which includes the plain end of the data; only a known block that fails to load
// answers false.
bool ChunkReader::walkBlocks()
{
    std::uint32_t unknown = 0;
    std::uint32_t id = 0;
    while (readBlockHeader(id)) {
        switch (id) {
        case Block::PresetSection:
        case Block::ChannelDescription:
        case Block::SystemVersion: {
            const bool ok = id == Block::PresetSection        ? loadPresetSection()
                            : id == Block::ChannelDescription ? loadChannelDescription()
                                                              : loadSystemVersion();
            if (!ok) {
                JOX_LOG(LogLevel::Warning, ReadFailed);
                return false;
            }
            // Set only after the block was read whole; otherwise the default channel names are
            // filled in after the walk.
            if (id == Block::ChannelDescription)
                channelsRead_ = true;
            break;
        }
        case Block::ConfigBanks:
            if (!loadConfigBanks()) {
                JOX_LOG(LogLevel::Warning, "Something went wrong during CONFIG BANKS read! - next block won't be read!");
                return false;
            }
            break;
        case Block::ConfigBankRecall:
            if (!loadConfigBankRecall()) {
                JOX_LOG(LogLevel::Warning,
                        "Something went wrong during CONFIG BANK RECALL read! - next block won't be read!");
                return false;
            }
            break;
        default:
            JOX_LOG(LogLevel::Warning, "Block ID received: "
                                           << id << " doesn't fit any current implementation, this will be avoided");
            // Too many unknown blocks end the walk but do not fail the load: the blocks read
            // before them stand.
            if (++unknown == MaxUnknownBlocks) {
                JOX_LOG(LogLevel::Warning, "Number of unknown blocks detected - this preset read will be terminated.");
                return true;
            }
            JOX_LOG(LogLevel::Warning, "Unknown BLOCK detected, we will try to get through it, in case of error, "
                                       "this preset read will be terminated");
            jumpThroughBlock();
            break;
        }
    }
    return true;
}

void ChunkReader::jumpThroughBlock()
{
    ScopeTrace scope(__FILE__, __LINE__, "JOX::DefaultPresetManager::jumpThroughBlock", LogLevel::Info);
    // The size counts its own four bytes: with 20, 16 more are skipped in four reads. A size of 4
    // or less skips nothing.
    std::uint32_t size = 0;
    if (!input_.readU32(size))
        return;
    // Skipped in small reads up to the first that fails: the walk then ends
    // at the next header, wherever the data stops.
    std::uint64_t remaining = size > 4 ? size - 4u : 0u;
    std::uint8_t scratch[4];
    while (remaining > 0) {
        const std::size_t count = remaining < 4 ? static_cast<std::size_t>(remaining) : 4;
        if (!input_.read(scratch, count))
            return;
        remaining -= count;
    }
}

// Blocks 1, 2, 3 and 5 -------------------------------------------------------------

bool ChunkReader::loadPresetSection()
{
    return readBlock("JOX::DefaultPresetManager::loadPresetSection", HeaderReadException, [this] {
        // Goes by the chunk's configuration count, so that the surplus entries are read past as
        // well. Each entry is read up to its end mark before it is stored, so a damaged one leaves
        // its configuration's names alone while the earlier ones stay changed.
        for (std::uint32_t c = 0; c < chunkConfigCount_; ++c) {
            std::string name;
            std::string category;
            readPresetInfo(name, category);
            if (c < usedConfigCount_)
                container_.setCurrentPresetInfo(static_cast<std::uint8_t>(c), std::move(name), std::move(category));
        }
        return true;
    });
}

bool ChunkReader::loadChannelDescription()
{
    return readBlock("JOX::DefaultPresetManager::loadChannelDescription", HeaderReadException, [this] {
        const std::uint32_t channels = readU32();
        // 16 bytes is the smallest channel entry: tag and length of the name, then tag and length
        // of the end mark.
        checkCount(channels, 16, MaxChannels, "Channel");
        for (std::uint32_t k = 0; k < channels; ++k) {
            std::string name;
            readTaggedString(name, Tag::ChannelName);
            readEndMark(Tag::EntryEnd);
            container_.setChannelName(k, std::move(name));
        }
        return true;
    });
}

bool ChunkReader::loadSystemVersion()
{
    return readBlock("JOX::DefaultPresetManager::loadSystemVersion", HeaderReadException, [this] {
        std::string text;
        readTaggedString(text, Tag::SystemVersion);
        readEndMark(Tag::EntryEnd);
        // Taken over only after the end mark was read, so a damaged block leaves no half-accepted
        // version text.
        versionText_ = std::move(text);
        return true;
    });
}

bool ChunkReader::loadConfigBankRecall()
{
    return readBlock("JOX::DefaultPresetManager::loadConfigBankRecall", "Exception during config bank recall read: ",
                     [this] {
                         const std::uint32_t count = readU32();
                         checkCount(count, 4, MaxParameters, "Excluded parameter");
                         for (std::uint32_t i = 0; i < count; ++i) {
                             const std::uint32_t id = readU32();
                             JOX_LOG(LogLevel::Trace,
                                     "(Config bank recall) Excluding param from bank recall: " << id);
                             // Takes effect id by id: if the list breaks off, the parameters read
                             // so far stay excluded.
                             container_.setIncludedInBankRecall(id, false);
                         }
                         readEndMark(Tag::EntryEnd);
                         return true;
                     });
}

} // namespace JOX::detail

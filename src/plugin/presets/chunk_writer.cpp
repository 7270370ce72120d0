// The version 6 writer: main section, then blocks 1 to 5.
#include "chunk_writer_p.h"
#include "chunk_lanes_p.h"
#include "chunk_trace_p.h"
#include "unit_value_p.h"

#include <core/logger/log.h>
#include <core/version_keeper.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/numeric.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_converter.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <span>

namespace JOX::detail {

namespace {

using namespace ChunkFormat;

// Bank values are evaluated through the parameter mappers, as every save of
// a version 6 chunk does.
constexpr bool UseMapper = true;

// The 20 bytes are the size word (4) and an 8-byte tag and length for each of the two tagged
// strings that `write` puts here, the version and the end mark. The text's stored length comes on
// top.
std::uint64_t systemVersionSize(const std::string& text)
{
    return 20 + taggedStringLength(text);
}

// Zero stands for "block left out": `sizeOf` then skips its header too, and `write` tests the same
// list. Otherwise 16 covers the size word, the count and the end mark, so three excluded ids give
// 16 + 12 = 28.
std::uint64_t configBankRecallSize(std::size_t excludedCount)
{
    return excludedCount == 0 ? 0 : 16 + 4 * std::uint64_t{excludedCount};
}

// Saturates instead of wrapping: a size of 0x100000005 would otherwise be stored as 5, a plausible
// but false size.
std::uint32_t sizeWord(std::uint64_t size)
{
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
}

const std::string NoText;

} // namespace

// Gathering -------------------------------------------------------------------

void ChunkWriter::gatherParameters(IParamContainer& container)
{
    // Everything gathered here follows from the descriptions alone.
    const std::uint64_t revision = container.getDescriptionRevision();
    // While the revision stands, a save reuses all the tables below as they are. Whatever is added
    // to them must therefore depend on the descriptions only, not on values or mapper state.
    if (revision == gathered_)
        return;
    index_.build(container);
    banked_.clear();
    bankedIds_.clear();
    triggering_.clear();
    excluded_.clear();
    for (const auto& [id, d] : index_.all()) {
        // Tested before the global check, so that a global parameter that is excluded still gets
        // into block 5.
        if (d->isExcludedFromBankRecall())
            excluded_.push_back(id);
        // Global parameters get no entry in block 4. `planMainSection` finds them missing from
        // `bankedIds_` and has them fetched by id.
        if (d->isGlobal())
            continue;
        const BankedParameter p = bankedParameter(id, *d);
        // The position this parameter is about to get in `banked_`, so this has to come before the
        // `push_back`.
        if (d->hasTriggeredMapper())
            triggering_.push_back(banked_.size());
        banked_.push_back(p);
        // Stays parallel to `banked_`: one position k means the same parameter here, in
        // `wholeColumns_` and in `defaultTable_`. The ids have to come in ascending order, as runs
        // are built from neighbours and `planMainSection` searches them by halves.
        bankedIds_.push_back(id);
    }
    // Has to precede the defaults table, which takes its values from the `defaultPlain` column
    // filled here.
    gatherWholeColumns();
    gatherRuns();
    // The defaults table follows from the descriptions alone.
    defaultTable_.resize(ValueEntrySize * banked_.size());
    writeEntries(bankedIds_.data(), wholeColumns_.defaultPlain.data(), banked_.size(), defaultTable_.data());
    // Set last, so that a gathering cut short by an exception is done again by the next save.
    gathered_ = revision;
}

// Takes once from the description what the conversion of every value would otherwise ask for
// again. The result points to `d` without owning it and must not outlive it.
ChunkWriter::BankedParameter ChunkWriter::bankedParameter(std::uint32_t id, const DefaultParameterConfig& d)
{
    BankedParameter p;
    p.id = id;
    p.description = &d;
    p.defaultPlain = d.getDefault();
    p.traits = parameterTraits(d);
    p.span = p.traits.max - p.traits.min;
    p.raw = d.isRawValue();
    p.mapper = d.getParamMapper() != nullptr;
    // With equal ranges and no decimals, the rounded plain value is also the unit's value, so one
    // rounding serves both.
    p.sameScale = p.traits.min == p.traits.remoteMin && p.traits.max == p.traits.remoteMax && p.traits.precision <= 0;
    // Raw values are stored unconverted and mapped ones depend on the mapper's state, so neither
    // may take the inline conversion.
    p.wholeOnSameScale = p.sameScale && !p.raw && !p.mapper;
    // Without a mapper the default's unit value depends on nothing that a
    // save changes.
    if (!p.mapper)
        p.defaultUnit = unitValueOf(d, plainToNormalized(d, p.defaultPlain, UseMapper));
    return p;
}

ChunkWriter::BankEntry ChunkWriter::bankEntryOf(const DefaultParameterConfig& d, double normalized)
{
    return bankEntryOf(bankedParameter(static_cast<std::uint32_t>(d.getId()), d), normalized);
}

// Chooses the conversion as `scalarEntry` does, so a single entry asked for here agrees with the
// one in block 4's tables.
ChunkWriter::BankEntry ChunkWriter::bankEntryOf(const BankedParameter& p, double normalized)
{
    const Stored s = p.wholeOnSameScale ? storedWholeValue(p, normalized) : storedValue(p, normalized);
    return {s.value, s.differs};
}

// Two values are the same to block 4 when both are dropped as defaults, or both are kept with
// equal plain values. On a whole 0 to 127 scale, 0.5 (63.5) and 0.503 (63.88) both round to 64 and
// count as the same.
bool ChunkWriter::sameBankEntry(const DefaultParameterConfig& d, double a, double b)
{
    const BankedParameter p = bankedParameter(static_cast<std::uint32_t>(d.getId()), d);
    const Stored x = storedValue(p, a);
    const Stored y = storedValue(p, b);
    return x.differs == y.differs && (!x.differs || x.value == y.value);
}

ChunkWriter::Stored ChunkWriter::storedValue(const BankedParameter& p, double value)
{
    // Raw values are marked as differing whatever the default is, so they are kept in every table.
    if (p.raw)
        return {value, true};
    if (!p.mapper) {
        // What the description's conversions give without a mapper, from
        // its numbers taken once. On the same scale both take the same sum
        // and round it half away from zero: the plain value gives the
        // unit's. Computed whole and combined without a branch, as whether a
        // value differs from its default follows no pattern.
        const ParameterTraits& t = p.traits;
        const double plain = normalizedToPlain(t.min, t.max, t.precision, value);
        const std::uint16_t unit = p.sameScale ? detail::low16(detail::truncToInt32(plain))
                                               : normalizedToRemote(value, t.remoteMin, t.remoteMax);
        // An entry is kept only when both the plain and the unit value differ from the default's.
        // A change too small to move the unit's value is dropped.
        return {plain, static_cast<bool>((plain != p.defaultPlain) & (unit != p.defaultUnit))};
    }
    // With a mapper, the default's unit value is worked out on each call: `locateTable` may just
    // have moved the mapper, so the same value can be kept in one table and dropped in another.
    const DefaultParameterConfig& d = *p.description;
    const double plain = normalizedToPlain(d, value, UseMapper, false);
    return {plain, !(plain == p.defaultPlain ||
                     unitValueOf(d, value) == unitValueOf(d, plainToNormalized(d, p.defaultPlain, UseMapper)))};
}

namespace {

// Below 2^52, `roundToDecimals(x, 0)` is truncation toward zero of
// x + copysign(0.5, x) (what floor and ceil of it give), a zero keeping its
// sign: free of branches, unlike the general rounding.
constexpr double ExactWholeLimit = 4503599627370496.0; // 2^52

} // namespace

/// `storedValue` of a parameter with `wholeOnSameScale`: the common kind,
/// converted inline.
inline ChunkWriter::Stored ChunkWriter::storedWholeValue(const BankedParameter& p, double value)
{
    const ParameterTraits& t = p.traits;
    const double x = t.min + p.span * value;
    // Converting NaN or a number beyond 64 bits to an integer is undefined, and from 2^52 on
    // adding 0.5 can itself round to another whole number. Such values take the general
    // conversion, which does not come back here.
    if (!(std::fabs(x) < ExactWholeLimit)) // NaN too
        return storedValue(p, value);
    // The whole number once as an integer: it gives the plain value and,
    // clamped as `truncToInt32` clamps, the unit's value without a second
    // conversion.
    const std::int64_t whole = static_cast<std::int64_t>(x + std::copysign(0.5, x));
    // An integer has no negative zero, so a zero `x` is passed on itself, with its sign.
    const double plain = x == 0.0 ? x : static_cast<double>(whole);
    // The order matters: 3000000000 is first clamped to 2147483647, whose low 16 bits are 65535.
    // Taking the low bits of the unclamped number would give 24064 and could change which entries
    // are kept.
    const std::int64_t clamped = std::clamp<std::int64_t>(whole, std::numeric_limits<std::int32_t>::min(),
                                                          std::numeric_limits<std::int32_t>::max());
    const std::uint16_t unit = detail::low16(static_cast<std::int32_t>(clamped));
    // With a range of 0 to 127 and a default of 64, the value 0.5 gives 63.5, rounds to 64 and is
    // dropped, while 0.51 gives 64.77, rounds to 65 and is kept.
    return {plain, static_cast<bool>((plain != p.defaultPlain) & (unit != p.defaultUnit))};
}

// Lays the numbers of the inline conversion out as one array per field, indexed like `banked_`,
// for the table loops that `collectTable` calls.
void ChunkWriter::gatherWholeColumns()
{
    WholeColumns& c = wholeColumns_;
    const std::size_t count = banked_.size();
    c.min.resize(count);
    c.span.resize(count);
    c.defaultPlain.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        const BankedParameter& p = banked_[k];
        // No number: a parameter without the inline conversion always takes
        // the scalar way.
        const bool lanes = p.wholeOnSameScale && takesTableLanes(p.traits.min, p.defaultPlain, p.defaultUnit);
        c.min[k] = lanes ? p.traits.min : std::numeric_limits<double>::quiet_NaN();
        c.span[k] = p.span;
        // Filled for every parameter, including those that take the scalar way, because the
        // defaults table is written from this column.
        c.defaultPlain[k] = p.defaultPlain;
    }
}

// Joins consecutive ids into runs, so that the container can be asked for a stretch of values at
// once. Ids 10, 11, 12 and 20 give the runs (10, 3) and (20, 1), provided `MaxRun` allows three;
// their lane runs start at positions 0 and 3 of `banked_`.
void ChunkWriter::gatherRuns()
{
    runs_.clear();
    laneRuns_.clear();
    for (std::size_t k = 0; k < bankedIds_.size(); ++k) {
        if (!runs_.empty() && bankedIds_[k] == runs_.back().first + runs_.back().count &&
            runs_.back().count < MaxRun) {
            // Both lists grow together: index r means the same run in `runs_`, which starts at an
            // id, and in `laneRuns_`, which starts at a position.
            ++runs_.back().count;
            ++laneRuns_.back().count;
            continue;
        }
        runs_.push_back({bankedIds_[k], 1});
        // The values pointer stays null until `locateTable` sets it for a given bank and
        // configuration.
        laneRuns_.push_back({nullptr, k, 1});
    }
    runAt_.resize(runs_.size());
}

// Converts one value the scalar way and returns the new number of kept entries. Without `Keep` it
// only counts, and `out` is not touched.
template <bool Keep>
std::size_t ChunkWriter::scalarEntry(std::size_t k, double value, std::uint8_t* out, std::size_t kept) const
{
    const BankedParameter& p = banked_[k];
    const Stored s = p.wholeOnSameScale ? storedWholeValue(p, value) : storedValue(p, value);
    if constexpr (Keep) {
        // The entry is written whether it is kept or not, and only the returned count decides.
        // With two kept so far, a default value is written as the third entry, the count stays 2
        // and the next entry overwrites it. So `out` needs room for an entry that is then dropped.
        std::uint8_t* const entry = out + kept * ValueEntrySize;
        std::memcpy(entry, defaultTable_.data() + k * ValueEntrySize, 4); // the id
        encodeF64(entry + 4, s.value);
    }
    return kept + (s.differs ? 1 : 0);
}

// Works on the table that `locateTable` pointed `laneRuns_` at last, so that call has to come
// first. Counting and writing share the same columns and scalar conversion, since the counted size
// has to match the entries written.
template <bool Keep>
std::size_t ChunkWriter::collectTable(std::uint8_t* out) const
{
    const WholeColumns& w = wholeColumns_;
    const LaneColumns columns{w.min.data(), w.span.data(), w.defaultPlain.data(), defaultTable_.data()};
    // The lambda captures nothing and gets the writer back through the untyped pointer, for which
    // `this` is passed below.
    const ScalarTableEntry scalar = [](const void* writer, std::size_t k, double value, std::uint8_t* to,
                                       std::size_t kept) {
        return static_cast<const ChunkWriter*>(writer)->scalarEntry<Keep>(k, value, to, kept);
    };
    if constexpr (Keep)
        return writeTable(columns, laneRuns_, out, scalar, this);
    else
        return countTable(columns, laneRuns_, scalar, this);
}

// Points each lane run at its values for one bank and configuration and brings the mappers to that
// table's state. The pointers may lead into the container's own storage, so the table has to be
// collected before the next call or a change to the container.
void ChunkWriter::locateTable(IParamContainer& container, std::uint8_t bank, std::uint8_t configuration)
{
    container.locateBankValues(bank, configuration, runs_, runAt_);
    // A run the container does not keep side by side is copied.
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        LaneRun& run = laneRuns_[r];
        run.values = runAt_[r];
        if (run.values != nullptr)
            continue;
        // The copy goes to the run's own positions in `values_`, so several copied runs do not
        // overlap. `startBankData` has made the room.
        container.getBankValues(bank, configuration, std::span(bankedIds_).subspan(run.first, run.count),
                                std::span(values_).subspan(run.first, run.count));
        run.values = values_.data() + run.first;
    }
    // Only parameters that drive a mapper change anything here.
    for (const std::size_t k : triggering_) {
        // Mapped values of this table must be converted with the mapper as this table's own
        // driving values set it, so this happens before the table is collected. The ids noted in
        // `driven_` let `restoreMappers` undo it.
        const double value = container.getBankValue(bank, configuration, banked_[k].id);
        if (container.updateMapperFromParam(banked_[k].id, value, UseMapper))
            driven_.push_back(banked_[k].id);
    }
}

void ChunkWriter::restoreMappers(IParamContainer& container)
{
    JOX_LOG(LogLevel::Info, "Refreshing Mappers to its original state (config & bank settings.");
    // One id is noted again for each table that moved its mapper. `std::unique` removes only
    // neighbours, hence the sort before it.
    std::sort(driven_.begin(), driven_.end());
    driven_.erase(std::unique(driven_.begin(), driven_.end()), driven_.end());
    for (const std::uint32_t id : driven_)
        container.setParameterValue(id, container.getParameterValue(id));
}

// Resets what counting and writing gather per table. It needs `ids_` and `banked_` filled already,
// as it sizes the buffer from both.
void ChunkWriter::startBankData(IParamContainer& container)
{
    bankCount_ = container.getBankCount();
    configCount_ = container.getConfigCount();
    tableEnds_.clear();
    driven_.clear();
    // The buffer serves two uses in turn: a whole configuration of the main section, with one
    // value per id, and copied runs of block 4, with one value per banked parameter. The larger
    // decides.
    values_.resize(std::max(banked_.size(), ids_.size()));
}

// Goes through all tables as `writeBank` does, but only counts. `configBanksSize` relies on this
// order of banks and configurations.
void ChunkWriter::countBankData(IParamContainer& container)
{
    startBankData(container);
    std::size_t kept = 0;
    for (std::uint32_t b = 0; b < bankCount_; ++b)
        for (std::uint8_t c = 0; c < configCount_; ++c) {
            locateTable(container, static_cast<std::uint8_t>(b), c);
            kept += collectTable<false>(nullptr);
            // Ends are running totals: tables that keep 5 and 3 entries give 5 and 8, and each
            // table's count is the difference from the end before it.
            tableEnds_.push_back(kept);
        }
    restoreMappers(container);
}

// Sizes -------------------------------------------------------------------------

std::uint64_t ChunkWriter::bankPresetNamesSize(const IParamContainer& container, std::uint32_t bank)
{
    // Four bytes for a size word, then per configuration three tagged strings (name, category, end
    // mark) of 8 bytes each plus the stored texts.
    std::uint64_t size = 4;
    for (std::uint8_t c = 0; c < container.getConfigCount(); ++c) {
        // Cleared so that the texts of the configuration before cannot carry over.
        name_.clear();
        category_.clear();
        container.getPresetInfo(static_cast<std::uint8_t>(bank), c, name_, category_);
        size += 24 + taggedStringLength(name_) + taggedStringLength(category_);
    }
    return size;
}

// 8 bytes for the size word and the channel count, then per channel 16 for the tags and lengths of
// the name and its end mark.
std::uint64_t ChunkWriter::channelDescriptionSize(const IParamContainer& container)
{
    std::uint64_t size = 8;
    for (std::uint32_t k = 0; k < container.getChannelCount(); ++k) {
        container.getChannelName(k, name_);
        size += 16 + taggedStringLength(name_);
    }
    return size;
}

// With `allKept`, every table counts as full and `tableEnds_` is not read, so this can be called
// before any table exists. Otherwise `tableEnds_` must hold one end for each bank and
// configuration.
std::uint64_t ChunkWriter::configBanksSize(const IParamContainer& container, bool allKept)
{
    // Without bank data the block holds the size word, the current bank, a bank count of zero and
    // an end mark: 12 + 8 = 20.
    if (!hasBankData())
        return 20;
    // 28 is five words (size, current bank, bank count, template id, template count) and the group
    // end mark. Each template entry adds 12 bytes: a 4-byte id and an 8-byte value.
    std::uint64_t size = 28 + 12 * std::uint64_t{banked_.size()};
    std::size_t table = 0;
    std::size_t start = 0;
    for (std::uint32_t b = 0; b < bankCount_; ++b) {
        const std::uint64_t names = bankPresetNamesSize(container, b);
        size += 12;
        for (std::uint32_t c = 0; c < configCount_; ++c) {
            const std::size_t end = allKept ? start + banked_.size() : tableEnds_[table++];
            // `names` covers all configurations of the bank yet is added for each one, so with two
            // configurations the names count twice. The sum is thus an estimate above the bytes
            // written, and it is the figure the size word carries and `ChunkScan` compares with,
            // so changing it changes the format.
            size += 8 + 12 * std::uint64_t{end - start} + names;
            start = end;
        }
        size += 8;
    }
    return size + 8;
}

// Entry i is the size of block i + 1, without its header. `allKept` concerns block 4 alone.
void ChunkWriter::blockSizes(const IParamContainer& container, const std::string& version, bool allKept,
                             std::uint64_t (&sizes)[5])
{
    sizes[0] = bankPresetNamesSize(container, container.getCurrentBank());
    sizes[1] = channelDescriptionSize(container);
    sizes[2] = systemVersionSize(version);
    sizes[3] = configBanksSize(container, allKept);
    sizes[4] = configBankRecallSize(excluded_.size());
}

// Counts the tables without writing them. As block 4 enters with its estimate, the result can be
// more than the bytes `write` produces. The ids and parameters have to be gathered before the
// counting, which sizes its buffer from them.
std::uint64_t ChunkWriter::sizeOf(IParamContainer& container)
{
    container.getParameterIds(ids_);
    std::uint64_t size = MainHeaderSize + std::uint64_t{ValueEntrySize} * container.getConfigCount() * ids_.size();
    gatherParameters(container);
    countBankData(container);
    std::uint64_t blocks[5];
    blockSizes(container, VersionKeeper::getVersionText(), false, blocks);
    for (const std::uint64_t block : blocks)
        if (block != 0)
            size += block + BlockHeaderSize;
    return size;
}

// Writing -----------------------------------------------------------------------

void ChunkWriter::write(IParamContainer& container, ChunkBuffer& out)
{
    // Comes before anything is read, as it may change values that the main section and the tables
    // take from the container.
    container.spreadConfigIndependentValues();
    container.getParameterIds(ids_);
    gatherParameters(container);
    startBankData(container);
    const std::string version = VersionKeeper::getVersionText();

    // Block 4's size follows from its tables, which are written straight
    // into the chunk: it is counted as if every value were kept (the most
    // room it can take) and its size word filled in once they are written.
    std::uint64_t blocks[5];
    blockSizes(container, version, true, blocks);
    std::uint64_t most = MainHeaderSize + std::uint64_t{ValueEntrySize} * container.getConfigCount() * ids_.size();
    for (const std::uint64_t block : blocks)
        most += block + BlockHeaderSize;
    out.clear();
    // Reserves for the fullest chunk in one go, so that the tables written in place need no growth
    // on the way.
    out.reserve(static_cast<std::size_t>(most));

    // The order of the blocks from here on is part of the format: `ChunkScan` notes whether they
    // come as 1, 2, 3 and so on when it decides whether this build wrote a chunk.
    writeMainSection(container, out);
    out.blockHeader(Block::PresetSection);
    writePresetSection(container, blocks[0], out);
    out.blockHeader(Block::ChannelDescription);
    writeChannelDescription(container, blocks[1], out);
    out.blockHeader(Block::SystemVersion);
    out.u32(sizeWord(blocks[2]));
    out.tagged(version, Tag::SystemVersion);
    out.tagged(NoText, Tag::EntryEnd);
    out.blockHeader(Block::ConfigBanks);
    writeConfigBanks(container, out);
    if (!excluded_.empty()) {
        out.blockHeader(Block::ConfigBankRecall);
        writeConfigBankRecall(blocks[4], out);
    }
}

// Works out once where each main section value comes from: a place within a run, a fetch by id, or
// a fixed value. `mainSectionValues` then only follows the plan for each configuration.
void ChunkWriter::planMainSection()
{
    fixedEntries_.clear();
    otherIds_.clear();
    mainPlaces_.resize(ids_.size());
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        const DefaultParameterConfig* d = index_.find(ids_[i]);
        // An id without a description is written as 0.0, and a parameter that is not persistent as
        // its normalized default, whatever the container holds.
        if (d == nullptr)
            fixedEntries_.emplace_back(i, 0.0);
        else if (!d->getPersistent())
            fixedEntries_.emplace_back(i, plainToNormalized(*d, d->getDefault(), true));
        const auto banked = std::lower_bound(bankedIds_.begin(), bankedIds_.end(), ids_[i]);
        if (banked == bankedIds_.end() || *banked != ids_[i]) {
            mainPlaces_[i] = {NotBanked, 0};
            // Collected in the order of `ids_`, because `mainSectionValues` takes these values one
            // after the other with a plain counter.
            otherIds_.push_back(ids_[i]);
            continue;
        }
        const auto k = static_cast<std::size_t>(banked - bankedIds_.begin());
        const auto startsAfter = [](std::size_t position, const LaneRun& run) { return position < run.first; };
        // Finds the first run that starts after k; the one before it holds k. With runs starting
        // at 0 and 3, position 2 gives run 0, offset 2. The first run starts at 0, so there is
        // always one to step back to.
        const auto after = std::upper_bound(laneRuns_.begin(), laneRuns_.end(), k, startsAfter);
        const auto run = static_cast<std::size_t>(after - laneRuns_.begin()) - 1;
        mainPlaces_[i] = {static_cast<std::uint32_t>(run), static_cast<std::uint32_t>(k - laneRuns_[run].first)};
    }
    otherValues_.resize(otherIds_.size());
    // The ids and the revision the plan was made for: `writeMainSection` plans again when either
    // no longer matches.
    fixedIds_ = ids_;
    fixedRevision_ = gathered_;
}

// Fills `values`, in the order of `ids_`, with bank 0's values of one configuration. The plan has
// to be current, as places are used unchecked.
void ChunkWriter::mainSectionValues(IParamContainer& container, std::uint8_t configuration, std::span<double> values)
{
    container.locateBankValues(0, configuration, runs_, runAt_);
    // A single run that the container does not keep side by side makes the plan's offsets unusable
    // there, so the whole configuration is fetched by id instead.
    if (std::find(runAt_.begin(), runAt_.end(), nullptr) != runAt_.end()) {
        container.getBankValues(0, configuration, ids_, values);
        return;
    }
    container.getBankValues(0, configuration, otherIds_, otherValues_);
    std::size_t other = 0;
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        const MainPlace place = mainPlaces_[i];
        values[i] = place.run != NotBanked ? runAt_[place.run][place.offset] : otherValues_[other++];
    }
}

void ChunkWriter::writeMainSection(IParamContainer& container, ChunkBuffer& out)
{
    // Planned again only when the descriptions or the ids changed.
    if (fixedRevision_ != gathered_ || fixedIds_ != ids_)
        planMainSection();
    const std::uint8_t configurations = container.getConfigCount();
    const std::uint8_t active = container.getCurrentConfig();
    const bool traceValues = logEnabled(LogLevel::Debug);
    JOX_LOG(LogLevel::Info, "Setting active configuration: " << unsigned{active});
    out.u32(WrittenVersion);
    out.u32(active);
    out.u32(configurations);
    out.u32(static_cast<std::uint32_t>(ids_.size()));
    // A view of the shared buffer. It is overwritten for each configuration, and block 4 may reuse
    // it afterwards.
    const std::span<double> values(values_.data(), ids_.size());
    for (std::uint8_t c = 0; c < configurations; ++c) {
        JOX_LOG(LogLevel::Info, "Saving preset - config: " << unsigned{c});
        mainSectionValues(container, c, values);
        // Applied after the fetch, so that the fixed values replace whatever the container
        // returned at these positions.
        for (const auto& [i, value] : fixedEntries_)
            values[i] = value;
        writeEntries(ids_.data(), values.data(), ids_.size(), out.extend(ValueEntrySize * ids_.size()));
        if (traceValues)
            for (std::size_t i = 0; i < ids_.size(); ++i)
                JOX_LOG(LogLevel::Debug, "Saving preset / config: " << unsigned{c} << " - parameter: " << ids_[i]
                                                                    << ", value: " << values[i]);
    }
}

// Writes the texts last loaded into `name_` and `category_`, so the caller fills them first. The
// three strings are the ones `bankPresetNamesSize` counts.
void ChunkWriter::writePresetInfo(ChunkBuffer& out)
{
    out.tagged(name_, Tag::PresetName);
    out.tagged(category_, Tag::PresetCategory);
    out.tagged(NoText, Tag::EntryEnd);
}

void ChunkWriter::writePresetSection(const IParamContainer& container, std::uint64_t size, ChunkBuffer& out)
{
    out.u32(sizeWord(size));
    for (std::uint8_t c = 0; c < container.getConfigCount(); ++c) {
        name_.clear();
        category_.clear();
        container.getCurrentPresetInfo(c, name_, category_);
        writePresetInfo(out);
    }
}

void ChunkWriter::writeChannelDescription(const IParamContainer& container, std::uint64_t size, ChunkBuffer& out)
{
    out.u32(sizeWord(size));
    const std::uint32_t channels = container.getChannelCount();
    out.u32(channels);
    for (std::uint32_t k = 0; k < channels; ++k) {
        container.getChannelName(k, name_);
        out.tagged(name_, Tag::ChannelName);
        out.tagged(NoText, Tag::EntryEnd);
    }
}

void ChunkWriter::writeConfigBanks(IParamContainer& container, ChunkBuffer& out)
{
    // Kept as an offset rather than a pointer, which would not survive the buffer moving as it
    // grows.
    const std::size_t sizeAt = out.size();
    out.u32(0); // filled in at the end
    out.u32(container.getCurrentBank());
    out.u32(hasBankData() ? bankCount_ : 0);
    if (hasBankData()) {
        out.u32(DefaultBankId);
        out.u32(static_cast<std::uint32_t>(banked_.size()));
        if (logEnabled(LogLevel::Trace))
            for (const BankedParameter& p : banked_)
                JOX_LOG(LogLevel::Trace, "(Config bank) Writing default param: " << p.id
                                                                                 << ", value: " << p.defaultPlain);
        out.append(defaultTable_.data(), defaultTable_.size());
        out.tagged(NoText, Tag::GroupEnd);
        std::size_t kept = 0;
        for (std::uint32_t bank = 0; bank < bankCount_; ++bank)
            kept = writeBank(container, static_cast<std::uint8_t>(bank), kept, out);
        // Only after the last bank, as each table sets the mappers anew.
        restoreMappers(container);
    }
    out.tagged(NoText, Tag::EntryEnd);
    // The size can only be worked out here, once `writeBank` has noted the end of every table in
    // `tableEnds_`.
    encodeU32(out.at(sizeAt), sizeWord(configBanksSize(container, false)));
}

// `kept` is the running total over all banks so far; the new total is returned for the next bank,
// so that the ends have the form `countBankData` gives them.
std::size_t ChunkWriter::writeBank(IParamContainer& container, std::uint8_t bank, std::size_t kept, ChunkBuffer& out)
{
    const bool traceValues = logEnabled(LogLevel::Trace);
    JOX_LOG(LogLevel::Debug, "(Config bank) Saving BANK_ID: " << unsigned{bank});
    out.u32(bank);
    out.u32(configCount_);
    out.u32(container.getBankConfig(bank));
    for (std::uint32_t configuration = 0; configuration < configCount_; ++configuration) {
        JOX_LOG(LogLevel::Trace, "(Config bank) Saving CONFIG_ID: " << configuration);
        const auto c = static_cast<std::uint8_t>(configuration);
        name_.clear();
        category_.clear();
        container.getPresetInfo(bank, c, name_, category_);
        writePresetInfo(out);
        out.u32(configuration);
        const std::size_t countAt = out.size();
        out.u32(0); // filled in once the table is written
        locateTable(container, bank, c);
        // Room for every entry; what is not kept is given back.
        std::uint8_t* const table = out.extend(ValueEntrySize * banked_.size());
        const std::size_t count = collectTable<true>(table);
        // With 100 banked parameters of which 7 are kept, 1200 bytes were taken and 93 * 12 = 1116
        // go back. Without this the next block part would follow unused entries.
        out.retract(ValueEntrySize * (banked_.size() - count));
        encodeU32(out.at(countAt), static_cast<std::uint32_t>(count));
        kept += count;
        tableEnds_.push_back(kept);
        if (traceValues)
            for (std::size_t i = 0; i < count; ++i)
                JOX_LOG(LogLevel::Trace, "(Config bank) Saving Param: "
                                             << decodeU32(table + i * ValueEntrySize)
                                             << ", value: " << decodeF64(table + i * ValueEntrySize + 4));
    }
    out.tagged(NoText, Tag::GroupEnd);
    return kept;
}

// Called only with a non-empty list. The size word, count, ids and end mark are what
// `configBankRecallSize` adds up, so the two have to change together.
void ChunkWriter::writeConfigBankRecall(std::uint64_t size, ChunkBuffer& out)
{
    out.u32(sizeWord(size));
    out.u32(static_cast<std::uint32_t>(excluded_.size()));
    for (const std::uint32_t id : excluded_) {
        JOX_LOG(LogLevel::Trace, "(Config bank recall) Saving excluded param: " << id);
        out.u32(id);
    }
    out.tagged(NoText, Tag::EntryEnd);
}

} // namespace JOX::detail

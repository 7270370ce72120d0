// The chunk reader's block 4: configuration banks.
#include "chunk_reader_p.h"

#include <core/logger/log.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace JOX::detail {

using namespace ChunkFormat;

namespace {

// Smallest bytes of a bank record (index, count, configuration, closing tag)
// and of a configuration entry (three tagged strings, index, count).
constexpr std::uint64_t MinBankRecordBytes = 20;
constexpr std::uint64_t MinBankEntryBytes = 32;

} // namespace

bool ChunkReader::loadConfigBanks()
{
    return readBlock("JOX::DefaultPresetManager::loadConfigBanks", "Exception during loadConfigBanks header read: ",
                     [this] { return readConfigBanks(); });
}

// Reads in the order of the chunk: current bank, record count, the template table, then the bank
// records with their entries. Values go to the container while reading goes on, so what was
// applied before a failure stays applied.
bool ChunkReader::readConfigBanks()
{
    const std::uint32_t currentBank = readU32();
    const std::uint32_t bankRecords = readU32();
    if (bankRecords == 0) {
        JOX_LOG(LogLevel::Info, "There are not bank written... Let's check end mark, and leave.");
        readEndMark(Tag::EntryEnd);
        return true;
    }
    checkCount(bankRecords, MinBankRecordBytes, MaxBanks, "Bank");
    if (readU32() != DefaultBankId) {
        JOX_LOG(LogLevel::Error, "Wrong bank ID - it should be default bank id, something went wrong, this read "
                                 "will terminate!.");
        return false;
    }
    // The template has to come first: entries are completed from it, and the plan for their quick
    // path is made from its ids.
    readValueTable("Template", scratch_.defaults);
    readEndMark(Tag::GroupEnd);
    templatePlanned_ = planTemplate();

    scratch_.driven.clear();
    const std::uint32_t bankCount = container_.getBankCount();
    for (std::uint32_t record = 0; record < bankRecords; ++record) {
        const std::uint32_t bank = readU32();
        const std::uint32_t entries = readU32();
        const std::uint32_t bankConfiguration = readU32();
        checkCount(entries, MinBankEntryBytes, MaxBankEntries, "Bank entry");
        // A record of an unknown bank is still read to its end, as the next record starts right
        // behind it.
        const bool bankSupported = bank < bankCount;
        if (!bankSupported)
            JOX_LOG(LogLevel::Info, "BANK ID not supported, operation will continue, but won't produce any action.");
        else if (bankConfiguration <= 2)
            container_.setBankConfig(static_cast<std::uint8_t>(bank), static_cast<std::uint8_t>(bankConfiguration));
        JOX_LOG(LogLevel::Debug, "BANK_ID : " << bank << ", configs: " << entries
                                              << ", current config: " << bankConfiguration);
        for (std::uint32_t entry = 0; entry < entries; ++entry) {
            std::string name;
            std::string category;
            readPresetInfo(name, category);
            const std::uint32_t configuration = readU32();
            entryHoldsTemplate_ = readEntryValues();
            // readEntryValues may have only peeked at the table. An entry that will not be applied
            // must be stepped over here, or the next read would begin inside its values.
            if (configuration > 2 || !bankSupported)
                passEntryInPlace();
            if (configuration > 2) {
                JOX_LOG(LogLevel::Info,
                        "CONFIG ID not supported, operation will continue, but won't produce any action.");
                continue;
            }
            if (!bankSupported)
                continue;
            const auto b = static_cast<std::uint8_t>(bank);
            const auto c = static_cast<std::uint8_t>(configuration);
            if (entrySize_ != 0)
                JOX_LOG(LogLevel::Trace, "CONFIG_ID : " << entry << ", configs: " << entries);
            // Also moves the input past a table that was only peeked at, so it has to run before
            // anything more is read.
            applyBankEntry(b, c);
            container_.setPresetInfo(b, c, std::move(name), std::move(category));
        }
        readEndMark(Tag::GroupEnd);
    }
    JOX_LOG(LogLevel::Info, "Refreshing Mappers to its original state (config & bank settings.");
    // Entries may have moved mappers to suit their own values. Setting each driving parameter to
    // its current value again brings the mappers back in line with the container. Sorting lets
    // unique drop repeats: 7, 3, 7 becomes 3, 7.
    auto& driven = scratch_.driven;
    std::sort(driven.begin(), driven.end());
    driven.erase(std::unique(driven.begin(), driven.end()), driven.end());
    for (const std::uint32_t id : driven)
        container_.setParameterValue(id, container_.getParameterValue(id));
    readEndMark(Tag::EntryEnd);
    // Done last, once the banks are filled; a number outside the container's banks leaves the
    // selection as it is.
    if (currentBank < bankCount)
        container_.switchConfigBank(static_cast<std::uint8_t>(currentBank));
    banksRead_ = true;
    return true;
}

// Collects what converting a value of this id needs, stamped with the id and the current load. An
// unknown id leaves description null, which callers take as a sign to skip the value.
const ChunkReader::BankTarget& ChunkReader::workOutBankTarget(BankTarget& target, std::uint32_t id)
{
    target = BankTarget{};
    target.id = id;
    target.load = scratch_.load;
    const DefaultParameterConfig* d = describe(id);
    target.description = d;
    if (d != nullptr) {
        target.triggers = d->hasTriggeredMapper();
        target.mapper = d->getParamMapper() != nullptr;
        target.raw = d->isRawValue();
        const ParameterTraits traits = parameterTraits(*d);
        // A range may run downwards: limits 10 and 0 give low 0 and high 10, while min stays 10
        // and span is -10.
        target.low = std::min(traits.min, traits.max);
        target.high = std::max(traits.min, traits.max);
        target.min = traits.min;
        target.span = traits.max - traits.min;
    }
    return target;
}

// Returns whether the entry is taken to hold the template's parameters. For a table left in place
// this rests on the count alone, until applyInPlaceValues has compared the ids.
bool ChunkReader::readEntryValues()
{
    entryInPlace_ = nullptr;
    entryDecoded_ = false;
    // The values of a mapper's driving parameter are read before any is
    // stored: such entries are decoded.
    if (templatePlanned_ && !scratch_.index.anyTriggersMapper()) {
        entryInPlace_ = peekTemplateSizedTable();
        if (entryInPlace_ != nullptr) {
            entrySize_ = scratch_.templateIds.size();
            return true;
        }
    }
    return readEntryTable();
}

bool ChunkReader::readEntryTable()
{
    const bool like = readValueTableLike("Value", scratch_.values, scratch_.defaults);
    entrySize_ = scratch_.values.size();
    return like;
}

// Looks at the count and the values behind it without consuming them, and returns the address of
// the first value entry. Null means that too few bytes are left or the count differs from the
// template's.
const std::uint8_t* ChunkReader::peekTemplateSizedTable()
{
    const std::size_t bytes = 4 + scratch_.templateIds.size() * ValueEntrySize;
    const std::uint8_t* const head = input_.peek(bytes);
    if (head == nullptr || decodeU32(head) != scratch_.templateIds.size())
        return nullptr;
    return head + 4;
}

// Consumes the bytes that peekTemplateSizedTable looked at, the 4-byte count included. Does
// nothing for a table that was decoded, as reading it has already moved the input.
void ChunkReader::passEntryInPlace()
{
    if (entryInPlace_ == nullptr)
        return;
    (void)input_.borrow(4 + entrySize_ * ValueEntrySize);
    entryInPlace_ = nullptr;
}

bool ChunkReader::restSameAsTemplate(std::size_t from) const
{
    // Compared as the chunk holds them, without a byte swap per id.
    const std::uint32_t* const idBytes = scratch_.templateIdBytes.data();
    std::uint32_t differs = 0;
    for (std::size_t i = from; i < entrySize_; ++i) {
        std::uint32_t word = 0;
        std::memcpy(&word, entryInPlace_ + i * ValueEntrySize, sizeof word);
        // Differences are gathered by OR instead of leaving at the first one, so the result is
        // zero exactly when the remaining ids match.
        differs |= word ^ idBytes[i];
    }
    return differs == 0;
}

// Runs at most once per entry, on the first value that needs the one-by-one way. It needs
// entryInPlace_, so it has to come before passEntryInPlace.
void ChunkReader::decodeEntryInPlace()
{
    if (entryDecoded_)
        return;
    std::vector<ValueEntry>& values = scratch_.values;
    values.resize(entrySize_);
    for (std::size_t i = 0; i < entrySize_; ++i)
        values[i] = {decodeU32(entryInPlace_ + i * ValueEntrySize), decodeF64(entryInPlace_ + i * ValueEntrySize + 4)};
    entryDecoded_ = true;
}

// Prepares the quick path for entries with the template's ids. There is no plan for an empty
// template, nor while values are traced, because tracing logs values one at a time.
bool ChunkReader::planTemplate()
{
    if (traceBankValues_ || scratch_.defaults.empty())
        return false;
    std::vector<std::uint32_t>& ids = scratch_.templateIds;
    std::vector<std::uint32_t>& idBytes = scratch_.templateIdBytes;
    ids.resize(scratch_.defaults.size());
    idBytes.resize(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ids[i] = scratch_.defaults[i].id;
        std::uint8_t bytes[4];
        // Kept in the chunk's byte order as well, so restSameAsTemplate can compare whole words.
        encodeU32(bytes, ids[i]);
        std::memcpy(&idBytes[i], bytes, sizeof bytes);
    }
    BankValuePlan::Rules rules;
    rules.rawIsNormalized = version6Chunk_;
    rules.throughMappers = useMapperConversion_;
    container_.planBankValues(ids, rules, scratch_.plan);
    return true;
}

// Tries the table in place first and falls back to decoding. The order then matters: template
// values fill the gaps, mappers are set from the entry's driving parameters, and the entry's own
// values are converted last.
void ChunkReader::applyBankEntry(std::uint8_t bank, std::uint8_t configuration)
{
    if (entryInPlace_ != nullptr) {
        sizeBankTargets();
        if (applyInPlaceValues(bank, configuration))
            return;
        // Another id among the template's count: read as any other entry.
        entryHoldsTemplate_ = readEntryTable();
    }
    // An entry without values takes nothing from the template either.
    if (entrySize_ == 0)
        return;
    sizeBankTargets();
    applyTemplateDefaults(bank, configuration);
    if (scratch_.index.anyTriggersMapper())
        driveEntryMappers();
    if (entryHoldsTemplate_ && templatePlanned_)
        applyPlannedValues(bank, configuration);
    else
        applyEntryValues(bank, configuration, 0, entrySize_);
}

// The vectors only grow, so targets worked out for one entry can serve the next. Growing happens
// before the loops take their data pointers, which a later resize could invalidate.
void ChunkReader::sizeBankTargets()
{
    if (scratch_.defaultTargets.size() < scratch_.defaults.size())
        scratch_.defaultTargets.resize(scratch_.defaults.size());
    if (scratch_.valueTargets.size() < entrySize_)
        scratch_.valueTargets.resize(entrySize_);
}

void ChunkReader::applyTemplateDefaults(std::uint8_t bank, std::uint8_t configuration)
{
    const std::vector<ValueEntry>& values = scratch_.values;
    const std::vector<ValueEntry>& defaults = scratch_.defaults;
    // An entry that holds every parameter of the template takes nothing
    // from it (the common case of a bank moved away from its defaults).
    if (entryHoldsTemplate_)
        return;
    BankTarget* const defaultTargets = scratch_.defaultTargets.data();
    const std::uint32_t load = scratch_.load;
    // Both tables are in id order: the template's values that the entry
    // lacks are found by walking them side by side.
    auto next = values.begin();
    // With template ids 1, 4, 6 and an entry holding 1 and 6, only 4 is stored: 1 and 6 are met in
    // the entry and passed over.
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        const auto [id, value] = defaults[i];
        while (next != values.end() && next->id < id)
            ++next;
        if (next != values.end() && next->id == id)
            continue;
        const BankTarget& target = bankTarget(defaultTargets[i], id, load);
        if (target.description == nullptr)
            continue;
        const double normalized = convertBankValue(target, value);
        if (std::isnan(normalized))
            continue;
        store(bank, configuration, id, normalized);
        // Only a parameter that drives a mapper changes anything there.
        if (target.triggers) {
            // The stores gathered so far are handed over before the mapper changes.
            flushStores();
            if (container_.updateMapperFromParam(id, normalized, true))
                scratch_.driven.push_back(id);
        }
        if (traceBankValues_) {
            flushStores();
            JOX_LOG(LogLevel::Trace, "(Config bank) Setting default param: " << id << ", value: " << value
                                                                             << ", normalized: " << normalized);
        }
    }
    flushStores();
}

// A pass of its own, because a driving parameter may stand behind the values whose mapper it sets.
// Values that are not finite leave the mapper alone, and an id is noted as driven only if the
// container reports true.
void ChunkReader::driveEntryMappers()
{
    const std::vector<ValueEntry>& values = scratch_.values;
    BankTarget* const valueTargets = scratch_.valueTargets.data();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto [id, value] = values[i];
        if (bankTarget(valueTargets[i], id, scratch_.load).triggers && std::isfinite(value) &&
            container_.updateMapperFromParam(id, value, false))
            scratch_.driven.push_back(id);
    }
}

bool ChunkReader::applyInPlaceValues(std::uint8_t bank, std::uint8_t configuration)
{
    // Values are read as the chunk holds them (big-endian) and stored while
    // the ids are the template's, one pass over the table. The first value
    // the plan leaves has the rest of the ids checked before anything else
    // happens; an entry with another id has what the pass stored put back,
    // so that it is applied exactly as any other entry is.
    const auto* const entries = reinterpret_cast<const std::byte*>(entryInPlace_);
    std::vector<double>& replaced = scratch_.replaced;
    if (replaced.size() < entrySize_)
        replaced.resize(entrySize_);
    // The values start 4 bytes into an entry, behind the id. Passing the ids and the replaced
    // array lets the pass be undone.
    PlainValueTable table{entries + 4, ValueEntrySize, entrySize_, true, entries, replaced.data()};
    for (std::size_t i = 0; i < entrySize_; ++i) {
        // Returns the next index the plan does not cover, or the size at the end. For 5 values
        // with index 2 uncovered, the first call returns 2, that value is applied alone, and the
        // call from 3 returns 5.
        i = container_.storePlainBankValues(bank, configuration, scratch_.plan, table, i);
        if (i >= entrySize_)
            break;
        if (table.ids != nullptr) {
            if (!restSameAsTemplate(i)) {
                // Values below i were stored by the pass and get their former contents back.
                // Clearing entryInPlace_ without consuming the table leaves the input at its start
                // for applyBankEntry.
                container_.restorePlainBankValues(bank, configuration, scratch_.plan, replaced.data(), i);
                entryInPlace_ = nullptr;
                return false;
            }
            // The remaining ids are now known to match, so later passes need neither the
            // comparison nor the means to undo.
            table.ids = nullptr;
            table.replaced = nullptr;
        }
        // The one-by-one way reads the decoded table.
        decodeEntryInPlace();
        applyEntryValues(bank, configuration, i, i + 1);
    }
    passEntryInPlace();
    return true;
}

// The same alternation as in applyInPlaceValues, on decoded values. No ids are passed because the
// entry is known to hold the template's parameters, so index i means the same in both. The entry
// must not be empty, as front() is used; applyBankEntry has returned by then.
void ChunkReader::applyPlannedValues(std::uint8_t bank, std::uint8_t configuration)
{
    const PlainValueTable table{reinterpret_cast<const std::byte*>(&scratch_.values.front().value),
                                sizeof(ValueEntry), entrySize_};
    for (std::size_t i = 0; i < entrySize_; ++i) {
        i = container_.storePlainBankValues(bank, configuration, scratch_.plan, table, i);
        if (i >= entrySize_)
            break;
        applyEntryValues(bank, configuration, i, i + 1);
    }
}

// Converts and stores the values from first up to but not including last. Unknown ids and results
// that are NaN take up no slot, so count may fall behind i: four values with one unknown id fill
// three slots.
void ChunkReader::applyEntryValues(std::uint8_t bank, std::uint8_t configuration, std::size_t first,
                                   std::size_t last)
{
    const ValueEntry* const entries = scratch_.values.data();
    const std::size_t size = last;
    BankTarget* const valueTargets = scratch_.valueTargets.data();
    const std::uint32_t load = scratch_.load;
    // Written straight into the pending run, which is handed over before
    // each line logged. Pointers and count stay in locals: the loop runs
    // over every value of the entry.
    PendingStores& pending = scratch_.pending;
    // Room for the whole range is asked for up front, so the loop can write without checking.
    pending.open(bank, configuration, last - first);
    std::uint32_t* ids = pending.idSlots();
    double* converted = pending.valueSlots();
    std::size_t count = 0;
    for (std::size_t i = first; i < size; ++i) {
        // Fields read one by one: a copy of the whole entry goes through the
        // stack.
        const std::uint32_t id = entries[i].id;
        const double value = entries[i].value;
        const BankTarget& target = bankTarget(valueTargets[i], id, load);
        if (target.description == nullptr)
            continue;
        const double normalized = convertBankValue(target, value);
        const bool noNumber = std::isnan(normalized);
        if (!noNumber) {
            ids[count] = id;
            converted[count++] = normalized;
        }
        if (noNumber || traceBankValues_) {
            pending.commit(count);
            flushStores();
            if (noNumber)
                JOX_LOG(LogLevel::Warning, "(Config bank) Value of parameter " << id << " is not a number, ignored.");
            else
                JOX_LOG(LogLevel::Trace, "(Config bank) Setting saved Param: " << id << ", value: " << value
                                                                               << ", Normalized: " << normalized);
            // The run has been handed over, so the slots are fetched anew and counting restarts at
            // zero.
            ids = pending.idSlots();
            converted = pending.valueSlots();
            count = 0;
        }
    }
    // Hands over what was gathered since the last logged line.
    pending.commit(count);
    flushStores();
}

} // namespace JOX::detail

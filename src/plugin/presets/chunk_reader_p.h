#pragma once
// Reading a state chunk into a container: the main section, the guarded block
// walk and the block bodies.

#include "chunk_codec_p.h"
#include "chunk_trace_p.h"
#include "parameter_index_p.h"

#include <core/logger/log.h>
#include <plugin_model/bank_value_plan.h>
#include <plugin_model/param_conversions.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace JOX {
class DefaultParameterConfig;
class IParamContainer;
} // namespace JOX

namespace JOX::detail {

/// The bytes of one load: taken straight from memory when the transport
/// holds the whole chunk there, else asked of the transport field by field.
/// Either way a read takes all its bytes or none.
class ChunkInput {
public:
    /// Reads through `source`.
    explicit ChunkInput(ChunkSource& source) : source_(source) {}
    /// Reads `memory`; `source` only answers nothing.
    ChunkInput(ChunkSource& source, std::span<const std::uint8_t> memory)
        : source_(source), memory_(memory), inMemory_(true)
    {
    }

    bool read(std::uint8_t* buffer, std::size_t count)
    {
        if (!inMemory_)
            return source_.read(buffer, count);
        if (count > memory_.size() - position_)
            return false;
        if (count != 0)
            std::memcpy(buffer, memory_.data() + position_, count);
        position_ += count;
        return true;
    }
    bool readU32(std::uint32_t& value) { return readField<4>(value, decodeU32); }
    bool readF64(double& value) { return readField<8>(value, decodeF64); }
    /// `count` bytes in place, taken, when the chunk is in memory and has
    /// them; else null and nothing is taken.
    const std::uint8_t* borrow(std::size_t count)
    {
        if (!inMemory_ || count > memory_.size() - position_)
            return nullptr;
        const std::uint8_t* bytes = memory_.data() + position_;
        position_ += count;
        return bytes;
    }
    /// The next `count` bytes in place, left to be read, when the chunk is in
    /// memory and has them; else null.
    const std::uint8_t* peek(std::size_t count) const
    {
        return inMemory_ && count <= memory_.size() - position_ ? memory_.data() + position_ : nullptr;
    }
    /// Bytes left, when known.
    std::optional<std::uint64_t> left() const
    {
        if (inMemory_)
            return memory_.size() - position_;
        return source_.left();
    }
    /// Bytes taken from memory so far.
    std::size_t consumed() const { return position_; }

private:
    template <std::size_t Size, class Value, class Decode>
    bool readField(Value& value, Decode decode)
    {
        if (inMemory_ && memory_.size() - position_ >= Size) {
            value = decode(memory_.data() + position_);
            position_ += Size;
            return true;
        }
        std::uint8_t bytes[Size];
        if (!read(bytes, Size))
            return false;
        value = decode(bytes);
        return true;
    }

    ChunkSource& source_;
    std::span<const std::uint8_t> memory_;
    std::size_t position_ = 0;
    bool inMemory_ = false;
};

/// Values on their way to the container in one run of one bank and
/// configuration. Keeps its capacity when emptied.
class PendingStores {
public:
    bool empty() const { return count_ == 0; }
    std::uint8_t bank() const { return static_cast<std::uint8_t>(bank_); }
    std::uint8_t configuration() const { return static_cast<std::uint8_t>(configuration_); }
    /// Whether a value of this bank and configuration may join the run.
    bool takes(std::uint8_t bank, std::uint8_t configuration) const
    {
        return count_ == 0 || (bank == bank_ && configuration == configuration_);
    }
    void add(std::uint8_t bank, std::uint8_t configuration, std::uint32_t id, double value)
    {
        if (count_ == ids_.size())
            grow(count_ < 64 ? 64 : 2 * count_);
        bank_ = bank;
        configuration_ = configuration;
        ids_[count_] = id;
        values_[count_++] = value;
    }
    /// Starts a run of `bank` and `configuration` with room for `count`
    /// values, which the caller writes at `idSlots` / `valueSlots` and takes
    /// in with `commit`. Only on an empty run.
    void open(std::uint8_t bank, std::uint8_t configuration, std::size_t count)
    {
        if (count > ids_.size())
            grow(count);
        bank_ = bank;
        configuration_ = configuration;
    }
    std::uint32_t* idSlots() { return ids_.data() + count_; }
    double* valueSlots() { return values_.data() + count_; }
    void commit(std::size_t count) { count_ += count; }
    std::span<const std::uint32_t> ids() const { return {ids_.data(), count_}; }
    std::span<const double> values() const { return {values_.data(), count_}; }
    void clear() { count_ = 0; }

private:
    void grow(std::size_t size)
    {
        ids_.resize(size);
        values_.resize(size);
    }

    std::vector<std::uint32_t> ids_;
    std::vector<double> values_;
    std::size_t count_ = 0;
    // Word-sized: a byte-sized store in the loops that add values would
    // make the compiler reload everything else after it.
    std::uint32_t bank_ = 0;
    std::uint32_t configuration_ = 0;
};

/// A (parameter id, value) pair of a value table.
struct ValueEntry {
    std::uint32_t id = 0;
    double value = 0;
};

class ChunkReader {
public:
    enum class Outcome {
        Loaded,   ///< read; the caller tells the container with `versionText`
        NoPreset, ///< version 0: nothing to load
        Failed,   ///< damaged; values applied so far stay applied
    };

    /// How the main section applies the entries of one parameter.
    enum class MainRule : std::uint8_t {
        Skip,            ///< unknown, or the plug-in id
        Ignored,         ///< ignored on preset change
        SetDefault,      ///< not persistent, set to its default
        NotPersistent,   ///< not persistent, left alone
        Value,           ///< persistent: the value, checked
    };

    /// A parameter of an entry as the main section needs it; the tables of
    /// every configuration usually list the same ids in the same order, so
    /// it is worked out once per position.
    struct MainTarget {
        std::uint32_t id = 0;
        std::uint32_t load = 0; ///< the `Scratch::load` that worked it out (0: none)
        MainRule rule = MainRule::Skip;
        const DefaultParameterConfig* description = nullptr;
        double defaultValue = 0; ///< normalized, for SetDefault
        bool solitary = false;   ///< a solitary parameter's copy on a later channel
        /// A value in 0..1 is stored as it is: no rule but the range applies.
        bool storesValue = false;
    };

    /// A parameter of a block 4 table with what converting its plain values
    /// needs, worked out once per position for the same reason.
    /// Only what a conversion reads: a table's targets are walked for every
    /// entry of every bank, and small ones stay in the cache.
    struct BankTarget {
        std::uint32_t id = 0;
        std::uint32_t load = 0; ///< the `Scratch::load` that worked it out (0: none)
        const DefaultParameterConfig* description = nullptr;
        bool triggers = false; ///< drives a mapper
        bool mapper = false;
        bool raw = false;
        /// The range's bounds in order, its minimum and max - min: the
        /// linear conversion's numbers.
        double low = 0;
        double high = 0;
        double min = 0;
        double span = 0;
    };

    /// What a reader keeps between loads, so that its tables keep their
    /// capacity.
    struct Scratch {
        /// Counts the description revisions met, so that targets worked out
        /// at an earlier one need no clearing.
        std::uint32_t load = 0;
        /// The description revision that `index` and the targets of `load`
        /// were worked out at (0: none).
        std::uint64_t revision = 0;
        ParameterIndex index;
        /// The ids described as excluded from bank recall, in `index` order.
        std::vector<std::uint32_t> excluded;
        std::vector<std::uint32_t> ids;
        std::vector<MainTarget> mainTargets;
        std::vector<ValueEntry> defaults;
        std::vector<ValueEntry> values;
        std::vector<BankTarget> defaultTargets;
        std::vector<BankTarget> valueTargets;
        std::vector<std::uint32_t> driven;
        PendingStores pending;
        /// The ids of block 4's template, the same as the chunk holds them
        /// (each id's four bytes as one word), and their plan.
        std::vector<std::uint32_t> templateIds;
        std::vector<std::uint32_t> templateIdBytes;
        BankValuePlan plan;
        /// The main section's plan of the container's ids (values normalized
        /// already) and the positions whose entries it must not store (the
        /// target does not simply store the value), closed by the count.
        BankValuePlan mainPlan;
        /// What storing an entry left in place replaced, in case its ids turn
        /// out not to be the template's.
        std::vector<double> replaced;
        std::vector<std::uint32_t> mainStops;
        /// The main section's ids and the container's values of them, for
        /// `keepFinerMainValues`.
        std::vector<std::uint32_t> finerIds;
        std::vector<double> finerValues;
    };

    /// All three are lent for the reader's lifetime; the caller holds the
    /// container's lock and has prepared `scratch` for the container.
    ChunkReader(ChunkInput& input, IParamContainer& container, Scratch& scratch);

    /// Brings the index of `scratch` up to the container's descriptions,
    /// under the container's lock, before a chunk is walked and read.
    static void prepare(const IParamContainer& container, Scratch& scratch);

    /// Re-includes every parameter excluded from bank recall, then reads the
    /// chunk by its version and sets default channel names when it named none.
    Outcome read();
    /// The system version text of block 3 (empty when there was none).
    const std::string& versionText() const { return versionText_; }

private:
    enum class MainSection { Read, NoPreset, Damaged };

    // Fields. These throw a ChunkError, which the block reader that asked
    // catches.
    std::uint32_t readU32();
    double readF64();
    void readTaggedString(std::string& text, std::uint32_t expectedTag);
    /// Reads a closing mark (a tagged string that carries no text).
    void readEndMark(std::uint32_t tag);
    /// Reads a block's size word and restarts the count of its text bytes.
    void beginBlock();
    /// Runs one block reader under its trace scope: reads the size word, then
    /// `body` (true when it accepts the block). A ChunkError or any other
    /// failure is logged after `failureText` and gives false.
    template <class Body>
    bool readBlock(const char* scopeText, const char* failureText, Body body);
    /// Refuses a count above `maximum` or one whose entries of at least
    /// `entryBytes` bytes cannot fit the bytes left.
    void checkCount(std::uint64_t count, std::uint64_t entryBytes, std::uint32_t maximum, const char* what) const;
    /// Reads a count and that many (parameter id, value) pairs into `table`,
    /// in id order; a repeated id keeps its last value. `what` names the
    /// table in the count check.
    void readValueTable(const char* what, std::vector<ValueEntry>& table);
    /// The same, and whether the table lists exactly the ids of `reference`
    /// in its order (false also when that is not known cheaply).
    bool readValueTableLike(const char* what, std::vector<ValueEntry>& table, const std::vector<ValueEntry>& reference);
    /// Reads the value table of a block 4 entry: left in the input when it
    /// has as many entries as the planned template (and no value drives a
    /// mapper), its ids checked as it is applied; else into
    /// `scratch_.values`. Whether it lists (or may list) the template's ids.
    bool readEntryValues();
    /// Reads an entry's value table into `scratch_.values`; whether it lists
    /// the template's ids.
    bool readEntryTable();
    /// The entries of a table in memory with as many entries as the
    /// template, left in the input; null for any other.
    const std::uint8_t* peekTemplateSizedTable();
    /// Takes the entry left in place from the input.
    void passEntryInPlace();
    /// Whether the entry left in place lists the template's ids from
    /// position `from` on.
    bool restSameAsTemplate(std::size_t from) const;
    /// Decodes the entry left in place into `scratch_.values` (once).
    void decodeEntryInPlace();
    /// Reads a preset's name and category and the entry's end mark.
    void readPresetInfo(std::string& name, std::string& category);
    /// The container's description of `id`, or null.
    const DefaultParameterConfig* describe(std::uint32_t id) const { return scratch_.index.find(id); }
    /// The target of `id` at `position` of `targets`, worked out when the
    /// position held another id.
    const MainTarget& mainTarget(std::size_t position, std::uint32_t id)
    {
        const MainTarget& target = scratch_.mainTargets[position];
        return target.load == scratch_.load && target.id == id ? target : workOutMainTarget(position, id);
    }
    const MainTarget& workOutMainTarget(std::size_t position, std::uint32_t id);
    /// The target of `id` in `target`, its slot, worked out when the slot
    /// held another id.
    const BankTarget& bankTarget(BankTarget& target, std::uint32_t id, std::uint32_t load)
    {
        return target.load == load && target.id == id ? target : workOutBankTarget(target, id);
    }
    const BankTarget& workOutBankTarget(BankTarget& target, std::uint32_t id);

    // Values go to the container in runs of one bank and configuration.
    // Anything else the reader does with the container, and every line it
    // logs, comes after `flushStores`, so that all happens in the order a
    // value-by-value load gives.
    void store(std::uint8_t bank, std::uint8_t configuration, std::uint32_t id, double value);
    void flushStores();

    MainSection readMainSection();
    /// Version, active configuration and the counts; `parameters` is the
    /// chunk's parameter count.
    MainSection readMainHeader(std::uint32_t& parameters);
    /// The value tables of every configuration; false at damage.
    bool readMainTables(std::uint32_t parameters);
    /// Plans the main section's tables for `storeMainTable`; false when
    /// entries go one by one.
    bool planMainSection();
    /// The used entries of a main section table in memory, by the plan where
    /// they list the container's ids.
    void storeMainTable(std::uint8_t configuration, const std::uint8_t* table);
    /// Counts the second channel's entries among the container's ids at
    /// positions `first` to `last` (excluded), stored by the plan.
    void countSecondChannel(std::uint8_t configuration, std::size_t first, std::size_t last);
    /// One used entry of the main section, one by one.
    void takeMainEntry(std::uint8_t configuration, std::size_t position, std::uint32_t id, double value);
    /// The second channel's copy when the chunk had none, then the active
    /// configuration.
    void finishMainSection();
    /// After block 4: the main section's values of bank 0 that block 4 holds
    /// rounded to its plain values are set back (see the definition).
    void keepFinerMainValues();
    void applyMainEntry(std::uint32_t configuration, std::size_t position, std::uint32_t id, double value);
    bool walkBlocks();
    bool readBlockHeader(std::uint32_t& id);
    void jumpThroughBlock();
    bool loadPresetSection();
    bool loadChannelDescription();
    bool loadSystemVersion();
    bool loadConfigBanks();
    bool readConfigBanks();
    /// The normalized value of a plain value of block 4, clamped into 0..1;
    /// NaN for a value that is or gives no number. Returned, not written
    /// through a reference, so that the loops keep it in a register.
    double convertBankValue(const BankTarget& target, double value) const
    {
        constexpr double NoNumber = std::numeric_limits<double>::quiet_NaN();
        if (!std::isfinite(value))
            return NoNumber;
        double normalized = value;
        if (!(version6Chunk_ && target.raw)) {
            if (useMapperConversion_ && target.mapper) {
                normalized = plainToNormalized(*target.description, value, true);
                if (!std::isfinite(normalized))
                    return NoNumber;
            } else {
                return linearToNormalized(target.low, target.high, target.min, target.span, value);
            }
        }
        return std::min(std::max(normalized, 0.0), 1.0);
    }
    /// Applies one entry of block 4 (`scratch_.values`) over the template
    /// (`scratch_.defaults`): the template's values the entry lacks, the
    /// mappers its values drive, then its values.
    void applyBankEntry(std::uint8_t bank, std::uint8_t configuration);
    void applyTemplateDefaults(std::uint8_t bank, std::uint8_t configuration);
    void driveEntryMappers();
    /// The entry's values at positions `first` to `last` (excluded), one by one.
    void applyEntryValues(std::uint8_t bank, std::uint8_t configuration, std::size_t first, std::size_t last);
    /// The values of a decoded entry that lists exactly the template's ids,
    /// by the template's plan; what the plan leaves goes one by one.
    void applyPlannedValues(std::uint8_t bank, std::uint8_t configuration);
    /// The same for the entry left in place, its ids checked as its values
    /// are stored; false (nothing changed, the entry still in the input)
    /// when it lists another id.
    bool applyInPlaceValues(std::uint8_t bank, std::uint8_t configuration);
    /// Room for the targets of the template and of the entry.
    void sizeBankTargets();
    /// Plans the template's ids for `applyPlannedValues`; false when entries
    /// go one by one (every value is logged then).
    bool planTemplate();
    bool loadConfigBankRecall();
    void setDefaultChannelNames();

    ChunkInput& input_;
    IParamContainer& container_;
    Scratch& scratch_;

    std::uint32_t version_ = 2;
    std::uint32_t chunkConfigCount_ = 0;
    std::uint32_t usedConfigCount_ = 0;
    std::uint32_t activeConfig_ = 0;
    std::uint32_t usedParameters_ = 0;
    std::uint32_t secondChannelEntries_ = 0;
    bool useMapperConversion_ = false;
    bool version6Chunk_ = false;
    bool channelsRead_ = false;
    bool traceEntries_ = false;
    bool traceBankValues_ = false;
    /// The block 4 entry being applied holds every parameter of the template.
    bool entryHoldsTemplate_ = false;
    /// `scratch_.plan` fits the template of this load.
    bool templatePlanned_ = false;
    /// The entries of the block 4 entry being applied, when left in place
    /// (`readEntryValues`) and not yet taken; its value count either way.
    const std::uint8_t* entryInPlace_ = nullptr;
    /// `scratch_.values` holds the entry left in place.
    bool entryDecoded_ = false;
    std::size_t entrySize_ = 0;
    std::string versionText_;
    /// The main section's tables in the input (null when not read there),
    /// and the chunk's parameter count of each.
    const std::uint8_t* mainTables_ = nullptr;
    std::uint32_t mainParameters_ = 0;
    /// Block 4 held bank data that was applied.
    bool banksRead_ = false;
    std::uint32_t blockSize_ = 0;
    // Tag words and text bytes read in the current block; 64-bit so that a
    // huge length cannot wrap past the block's size word.
    std::uint64_t blockPosition_ = 0;
};

inline void ChunkReader::store(std::uint8_t bank, std::uint8_t configuration, std::uint32_t id, double value)
{
    if (!scratch_.pending.takes(bank, configuration))
        flushStores();
    scratch_.pending.add(bank, configuration, id, value);
}

template <class Body>
bool ChunkReader::readBlock(const char* scopeText, const char* failureText, Body body)
{
    ScopeTrace scope(__FILE__, __LINE__, scopeText, LogLevel::Info);
    try {
        beginBlock();
        return body();
    } catch (const std::exception& e) {
        flushStores();
        JOX_LOG(LogLevel::Error, failureText << e.what());
        return false;
    }
}

} // namespace JOX::detail

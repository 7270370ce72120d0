#pragma once
// Writing the state chunk of a container, and its size.

#include "chunk_codec_p.h"
#include "chunk_lanes_p.h"
#include "parameter_index_p.h"

#include <plugin_model/bank_value_plan.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace JOX {
class DefaultParameterConfig;
class IParamContainer;
} // namespace JOX

namespace JOX::detail {

/// Writes version 6 chunks and computes their size. Keeps what it gathers
/// from the container between calls, so that once it has written a chunk,
/// writing one of the same shape allocates nothing. One thread at a time;
/// the caller holds the container's lock for each call.
class ChunkWriter {
public:
    /// Replaces the content of `out` with the whole chunk of `container`.
    /// Drives the parameter mappers with each configuration's values on the
    /// way, as the bank values are evaluated through them, and sets them back
    /// to the current values afterwards.
    void write(IParamContainer& container, ChunkBuffer& out);
    /// The bytes `write` produces, with block 4 counted by its estimate.
    /// Drives and restores the mappers as `write` does.
    std::uint64_t sizeOf(IParamContainer& container);

    /// Whether two normalized values of `d` give block 4 the same entry:
    /// the same plain value, or both none (as neither differs from the
    /// default), with the mappers as they stand.
    static bool sameBankEntry(const DefaultParameterConfig& d, double a, double b);
    /// The entry block 4 holds for a normalized value of `d`: its plain
    /// value, and whether it is written at all (it differs from the default).
    struct BankEntry {
        double value = 0;
        bool written = false;
    };
    static BankEntry bankEntryOf(const DefaultParameterConfig& d, double normalized);

    /// A parameter that takes part in configuration banks (not
    /// config-independent), with what its evaluation needs at hand.
    struct BankedParameter {
        std::uint32_t id = 0;
        const DefaultParameterConfig* description = nullptr;
        double defaultPlain = 0;
        ParameterTraits traits;
        /// traits.max - traits.min, taken once: every bank value scales by it.
        double span = 0;
        /// The unit value of the default; without a mapper it never changes.
        std::uint16_t defaultUnit = 0;
        bool raw = false;
        bool mapper = false;
        /// Plain and unit range are the same and plain values are whole:
        /// the unit value is the plain value's low 16 bits.
        bool sameScale = false;
        /// Neither raw nor mapped, on the same scale: whole plain values.
        bool wholeOnSameScale = false;
    };
    /// What the entries of `d` need, worked out once for many values.
    static BankedParameter bankedParameter(std::uint32_t id, const DefaultParameterConfig& d);
    /// `bankEntryOf` with the parameter worked out already.
    static BankEntry bankEntryOf(const BankedParameter& p, double normalized);

private:

    /// Takes the container's descriptions, its banked parameters and the
    /// parameters excluded from bank recall; kept while the container's
    /// description revision stays the same.
    void gatherParameters(IParamContainer& container);
    /// Clears what the bank tables of the last call left and takes the
    /// container's bank and configuration counts.
    void startBankData(IParamContainer& container);
    /// Counts the values of every bank and configuration that `write` keeps
    /// (into `tableEnds_`); drives and restores the mappers.
    void countBankData(IParamContainer& container);
    /// Finds the banked values of one bank and configuration run by run
    /// (`runAt_`) and drives the mappers they drive.
    void locateTable(IParamContainer& container, std::uint8_t bank, std::uint8_t configuration);
    /// Sets every mapper that `locateTable` drove back to the current values.
    void restoreMappers(IParamContainer& container);
    /// A bank value as block 4 stores it, and whether it differs from its
    /// default (only those are written).
    struct Stored {
        double value = 0;
        bool differs = false;
    };
    static Stored storedValue(const BankedParameter& p, double value);
    static Stored storedWholeValue(const BankedParameter& p, double value);
    /// The table of the bank and configuration that `locateTable` found:
    /// the entries that differ from their defaults, written as the chunk
    /// holds them from `out` on with `Keep` (room for every banked value),
    /// else only counted; answers their number.
    template <bool Keep>
    std::size_t collectTable(std::uint8_t* out) const;
    /// The entry of banked parameter `k` the scalar way, written at its
    /// place after `kept` entries with `Keep`; answers the new count.
    template <bool Keep>
    std::size_t scalarEntry(std::size_t k, double value, std::uint8_t* out, std::size_t kept) const;
    bool hasBankData() const { return bankCount_ != 0 && configCount_ != 0; }
    std::uint64_t bankPresetNamesSize(const IParamContainer& container, std::uint32_t bank);
    std::uint64_t channelDescriptionSize(const IParamContainer& container);
    /// Block 4's size word from `tableEnds_`, or with `allKept` as if every
    /// banked value were kept.
    std::uint64_t configBanksSize(const IParamContainer& container, bool allKept);
    /// Sizes of every block body (0 for a block that is not written); block
    /// 4 as `configBanksSize`.
    void blockSizes(const IParamContainer& container, const std::string& version, bool allKept,
                    std::uint64_t (&sizes)[5]);

    /// `fixedEntries_` and `mainPlaces_` for the ids `ids_`.
    void planMainSection();
    /// The values of `configuration` in bank 0 in the order of `ids_`: the
    /// banked ones read from their runs in place (the main section lists a
    /// parameter's channels in turn, so one by one each is found on its own).
    void mainSectionValues(IParamContainer& container, std::uint8_t configuration, std::span<double> values);
    void writeMainSection(IParamContainer& container, ChunkBuffer& out);
    void writePresetInfo(ChunkBuffer& out);
    void writePresetSection(const IParamContainer& container, std::uint64_t size, ChunkBuffer& out);
    void writeChannelDescription(const IParamContainer& container, std::uint64_t size, ChunkBuffer& out);
    /// Block 4's body, its tables converted straight into `out`.
    void writeConfigBanks(IParamContainer& container, ChunkBuffer& out);
    /// One bank's record; `kept` entries so far, answers the new count.
    std::size_t writeBank(IParamContainer& container, std::uint8_t bank, std::size_t kept, ChunkBuffer& out);
    void writeConfigBankRecall(std::uint64_t size, ChunkBuffer& out);

    ParameterIndex index_;
    /// The description revision that `index_`, `banked_`, `bankedIds_`,
    /// `triggering_` and `excluded_` were gathered at (0: none).
    std::uint64_t gathered_ = 0;
    std::vector<std::uint32_t> ids_;
    std::vector<BankedParameter> banked_;
    std::vector<std::uint32_t> bankedIds_;
    /// Positions in `banked_` of the parameters that drive a mapper.
    std::vector<std::size_t> triggering_;
    /// The banked parameters' numbers side by side, in the order of
    /// `banked_`: what the vector conversion of a table reads.
    struct WholeColumns {
        std::vector<double> min; ///< no number for a parameter that takes the scalar way
        std::vector<double> span;
        std::vector<double> defaultPlain;
    };
    /// Fills `wholeColumns_` from `banked_`.
    void gatherWholeColumns();
    WholeColumns wholeColumns_;
    /// `bankedIds_` cut into runs of consecutive ids (no longer than a
    /// channel's local numbers), and where the container keeps the values
    /// of each run for the table at hand.
    void gatherRuns();
    static constexpr std::uint32_t MaxRun = 99;
    std::vector<BankValueRun> runs_;
    std::vector<const double*> runAt_;
    /// The same runs as the table loops take them: each run's first
    /// position in `banked_`, its length, and its values for the table at
    /// hand (`runAt_`, or a copy where the container keeps none).
    std::vector<LaneRun> laneRuns_;
    std::vector<std::uint32_t> driven_;
    std::vector<std::uint32_t> excluded_;
    std::vector<double> values_;
    /// Main section entries that do not take the stored value: position in
    /// `ids_` and the value written instead; made for the ids `fixedIds_`
    /// at description revision `fixedRevision_`.
    std::vector<std::pair<std::size_t, double>> fixedEntries_;
    std::vector<std::uint32_t> fixedIds_;
    std::uint64_t fixedRevision_ = 0;
    /// Where the value of each of `ids_` lies: its run in `runs_` and its
    /// place there, or `NotBanked` for an id outside the bank tables (those
    /// are `otherIds_`, read into `otherValues_`); made with `fixedEntries_`.
    struct MainPlace {
        std::uint32_t run = 0;
        std::uint32_t offset = 0;
    };
    static constexpr std::uint32_t NotBanked = 0xFFFFFFFFu;
    std::vector<MainPlace> mainPlaces_;
    std::vector<std::uint32_t> otherIds_;
    std::vector<double> otherValues_;
    /// Block 4's table of the banked parameters' defaults, as the chunk
    /// holds it; the tables take their ids from it.
    std::vector<std::uint8_t> defaultTable_;
    std::uint32_t bankCount_ = 0;
    std::uint32_t configCount_ = 0;
    /// The end of each block 4 table (in entries, counted over all of
    /// them), bank by bank and configuration by configuration.
    std::vector<std::size_t> tableEnds_;
    std::string name_;
    std::string category_;
};

} // namespace JOX::detail

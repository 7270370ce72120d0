#pragma once
// The first pass of a load: walks a state chunk whole, without touching a
// container or logging, and checks it against the container's parameter
// table. A load applies a chunk only when this walk accepts it, so that a
// chunk that is refused changes nothing.
//
// It refuses everything the reader refuses, and what the reader would take
// but the writer never writes: bytes that no block holds, size words other
// than the body's size (block 4: its estimate), texts that are not ended by
// their one zero byte, end marks that carry text, configurations that list
// other parameters than the first, a parameter listed twice or out of its
// order, ids that neither the container nor the chunk's main section knows,
// banks, configurations and records out of their place, and values outside
// their parameter's range, decimals or steps. The format carries no
// checksum: a value changed within what its parameter may hold cannot be
// told from a real one.

#include "chunk_reader_p.h"
#include "chunk_writer_p.h"
#include "parameter_index_p.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace JOX {
class DefaultParameterConfig;
}

namespace JOX::detail {

/// What the walk checks a chunk against.
struct ChunkRules {
    /// The container's descriptions, built for this load.
    const ParameterIndex* index = nullptr;
    /// The container's configuration banks.
    std::uint32_t bankCount = 0;
    /// The system version text this build writes into block 3. A chunk
    /// that carries it in the writer's order of blocks was written by this
    /// build with these descriptions, and is held to all of what that
    /// writer writes: version 6, every default as described, and bank 0's
    /// entries of block 4 exactly as its main section's values give them.
    std::string_view buildVersion;
    /// The description revision of `index`.
    std::uint64_t revision = 0;
};

class ChunkScan {
public:
    enum class Verdict {
        Loadable, ///< the reader takes it to its end
        NoPreset, ///< version 0
        Damaged,  ///< refused: `reason` says why
    };

    /// What a walk keeps between loads (capacity only).
    struct Scratch {
        std::vector<std::uint32_t> mainIds; ///< the main section's ids, in its order
        /// The same in id order, each with its position in the main section.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sortedIds;
        std::vector<std::uint32_t> templateIds;
        std::vector<double> templateValues;
        /// Of a bank entry's values: the template positions of their ids.
        std::vector<std::uint32_t> listed;
        std::vector<std::uint32_t> excludedIds;
        std::string versionText;
        /// How block 4 stores each parameter of the template `ruleIds`, worked
        /// out at description revision `ruleRevision` (0: none).
        std::vector<ChunkWriter::BankedParameter> rules;
        std::vector<std::uint32_t> ruleIds;
        std::uint64_t ruleRevision = 0;
    };

    /// Reads through `input`. With `record`, every byte read is appended
    /// there (cleared first, capacity kept), so that a transport that hands
    /// its bytes out once can be read a second time from the copy.
    ChunkScan(ChunkInput& input, std::vector<std::uint8_t>* record, const ChunkRules& rules, Scratch& scratch);

    Verdict run();
    /// Why a chunk is damaged (a constant text); empty otherwise.
    const char* reason() const { return reason_; }

private:
    // Each returns false at damage, with `reason_` set.
    bool fail(const char* reason);
    bool take(std::uint8_t* buffer, std::size_t count);
    bool u32(std::uint32_t& value);
    /// The next `count` bytes, taken; null when the chunk ends first. Valid
    /// until the next read.
    const std::uint8_t* takeSpan(std::uint64_t count);
    bool fits(std::uint64_t count, std::uint64_t entryBytes, std::uint32_t maximum);
    /// Whether every byte left is zero (room a transport padded), taking them.
    bool restIsZero();

    bool mainSection(std::uint32_t& version);
    bool mainTables(std::uint32_t parameters);
    bool walkBlocks();
    enum class Header {
        Read,
        End,     ///< no byte left, or nothing but zero bytes
        Damaged, ///< cut short, or bytes that are no header
    };
    Header header(std::uint32_t& id);
    void jumpThroughBlock();
    bool block(std::uint32_t id);
    /// A tagged string; its stored length and its text when asked.
    bool taggedString(std::uint32_t expectedTag, std::uint32_t* length = nullptr, std::string* copy = nullptr);
    bool presetInfo(std::uint64_t* textBytes = nullptr);
    bool presetSection();
    bool channelDescription();
    bool systemVersion();
    bool bankRecall();
    bool configBanks();
    bool bankTemplate();
    bool bankRecord(std::uint32_t record, std::uint32_t currentBank, std::uint64_t& estimate);
    bool entryValues(std::uint32_t bank, std::uint32_t configuration, std::uint64_t& count);
    /// Bank 0's entry of `configuration` against the main section's values
    /// (a chunk of this build).
    bool entryAsTheMainSectionGivesIt(std::uint32_t configuration);
    /// The main section's table of configuration `c`, once it was read.
    const std::uint8_t* mainTable(std::uint32_t c) const;

    const DefaultParameterConfig* describe(std::uint32_t id) const { return rules_.index->find(id); }
    /// The container describes `id`, or the main section lists it (a
    /// parameter this build no longer has).
    bool known(std::uint32_t id) const;
    /// Whether a plain value of block 4 is one `d` can hold: with `exact`,
    /// one that its conversions give back (inside its range, on its
    /// decimals and a mapper's steps), else one inside its range or, with a
    /// mapper, one that the mapper gives back.
    bool plainFits(const DefaultParameterConfig& d, double value, bool exact) const;

    ChunkInput& input_;
    std::vector<std::uint8_t>* record_;
    const ChunkRules& rules_;
    Scratch& scratch_;
    const char* reason_ = "";
    bool ended_ = false; ///< a read failed: the transport is not asked again
    std::uint64_t taken_ = 0; ///< bytes read so far
    std::uint32_t version_ = 0;
    std::uint32_t active_ = 0;
    std::uint32_t configurations_ = 0;
    std::uint32_t parameters_ = 0;
    /// Where the main section's tables are: in place, or at an offset of
    /// the copy.
    const std::uint8_t* mainInPlace_ = nullptr;
    std::uint64_t mainOffset_ = 0;
    /// The blocks so far came in the writer's order (1, 2, 3, ...).
    bool inOrder_ = true;
    std::uint32_t nextBlock_ = 1;
    /// Written by this build (see `ChunkRules::buildVersion`).
    bool ownBuild_ = false;
    /// The values of the bank entry just taken (valid until the next read).
    const std::uint8_t* takenEntry_ = nullptr;
    std::uint32_t blockSize_ = 0;
    std::uint64_t blockPosition_ = 0; ///< as the reader counts it
    /// Block 4's size as the writer estimates it, from what the block holds.
    std::uint64_t bankEstimate_ = 0;
};

} // namespace JOX::detail

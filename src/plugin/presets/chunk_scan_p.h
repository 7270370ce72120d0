#pragma once
// The first pass of a load: walks a state chunk's structure, with every
// check the reader makes on it, without touching a container or logging. A
// load applies a chunk only when this walk reaches its end, so that a chunk
// that is refused changes nothing.

#include "chunk_reader_p.h"

#include <cstdint>
#include <vector>

namespace JOX::detail {

class ChunkScan {
public:
    enum class Verdict {
        Loadable, ///< the reader takes it to its end
        NoPreset, ///< version 0
        Damaged,  ///< the reader would stop at damage: `reason` says which
    };

    /// Reads through `input`. With `record`, every byte read is appended
    /// there (cleared first, capacity kept), so that a transport that hands
    /// its bytes out once can be read a second time from the copy.
    ChunkScan(ChunkInput& input, std::vector<std::uint8_t>* record);

    Verdict run();
    /// Why a chunk is damaged (a constant text); empty otherwise.
    const char* reason() const { return reason_; }

private:
    // Each returns false at damage, with `reason_` set.
    bool fail(const char* reason);
    bool take(std::uint8_t* buffer, std::size_t count);
    bool u32(std::uint32_t& value);
    bool skip(std::uint64_t count);
    bool fits(std::uint64_t count, std::uint64_t entryBytes, std::uint32_t maximum);

    bool mainSection(std::uint32_t& version);
    bool walkBlocks();
    enum class Header {
        Read,
        End, ///< no byte left, or nine words that fail the guards
        Cut, ///< the chunk ends inside the header: damage
    };
    Header header(std::uint32_t& id);
    void jumpThroughBlock();
    bool block(std::uint32_t id);
    bool taggedString(std::uint32_t expectedTag);
    bool presetInfo();
    bool valueTable();
    bool presetSection();
    bool channelDescription();
    bool systemVersion();
    bool bankRecall();
    bool configBanks();
    bool bankRecord();

    ChunkInput& input_;
    std::vector<std::uint8_t>* record_;
    const char* reason_ = "";
    bool ended_ = false; ///< a read failed: the transport is not asked again
    std::uint32_t configurations_ = 0;
    std::uint32_t blockSize_ = 0;
    std::uint64_t blockPosition_ = 0; ///< as the reader counts it
};

} // namespace JOX::detail

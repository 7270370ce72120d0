#pragma once

#include <unit/default_reply_message.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace JOX {

/// What a unit read back for one read request of the network minor upgrade:
/// a valid flag (non-zero: valid), the index of the read chunk it answers and
/// the bytes, in image order from the chunk's first byte.
struct MinorUpgradeReadBlock {
    std::uint8_t valid = 0;
    std::uint16_t chunkIndex = 0;
    std::vector<std::uint8_t> bytes;
};

/// A unit's answer to a read request of the network minor upgrade, as the
/// connection manager hands it to the waiting request.
///
/// Wire layout of the answer (the unit side of the exchange): a type-52
/// frame like the requests, with the read markers 53, 54 after the 13-byte
/// header and a length field that counts the bytes after the markers:
///
///   version 1, type 52, length u16 (= 5 + count), address A (the unit),
///   address B, sequence (the request's), 53, 54,
///   valid u8, chunk index u16, count u16, count bytes
///
/// Little-endian; frame size = 15 + length. Immutable after decoding; any
/// thread may read it.
class JOXMinorUpgradeReadReply : public DefaultReplyMessage {
public:
    static constexpr std::uint8_t Type = 52;
    static constexpr std::uint8_t MarkerA = 53;
    static constexpr std::uint8_t MarkerB = 54;
    /// Header and markers.
    static constexpr std::size_t FixedSize = 15;
    /// Valid flag, chunk index and count before the bytes.
    static constexpr std::size_t BlockHeaderSize = 5;
    /// The most bytes one answer can carry (the length field is 16 bits).
    static constexpr std::size_t MaxBytes = 0xFFFF - BlockHeaderSize;

    explicit JOXMinorUpgradeReadReply(std::optional<MinorUpgradeReadBlock> block);

    /// The read-back block; null when the answer carried none that adds up.
    const MinorUpgradeReadBlock* getBlock() const { return block_ ? &*block_ : nullptr; }
    /// The block's valid flag and byte count; 0 without a block.
    std::uint8_t getValidFlag() const { return block_ ? block_->valid : 0; }
    std::uint16_t getCount() const { return block_ ? static_cast<std::uint16_t>(block_->bytes.size()) : 0; }
    /// The block's bytes; null without a block or bytes.
    const std::uint8_t* getBytes() const { return block_ && !block_->bytes.empty() ? block_->bytes.data() : nullptr; }

    /// Decodes a whole received frame. Empty when the frame is no read
    /// answer (shorter than 15 bytes, version not 1, type not 52, markers
    /// not 53, 54); an answer without block when it is one whose length
    /// field, frame size and count do not agree. Reads nothing beyond
    /// `frame`; allocates only the bytes the frame holds.
    static std::shared_ptr<JOXMinorUpgradeReadReply> decode(std::span<const std::uint8_t> frame);

private:
    std::optional<MinorUpgradeReadBlock> block_;
};

} // namespace JOX

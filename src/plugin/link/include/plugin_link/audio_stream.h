#pragma once

#include <unit/default_message.h>
#include <unit/message_type.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace JOX {

/// A block of audio levels for a unit: type 12, sequence drawn from the
/// process's generator at construction. Payload: count (u16), slot id, then
/// count u16 levels, all little-endian.
class AudioStreamLowMsg_v2 : public DefaultMessage {
public:
    static constexpr std::uint8_t Type = MessageType::AudioStreamLow;
    AudioStreamLowMsg_v2(std::uint32_t addressB, std::uint32_t addressA, std::uint8_t slotId,
                         std::unique_ptr<std::uint16_t[]> levels, std::uint16_t count);
    ~AudioStreamLowMsg_v2() override;

    /// The frame; empty (size untouched) without a block.
    FramePtr serialize(std::uint32_t& size) override;
    std::uint16_t getCount() const { return count_; }
    const std::uint16_t* getLevels() const { return levels_.get(); }

private:
    std::unique_ptr<std::uint16_t[]> levels_;
    std::uint8_t slotId_;
    std::uint16_t count_;
};

/// Cuts one channel's host audio into windows, turns each window into a
/// 16-bit level, collects the levels into blocks and makes a message of each
/// block completed after signal was seen in the same call, so a silent
/// channel causes no traffic. Keeps a partly filled block and the samples
/// that did not fill a window between calls. Used by one thread (the audio
/// thread); allocates only for a completed active block (its message and a
/// fresh block) and when the block size changes.
class AudioStreamFactory {
public:
    /// Levels per message the 16-bit payload length allows.
    static constexpr std::uint32_t MaxBlockSize = 32766;
    /// Samples per level the carry store allows.
    static constexpr std::uint32_t MaxWindow = 16;

    /// Appends to `out` the messages of the blocks this call completes.
    /// Samples outside -1..1 are clamped, NaN counts as silence. A block size
    /// of 0 or above `MaxBlockSize`, or a window of 0 or above `MaxWindow`,
    /// is refused (nothing changes, false).
    bool createMessages(std::uint32_t addressB, std::uint32_t addressA, std::uint8_t slotId, std::uint16_t scale,
                        const float* samples, std::uint32_t count, std::uint32_t blockSize, std::uint32_t window,
                        std::vector<std::unique_ptr<AudioStreamLowMsg_v2>>& out);

    /// Level of n (>= 1) samples with the scale; true when any sample lies
    /// outside the quiet band around the centre.
    static bool computeLevel(const float* samples, std::uint32_t n, std::uint16_t scale, std::uint16_t& level);

    std::uint32_t index() const { return index_; }
    std::uint32_t carried() const { return carried_; }
    std::uint32_t blockSize() const { return blockSize_; }

private:
    std::unique_ptr<std::uint16_t[]> block_;
    std::uint32_t index_ = 0;
    std::uint32_t blockSize_ = 0;
    std::array<float, 50> carry_{};
    std::uint32_t carried_ = 0;
};

} // namespace JOX

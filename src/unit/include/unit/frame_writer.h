#pragma once

#include <unit/custom_free.h>
#include <unit/frame_pool.h>
#include <unit/message_header.h>

#include <cstddef>
#include <cstdint>

namespace JOX {

/// Writes one unit frame into a block from `FramePool`: the header at
/// construction, then the payload field by field (little-endian). Frames of
/// up to `FramePool::MaxPooledFrameSize` bytes take a pooled block and do not
/// allocate once the pool is warm; larger ones take one heap block.
///
/// Used by every message kind's `serialize`. Writes past the announced payload
/// length are dropped (the frame is then reported as failed by `finish`), so a
/// wrong length computation can never overrun the block. Not thread-safe; one
/// writer per frame.
class FrameWriter {
public:
    /// Takes a block of 13 + payloadLength bytes and writes `header` with its
    /// length field replaced by payloadLength. A length above 0xFFFF cannot be
    /// framed: no block is taken and `size` is 0. When no memory is left no
    /// block is taken and `size` is still 13 + payloadLength.
    FrameWriter(const MessageHeader& header, std::uint32_t payloadLength);
    ~FrameWriter();

    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // The field writers are inline: a frame is written field by field on
    // every send.
    void u8(std::uint8_t value)
    {
        if (room(1))
            *cursor_++ = static_cast<char>(value);
    }
    void u16(std::uint16_t value)
    {
        if (room(2)) {
            cursor_[0] = static_cast<char>(value);
            cursor_[1] = static_cast<char>(value >> 8);
            cursor_ += 2;
        }
    }
    void i16(std::int16_t value) { u16(static_cast<std::uint16_t>(value)); }
    void u32(std::uint32_t value)
    {
        if (room(4)) {
            for (int i = 0; i < 4; ++i)
                cursor_[i] = static_cast<char>(value >> (8 * i));
            cursor_ += 4;
        }
    }
    void bytes(const void* data, std::size_t count);
    void zeros(std::size_t count);

    /// The frame size to report: 13 + payload length, or 0 when unframeable.
    std::uint32_t size() const { return size_; }

    /// Hands the frame out. Empty when no block could be had or when the
    /// payload was not written exactly to its announced length (the block is
    /// released then).
    [[nodiscard]] FramePtr finish();

private:
    /// False (and the frame marked as failed) when `count` bytes do not fit.
    bool room(std::size_t count)
    {
        if (static_cast<std::size_t>(end_ - cursor_) >= count)
            return true;
        overrun_ = true;
        return false;
    }

    FramePtr frame_;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    std::uint32_t size_ = 0;
    bool overrun_ = false;
};

} // namespace JOX

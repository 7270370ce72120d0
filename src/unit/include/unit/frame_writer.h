#pragma once

#include <unit/custom_free.h>
#include <unit/message_header.h>

#include <cstddef>
#include <cstdint>

namespace JOX {

/// Writes one unit frame into a single malloc() block: the header at
/// construction, then the payload field by field (little-endian).
///
/// Used by every message kind's `serialize`. Writes past the announced payload
/// length are dropped (the frame is then reported as failed by `finish`), so a
/// wrong length computation can never overrun the block. Not thread-safe; one
/// writer per frame.
class FrameWriter {
public:
    /// Allocates 13 + payloadLength bytes and writes `header` with its length
    /// field replaced by payloadLength. A length above 0xFFFF cannot be framed:
    /// nothing is allocated and `size` is 0. When malloc() fails nothing is
    /// allocated and `size` is still 13 + payloadLength.
    FrameWriter(const MessageHeader& header, std::uint32_t payloadLength);
    ~FrameWriter();

    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    void u8(std::uint8_t value);
    void u16(std::uint16_t value);
    void i16(std::int16_t value);
    void u32(std::uint32_t value);
    void bytes(const void* data, std::size_t count);
    void zeros(std::size_t count);

    /// The frame size to report: 13 + payload length, or 0 when unframeable.
    std::uint32_t size() const { return size_; }

    /// Hands the block out with the `CustomFree` deleter. Empty when the
    /// block could not be allocated, when the payload was not written exactly
    /// to its announced length, or when the shared pointer cannot be made
    /// (the block is freed then).
    FramePtr finish();

private:
    char* block_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t position_ = 0;
    bool overrun_ = false;
};

} // namespace JOX

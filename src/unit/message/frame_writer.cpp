#include <unit/frame_writer.h>

#include "le_bytes_p.h"

#include <cstring>
#include <new>

namespace JOX {

FrameWriter::FrameWriter(const MessageHeader& header, std::uint32_t payloadLength)
{
    if (payloadLength > MessageFrame::MaxPayloadLength)
        return;
    size_ = MessageFrame::HeaderSize + payloadLength;
    block_ = static_cast<char*>(std::malloc(size_));
    if (block_ == nullptr)
        return;
    u8(header.version);
    u8(header.type);
    u16(static_cast<std::uint16_t>(payloadLength));
    u32(header.addressA);
    u32(header.addressB);
    u8(header.sequence);
}

FrameWriter::~FrameWriter()
{
    std::free(block_);
}

void FrameWriter::bytes(const void* data, std::size_t count)
{
    if (block_ == nullptr || count == 0)
        return;
    if (count > size_ - position_) {
        overrun_ = true;
        return;
    }
    std::memcpy(block_ + position_, data, count);
    position_ += static_cast<std::uint32_t>(count);
}

void FrameWriter::zeros(std::size_t count)
{
    if (block_ == nullptr || count == 0)
        return;
    if (count > size_ - position_) {
        overrun_ = true;
        return;
    }
    std::memset(block_ + position_, 0, count);
    position_ += static_cast<std::uint32_t>(count);
}

void FrameWriter::u8(std::uint8_t value)
{
    bytes(&value, 1);
}

void FrameWriter::u16(std::uint16_t value)
{
    std::uint8_t raw[2];
    detail::writeU16(raw, value);
    bytes(raw, sizeof raw);
}

void FrameWriter::i16(std::int16_t value)
{
    u16(static_cast<std::uint16_t>(value));
}

void FrameWriter::u32(std::uint32_t value)
{
    std::uint8_t raw[4];
    detail::writeU32(raw, value);
    bytes(raw, sizeof raw);
}

FramePtr FrameWriter::finish()
{
    if (block_ == nullptr || overrun_ || position_ != size_)
        return {};
    char* block = block_;
    block_ = nullptr;
    try {
        return FramePtr(block, CustomFree{});
    } catch (const std::bad_alloc&) {
        // shared_ptr frees the block itself when its control block fails.
        return {};
    }
}

} // namespace JOX

#include <unit/frame_writer.h>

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
    cursor_ = block_;
    end_ = block_ + size_;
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
    if (count != 0 && room(count)) {
        std::memcpy(cursor_, data, count);
        cursor_ += count;
    }
}

void FrameWriter::zeros(std::size_t count)
{
    if (count != 0 && room(count)) {
        std::memset(cursor_, 0, count);
        cursor_ += count;
    }
}

FramePtr FrameWriter::finish()
{
    if (block_ == nullptr || overrun_ || cursor_ != end_)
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

/*
 * Fills a frame of a size fixed in advance: the constructor acquires it and writes the header, the
 * caller appends the payload, and finish hands it over only if it is exactly full.
 */
#include <unit/frame_writer.h>

#include <cstring>

namespace JOX {

FrameWriter::FrameWriter(const MessageHeader& header, std::uint32_t payloadLength)
{
    // On this return, as on a failed acquire, frame_ stays empty, so finish reports the failure.
    if (payloadLength > MessageFrame::MaxPayloadLength)
        return;
    size_ = MessageFrame::HeaderSize + payloadLength;
    frame_ = FramePool::acquire(size_);
    if (!frame_)
        return;
    cursor_ = frame_.get();
    end_ = cursor_ + size_;
    u8(header.version);
    u8(header.type);
    // The length comes from the argument; header.length is not consulted.
    u16(static_cast<std::uint16_t>(payloadLength));
    u32(header.addressA);
    u32(header.addressB);
    u8(header.sequence);
}

FrameWriter::~FrameWriter() = default;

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
    if (!frame_ || overrun_ || cursor_ != end_) {
        frame_.reset();
        return {};
    }
    return std::move(frame_);
}

} // namespace JOX

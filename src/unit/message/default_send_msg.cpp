/*
 * Carries a ready frame, either handed in by the caller or built here as a request without content
 * of its own. In both cases serialize returns the stored shared frame instead of building a new
 * one.
 */
#include <unit/default_send_msg.h>

#include <unit/frame_writer.h>
#include <unit/simple_seq_generator.h>

#include "le_bytes_p.h"

namespace JOX {

DefaultSendMsg::DefaultSendMsg() = default;

DefaultSendMsg::DefaultSendMsg(FramePtr frame, std::int32_t size) : frame_(std::move(frame)), size_(size)
{
    // Bytes beyond a short frame are not ours to read.
    if (!frame_ || size_ < static_cast<std::int32_t>(MessageFrame::HeaderSize))
        return;
    // Mirrors the header so that the getters answer for a foreign frame; bytes 2 and 3, the
    // length, are skipped. A null or short frame leaves the fields at their defaults.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame_.get());
    version_ = bytes[0];
    type_ = bytes[1];
    addressA_ = detail::readU32(bytes + 4);
    addressB_ = detail::readU32(bytes + 8);
    sequence_ = bytes[12];
}

DefaultSendMsg::~DefaultSendMsg() = default;

FramePtr DefaultSendMsg::serialize(std::uint32_t& size)
{
    size = static_cast<std::uint32_t>(size_);
    return frame_;
}

bool DefaultSendMsg::buildRequest(std::uint32_t addressA, std::uint8_t channel, std::uint8_t type, bool withSequence)
{
    sequence_ = withSequence ? SimpleSeqGenerator::getInstance()->next() : 0;
    addressA_ = addressA;
    addressB_ = MessageFrame::DefaultAddressB;
    version_ = MessageFrame::Version;

    MessageHeader header;
    fillHeader(header);
    const bool wrapped = channel != MessageFrame::NoChannel;
    // Must follow fillHeader, which has just copied type_ into the header. A wrapped request moves
    // its type into the second payload byte, giving 13 + 2 = 15 bytes; an unwrapped one is the
    // bare 13-byte header.
    header.type = wrapped ? MessageFrame::ChannelWrapperType : type;
    FrameWriter writer(header, wrapped ? 2 : 0);
    if (wrapped) {
        writer.u8(channel);
        writer.u8(type);
    }
    frame_ = writer.finish();
    size_ = frame_ ? static_cast<std::int32_t>(writer.size()) : 0;
    return frame_ != nullptr;
}

} // namespace JOX

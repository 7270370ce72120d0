/*
 * Builds the message that tells whether two elements are linked: both ids, then a byte of 1 or 0.
 */
#include <plugin_link/stereo_link_notif_msg.h>

#include <unit/frame_writer.h>
#include <unit/message_type.h>
#include <unit/simple_seq_generator.h>

namespace JOX {

StereoLinkNotifMsg::StereoLinkNotifMsg(std::uint32_t firstElementId, std::uint32_t secondElementId, bool linked)
    : first_(firstElementId)
    , second_(secondElementId)
    , linked_(linked)
{
    addressA_ = firstElementId;
    type_ = MessageType::StereoLink;
    // Drawn once at construction, so serializing the same message again does not use up another
    // sequence number.
    sequence_ = SimpleSeqGenerator::getInstance()->next();
}

FramePtr StereoLinkNotifMsg::serialize(std::uint32_t& size)
{
    MessageHeader header;
    fillHeader(header);
    FrameWriter writer(header, PayloadLength);
    writer.u32(first_);
    writer.u32(second_);
    writer.u8(linked_ ? 1 : 0);
    size = writer.size();
    return writer.finish();
}

} // namespace JOX

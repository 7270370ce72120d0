/*
 * Builds the pair-end frame, whose payload is the single byte `vid_`.
 */
#include <plugin_link/pair_end_notif_msg.h>

#include <unit/frame_writer.h>

namespace JOX {

PairEndNotifMsg::PairEndNotifMsg(std::uint32_t unitId, std::uint8_t vid) : vid_(vid)
{
    addressA_ = unitId;
    type_ = MessageType::PairEnd;
}

FramePtr PairEndNotifMsg::serialize(std::uint32_t& size)
{
    MessageHeader header;
    fillHeader(header);
    // Set after `fillHeader` so that the frame's own version and type stand.
    header.version = PairEndFrame::Version;
    header.type = PairEndFrame::Type;
    FrameWriter writer(header, 1);
    writer.u8(vid_);
    size = writer.size();
    return writer.finish();
}

} // namespace JOX

/*
 * Builds the tunnel's messages: a request with fixed fields and optional data, a request for a
 * further part, and a bare header. Each builder takes a header with a new sequence number,
 * announces its payload size to the writer, writes the payload and has wrap turn the frame into a
 * message, or null when there is no frame.
 */
#include "transport/tunnel_frames_p.h"

#include <unit/default_send_msg.h>
#include <unit/frame_writer.h>
#include <unit/message_header.h>
#include <unit/simple_seq_generator.h>

namespace JOX::detail {

namespace {

MessageHeader tunnelHeader(std::uint8_t type, std::uint32_t elementId, std::uint8_t& sequence)
{
    MessageHeader header;
    header.type = type;
    header.addressA = elementId;
    header.addressB = MessageFrame::DefaultAddressB;
    // Every call uses up a number, even when no message results.
    sequence = SimpleSeqGenerator::getInstance()->next();
    header.sequence = sequence;
    return header;
}

std::unique_ptr<DefaultSendMsg> wrap(FrameWriter& writer)
{
    // Taken before finish(), so it does not depend on the writer's state afterwards.
    const std::uint32_t size = writer.size();
    FramePtr frame = writer.finish();
    if (!frame)
        return nullptr;
    return std::make_unique<DefaultSendMsg>(frame, static_cast<std::int32_t>(size));
}

} // namespace

std::unique_ptr<DefaultSendMsg> buildTunnelRequest(const TunnelRequest& request, std::uint8_t& sequence)
{
    const DFUTunnelRequestFields& fields = request.fields;
    // The announced size must equal what is written below: the fixed fields plus dataLength bytes,
    // which request.data must hold.
    FrameWriter writer(tunnelHeader(DFUTunnel::RequestType, request.elementId, sequence),
                       DFUTunnelRequestFields::Size + fields.dataLength);
    const auto fixed = fields.encode();
    writer.bytes(fixed.data(), fixed.size());
    if (fields.dataLength > 0)
        writer.bytes(request.data, fields.dataLength);
    return wrap(writer);
}

std::unique_ptr<DefaultSendMsg> buildPartRequest(std::uint32_t elementId, std::uint8_t partIndex)
{
    // Needed only to fill the header; the caller does not receive this number.
    std::uint8_t sequence = 0;
    FrameWriter writer(tunnelHeader(DFUTunnel::PartRequestType, elementId, sequence), 1);
    writer.u8(partIndex);
    return wrap(writer);
}

std::unique_ptr<DefaultSendMsg> buildHeaderOnly(std::uint8_t type, std::uint32_t elementId, std::uint8_t& sequence)
{
    FrameWriter writer(tunnelHeader(type, elementId, sequence), 0);
    return wrap(writer);
}

} // namespace JOX::detail

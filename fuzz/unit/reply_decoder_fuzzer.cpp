// The reply decoding of the connection manager against arbitrary bytes from a
// unit, as they reach it in both modes: a whole frame from a unit simulated in
// the process (direct mode), and the payload of a service frame {element ID,
// unit frame} (service mode). A decoded reply must agree with the frame it
// came from.
#include <unit/hw_config_reply.h>
#include <unit/message_header.h>
#include <unit/minor_upgrade_read_reply.h>
#include <unit/reply_decoder.h>
#include <unit/reply_messages.h>
#include <unit/unit_frame_parser.h>

#include <cstdlib>

namespace {

// A read answer of the network minor upgrade: its length field leaves out
// the two marker bytes after the header.
void checkMinorUpgradeReply(std::span<const std::uint8_t> bytes, const JOX::JOXMinorUpgradeReadReply& reply)
{
    JOX::MessageHeader header;
    if (!JOX::UnitFrameParser::readHeader(bytes, header) ||
        bytes.size() != JOX::JOXMinorUpgradeReadReply::FixedSize + std::size_t{header.length} ||
        reply.getSequence() != header.sequence || reply.getAddressA() != header.addressA ||
        reply.getAddressB() != header.addressB || reply.getType() != header.type)
        std::abort();
    if (const JOX::MinorUpgradeReadBlock* block = reply.getBlock())
        if (JOX::JOXMinorUpgradeReadReply::FixedSize + JOX::JOXMinorUpgradeReadReply::BlockHeaderSize +
                block->bytes.size() != bytes.size())
            std::abort();
}

void check(std::span<const std::uint8_t> bytes)
{
    const auto reply = JOX::decodeReply(bytes);
    JOX::UnitFrame frame;
    const bool parsed = JOX::UnitFrameParser::parseExact(bytes, frame) == JOX::FrameStatus::Ok;
    if (!reply)
        return;
    if (const auto* minor = dynamic_cast<const JOX::JOXMinorUpgradeReadReply*>(reply.get())) {
        checkMinorUpgradeReply(bytes, *minor);
        return;
    }
    // Nothing is decoded from bytes that are not one whole frame.
    if (!parsed || reply->getSequence() != frame.header.sequence || reply->getAddressA() != frame.header.addressA ||
        reply->getAddressB() != frame.header.addressB || reply->getType() != frame.type)
        std::abort();
    if (const auto* tunnel = dynamic_cast<const JOX::TunnelReply*>(reply.get()))
        if (tunnel->getDataLength() + 5u != frame.body.size())
            std::abort();
    if (const auto* value = dynamic_cast<const JOX::ConfigExtValueReply*>(reply.get()))
        if (value->getData().size() + 3u != frame.body.size())
            std::abort();
    if (const auto* set = dynamic_cast<const JOX::ConfigExtSetReply*>(reply.get()))
        if (set->items().size() * 2u + 1u != frame.body.size())
            std::abort();
    if (const auto* config = dynamic_cast<const JOX::HWConfigReply*>(reply.get()))
        if (config->getCount() > frame.body.size())
            std::abort();
    if (const auto* raw = dynamic_cast<const JOX::RawReply*>(reply.get()))
        if (raw->getPayload().size() != frame.body.size() || raw->getChannel() != frame.channel)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    // Direct mode: the frame as the unit sent it.
    check(bytes);
    // Service mode: the unit's element ID, then the frame.
    if (size > 4)
        check(bytes.subspan(4));
    return 0;
}

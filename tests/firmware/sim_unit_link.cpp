/*
 * Joins calling code to one simulated unit by plain function calls. A message is serialized to
 * bytes and handed to the unit's handleFrame; a waiting send then decodes the answer frames until
 * one carries the request's sequence number. The lookups answer for that unit's element id alone
 * and hand out the link itself as the proxy, so lookups and sends share one unit and one set of
 * counters.
 */
#include "sim_unit_link.h"

#include <unit/default_reply_message.h>
#include <unit/minor_upgrade_read_reply.h>
#include <sim_units/unit_protocol.h>
#include <unit/imessage.h>
#include <unit/message_type.h>
#include <unit/unit_frame_parser.h>

namespace vexo::test {

namespace {

// Copies the frame, since the buffer goes with the local pointer. An empty result means the
// message did not serialize, which the callers detect by size.
std::vector<std::uint8_t> bytesOf(JOX::IMessage& message)
{
    std::uint32_t size = 0;
    const JOX::FramePtr frame = message.serialize(size);
    if (!frame || size == 0)
        return {};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.get());
    return {bytes, bytes + size};
}

} // namespace

std::shared_ptr<JOX::IReplyMessage> decodeUnitReply(const std::vector<std::uint8_t>& frame)
{
    // Byte 1 is the frame type; minor-upgrade frames must leave here, before the general parser.
    if (frame.size() > 1 && frame[1] == JOX::MessageType::MinorUpgradeFrame)
        return JOX::JOXMinorUpgradeReadReply::decode(frame);
    JOX::UnitFrame parsed;
    if (JOX::UnitFrameParser::parseExact(frame, parsed) != JOX::FrameStatus::Ok)
        return nullptr;
    auto reply = std::make_shared<JOX::DefaultReplyMessage>();
    reply->setFromHeader(parsed.header);
    // The 16-bit value is low byte first: body 03 0A 00 00 gives setResult(3, 10). Otherwise the
    // reply carries only its header.
    if (parsed.type == JOX::sim::UnitReply::Generic && parsed.body.size() >= 4)
        reply->setResult(parsed.body[0], static_cast<std::uint16_t>(parsed.body[1] | (parsed.body[2] << 8)));
    return reply;
}

SimUnitLink::SimUnitLink(JOX::sim::SimUnitDescription description) : unit_(std::move(description)) {}

// A 13-byte frame has no byte 13 to compare, so it counts only when marker is 0.
std::vector<std::vector<std::uint8_t>> SimUnitLink::framesOf(std::uint8_t type, std::uint8_t marker) const
{
    std::vector<std::vector<std::uint8_t>> frames;
    for (auto& frame : unit_.journal())
        if (frame.size() > 13 && frame[1] == type && (marker == 0 || frame[13] == marker))
            frames.push_back(std::move(frame));
        else if (frame.size() == 13 && frame[1] == type && marker == 0)
            frames.push_back(std::move(frame));
    return frames;
}

void SimUnitLink::getConnectedUnits(std::shared_ptr<JOX::ConnectionEntry[]>& units, std::uint32_t, std::uint16_t,
                                    std::uint16_t, std::uint16_t& count)
{
    units.reset(new JOX::ConnectionEntry[1]{unit_.entry()});
    count = 1;
}

void SimUnitLink::getIncompatibleUnits(std::shared_ptr<JOX::ConnectionEntry[]>& units, std::uint16_t& count,
                                       std::uint16_t)
{
    units.reset();
    count = 0;
}

bool SimUnitLink::getConnectionEntry(std::shared_ptr<JOX::ConnectionEntry>& entry, std::uint32_t elementId)
{
    entry.reset();
    if (elementId == unit_.elementId())
        entry = std::make_shared<JOX::ConnectionEntry>(unit_.entry());
    return entry != nullptr;
}

bool SimUnitLink::getProxy(std::shared_ptr<JOX::IUnitProxy>& proxy, std::uint32_t elementId)
{
    proxy.reset();
    // shared_from_this needs the link to be owned by a shared_ptr already.
    if (elementId == unit_.elementId())
        proxy = shared_from_this();
    return proxy != nullptr;
}

bool SimUnitLink::getElement(std::shared_ptr<JOX::IUnitElement>& element, std::uint32_t)
{
    element.reset();
    return false;
}

bool SimUnitLink::send(JOX::IMessage& message)
{
    // Counted before the refusal, so refused sends are included although the unit never sees them.
    ++sendCalls_;
    if (refusedSends_ > 0) {
        --refusedSends_;
        return false;
    }
    const auto frame = bytesOf(message);
    unit_.handleFrame(frame);
    return !frame.empty();
}

std::shared_ptr<JOX::IReplyMessage> SimUnitLink::sendAndWait(JOX::IMessage& message, std::uint32_t)
{
    ++sendAndWaitCalls_;
    const auto frame = bytesOf(message);
    // Byte 12 is the sequence number; with 0 no answer could be matched, so the unit is not
    // called.
    if (frame.size() < 13 || frame[12] == 0)
        return nullptr;
    for (const auto& reply : unit_.handleFrame(frame).replies)
        if (auto decoded = decodeUnitReply(reply.frame); decoded && decoded->getSequence() == frame[12])
            return decoded;
    return nullptr;
}

std::shared_ptr<JOX::ConnectionEntry> SimUnitLink::getConnectionEntry() const
{
    return std::make_shared<JOX::ConnectionEntry>(unit_.entry());
}

} // namespace vexo::test

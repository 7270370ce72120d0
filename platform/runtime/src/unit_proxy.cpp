/*
 * Turns messages into frames for one element and hands them to the runtime. A message is
 * serialized first; a plain send then goes to the runtime directly, or into the unit link's queue
 * once the proxy has a client id, while a request goes to the runtime directly and brings back a
 * reply. Listeners and connection entries are kept by the runtime, so those calls only add the
 * proxy's element id.
 */
#include "runtime_p.h"
#include "unit_link_p.h"
#include "units_p.h"

#include <unit/imessage.h>
#include <unit/message_header.h>
#include <unit/message_type.h>
#include <unit/simple_seq_generator.h>

namespace JOX::detail {
namespace {

// Copies the message's block into a vector; the block itself is released when `frame` goes out of
// scope. An empty result means that there was no block or that its size was zero.
std::vector<std::uint8_t> serialize(IMessage& message)
{
    std::uint32_t size = 0;
    const FramePtr frame = message.serialize(size);
    if (!frame || size == 0)
        return {};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.get());
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

} // namespace

std::vector<std::uint8_t> buildFrame(std::uint32_t elementId, std::uint8_t type, std::uint8_t sequence,
                                     const std::vector<std::uint8_t>& payload)
{
    // The length goes out low byte first and counts the payload alone, not the header: 300 bytes
    // give 0x2C, 0x01. The field has 16 bits, so a payload may hold at most 65535 bytes.
    std::vector<std::uint8_t> frame{MessageFrame::Version, type, static_cast<std::uint8_t>(payload.size()),
                                    static_cast<std::uint8_t>(payload.size() >> 8)};
    // Low byte first as well: element 0x00100000 becomes 00 00 10 00.
    for (int shift = 0; shift < 32; shift += 8)
        frame.push_back(static_cast<std::uint8_t>(elementId >> shift));
    for (int shift = 0; shift < 32; shift += 8)
        frame.push_back(static_cast<std::uint8_t>(MessageFrame::DefaultAddressB >> shift));
    frame.push_back(sequence);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

bool UnitProxy::isValid() const
{
    std::shared_ptr<ConnectionEntry> entry;
    return runtime_.getConnectionEntry(entry, elementId_);
}

bool UnitProxy::send(IMessage& message)
{
    auto frame = serialize(message);
    // On the queue's path true means accepted for sending, not that the frame went out.
    if (isLinkProxy())
        return queueUnitLinkFrame(runtime_, elementId_, std::move(frame));
    return runtime_.sendFrame(elementId_, frame);
}

std::shared_ptr<IReplyMessage> UnitProxy::sendAndWait(IMessage& message, std::uint32_t timeoutMs)
{
    const auto frame = serialize(message);
    if (frame.empty())
        return nullptr;
    return runtime_.sendAndWait(elementId_, frame, timeoutMs);
}

void UnitProxy::startApplication(std::uint32_t elementId)
{
    // Addresses the element passed in, which may differ from the proxy's own `elementId_`.
    const auto frame = buildFrame(elementId, MessageType::StartApplication,
                                  SimpleSeqGenerator::getInstance()->next(), {});
    runtime_.sendFrame(elementId, frame);
}

std::shared_ptr<ConnectionEntry> UnitProxy::getConnectionEntry() const
{
    std::shared_ptr<ConnectionEntry> entry;
    runtime_.getConnectionEntry(entry, elementId_);
    return entry;
}

bool UnitProxy::addReplyListener(IReplyListener* listener, std::uint8_t sequence)
{
    return runtime_.addSequenceListener(listener, elementId_, sequence);
}

bool UnitProxy::addTypeListener(IReplyListener* listener, std::uint32_t elementId, std::uint8_t type)
{
    return runtime_.addTypeListener(listener, elementId_, elementId, type);
}

void UnitProxy::removeReplyListener(IReplyListener* listener)
{
    runtime_.removeReplyListener(listener, elementId_);
}

} // namespace JOX::detail

/*
 * Turns operations on one unit into frames, hands them to the runtime and narrows what comes back
 * to a typed result. Commands without a result go through `tell`, queries through `ask`, which
 * waits up to the runtime's reply timeout. `request` and `sendConfigExt` instead serialize a
 * message the caller built and wait as long as the caller says. Replies are sorted by dynamic
 * cast, so a missing reply and one of an unexpected kind look alike: null, false or an empty list.
 */
#include "runtime_p.h"
#include "units_p.h"

#include <unit/config_ext_set_request.h>
#include <unit/default_send_msg.h>
#include <unit/hw_config_reply.h>
#include <unit/message_type.h>

#include <core/logger/log.h>

#include <algorithm>
#include <cstring>

namespace JOX::detail {

std::shared_ptr<ConnectionEntry> UnitElement::getConnectionEntry() const
{
    // Stays null unless the runtime fills it in, so callers check the result before use.
    std::shared_ptr<ConnectionEntry> entry;
    runtime_.getConnectionEntry(entry, getElementId());
    return entry;
}

std::shared_ptr<IUnitProxy> UnitElement::getSender()
{
    std::shared_ptr<IUnitProxy> proxy;
    runtime_.getProxy(proxy, getElementId());
    return proxy;
}

std::shared_ptr<IUnitExecutor> UnitElement::getExecutor()
{
    // Shares ownership with the existing owners, so the element must already be held by a
    // shared_ptr; calling this from a constructor would throw.
    return std::static_pointer_cast<IUnitExecutor>(shared_from_this());
}

std::shared_ptr<IReplyMessage> UnitElement::ask(std::uint8_t type, const std::vector<std::uint8_t>& payload)
{
    // Numbered by the runtime when it is sent.
    return runtime_.askOwn(getElementId(), buildFrame(getElementId(), type, 0, payload),
                           runtime_.options().replyTimeoutMs);
}

void UnitElement::tell(std::uint8_t type, const std::vector<std::uint8_t>& payload)
{
    // The operations that tell have no result to report a failure with.
    if (!runtime_.sendOwn(getElementId(), buildFrame(getElementId(), type, 0, payload)))
        JOX_LOG(LogLevel::Warning, "Runtime: message type " << int{type} << " not sent, unit " << getElementId()
                                                             << " is not reachable");
}

std::shared_ptr<TunnelReply> UnitElement::request(IMessage& message, std::uint32_t timeoutMs)
{
    std::uint32_t size = 0;
    const FramePtr frame = message.serialize(size);
    if (!frame || size == 0)
        return nullptr;
    // Only a view into `frame`, which has to stay alive until `sendAndWait` returns.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.get());
    const auto reply = runtime_.sendAndWait(getElementId(), std::span<const std::uint8_t>(bytes, size), timeoutMs);
    if (auto part = std::dynamic_pointer_cast<TunnelReply>(reply))
        return part;
    // A refusal is an answer too: a failed part without data.
    if (auto generic = std::dynamic_pointer_cast<GenericReply>(reply)) {
        // Any GenericReply ends up here, whatever its value. Sequence, address and result detail
        // are carried over, so the caller can still tell which request failed and why; null is
        // left for no usable reply.
        auto failed = std::make_shared<TunnelReply>(0, 0, 1, std::vector<std::uint8_t>{});
        failed->setSequence(generic->getSequence());
        failed->setAddressA(generic->getAddressA());
        failed->setResult(0, generic->getResultDetail());
        return failed;
    }
    return nullptr;
}

// Consumes the request. Unlike `request`, a generic refusal is not converted: it fails the cast
// and returns null, just like a timeout.
std::shared_ptr<ConfigExtSetReply> UnitElement::sendConfigExt(std::unique_ptr<ConfigExtSetRequest> request,
                                                               std::uint32_t timeoutMs)
{
    if (!request)
        return nullptr;
    std::uint32_t size = 0;
    const FramePtr frame = request->serialize(size);
    if (!frame || size == 0)
        return nullptr;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.get());
    const auto reply = runtime_.sendAndWait(getElementId(), std::span<const std::uint8_t>(bytes, size), timeoutMs);
    return std::dynamic_pointer_cast<ConfigExtSetReply>(reply);
}

std::shared_ptr<HWConfigReply> UnitElement::readHWConfig(std::uint8_t channel, bool wide)
{
    DefaultSendMsg request;
    if (!request.buildRequest(getElementId(), channel, wide ? MessageType::HwConfigQuery16 : MessageType::HwConfigQuery8,
                              false))
        return nullptr;
    std::uint32_t size = 0;
    const FramePtr frame = request.serialize(size);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.get());
    const auto reply = runtime_.askOwn(getElementId(), std::vector<std::uint8_t>(bytes, bytes + size),
                                       runtime_.options().replyTimeoutMs);
    return std::dynamic_pointer_cast<HWConfigReply>(reply);
}

// Returning does not mean the unit restarted; an unreachable unit shows up only as the warning
// `tell` logs.
void UnitElement::restart()
{
    tell(MessageType::StartApplication, {});
}

// `cause` is written only when this returns false, so judge success by the return value.
bool UnitElement::enterBootloader(std::uint16_t& cause)
{
    const auto reply = std::dynamic_pointer_cast<GenericReply>(ask(MessageType::BootloaderConfigurator, {}));
    if (!reply) {
        cause = 5;
        return false;
    }
    if (reply->getValue() == 1)
        return true;
    cause = reply->getResultDetail();
    return false;
}

void UnitElement::setSelected(bool selected)
{
    tell(MessageType::Select, {static_cast<std::uint8_t>(selected ? 1 : 0)});
}

void UnitElement::setAdminAccess(bool value)
{
    tell(MessageType::AdminAccess, {static_cast<std::uint8_t>(value ? 1 : 0)});
}

void UnitElement::setUnitSwitch(std::uint16_t key, std::uint8_t state)
{
    // The key goes low byte first: 0x1234 is sent as 0x34, 0x12, then the state.
    tell(MessageType::UnitSwitch,
         {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8), state});
}

void UnitElement::setSwitch(std::uint8_t type, std::uint8_t index, bool state)
{
    tell(MessageType::Switch, {type, index, static_cast<std::uint8_t>(state ? 1 : 0)});
}

std::vector<SwitchState> UnitElement::getSwitchList()
{
    std::vector<SwitchState> items;
    const auto reply = std::dynamic_pointer_cast<RawReply>(ask(MessageType::SwitchListQuery, {}));
    // The empty check must come before the count is read: `payload[0]` would not exist and `size()
    // - 1` would wrap around.
    if (!reply || reply->getType() != ReplyType::SwitchList || reply->getPayload().empty())
        return items;
    const std::vector<std::uint8_t>& payload = reply->getPayload();
    // The count is the unit's word; only whole items are taken.
    const std::size_t count = std::min<std::size_t>(payload[0], (payload.size() - 1) / 3);
    // Items are three bytes each after the count byte. With 8 payload bytes and a claimed count of
    // 3, (8 - 1) / 3 = 2 items are read, from offsets 1 and 4, and the last byte is ignored.
    for (std::size_t i = 0; i < count; ++i)
        items.push_back({payload[1 + 3 * i], payload[2 + 3 * i], payload[3 + 3 * i] != 0});
    return items;
}

bool UnitElement::getConfigExt(std::uint8_t index, void* buffer, std::uint16_t length)
{
    const auto reply = std::dynamic_pointer_cast<ConfigExtValueReply>(ask(MessageType::ConfigExtRead, {index}));
    // The echoed index must match, so data of another entry is not taken for this one. A reply
    // that is too short fails with `buffer` untouched; of a longer one only the first `length`
    // bytes are copied.
    if (!reply || reply->getIndex() != index || reply->getData().size() < length || (length > 0 && buffer == nullptr))
        return false;
    std::memcpy(buffer, reply->getData().data(), length);
    return true;
}

} // namespace JOX::detail

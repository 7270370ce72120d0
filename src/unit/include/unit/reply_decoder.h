#pragma once

#include <unit/ireply_message.h>

#include <cstdint>
#include <memory>
#include <span>

namespace JOX {

/// Builds the reply object of one whole unit frame (header and payload, as
/// received): `HWConfigReply` for types 49 and 60, the classes of
/// <unit/reply_messages.h> for the reply types of <unit/message_type.h>, a
/// `JOXMinorUpgradeReadReply` for a read answer of the network minor upgrade
/// (type 52, whose frame is 15 + length bytes), a `RawReply` for any other
/// type. A channel-wrapped frame is known by its inner type. Empty when the
/// bytes are not exactly one frame or the frame cannot be decoded (a length
/// disagrees).
///
/// Pure function of its input; any thread. The connection manager calls it
/// on its own thread for every frame a unit sends.
[[nodiscard]] std::shared_ptr<IReplyMessage> decodeReply(std::span<const std::uint8_t> frame);

} // namespace JOX

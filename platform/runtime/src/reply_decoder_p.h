#pragma once

#include <hwconfig/ireply_message.h>

#include <cstdint>
#include <memory>
#include <span>

namespace JOX::detail {

/// Builds the reply object of one unit frame; empty when the frame cannot be
/// decoded (it is dropped).
std::shared_ptr<IReplyMessage> decodeReply(std::span<const std::uint8_t> frame);

} // namespace JOX::detail

#pragma once

#include "transport/dfu_tunnel_reply_p.h"

#include <cstdint>
#include <memory>

namespace JOX {

class IDFUSender;
class IMessage;

/// One unit's element in the connection manager, as the DFU library uses it.
/// Called from the firmware-upgrade worker thread; `request` blocks for at
/// most its time-out.
class IDFUElement {
public:
    virtual ~IDFUElement() = default;

    /// The unit's message sender; may be empty.
    virtual std::shared_ptr<IDFUSender> getSender() = 0;

    /// Sends a tunnelled IN request and waits up to `timeoutMs` for the part
    /// of the answer it asks for; empty when none came.
    [[nodiscard]] virtual std::shared_ptr<const DFUTunnelReply> request(IMessage& message, std::uint32_t timeoutMs) = 0;
};

} // namespace JOX

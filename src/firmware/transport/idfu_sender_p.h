#pragma once

#include <cstdint>
#include <optional>

namespace JOX {

class IMessage;

/// The message sender of one unit in the connection manager, as the DFU
/// library uses it (the runtime also calls it the unit's proxy or executor).
///
/// Calls block the caller for at most the time-out; replies are matched by
/// the runtime. Called from the firmware-upgrade worker thread.
class IDFUSender {
public:
    virtual ~IDFUSender() = default;

    /// Hands the message to the unit without waiting; true when accepted.
    [[nodiscard]] virtual bool send(IMessage& message) = 0;

    /// Sends the message and waits up to `timeoutMs` for the unit's reply
    /// (also known as requestReply). The reply's status flag (true: the unit
    /// carried the message out), or nothing when no reply came in time.
    [[nodiscard]] virtual std::optional<bool> sendAndWait(IMessage& message, std::uint32_t timeoutMs) = 0;

    /// Asks the unit to start its application (also known as restart).
    virtual void startApplication(std::uint32_t elementId) = 0;

    /// True once the connection manager no longer lists the unit: a request
    /// that got no answer is then not tried again. A sender that cannot tell
    /// answers false.
    virtual bool unitGone() const { return false; }
};

} // namespace JOX

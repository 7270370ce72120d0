#pragma once
// How the runtime reaches its units: simulated in this process, or through
// the local service.

#include <core/connection/connection_entry.h>
#include <runtime/simulation_control.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace JOX::detail {

class Backend {
public:
    /// Frames from units and changes of the unit set; called on the backend's
    /// threads, never under the runtime's locks.
    using FrameSink = std::function<void(std::uint32_t elementId, std::vector<std::uint8_t> frame)>;
    using ChangeSink = std::function<void()>;

    virtual ~Backend() = default;
    virtual int connectionType() const = 0;
    using Units = std::shared_ptr<const std::vector<ConnectionEntry>>;
    /// Present units, each chassis before its modules (never null). The
    /// list is not changed afterwards: holders may read it without a lock.
    virtual Units entries() = 0;
    /// Whether unit `elementId` is present; copies nothing.
    virtual bool hasUnit(std::uint32_t elementId) = 0;
    /// A copy of the entry of present unit `elementId`; false when absent.
    virtual bool entry(std::uint32_t elementId, ConnectionEntry& entry) = 0;
    /// Hands a unit frame to unit `elementId`; false when not reachable.
    virtual bool send(std::uint32_t elementId, std::span<const std::uint8_t> frame) = 0;
    virtual std::vector<std::vector<std::uint8_t>> journal(std::uint32_t elementId) = 0;
    virtual bool injectFault(const SimulatedFault& fault) = 0;
    /// A unit reports a change of its own; false when it is unknown or the
    /// backend cannot make its units speak (service mode).
    virtual bool announce(std::uint32_t elementId, std::uint8_t type, const std::vector<std::uint8_t>& payload)
    {
        (void)elementId, (void)type, (void)payload;
        return false;
    }
    /// The unit's decoded unit-link state; by default its journal replayed
    /// into a fresh unit of its type (link_state.cpp).
    virtual bool linkState(std::uint32_t elementId, SimulatedLinkState& state);
    /// Asks for the unit list again (service mode); waits for it.
    virtual void refresh() {}
    /// Stops the backend's threads; no sink is called after it returns.
    virtual void stop() = 0;
};

std::unique_ptr<Backend> makeDirectBackend(const std::string& scenarioPath, const std::string& scenarioText,
                                           Backend::FrameSink frames, Backend::ChangeSink changes, std::string& error);
struct ServiceSettings {
    std::uint16_t port = 0;
    std::uint32_t connectTimeoutMs = 0;
    /// The first unit list must come within this time (see RuntimeOptions).
    std::uint32_t answerTimeoutMs = 0;
    std::uint32_t replyTimeoutMs = 0;
    std::uint32_t reconnectDelayMs = 0;
};
/// Why no service backend was made.
struct ServiceFailure {
    /// A program accepted the connection but did not answer as the service.
    bool wrongPeer = false;
    std::string text;
};
/// Empty, with `failure` saying why, unless a program on the port answers
/// with the service protocol in time.
std::unique_ptr<Backend> makeServiceBackend(const ServiceSettings& settings, Backend::FrameSink frames,
                                            Backend::ChangeSink changes, ServiceFailure& failure);

} // namespace JOX::detail

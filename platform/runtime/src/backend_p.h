#pragma once
// How the runtime reaches its units: simulated in this process, or through
// the local service.

#include <core/connection/connection_entry.h>
#include <runtime/simulation_control.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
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
    /// Present units, each chassis before its modules.
    virtual std::vector<ConnectionEntry> entries() = 0;
    /// Hands a unit frame to unit `elementId`; false when not reachable.
    virtual bool send(std::uint32_t elementId, std::span<const std::uint8_t> frame) = 0;
    virtual std::vector<std::vector<std::uint8_t>> journal(std::uint32_t elementId) = 0;
    virtual bool injectFault(const SimulatedFault& fault) = 0;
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
std::unique_ptr<Backend> makeServiceBackend(std::uint16_t port, std::uint32_t connectTimeoutMs,
                                            std::uint32_t replyTimeoutMs, Backend::FrameSink frames,
                                            Backend::ChangeSink changes);

} // namespace JOX::detail

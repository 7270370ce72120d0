#pragma once

#include <cstdint>
#include <memory>

namespace JOX {

class IDFUElement;
class IDFUSender;

/// What the DFU configurator asks of the connection manager to reach a unit
/// again after it restarted. Not owned; outlives the configurator. Calls may
/// block.
class IDFUConnectionManager {
public:
    virtual ~IDFUConnectionManager() = default;

    /// The unit's element; empty while the unit is unknown.
    [[nodiscard]] virtual std::shared_ptr<IDFUElement> getElement(std::uint32_t elementId) = 0;
    /// The unit's sender (proxy); empty while it is unreachable.
    [[nodiscard]] virtual std::shared_ptr<IDFUSender> getProxy(std::uint32_t elementId) = 0;
};

} // namespace JOX

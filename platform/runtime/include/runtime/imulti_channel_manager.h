#pragma once

#include <runtime/unit_link_records.h>

#include <cstdint>
#include <memory>

namespace JOX {

/// Mode settings of a multi-channel unit, reached through its proxy
/// (`IUnitProxy::getMultiChannelManager`). Any thread but the runtime's own.
class IMultiChannelManager {
public:
    virtual ~IMultiChannelManager() = default;
    virtual bool setUnitMode(std::uint8_t mode, std::uint8_t submode) = 0;
    /// The unit's current mode per setup; empty when it did not answer.
    virtual std::shared_ptr<const UnitModeReport> getUnitModeSetup() = 0;
    /// One flag and one mode byte per setup.
    virtual bool setUnitModeStatus(const std::uint8_t* flags, const std::uint8_t* modes, std::uint8_t count) = 0;
};

} // namespace JOX

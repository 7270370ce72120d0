#pragma once

#include <cstdint>

namespace JOX {

/// The mode and submode a multi-channel unit runs in, per setup (a setup is
/// one of the container's configurations, numbered from 0). Also handed out
/// by the unit link for the unit's own setup, so the order of the operations
/// is fixed. Implementations are immutable once handed out: any thread may
/// read them.
class IUnitModeSetup {
public:
    virtual ~IUnitModeSetup() = default;
    /// Number of setups listed (cut to 8 bits).
    virtual std::uint8_t getModeCount() const = 0;
    /// Mode of a setup; 255 when the setup is not listed.
    virtual std::uint8_t getMode(std::uint8_t setupId) const = 0;
    /// Submode of a setup; 255 when the setup is not listed.
    virtual std::uint8_t getSubmode(std::uint8_t setupId) const = 0;
};

} // namespace JOX

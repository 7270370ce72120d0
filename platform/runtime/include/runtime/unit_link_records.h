#pragma once
// Plain records the runtime hands a plug-in's unit link: what a unit reports
// of its parameter values and modes. The unit link wraps them in the
// parameter model's own state objects; the runtime knows nothing of those.

#include <cstdint>
#include <map>

namespace JOX {

/// One value of a batch from the unit: 6 bytes {address, pad, value u16,
/// channel (250: the batch's channel), pad}.
struct UnitParamValue {
    std::uint8_t address = 0;
    std::uint8_t pad = 0;
    std::uint16_t value = 0;
    std::uint8_t channel = 250;
    std::uint8_t pad2 = 0;
};
static_assert(sizeof(UnitParamValue) == 6, "UnitParamValue is laid out as 6 bytes");

/// A unit's parameter values per setup: 8-bit and 16-bit values by setup and
/// address, and the setup the unit treats as active.
struct UnitStateReport {
    std::uint8_t activeSetup = 0;
    std::map<std::uint8_t, std::map<std::uint8_t, std::uint8_t>> bytes;
    std::map<std::uint8_t, std::map<std::uint8_t, std::uint16_t>> words;
};

/// Mode and submode per setup, in setup order.
struct UnitModeReport {
    struct Setup {
        std::uint8_t mode = 0;
        std::uint8_t submode = 0;
    };
    std::map<std::uint8_t, Setup> setups;
};

} // namespace JOX

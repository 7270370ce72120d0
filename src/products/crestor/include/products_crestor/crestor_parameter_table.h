#pragma once

#include <cstdint>

namespace JOX {

class IParamContainer;

/// The product's parameters: 32 host parameters (ids 0 to 31) and 9 unit
/// meters (ids 50 to 58), in the order the unit and saved states expect.
namespace RVelmaraParameters {

inline constexpr std::uint32_t HostParameterCount = 32;
inline constexpr std::uint32_t MeterCount = 9;
inline constexpr std::uint32_t Bypass = 0;
inline constexpr std::uint32_t InputHpfFreq = 3;
inline constexpr std::uint32_t WidthHpfFreq = 25;
inline constexpr std::uint32_t CompGainReduction = 50;

/// Declares every row into `container` (its configuration prototype). False
/// when the container refused a row; the rows before it stay declared.
[[nodiscard]] bool declare(IParamContainer& container);

} // namespace RVelmaraParameters
} // namespace JOX

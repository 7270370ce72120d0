#pragma once

#include <cstdint>

namespace JOX {

class IParamContainer;

/// The product's parameters: 23 rows, each once per channel (id = row +
/// 2000 × channel). Rows 0 to 8 are the unit's master section (one value,
/// shown on the first channel only, sent once for the whole unit); rows 50
/// and 51 are the unit's per-channel meters.
namespace MeldraParameters {

inline constexpr std::uint32_t RowCount = 23;
inline constexpr std::uint32_t ChannelCount = 16;
inline constexpr std::uint32_t ChannelStride = 2000;
/// Rows at or above this are never host parameters.
inline constexpr std::uint32_t HostParameterLimit = 50;

inline constexpr std::uint32_t Width = 0;
inline constexpr std::uint32_t WidthBypass = 1;
inline constexpr std::uint32_t Output = 2;
inline constexpr std::uint32_t IronOutput = 3;
inline constexpr std::uint32_t IronPad = 4;
inline constexpr std::uint32_t Iron = 5;
inline constexpr std::uint32_t Insert1 = 6;
inline constexpr std::uint32_t Insert2 = 7;
inline constexpr std::uint32_t InsertOrder = 8;
inline constexpr std::uint32_t Level = 9;
inline constexpr std::uint32_t Thd = 10;
inline constexpr std::uint32_t Solo = 11;
inline constexpr std::uint32_t Mute = 12;
inline constexpr std::uint32_t TrackMode = 13;
inline constexpr std::uint32_t VolumeTrim = 14;
inline constexpr std::uint32_t Group = 15;
inline constexpr std::uint32_t SoloSafe = 16;
inline constexpr std::uint32_t Routing = 17;
inline constexpr std::uint32_t Balance = 18;
inline constexpr std::uint32_t ThdState = 19;
inline constexpr std::uint32_t Vu = 50;
inline constexpr std::uint32_t VuClip = 51;
inline constexpr std::uint32_t ChannelColor = 52;

/// The container's own parameters the product adds: the unit's simple mode
/// and its binary configuration.
inline constexpr std::uint32_t SimpleUnitMode = 129;
inline constexpr std::uint32_t UnitBinaryConfig = 130;

/// Declares every row into `container` (its configuration prototype, set to
/// the channels to replicate to). False when the container refused a row;
/// the rows before it stay declared.
[[nodiscard]] bool declare(IParamContainer& container);

/// Adds the simple unit-mode parameter (129) and the unit binary
/// configuration parameter (130) to the prototype.
void addUnitConfigParameters(IParamContainer& container);

} // namespace MeldraParameters
} // namespace JOX

#pragma once
// A hosted plug-in's state seen as its table of parameter values, for the
// comparisons that must not count what the plug-in keeps about its link to
// the unit (which changes on its own as the link comes and goes).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace JOX {

/// The parameters of a plug-in's state that describe its link rather than
/// the user's settings: the slot and the status of each channel's
/// connection (first and second unit).
inline constexpr std::array<std::uint32_t, 4> connectionStateIds{102, 103, 109, 110};

/// `state` with the value of every entry of its main table whose id is in
/// `ignored` set to zero. The state is the plug-ins' chunk: big-endian u32
/// version, active configuration, configuration count C and parameter count
/// P, then C x P entries of a u32 id and an f64 value. Bytes too short for
/// the table that their counts announce come back unchanged.
std::vector<char> withoutStateValues(std::span<const char> state, std::span<const std::uint32_t> ignored);

} // namespace JOX

#pragma once
// Conversions between a parameter's plain or normalized value and its unit
// value (the unsigned 16-bit value the unit stores). Pure functions driven by
// the description; any thread may call them. The description's step is the
// plain size of one unit step ("local scale"), its remote step the unit's
// ("remote scale").

#include <plugin_model/numeric.h>

#include <cstdint>

namespace JOX {

class DefaultParameterConfig;

namespace ParamConverter {

/// Plain value of a unit value: the unit value is clamped into the remote
/// range first. Identical ranges return it unchanged; a pure offset adds
/// min - remoteMin; a remote step of 1 scales by the step. Any other remote
/// step cannot be converted: logged at ERROR, the clamped unit value returned.
double remoteToLocal(std::uint16_t unitValue, const DefaultParameterConfig& description);

/// Unit value of a plain value: clamped into [min, max] first; identical
/// ranges truncate, otherwise the offset remoteMin - min is added (and the
/// sum divided by the step when the remote step is 1) and rounded half away
/// from zero. An unconvertible remote step is logged at ERROR and the clamped
/// value truncated. The result keeps the low 16 bits of the integer.
std::uint16_t localToRemote(double plain, const DefaultParameterConfig& description);

} // namespace ParamConverter

/// remoteMin + (remoteMax - remoteMin) * normalized, rounded half away from
/// zero, low 16 bits; not clamped. NaN gives 0; values beyond the int32
/// range saturate before the low 16 bits are taken.
std::uint16_t normalizedToRemote(double normalized, const DefaultParameterConfig& description);
/// As above with the description's remote range given; inline, as chunk
/// code converts thousands of values at a time.
inline std::uint16_t normalizedToRemote(double normalized, double remoteMin, double remoteMax)
{
    return detail::low16(detail::roundHalfAway(remoteMin + (remoteMax - remoteMin) * normalized));
}

/// Unit value of a normalized value as the unit link sends it: a parameter
/// with an enabled mapper goes through the mapper's plain value for the unit
/// and `ParamConverter::localToRemote`; any other through
/// `normalizedToRemote`.
std::uint16_t normalizedToRemoteMapped(double normalized, const DefaultParameterConfig& description);

/// Normalized value of a unit value: `ParamConverter::remoteToLocal`, then the
/// linear plain-to-normalized rule (clamped to 0..1). The mapper is never
/// used in this direction, also for a parameter whose values went to the
/// unit through it.
double remoteToNormalized(std::uint16_t unitValue, const DefaultParameterConfig& description);

} // namespace JOX

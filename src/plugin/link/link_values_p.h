#pragma once
// Hidden parameters come from host projects: any double, NaN too, must turn
// into ids, vids and slots without an undefined conversion.

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_conversions.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace JOX::link {

/// Parameters of the unit link that the model's id list does not name.
inline constexpr std::uint32_t UnitModeValueParam = 129; ///< a unit mode, sent with submode 0
inline constexpr std::uint32_t FlagBitsParam = 130;      ///< ten on/off bits in its plain value
inline constexpr std::uint32_t SecondMenuParam = 1011;   ///< the second menu's memory writes

/// Truncates toward zero into 0..max; NaN and negatives give 0, +inf max.
template <class T>
T toUnsigned(double value)
{
    constexpr double max = static_cast<double>(std::numeric_limits<T>::max());
    if (!(value > 0))
        return 0;
    if (value >= max)
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

/// Plain value of a normalized value through the description (no mapping).
inline double plainOf(const DefaultParameterConfig& description, double normalized)
{
    return normalizedToPlain(description, normalized, false, false);
}

} // namespace JOX::link

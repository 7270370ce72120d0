#pragma once
// The two unit-side conversions the step operation needs, composed from
// the parameter model's conversions: toward the unit through the value
// mapper when one is enabled, back without it.

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_converter.h>

#include <cstdint>

namespace JOX::detail {

inline std::uint16_t toUnitMapped(double normalized, const DefaultParameterConfig& d)
{
    if (d.hasParamMapper())
        return ParamConverter::localToRemote(normalizedToPlain(d, normalized, true, true), d);
    return normalizedToRemote(normalized, d);
}

inline double unitToNormalized(std::uint16_t unit, const DefaultParameterConfig& d)
{
    return plainToNormalized(d, ParamConverter::remoteToLocal(unit, d), false);
}

} // namespace JOX::detail

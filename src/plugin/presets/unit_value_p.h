#pragma once
// The unit-side value of a normalized parameter value, the measure by which
// presets decide whether two values really differ.

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_converter.h>

#include <cstdint>

namespace JOX::detail {

/// Through the parameter's mapper when it has an enabled one, else linear
/// over the unit range.
inline std::uint16_t unitValueOf(const DefaultParameterConfig& d, double normalized)
{
    if (d.hasParamMapper())
        return ParamConverter::localToRemote(normalizedToPlain(d, normalized, true, true), d);
    return normalizedToRemote(normalized, d);
}

} // namespace JOX::detail

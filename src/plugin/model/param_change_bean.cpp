/*
 * Builds a change record of an address, a 16-bit unit value and a flag for wide values. The value
 * comes either from a normalized one through the parameter description or directly from the
 * caller.
 */
#include <plugin_model/param_change_bean.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_converter.h>

namespace JOX {

namespace {

std::uint16_t unitValueOf(double normalized, const DefaultParameterConfig& d)
{
    // With a mapper the value takes a detour through the plain value; otherwise it is converted
    // directly.
    if (d.hasParamMapper())
        return ParamConverter::localToRemote(normalizedToPlain(d, normalized, true, true), d);
    return normalizedToRemote(normalized, d);
}

} // namespace

ParamChangeBean::ParamChangeBean(std::uint8_t address, double normalized, const DefaultParameterConfig& description)
    : address_(address)
    , value_(unitValueOf(normalized, description))
    , high_(description.isWideValue())
{
}

ParamChangeBean::ParamChangeBean(std::uint8_t address, std::uint8_t value)
    : address_(address)
    , value_(value)
    , high_(false)
{
}

ParamChangeBean::ParamChangeBean(std::uint8_t address, std::uint16_t value, bool high)
    : address_(address)
    , value_(value)
    , high_(high)
{
}

} // namespace JOX

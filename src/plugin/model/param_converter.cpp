/*
 * Converts parameter values between a plain local scale and 16-bit unit values, driven by the two
 * ranges and step sizes in a DefaultParameterConfig. The free functions at the end add normalized
 * values on top: one scales straight into the remote range, the others can pass through the local
 * scale and ParamConverter.
 */
#include <plugin_model/param_converter.h>

#include "numeric_p.h"

#include <core/logger/log.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_conversions.h>

#include <algorithm>

namespace JOX {

namespace {

bool identicalRanges(const DefaultParameterConfig& d)
{
    return d.getMin() == d.getRemoteMin() && d.getMax() == d.getRemoteMax() && d.getStep() == d.getRemoteStep();
}

} // namespace

double ParamConverter::remoteToLocal(std::uint16_t unitValue, const DefaultParameterConfig& d)
{
    const double localScale = d.getStep();
    const double remoteScale = d.getRemoteStep();
    const double remoteMin = d.getRemoteMin();
    const double remoteMax = d.getRemoteMax();
    std::uint16_t r = unitValue;
    // Units outside the remote range are pulled to the nearer bound first, so the arithmetic below
    // starts inside it.
    if (static_cast<double>(r) > remoteMax)
        r = detail::low16(detail::roundHalfAway(remoteMax));
    else if (remoteMin > static_cast<double>(r))
        r = detail::low16(detail::roundHalfAway(remoteMin));
    if (identicalRanges(d))
        return r;
    const double offset = roundToDecimals(d.getMin() - remoteMin, d.getPrecision());
    if (remoteScale == localScale)
        return r + offset;
    // With a remote step of 1 the unit counts local steps. For local -10 to 10 in steps of 0.5 and
    // remote 0 to 40, the offset is -10 and unit 30 gives 30 * 0.5 - 10 = 5.
    if (remoteScale == 1.0)
        return roundToDecimals(r * localScale + offset, d.getPrecision());
    JOX_LOG(LogLevel::Error, "Error conversions remoteToLocal of " << static_cast<unsigned>(r)
                                 << ", param: " << d.getId() << " FAILED!");
    return r;
}

std::uint16_t ParamConverter::localToRemote(double plain, const DefaultParameterConfig& d)
{
    const double localScale = d.getStep();
    const double v = std::min(d.getMax(), std::max(d.getMin(), plain));
    const double remoteScale = d.getRemoteStep();
    if (identicalRanges(d))
        return detail::low16(detail::truncToInt32(v));
    const double offset = roundToDecimals(d.getRemoteMin() - d.getMin(), d.getPrecision());
    if (remoteScale == localScale)
        return detail::low16(detail::roundHalfAway(v + offset));
    // Reverses remoteToLocal: with the same ranges the offset is 10, and 5 gives (5 + 10) / 0.5 =
    // 30.
    if (remoteScale == 1.0)
        return detail::low16(detail::roundHalfAway((v + offset) / localScale));
    JOX_LOG(LogLevel::Error, "Error convertions localToRemote of " << v << ", param: " << d.getId() << " FAILED!");
    return detail::low16(detail::truncToInt32(v));
}

std::uint16_t normalizedToRemote(double normalized, const DefaultParameterConfig& d)
{
    return normalizedToRemote(normalized, d.getRemoteMin(), d.getRemoteMax());
}

std::uint16_t normalizedToRemoteMapped(double normalized, const DefaultParameterConfig& d)
{
    // With a mapper the value goes through the plain scale, because scaling straight between the
    // remote bounds would bypass it.
    if (d.hasParamMapper())
        return ParamConverter::localToRemote(normalizedToPlain(d, normalized, true, true), d);
    return normalizedToRemote(normalized, d);
}

double remoteToNormalized(std::uint16_t unitValue, const DefaultParameterConfig& d)
{
    return plainToNormalized(d, ParamConverter::remoteToLocal(unitValue, d), false);
}

} // namespace JOX

/*
 * Converts parameter values between normalized and plain form, using the description's mapper when
 * the caller asks for it and one is set, and otherwise the overloads that work on range and
 * precision.
 */
#include <plugin_model/param_conversions.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_mapper.h>

#include <cmath>

namespace JOX {

double normalizedToPlain(const DefaultParameterConfig& description, double normalized, bool useMapper,
                         bool forUnit)
{
    if (useMapper) {
        // A mapper's result is rounded here to the description's precision; the range overload
        // receives the precision as an argument instead.
        if (const auto mapper = description.getParamMapper())
            return roundToDecimals(mapper->toPlain(normalized, forUnit), description.getPrecision());
    }
    return normalizedToPlain(description.getMin(), description.getMax(), description.getPrecision(),
                             normalized);
}

double plainToNormalized(const DefaultParameterConfig& description, double plain, bool useMapper)
{
    if (useMapper) {
        if (const auto mapper = description.getParamMapper())
            return mapper->toNormalized(plain, false);
    }
    const double min = description.getMin();
    const double max = description.getMax();
    // Limits the value to the range before the conversion; the mapper path above passes the plain
    // value on unclamped.
    const double clamped = clampToRange(plain, min, max);
    return plainToNormalized(min, max, description.getPrecision(), clamped);
}

} // namespace JOX

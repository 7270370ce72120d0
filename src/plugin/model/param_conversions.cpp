#include <plugin_model/param_conversions.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_mapper.h>

#include <cmath>

namespace JOX {

double roundToDecimals(double value, int digits)
{
    if (value == 0.0 || std::isnan(value) || digits > 15)
        return value;
    double result = 0.0;
    if (digits <= 0) {
        // A scale of 1 changes neither the product nor the quotient: the
        // same result without the division.
        result = value > 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
    } else {
        double factor = 1.0;
        for (int i = 0; i < digits; ++i)
            factor *= 10.0;
        result = value > 0 ? std::floor(value * factor + 0.5) / factor : std::ceil(value * factor - 0.5) / factor;
    }
    if (result == 0.0)
        result = 0.0; // never -0
    return result;
}

double normalizedToPlain(double min, double max, int precision, double normalized)
{
    return roundToDecimals(min + (max - min) * normalized, precision);
}

double normalizedToPlain(const DefaultParameterConfig& description, double normalized, bool useMapper,
                         bool forUnit)
{
    if (useMapper) {
        if (const auto mapper = description.getParamMapper())
            return roundToDecimals(mapper->toPlain(normalized, forUnit), description.getPrecision());
    }
    return normalizedToPlain(description.getMin(), description.getMax(), description.getPrecision(),
                             normalized);
}

double plainToNormalized(double min, double max, int /*precision*/, double plain)
{
    if (max == min)
        return 0.0;
    const double result = (plain - min) / (max - min);
    if (result < 0.0)
        return 0.0;
    if (result > 1.0)
        return 1.0;
    return result;
}

double plainToNormalized(const DefaultParameterConfig& description, double plain, bool useMapper)
{
    if (useMapper) {
        if (const auto mapper = description.getParamMapper())
            return mapper->toNormalized(plain, false);
    }
    const double min = description.getMin();
    const double max = description.getMax();
    const double clamped = clampToRange(plain, min, max);
    return plainToNormalized(min, max, description.getPrecision(), clamped);
}

double clampToRange(double value, double bound1, double bound2)
{
    if (bound1 < bound2) {
        if (value > bound2)
            return bound2;
        if (value < bound1)
            return bound1;
        return value;
    }
    if (value < bound2)
        return bound2;
    if (value > bound1)
        return bound1;
    return value;
}

} // namespace JOX

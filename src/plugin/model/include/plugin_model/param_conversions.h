#pragma once
// Conversions between a parameter's normalized value (0..1, what hosts,
// containers and presets hold) and its plain value (the parameter's units).
// Pure functions: any thread may call them; they never throw or log. The
// arithmetic of the plain ranges is inline: chunk and preset code converts
// thousands of values at a time.

#include <algorithm>
#include <cmath>

namespace JOX {

class DefaultParameterConfig;

/// Rounds half away from zero to `digits` decimal places (whole numbers for
/// 0 or fewer). Zero and NaN pass unchanged; a zero result is +0. Beyond 15
/// digits a double carries no more decimal places and the value is returned
/// as it is.
inline double roundToDecimals(double value, int digits)
{
    if (value == 0.0 || std::isnan(value) || digits > 15)
        return value;
    if (digits <= 0) {
        // A scale of 1 changes neither the product nor the quotient: the
        // same result without the division (returned here, so that the
        // compiler cannot share the division with the other way).
        const double whole = value > 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
        return whole == 0.0 ? 0.0 : whole; // never -0
    }
    double factor = 1.0;
    for (int i = 0; i < digits; ++i)
        factor *= 10.0;
    const double result =
        value > 0 ? std::floor(value * factor + 0.5) / factor : std::ceil(value * factor - 0.5) / factor;
    return result == 0.0 ? 0.0 : result; // never -0
}

/// Plain value of `normalized`: through the description's mapper when
/// `useMapper` is set and a mapper is present (`forUnit` is handed to it),
/// otherwise min + (max - min) * normalized; rounded to the precision.
/// Normalized input is not clamped.
double normalizedToPlain(const DefaultParameterConfig& description, double normalized, bool useMapper,
                         bool forUnit);
/// min + (max - min) * normalized, rounded to `precision` digits.
inline double normalizedToPlain(double min, double max, int precision, double normalized)
{
    return roundToDecimals(min + (max - min) * normalized, precision);
}

/// Normalized value of `plain`: through the mapper (neither clamped nor
/// rounded) when `useMapper` is set and a mapper is present; otherwise the
/// plain value is clamped into the range (bounds in either order) and scaled
/// to 0..1. An empty range gives 0; an inverted range maps its minimum (the
/// larger bound) to 0.
double plainToNormalized(const DefaultParameterConfig& description, double plain, bool useMapper);
/// (plain - min) / (max - min) clamped to 0..1; 0 for an empty range. The
/// plain value itself is not clamped first; `precision` is not used.
inline double plainToNormalized(double min, double max, int /*precision*/, double plain)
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

/// `plainToNormalized(description, plain, false)` from the description's
/// numbers taken once: `low` and `high` its bounds in order, `min` its
/// minimum, `span` max - min. Without a branch on the value: for a number,
/// minimum and maximum give what the comparisons give (a -0 kept as -0).
inline double linearToNormalized(double low, double high, double min, double span, double plain)
{
    // std::max and std::min's choices, taken by value: by reference the
    // compiler keeps the value in memory.
    const auto maxOf = [](double a, double b) { return a < b ? b : a; };
    const auto minOf = [](double a, double b) { return b < a ? b : a; };
    const double clamped = minOf(maxOf(plain, low), high);
    const double normalized = span == 0.0 ? 0.0 : (clamped - min) / span;
    return minOf(maxOf(normalized, 0.0), 1.0);
}

/// `value` clamped between two bounds given in either order.
inline double clampToRange(double value, double bound1, double bound2)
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

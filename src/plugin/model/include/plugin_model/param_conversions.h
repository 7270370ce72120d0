#pragma once
// Conversions between a parameter's normalized value (0..1, what hosts,
// containers and presets hold) and its plain value (the parameter's units).
// Pure functions: any thread may call them; they never throw or log.

namespace JOX {

class DefaultParameterConfig;

/// Rounds half away from zero to `digits` decimal places (whole numbers for
/// 0 or fewer). Zero and NaN pass unchanged; a zero result is +0. Beyond 15
/// digits a double carries no more decimal places and the value is returned
/// as it is.
double roundToDecimals(double value, int digits);

/// Plain value of `normalized`: through the description's mapper when
/// `useMapper` is set and a mapper is present (`forUnit` is handed to it),
/// otherwise min + (max - min) * normalized; rounded to the precision.
/// Normalized input is not clamped.
double normalizedToPlain(const DefaultParameterConfig& description, double normalized, bool useMapper,
                         bool forUnit);
/// min + (max - min) * normalized, rounded to `precision` digits.
double normalizedToPlain(double min, double max, int precision, double normalized);

/// Normalized value of `plain`: through the mapper (neither clamped nor
/// rounded) when `useMapper` is set and a mapper is present; otherwise the
/// plain value is clamped into the range (bounds in either order) and scaled
/// to 0..1. An empty range gives 0; an inverted range maps its minimum (the
/// larger bound) to 0.
double plainToNormalized(const DefaultParameterConfig& description, double plain, bool useMapper);
/// (plain - min) / (max - min) clamped to 0..1; 0 for an empty range. The
/// plain value itself is not clamped first; `precision` is not used.
double plainToNormalized(double min, double max, int precision, double plain);

/// `value` clamped between two bounds given in either order.
double clampToRange(double value, double bound1, double bound2);

} // namespace JOX

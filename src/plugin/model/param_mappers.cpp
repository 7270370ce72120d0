/*
 * Converts parameter values between a normalized position and a plain number, on the scale of a
 * DefaultParameterConfig or on a base-10 logarithmic one, and turns logarithmic values into text.
 * In SimpleLogParamMapper, text for a normalized value goes through toPlain and then
 * getTextFromPlain; the two OFF variants supply their own getTextFromPlain, which prints OFF at
 * one end of the range. The limits are read from description_ on each conversion, so nothing is
 * cached between calls.
 */
#include <plugin_model/default_param_mapper.h>
#include <plugin_model/simple_log_param_mapper.h>
#include <plugin_model/simple_log_param_mapper_with_max_off.h>
#include <plugin_model/simple_log_param_mapper_with_off.h>

#include "numeric_p.h"

#include <plugin_model/param_conversions.h>

#include <cmath>

namespace JOX {

DefaultParamMapper::DefaultParamMapper(const DefaultParameterConfig& description)
    : description_(description)
{
}

double DefaultParamMapper::toPlain(double normalized, bool /*forUnit*/) const
{
    const double plain = normalizedToPlain(description_, normalized, false, false);
    const double step = description_.getStep();
    // A step of zero, infinity or NaN means there is no grid, so the value is returned unrounded.
    if (step == 0.0 || !std::isfinite(step))
        return plain;
    const double min = description_.getMin();
    // Snaps to the nearest step counted from min: with min 0 and step 0.5, a plain 1.3 gives 2.6,
    // floor(3.1) is 3, and the result is 1.5.
    return min + step * std::floor((plain - min) / step + 0.5);
}

double DefaultParamMapper::toNormalized(double plain, bool /*flag*/) const
{
    return plainToNormalized(description_, plain, false);
}

std::unique_ptr<IParamMapper> DefaultParamMapper::clone() const
{
    return std::make_unique<DefaultParamMapper>(*this);
}

SimpleLogParamMapper::SimpleLogParamMapper(const DefaultParameterConfig& description)
    : description_(description)
{
}

// Both limits must be positive for log10, and distinct because toNormalized divides by the
// difference of their logarithms.
bool SimpleLogParamMapper::validRange() const
{
    const double min = description_.getMin();
    const double max = description_.getMax();
    return min > 0.0 && max > 0.0 && min != max && std::isfinite(min) && std::isfinite(max);
}

double SimpleLogParamMapper::toPlain(double normalized, bool /*forUnit*/) const
{
    const double min = description_.getMin();
    const double max = description_.getMax();
    // The ends return the limits themselves, free of the rounding error of pow; the OFF texts rely
    // on this, since they compare for exact equality.
    if (normalized == 0.0)
        return min;
    if (normalized == 1.0)
        return max;
    if (!validRange())
        return min;
    const double lmin = std::log10(min);
    // Interpolates between the exponents: for 20 to 20000, 0.5 lies halfway between 1.301 and
    // 4.301, and 10^2.801 is about 632.
    return std::pow(10.0, lmin + (std::log10(max) - lmin) * normalized);
}

double SimpleLogParamMapper::toNormalized(double plain, bool /*flag*/) const
{
    if (!validRange())
        return 0.0;
    const double min = description_.getMin();
    const double max = description_.getMax();
    // The negated test also catches NaN, which becomes min like any value below it and so maps to
    // 0.
    if (!(plain > min))
        plain = min;
    const double lmin = std::log10(min);
    return (std::log10(plain) - lmin) / (std::log10(max) - lmin);
}

void SimpleLogParamMapper::getTextFromNormalized(double normalized, std::string& text) const
{
    getTextFromPlain(toPlain(normalized, false), text);
}

void SimpleLogParamMapper::getTextFromPlain(double plain, std::string& text) const
{
    text = std::to_string(detail::truncToInt32(std::floor(plain + 0.5)));
}

// Cuts the fraction off where SimpleLogParamMapper::getTextFromPlain rounds: 99.9 reads 99 here
// and 100 there.
void SimpleLogParamMapper::offOrTruncated(double plain, double off, std::string& text)
{
    text = plain == off ? std::string("OFF") : std::to_string(detail::truncToInt32(plain));
}

std::unique_ptr<IParamMapper> SimpleLogParamMapper::clone() const
{
    return std::make_unique<SimpleLogParamMapper>(*this);
}

void SimpleLogParamMapperWithOff::getTextFromPlain(double plain, std::string& text) const
{
    offOrTruncated(plain, description_.getMin(), text);
}

// Needed in each variant, as the inherited clone would build the base type and lose the OFF text.
std::unique_ptr<IParamMapper> SimpleLogParamMapperWithOff::clone() const
{
    return std::make_unique<SimpleLogParamMapperWithOff>(*this);
}

void SimpleLogParamMapperWithMaxOff::getTextFromPlain(double plain, std::string& text) const
{
    offOrTruncated(plain, description_.getMax(), text);
}

std::unique_ptr<IParamMapper> SimpleLogParamMapperWithMaxOff::clone() const
{
    return std::make_unique<SimpleLogParamMapperWithMaxOff>(*this);
}

} // namespace JOX

/*
 * Converts fader values without snapping on the way to normalized, and turns values into text,
 * from a normalized position or directly from a plain value.
 */
#include <products_meldra/level_mapper.h>

#include <plugin_model/param_conversions.h>

#include <cstdio>

namespace JOX {

namespace {

std::string twoDecimals(double value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

LevelMapper::LevelMapper(const DefaultParameterConfig& description)
    : DefaultParamMapper(description)
{
}

double LevelMapper::toNormalized(double plain, bool /*flag*/) const
{
    return plainToNormalized(description_, plain, false);
}

void LevelMapper::getTextFromNormalized(double normalized, std::string& text) const
{
    const double min = description_.getMin();
    // The extra 0.005 absorbs rounding, so a value exactly one step above the minimum still folds
    // onto it.
    double plain = toPlain(normalized, false);
    // The fader's lowest step is still silence on the unit.
    if (plain < min + description_.getStep() + 0.005)
        plain = min;
    // Catches small negatives that would print as "-0.00", and wins over "MUTE" when the minimum
    // itself is zero.
    if (plain > -0.02 && plain < 0.02) {
        text = twoDecimals(0.0);
        return;
    }
    text = plain == min ? std::string("MUTE") : twoDecimals(plain);
}

void LevelMapper::getTextFromPlain(double plain, std::string& text) const
{
    text = plain == description_.getMin() ? std::string("MUTE") : twoDecimals(plain);
}

std::unique_ptr<IParamMapper> LevelMapper::clone() const
{
    return std::make_unique<LevelMapper>(*this);
}

} // namespace JOX

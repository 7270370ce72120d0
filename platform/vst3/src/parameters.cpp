/*
 * Converts parameter values between the normalized 0..1 form, plain values and display text, and
 * stores the parameters by id and by position. Parameter supplies the general rules,
 * RangeParameter maps onto a numeric range, and StringListParameter onto entries of a list. Text
 * input is turned into a plain value and then passed through toNormalized, while output goes
 * through toPlain first. ParameterContainer owns the objects and gives out plain pointers to them.
 */
#include <vst3/kit/parameter.h>
#include <vst3/kit/parameter_container.h>
#include <vst3/kit/string_convert.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Steinberg::Vst {

namespace {

// String128 decays to a pointer, so its capacity of 128 units must be passed explicitly.
void setText(String128 dest, const TChar* text)
{
    StringConvert::copy(StringConvert::view(text, 128), dest, 128);
}

void setText(String128 dest, const char* ascii)
{
    StringConvert::copy(StringConvert::convert(std::string_view(ascii)), dest, 128);
}

/// Parses the leading number of a 16-bit text; false when there is none.
bool parseNumber(const TChar* string, ParamValue& value)
{
    const std::string text = StringConvert::convert(StringConvert::view(string, 128));
    const char* begin = text.c_str();
    char* end = nullptr;
    const double parsed = std::strtod(begin, &end);
    // strtod stops at the first character that does not fit, so "3.5 dB" gives 3.5. Text without a
    // leading number is rejected, as are "inf" and "nan", and value then stays unchanged.
    if (end == begin || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace

// --- Parameter -------------------------------------------------------------

Parameter::Parameter(const TChar* title, ParamID id, const TChar* units, ParamValue defaultValueNormalized,
                     int32 stepCount, int32 flags, UnitID unitId, const TChar* shortTitle)
{
    info_.id = id;
    setText(info_.title, title);
    setText(info_.shortTitle, shortTitle);
    setText(info_.units, units);
    info_.stepCount = stepCount;
    info_.defaultNormalizedValue = defaultValueNormalized;
    info_.unitId = unitId;
    info_.flags = flags;
    // The parameter starts out at its default value.
    valueNormalized_ = defaultValueNormalized;
}

Parameter::Parameter(const ParameterInfo& info) : info_(info), valueNormalized_(info.defaultNormalizedValue) {}

// Returns true only if the stored value changed. The comparison comes after clamping, so setting
// 1.5 on a parameter already at 1 returns false.
bool Parameter::setNormalized(ParamValue value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (value == valueNormalized_)
        return false;
    valueNormalized_ = value;
    return true;
}

void Parameter::toString(ParamValue valueNormalized, String128 string) const
{
    const ParamValue plain = toPlain(valueNormalized);
    // One step means a two-state switch; exactly 0.5 still reads "Off".
    if (info_.stepCount == 1) {
        setText(string, plain > 0.5 ? "On" : "Off");
        return;
    }
    char text[128];
    // A negative result means that formatting failed and text may hold anything, so it is made
    // empty. Overlong output is cut but still terminated.
    if (std::snprintf(text, sizeof(text), "%.*f", precision_, plain) < 0)
        text[0] = 0;
    setText(string, text);
}

bool Parameter::fromString(const TChar* string, ParamValue& valueNormalized) const
{
    ParamValue plain = 0;
    if (!parseNumber(string, plain))
        return false;
    // Numbers outside the range are pulled to the nearest end rather than refused.
    valueNormalized = std::clamp(toNormalized(plain), 0.0, 1.0);
    return true;
}

// --- RangeParameter ----------------------------------------------------------

RangeParameter::RangeParameter(const TChar* title, ParamID id, const TChar* units, ParamValue minPlain,
                               ParamValue maxPlain, ParamValue defaultValuePlain, int32 stepCount, int32 flags,
                               UnitID unitId, const TChar* shortTitle)
    : Parameter(title, id, units, 0., stepCount, flags, unitId, shortTitle), minPlain_(minPlain),
      maxPlain_(maxPlain)
{
    // Virtual calls in a constructor reach this class's rule: a derived
    // class's conversion is not used for the default.
    info_.defaultNormalizedValue = valueNormalized_ = RangeParameter::toNormalized(defaultValuePlain);
}

ParamValue RangeParameter::toPlain(ParamValue valueNormalized) const
{
    // Each of the stepCount + 1 values gets an equal share of 0..1. With 4 steps and a minimum of
    // 10, 0.5 gives floor(2.5) = 2 and so 12. At 1.0 the floor is 5, and std::min holds it at 4,
    // giving 14.
    if (info_.stepCount > 1)
        return std::min<ParamValue>(info_.stepCount, std::floor(valueNormalized * (info_.stepCount + 1))) +
               minPlain_;
    return valueNormalized * (maxPlain_ - minPlain_) + minPlain_;
}

ParamValue RangeParameter::toNormalized(ParamValue plainValue) const
{
    // Neighbouring steps lie one plain unit apart, so with 4 steps from 10 the value 12 becomes 2
    // / 4 = 0.5, which toPlain turns back into 12.
    if (info_.stepCount > 1)
        return (plainValue - minPlain_) / info_.stepCount;
    // An empty range would divide by zero.
    if (maxPlain_ == minPlain_)
        return 0.;
    return (plainValue - minPlain_) / (maxPlain_ - minPlain_);
}

void RangeParameter::toString(ParamValue valueNormalized, String128 string) const
{
    const ParamValue plain = toPlain(valueNormalized);
    char text[128];
    int written = 0;
    // Several steps print as a whole number, one step as a switch, and the remaining case as a
    // decimal with precision_ places.
    if (info_.stepCount > 1)
        written = std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(plain));
    else if (info_.stepCount == 1)
        written = std::snprintf(text, sizeof(text), "%s", plain > 0.5 ? "On" : "Off");
    else
        written = std::snprintf(text, sizeof(text), "%.*f", precision_, plain);
    if (written < 0)
        text[0] = 0;
    setText(string, text);
}

bool RangeParameter::fromString(const TChar* string, ParamValue& valueNormalized) const
{
    ParamValue plain = 0;
    if (!parseNumber(string, plain))
        return false;
    // std::clamp needs its lower bound first, hence the min and max: a range may run downwards.
    // From 10 down to 0, the text "2.5" gives (2.5 - 10) / (0 - 10) = 0.75.
    valueNormalized = std::clamp(toNormalized(std::clamp(plain, std::min(minPlain_, maxPlain_),
                                                         std::max(minPlain_, maxPlain_))),
                                 0.0, 1.0);
    return true;
}

// --- StringListParameter -------------------------------------------------------

StringListParameter::StringListParameter(const TChar* title, ParamID id, const TChar* units, int32 flags,
                                         UnitID unitId, const TChar* shortTitle)
    : Parameter(title, id, units, 0., 0, flags, unitId, shortTitle)
{
    // An empty list has -1 steps, matching the rule in appendString that stepCount is the number
    // of strings minus one.
    info_.stepCount = -1;
}

// Each added string changes stepCount and with it the meaning of normalized values: 1.0 selects
// index 1 of two strings but index 2 of three. The limit of 127 units leaves room for the
// terminator in a String128.
void StringListParameter::appendString(const TChar* string)
{
    strings_.emplace_back(StringConvert::view(string, 127));
    info_.stepCount = static_cast<int32>(strings_.size()) - 1;
}

ParamValue StringListParameter::toPlain(ParamValue valueNormalized) const
{
    // With no string or just one, 0 is the only index. The same test in toNormalized also prevents
    // a division by zero.
    if (info_.stepCount <= 0)
        return 0;
    // With three strings stepCount is 2, so 0.5 gives floor(1.5) = 1, and toNormalized(1) returns
    // 0.5 again.
    return std::min<ParamValue>(info_.stepCount, std::floor(valueNormalized * (info_.stepCount + 1)));
}

ParamValue StringListParameter::toNormalized(ParamValue plainValue) const
{
    if (info_.stepCount <= 0)
        return 0;
    return plainValue / info_.stepCount;
}

void StringListParameter::toString(ParamValue valueNormalized, String128 string) const
{
    // A negative value must be raised to 0 before the cast to an unsigned index. An empty list
    // fails the size test below and yields an empty text.
    const auto index = static_cast<std::size_t>(std::max<ParamValue>(0, toPlain(valueNormalized)));
    if (index < strings_.size())
        StringConvert::copy(strings_[index], string, 128);
    else
        string[0] = 0;
}

bool StringListParameter::fromString(const TChar* string, ParamValue& valueNormalized) const
{
    const std::u16string_view text = StringConvert::view(string, 128);
    for (std::size_t i = 0; i < strings_.size(); ++i) {
        // The match must be exact, including case. If a string occurs twice, the first index wins.
        if (strings_[i] == text) {
            valueNormalized = toNormalized(static_cast<ParamValue>(i));
            return true;
        }
    }
    return false;
}

// --- ParameterContainer ----------------------------------------------------------

Parameter* ParameterContainer::addParameter(Parameter* parameter)
{
    // Ownership passes to the container at once, even when the call fails: a parameter with an id
    // already in use is deleted here and null is returned, so the caller must not touch it again.
    std::unique_ptr<Parameter> owned(parameter);
    if (!owned)
        return nullptr;
    const ParamID id = owned->getInfo().id;
    if (indexOf_.count(id) != 0)
        return nullptr;
    // The size before push_back is the index that the new element will get, so this line has to
    // come first. Parameters are only appended or removed all together, which keeps the stored
    // indexes correct.
    indexOf_.emplace(id, params_.size());
    params_.push_back(std::move(owned));
    return params_.back().get();
}

Parameter* ParameterContainer::addParameter(const ParameterInfo& info)
{
    // Returns null for an id already in use, just as the overload above does.
    return addParameter(new Parameter(info));
}

Parameter* ParameterContainer::getParameter(ParamID id) const
{
    const auto it = indexOf_.find(id);
    return it == indexOf_.end() ? nullptr : params_[it->second].get();
}

Parameter* ParameterContainer::getParameterByIndex(int32 index) const
{
    if (index < 0 || index >= getParameterCount())
        return nullptr;
    // Positions follow the order in which parameters were added.
    return params_[static_cast<std::size_t>(index)].get();
}

void ParameterContainer::removeAll()
{
    // Deletes every parameter, which invalidates all pointers given out. Both containers must be
    // emptied together, or getParameter would index into an empty vector.
    params_.clear();
    indexOf_.clear();
}

} // namespace Steinberg::Vst

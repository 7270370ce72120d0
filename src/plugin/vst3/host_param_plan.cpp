#include <plugin_vst3/host_param_plan.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_mapper.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace JOX::Vst {

namespace {

double rangeDefault(const DefaultParameterConfig& d, std::int32_t stepCount)
{
    const double offset = d.getDefault() - d.getMin();
    const double span = d.getMax() - d.getMin();
    const double normalized = stepCount >= 2 ? offset / stepCount : (span == 0.0 ? 0.0 : offset / span);
    // A host stores only 0..1 (and never NaN).
    return std::isnan(normalized) ? 0.0 : std::clamp(normalized, 0.0, 1.0);
}

/// A list's host steps: its whole plain range, so that the host's step k
/// is the core's value min + k (the normalized value k / range) even where
/// the range holds positions beyond its names; else one per name.
std::int32_t listSteps(const DefaultParameterConfig& d, std::size_t entries)
{
    if (entries == 0)
        return 0;
    const double span = d.getMax() - d.getMin();
    constexpr double MostSteps = 1 << 16;
    if (span >= 1.0 && span <= MostSteps && span == std::trunc(span))
        return static_cast<std::int32_t>(span);
    return static_cast<std::int32_t>(entries - 1);
}

double listStart(const DefaultParameterConfig& d, std::int32_t steps)
{
    if (steps < 1)
        return 0.0;
    const double last = static_cast<double>(steps);
    const double offset = d.getDefault() - d.getMin();
    const double index = std::isnan(offset) ? 0.0 : std::clamp(std::trunc(offset), 0.0, last);
    return index / last;
}

std::int64_t truncToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

} // namespace

HostParamPlan planHostParameter(const DefaultParameterConfig& d, bool validForHost)
{
    return planHostParameter(d, static_cast<std::uint32_t>(d.getId()), validForHost);
}

HostParamPlan planHostParameter(const DefaultParameterConfig& d, std::uint32_t id, bool validForHost)
{
    HostParamPlan plan;
    if (!validForHost || !d.isHostParameter()) {
        plan.skip = HostParamSkip::NotForHost;
        return plan;
    }
    if (d.isSolitary() && id >= SecondChannelFirstId) {
        plan.skip = HostParamSkip::SolitaryLaterChannel;
        return plan;
    }
    if (!d.isAutomatable() && !d.isHostReadOnly()) {
        plan.skip = HostParamSkip::NotEditable;
        return plan;
    }
    plan.flags = d.isAutomatable() ? HostParamFlags::CanAutomate : HostParamFlags::IsReadOnly;
    if (d.isBypass())
        plan.flags |= HostParamFlags::IsBypass;
    if (d.getKind() != 0) {
        const std::size_t entries = d.getValueNames().size();
        plan.kind = HostParamKind::List;
        plan.flags |= HostParamFlags::IsList;
        plan.stepCount = listSteps(d, entries);
        // A host's "reset to default" must give the entry the parameter
        // starts with (an on/off switch that is on by default stays on).
        plan.initialNormalized = listStart(d, plan.stepCount);
        plan.defaultNormalized = plan.initialNormalized;
        return plan;
    }
    // A mapper that only the unit's values bypass (its use cleared) still
    // gives the host its plain values and texts.
    plan.kind = d.getParamMapper() != nullptr ? HostParamKind::MappedRange : HostParamKind::Range;
    plan.stepCount = d.getStepCount();
    plan.defaultNormalized = rangeDefault(d, plan.stepCount);
    plan.initialNormalized = plan.defaultNormalized;
    return plan;
}

std::string mappedParamText(const IParamMapper* mapper, double normalized, double plain, std::int32_t stepCount,
                            std::int32_t precision, std::size_t maxChars)
{
    std::string text;
    if (mapper != nullptr && mapper->hasText()) {
        mapper->getTextFromNormalized(normalized, text);
    } else if (stepCount > 1) {
        text = std::to_string(truncToInt64(plain));
    } else if (stepCount == 1) {
        text = plain > 0.5 ? "On" : "Off";
    } else {
        char buffer[512];
        const int digits = std::clamp(precision, 0, 17);
        const int written = std::snprintf(buffer, sizeof buffer, "%.*f", digits, plain);
        if (written > 0)
            text.assign(buffer, std::min<std::size_t>(static_cast<std::size_t>(written), sizeof buffer - 1));
    }
    if (text.size() > maxChars)
        text.resize(maxChars);
    return text;
}

std::u16string toUtf16(std::string_view text, std::size_t maxChars)
{
    std::u16string result;
    const std::size_t count = std::min(text.size(), maxChars);
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        result.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    return result;
}

} // namespace JOX::Vst

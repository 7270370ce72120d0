// Storing tables of plain bank values by a plan worked out once per table.
#include <plugin_model/param_container.h>

#include <plugin_model/param_conversions.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

namespace JOX {

using Lock = std::lock_guard<std::recursive_mutex>;
using Way = BankValuePlan::Way;

namespace {

// A range keeps the quotient of each of its whole numbers (8 bytes each)
// when it has no more than this many: a unit's ranges span a few hundred or
// thousand steps.
constexpr double MaxWholes = 4096;
// Whole bounds below this convert to an integer and back exactly.
constexpr double WholeBoundLimit = 2147483648.0; // 2^31

bool isWholeBound(double bound)
{
    return std::fabs(bound) < WholeBoundLimit && std::floor(bound) == bound;
}

bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Added to a whole number below 2^51, this leaves it in the low bits of the
// sum; taken away again, it gives the number back exactly, and anything else
// (a fraction, a -0) changed.
constexpr double WholeShift = 6755399441055744.0; // 1.5 x 2^52
constexpr double WholeShiftLimit = 2251799813685248.0; // 2^51

/// The kept quotient of a whole number in the step's range; false for any
/// other value (outside the range, a fraction, a -0 or no number at all).
/// Without a branch until the answer: which values come is not foreseeable.
inline bool keptQuotient(const BankValuePlan::Step& step, const double* quotients, double value, double& normalized)
{
    const double shifted = value + WholeShift;
    const std::uint32_t k = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(shifted)) - step.lowWhole;
    if (!((k < step.wholes) & sameBits(shifted - WholeShift, value) & (std::fabs(value) < WholeShiftLimit)))
        return false;
    normalized = quotients[step.firstQuotient + k];
    return true;
}

/// The index in `plan`'s ranges of the linear conversion of `d`, added when
/// new; false when the plan holds as many ranges as a step can name.
bool findRange(const DefaultParameterConfig& d, std::vector<BankValuePlan::Range>& ranges,
               std::vector<double>& quotients, std::uint16_t& index)
{
    const ParameterTraits traits = parameterTraits(d);
    BankValuePlan::Range range;
    range.low = std::min(traits.min, traits.max);
    range.high = std::max(traits.min, traits.max);
    range.min = traits.min;
    range.span = traits.max - traits.min;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const auto& r = ranges[i];
        if (sameBits(r.low, range.low) && sameBits(r.high, range.high) && sameBits(r.min, range.min) &&
            sameBits(r.span, range.span)) {
            index = static_cast<std::uint16_t>(i);
            return true;
        }
    }
    if (ranges.size() > std::numeric_limits<std::uint16_t>::max())
        return false;
    if (isWholeBound(range.low) && isWholeBound(range.high) && range.high - range.low < MaxWholes) {
        range.lowWhole = static_cast<std::uint32_t>(static_cast<std::int32_t>(range.low));
        range.wholes = static_cast<std::uint32_t>(range.high - range.low) + 1;
        range.firstQuotient = static_cast<std::uint32_t>(quotients.size());
        // Each by the conversion a value takes without the table.
        for (std::uint32_t k = 0; k < range.wholes; ++k)
            quotients.push_back(linearToNormalized(range.low, range.high, range.min, range.span,
                                                   range.low + k));
    }
    index = static_cast<std::uint16_t>(ranges.size());
    ranges.push_back(range);
    return true;
}

} // namespace

void ParamContainer::planBankValues(std::span<const std::uint32_t> ids, const BankValuePlan::Rules& rules,
                                    BankValuePlan& plan) const
{
    Lock lock(mutex_);
    if (plan.revision_ == registry_.revision() && plan.channels_ == channelCount_ &&
        plan.banks_ == values_.bankCount() && plan.rules_ == rules &&
        std::equal(ids.begin(), ids.end(), plan.ids_.begin(), plan.ids_.end()))
        return;
    plan.ids_.assign(ids.begin(), ids.end());
    plan.steps_.clear();
    plan.ranges_.clear();
    plan.quotients_.clear();
    plan.revision_ = registry_.revision();
    plan.channels_ = channelCount_;
    plan.banks_ = values_.bankCount();
    plan.rules_ = rules;
    for (const std::uint32_t id : ids)
        planStep(id, rules, plan);
}

void ParamContainer::planStep(std::uint32_t id, const BankValuePlan::Rules& rules, BankValuePlan& plan) const
{
    BankValuePlan::Step step;
    const DefaultParameterConfig* d = find(id);
    if (d != nullptr) {
        step.drivesMapper = d->hasTriggeredMapper();
        if (rules.rawIsNormalized && d->isRawValue())
            step.way = Way::Clamped;
        else if (rules.throughMappers && d->getParamMapper() != nullptr)
            step.way = Way::OneByOne;
        else if (findRange(*d, plan.ranges_, plan.quotients_, step.range))
            step.way = Way::Linear;
        else
            step.way = Way::OneByOne;
        if (step.way == Way::Linear) {
            const BankValuePlan::Range& range = plan.ranges_[step.range];
            step.lowWhole = range.lowWhole;
            step.wholes = range.wholes;
            step.firstQuotient = range.firstQuotient;
        }
        // Where `setBankValues` stores a value straight into the plane; any
        // other id takes the one-by-one way.
        const std::uint32_t channel = id / ParamIds::ChannelStride;
        const std::uint32_t local = id - channel * ParamIds::ChannelStride;
        if (channel < channelCount_ && local < LocalCount)
            step.slot = static_cast<std::uint32_t>(&values_.channelPlane(0, 0).at(channel, local) -
                                                   &values_.channelPlane(0, 0).at(0, 0));
        else
            step = {.way = Way::OneByOne};
    }
    plan.steps_.push_back(step);
}

std::size_t ParamContainer::storePlainBankValues(std::uint8_t bank, std::uint8_t configuration,
                                                 const BankValuePlan& plan, PlainValueTable values, std::size_t from)
{
    Lock lock(mutex_);
    const std::size_t count = std::min(plan.steps_.size(), values.count);
    if (from >= count)
        return count;
    // Constant parameters are dropped with a line logged: every value takes
    // the one-by-one way then.
    if (!values_.holds(bank, configuration) || values_.hasConstants())
        return from;
    const bool drivesMappers = registry_.anyTriggeredMapper() && bank == values_.currentBank() &&
                               configuration == values_.currentConfig();
    double* const plane = &values_.channelPlane(bank, configuration).at(0, 0);
    const BankValuePlan::Step* const steps = plan.steps_.data();
    const BankValuePlan::Range* const ranges = plan.ranges_.data();
    const double* const quotients = plan.quotients_.data();
    // The byte order is chosen once, outside the loop over the values.
    const auto store = [&](auto swapped) -> std::size_t {
        for (std::size_t i = from; i < count; ++i) {
            const BankValuePlan::Step& step = steps[i];
            const double value = values.at<decltype(swapped)::value>(i);
            const bool takesMapper = drivesMappers && step.drivesMapper;
            double normalized = 0;
            if (!takesMapper && keptQuotient(step, quotients, value, normalized)) {
                plane[step.slot] = normalized;
                continue;
            }
            if (step.way == Way::Linear && std::isfinite(value) && !takesMapper) {
                const BankValuePlan::Range& r = ranges[step.range];
                plane[step.slot] = linearToNormalized(r.low, r.high, r.min, r.span, value);
                continue;
            }
            if (step.way == Way::Skip)
                continue;
            if (step.way == Way::OneByOne || !std::isfinite(value) || takesMapper)
                return i;
            plane[step.slot] = value < 0.0 ? 0.0 : (1.0 < value ? 1.0 : value);
        }
        return count;
    };
    return values.swapped() ? store(std::true_type{}) : store(std::false_type{});
}

} // namespace JOX

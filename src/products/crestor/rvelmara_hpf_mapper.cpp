/*
 * Converts between the normalized value and a frequency by way of the nearest whole unit step,
 * with the step's share of the range applied to the logarithm of the frequency. toPlain and
 * toNormalized round alike, so a frequency from one comes back from the other as the same step.
 */
#include <products_crestor/rvelmara_hpf_mapper.h>

#include <algorithm>
#include <cmath>

namespace JOX {

RVelmaraHPFMapper::RVelmaraHPFMapper(const DefaultParameterConfig& description)
    : SimpleLogParamMapper(description)
{
}

double RVelmaraHPFMapper::toPlain(double normalized, bool /*forUnit*/) const
{
    const double lo = description_.getMin();
    const double hi = description_.getMax();
    const double r0 = description_.getRemoteMin();
    const double r1 = description_.getRemoteMax();
    if (!(normalized > 0.0))
        return 0.0;
    if (normalized >= 1.0)
        return hi;
    // With 11 to 200 Hz over steps 0 to 41, 0.5 gives floor(20.5 + 0.5) = 21, and 21/41 of the
    // logarithmic span is about 48.6 Hz.
    double step = std::floor((r1 - r0) * normalized + r0 + 0.5);
    if (step <= r0)
        return 0.0;
    step = std::clamp(step, std::min(r0, r1), std::max(r0, r1));
    const double fraction = r1 == r0 ? 0.0 : std::clamp((step - r0) / (r1 - r0), 0.0, 1.0);
    if (!validRange())
        return lo;
    return std::pow(10.0, (std::log10(hi) - std::log10(lo)) * fraction + std::log10(lo));
}

double RVelmaraHPFMapper::toNormalized(double plain, bool /*flag*/) const
{
    const double lo = description_.getMin();
    const double hi = description_.getMax();
    const double r0 = description_.getRemoteMin();
    const double r1 = description_.getRemoteMax();
    // Written as a negation so that NaN also ends up as off.
    if (!(plain >= lo))
        return 0.0;
    if (plain >= hi)
        return 1.0;
    // A degenerate range has no steps to snap to: everything in it is off.
    if (!validRange() || r1 == r0)
        return 0.0;
    const double logLo = std::log10(lo);
    const double step = std::floor((std::log10(plain) - logLo) / (std::log10(hi) - logLo) * (r1 - r0) + r0 + 0.5);
    return (step - r0) / (r1 - r0);
}

std::unique_ptr<IParamMapper> RVelmaraHPFMapper::clone() const
{
    return std::make_unique<RVelmaraHPFMapper>(*this);
}

} // namespace JOX

#pragma once
// Medians and tails of per-iteration times: on a machine shared with other
// work a mean is pulled up by the iterations that were preempted, the median
// is not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vexo::bench {

struct Percentiles {
    double p50 = 0;
    double p99 = 0;
};

/// Sorts `micros` in place.
inline Percentiles percentiles(std::vector<double>& micros)
{
    if (micros.empty())
        return {};
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))]; };
    return {at(0.50), at(0.99)};
}

/// The counters "<prefix>p50_us" and "<prefix>p99_us".
inline void reportPercentiles(benchmark::State& state, std::vector<double>& micros, const std::string& prefix = "")
{
    if (micros.empty())
        return;
    const Percentiles p = percentiles(micros);
    state.counters[prefix + "p50_us"] = p.p50;
    state.counters[prefix + "p99_us"] = p.p99;
}

} // namespace vexo::bench

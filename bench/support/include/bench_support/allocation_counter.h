#pragma once
// Counts heap allocations of the whole program (the benchmark support
// library replaces the C allocation functions, which operator new uses too),
// so a benchmark can report allocations per operation next to its time.

#include <benchmark/benchmark.h>

#include <cstddef>

namespace vexo::bench {

/// Allocations made since the program started (all threads).
std::size_t allocationCount();
/// Allocations made by the calling thread since it started: what one call
/// costs, apart from other threads working meanwhile.
std::size_t threadAllocationCount();

/// Reports the allocations made since `before` as an average per iteration
/// in the counter "allocs/op".
inline void reportAllocations(benchmark::State& state, std::size_t before)
{
    state.counters["allocs/op"] = benchmark::Counter(static_cast<double>(allocationCount() - before),
                                                     benchmark::Counter::kAvgIterations);
}

} // namespace vexo::bench

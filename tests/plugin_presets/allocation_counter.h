#pragma once
// Counts the heap allocations of the calling thread: this test program
// replaces the global operator new (allocation_counter.cpp), so tests can
// check that a path allocates nothing.

#include <cstddef>

namespace vexo::test {

/// Allocations the calling thread has made so far.
std::size_t threadAllocations();

/// Allocations the calling thread makes while `run` runs.
template <class Run>
std::size_t allocationsDuring(Run&& run)
{
    const std::size_t before = threadAllocations();
    run();
    return threadAllocations() - before;
}

} // namespace vexo::test

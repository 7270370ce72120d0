#pragma once
// Heap allocation counting for tests that check a path does not allocate,
// and the heap in use for tests that check nothing is left behind.
// Link vexo::test_support_alloc: it sees every heap block of the program
// (malloc, calloc, realloc and the aligned forms, which operator new uses),
// through the C allocation functions or, under a sanitizer, through the
// sanitizer's allocation hook.

#include <cstddef>

namespace vexo::test {

/// Counts the heap allocations the calling thread makes while the counter
/// lives; a reallocation counts as one. Other threads' allocations are not
/// counted, so a background thread cannot make a check fail.
class AllocationCounter {
public:
    AllocationCounter() noexcept;

    /// Allocations made on this thread since construction.
    std::size_t count() const noexcept;

private:
    std::size_t start_;
};

/// Allocations made on the calling thread since it started.
std::size_t threadAllocations() noexcept;

/// Bytes of the heap blocks the program holds, every thread's together.
std::size_t heapBytesInUse() noexcept;

/// Allocations the calling thread makes while `run` runs.
template <class Run>
std::size_t allocationsDuring(Run&& run)
{
    const AllocationCounter counter;
    run();
    return counter.count();
}

} // namespace vexo::test

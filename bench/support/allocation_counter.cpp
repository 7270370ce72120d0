#include <bench_support/allocation_counter.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

// Counted where every heap block is made: the C allocation functions, which
// operator new, the containers and the frame pool's larger blocks all use.
// Benchmarks are never built with a sanitizer, which would own malloc.

namespace {
std::atomic<std::size_t> allocations{0};
// Trivial and in the program itself: reaching it allocates nothing.
thread_local std::size_t threadAllocations = 0;

void count()
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
}
} // namespace

// glibc's own entry points, under the names it exports for interposers.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

extern "C" void* malloc(std::size_t size)
{
    count();
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t n, std::size_t size)
{
    count();
    return __libc_calloc(n, size);
}

extern "C" void* realloc(void* block, std::size_t size)
{
    count();
    return __libc_realloc(block, size);
}

extern "C" void* memalign(std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    count();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *block = p;
    return 0;
}

namespace vexo::bench {
std::size_t allocationCount()
{
    return allocations.load(std::memory_order_relaxed);
}

std::size_t threadAllocationCount()
{
    return threadAllocations;
}
} // namespace vexo::bench

#include <test_support/allocation_counter.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VEXO_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEXO_SANITIZED_ALLOCATOR 1
#endif

namespace {
// Zero-initialised and trivially destructible: usable from the first
// allocation of a thread to its last.
thread_local std::size_t allocations = 0;
} // namespace

#ifdef VEXO_SANITIZED_ALLOCATOR

// The sanitizer owns malloc; it reports every allocation to a hook instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                          void (*freeHook)(const volatile void*));
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

namespace {
void countAllocation(const volatile void*, std::size_t)
{
    ++allocations;
}

void ignoreRelease(const volatile void*) {}

// The sanitizer takes both hooks or neither.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreRelease);
} // namespace

#else

// glibc's own entry points, under the names it exports for interposers.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {
// The bytes of the blocks held, all threads together. Counted here rather
// than read from the allocator's own statistics: those count the blocks a
// thread freed into its cache as still in use.
std::atomic<long long> heapBytes{0};

void* held(void* block)
{
    if (block != nullptr)
        heapBytes.fetch_add(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
    return block;
}
} // namespace

extern "C" void* malloc(std::size_t size)
{
    ++allocations;
    return held(__libc_malloc(size));
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    ++allocations;
    return held(__libc_calloc(count, size));
}

extern "C" void* realloc(void* block, std::size_t size)
{
    ++allocations;
    const auto before = static_cast<long long>(block != nullptr ? malloc_usable_size(block) : 0);
    void* moved = __libc_realloc(block, size);
    if (moved != nullptr || size == 0)
        heapBytes.fetch_sub(before, std::memory_order_relaxed); // the old block is gone
    return held(moved);
}

extern "C" void* memalign(std::size_t alignment, std::size_t size)
{
    ++allocations;
    return held(__libc_memalign(alignment, size));
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    ++allocations;
    return held(__libc_memalign(alignment, size));
}

extern "C" int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    ++allocations;
    void* p = held(__libc_memalign(alignment, size));
    if (p == nullptr)
        return ENOMEM;
    *block = p;
    return 0;
}

extern "C" void free(void* block)
{
    if (block != nullptr)
        heapBytes.fetch_sub(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
    __libc_free(block);
}

#endif

namespace vexo::test {

AllocationCounter::AllocationCounter() noexcept : start_(allocations) {}

std::size_t AllocationCounter::count() const noexcept
{
    return allocations - start_;
}

std::size_t threadAllocations() noexcept
{
    return allocations;
}

std::size_t heapBytesInUse() noexcept
{
#ifdef VEXO_SANITIZED_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    const long long bytes = heapBytes.load(std::memory_order_relaxed);
    return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
#endif
}

} // namespace vexo::test

#include "allocation_counter.h"

#include <cstdlib>
#include <new>

// g++ cannot see that these replacements pair malloc with free. Every form
// that takes its memory from malloc is replaced, so that no memory from one
// allocator reaches the other (aligned forms stay as they are, in pairs).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Per thread, so that work of other threads (loggers, timers) never counts.
thread_local std::size_t allocations = 0;

void* allocate(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocations;
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace vexo::test {

std::size_t threadAllocations()
{
    return allocations;
}

} // namespace vexo::test

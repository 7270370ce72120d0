#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace JOX::Processing {

/// A fixed ring of `Capacity - 1` slots between one producer thread and one
/// consumer thread. Neither side waits, locks or allocates: a push into a
/// full ring and a pop from an empty one answer false.
template <class T, std::size_t Capacity>
class SpscRing {
    static_assert(Capacity >= 2);

public:
    /// Producer: lets `fill` write the next slot in place. False when full.
    template <class Fill>
    bool push(Fill&& fill)
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t next = (head + 1) % Capacity;
        if (next == tail_.load(std::memory_order_acquire))
            return false;
        fill(slots_[head]);
        head_.store(next, std::memory_order_release);
        return true;
    }

    /// Consumer: hands the oldest slot to `use`, then frees it. False when
    /// empty.
    template <class Use>
    bool pop(Use&& use)
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire))
            return false;
        use(slots_[tail]);
        tail_.store((tail + 1) % Capacity, std::memory_order_release);
        return true;
    }

    bool empty() const
    {
        return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire);
    }

private:
    std::array<T, Capacity> slots_{};
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

} // namespace JOX::Processing

#pragma once
// A bounded first-in first-out queue of fixed slots that any number of
// threads write and read without a lock: each slot carries a turn number
// that says whether it waits for a writer or a reader, so a writer claims a
// position with one compare-and-swap and publishes the slot with one store,
// and a reader takes slots in the order their positions were claimed.
//
// Used by the unit link's sender: the writers are whatever threads send to
// units (the host's UI thread, the timer service, the audio thread), the
// reader is the sender thread, and a stop drains what is left from its own
// thread. Writers never wait for each other or for the reader; a full queue
// refuses the write. A reader may find the queue empty while a writer has
// claimed a slot and not yet published it; the writer's publish comes next.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace JOX::detail {

template <class Item>
class LinkQueue {
public:
    /// `capacity` must be a power of two. Allocates every slot here, once.
    explicit LinkQueue(std::size_t capacity)
        : mask_(capacity - 1)
        , slots_(new Slot[capacity])
    {
        for (std::size_t i = 0; i < capacity; ++i)
            slots_[i].turn.store(i, std::memory_order_relaxed);
    }

    LinkQueue(const LinkQueue&) = delete;
    LinkQueue& operator=(const LinkQueue&) = delete;

    std::size_t capacity() const { return mask_ + 1; }

    /// Claims the next slot and hands its item to `fill`, then publishes it.
    /// False, `fill` not called, when every slot is taken. `fill` must not
    /// throw (the slot is published whatever it did).
    template <class Fill>
    bool push(Fill&& fill)
    {
        std::size_t position = writePosition_.load(std::memory_order_relaxed);
        Slot* slot = nullptr;
        for (;;) {
            slot = &slots_[position & mask_];
            const std::size_t turn = slot->turn.load(std::memory_order_acquire);
            const auto lead = static_cast<std::ptrdiff_t>(turn - position);
            if (lead == 0) {
                if (writePosition_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                    break;
            } else if (lead < 0) {
                return false; // a whole lap ahead of the reader: full
            } else {
                position = writePosition_.load(std::memory_order_relaxed);
            }
        }
        fill(slot->item);
        slot->turn.store(position + 1, std::memory_order_release);
        return true;
    }

    /// Takes the oldest published item into `take` (the slot keeps what
    /// `take` leaves in it). False when nothing is published at the head.
    template <class Take>
    bool pop(Take&& take)
    {
        std::size_t position = readPosition_.load(std::memory_order_relaxed);
        Slot* slot = nullptr;
        for (;;) {
            slot = &slots_[position & mask_];
            const std::size_t turn = slot->turn.load(std::memory_order_acquire);
            const auto lead = static_cast<std::ptrdiff_t>(turn - (position + 1));
            if (lead == 0) {
                if (readPosition_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                    break;
            } else if (lead < 0) {
                return false;
            } else {
                position = readPosition_.load(std::memory_order_relaxed);
            }
        }
        take(slot->item);
        slot->turn.store(position + mask_ + 1, std::memory_order_release);
        return true;
    }

    /// Whether an item is published at the head (a reader's check before it
    /// sleeps).
    bool ready() const
    {
        const std::size_t position = readPosition_.load(std::memory_order_relaxed);
        return slots_[position & mask_].turn.load(std::memory_order_acquire) == position + 1;
    }

    /// Positions claimed by writers since the queue was made.
    std::uint64_t claimed() const { return writePosition_.load(std::memory_order_acquire); }

private:
    struct alignas(64) Slot {
        std::atomic<std::size_t> turn{0};
        Item item;
    };

    const std::size_t mask_;
    std::unique_ptr<Slot[]> slots_;
    alignas(64) std::atomic<std::size_t> writePosition_{0};
    alignas(64) std::atomic<std::size_t> readPosition_{0};
};

} // namespace JOX::detail

#include <unit/frame_pool.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace JOX {
namespace {

// Room of a pooled block: the shared pointer's control block with the frame
// bytes inside it (the allocator below refuses, at compile time, a control
// block that does not fit).
constexpr std::size_t BlockRoom = 112;
constexpr std::size_t BlockAlign = 16;

// A block keeps its free-list link outside the room: a thread that read a
// stale head may still load `next` of a block another thread is filling,
// which must not touch the frame bytes.
struct alignas(BlockAlign) Block {
    /// Index + 1 of the next free block; 0 ends the list.
    std::atomic<std::uint32_t> next{0};
    /// The block's own index, or `HeapBlock`.
    std::uint32_t self = 0;
    alignas(BlockAlign) unsigned char room[BlockRoom];
};

constexpr std::uint32_t HeapBlock = 0xFFFFFFFFu;

// A Treiber stack of block indices. The head packs a tag that changes on
// every pop with the index of the first free block, so a pop that read a head
// which was popped and pushed back meanwhile (ABA) fails its exchange.
// Blocks live in slabs that are freed only once nobody uses the pool
// (`release`), so any index a user has seen stays valid. Chosen over
// per-thread caches because frames are built on one thread and released on
// another (the sender's): caches would drain on the builder and fill on the
// releaser, needing a hand-back path of their own; the rate of changes is far
// below what one contended exchange can carry.
class BlockPool {
public:
    static constexpr std::uint32_t SlabBlocks = 64;
    static constexpr std::uint32_t MaxSlabs = static_cast<std::uint32_t>(FramePool::MaxPooledFrames / SlabBlocks);

    /// A block's room; throws std::bad_alloc when no memory is left.
    void* take()
    {
        if (enter()) {
            for (;;) {
                if (Block* block = pop())
                    return block->room; // counted until it is given back
                if (!grow())
                    break;
            }
            leave();
        }
        // Every slab is in use, or the slabs are gone: a block of its own,
        // freed on release.
        auto* block = new Block;
        block->self = HeapBlock;
        return block->room;
    }

    void give(void* room) noexcept
    {
        Block* block = blockOf(room);
        if (block->self == HeapBlock) {
            delete block;
            return;
        }
        pushChain(block->self, block);
        leave();
    }

    void reserve(std::size_t blocks) noexcept
    {
        if (!enter())
            return;
        while (capacity() < blocks && grow()) {
        }
        leave();
    }

    /// Frees the slabs once no block is in use and nobody is taking one;
    /// from then on every block is a heap block. Nothing happens while a
    /// block is in use: a frame may be released during the process's exit.
    void release() noexcept
    {
        std::size_t idle = 0;
        if (!users_.compare_exchange_strong(idle, Released, std::memory_order_acquire))
            return;
        for (std::atomic<Block*>& slab : slabs_)
            delete[] slab.exchange(nullptr, std::memory_order_relaxed);
        blocks_.store(0, std::memory_order_relaxed);
    }

    std::size_t capacity() const noexcept { return blocks_.load(std::memory_order_relaxed); }

private:
    /// Added to the users once the slabs are released.
    static constexpr std::size_t Released = std::size_t{1} << 62;

    /// Counts a user of the slabs (a block taken, or a take or reserve under
    /// way); false, uncounted, once they are released.
    bool enter() noexcept
    {
        if (users_.fetch_add(1, std::memory_order_acquire) < Released)
            return true;
        users_.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }

    void leave() noexcept { users_.fetch_sub(1, std::memory_order_release); }

    static std::uint64_t pack(std::uint32_t tag, std::uint32_t link) { return (std::uint64_t{tag} << 32) | link; }
    static std::uint32_t tagOf(std::uint64_t head) { return static_cast<std::uint32_t>(head >> 32); }
    static std::uint32_t linkOf(std::uint64_t head) { return static_cast<std::uint32_t>(head); }

    static Block* blockOf(void* room)
    {
        return reinterpret_cast<Block*>(static_cast<unsigned char*>(room) - offsetof(Block, room));
    }

    Block* blockAt(std::uint32_t index) const
    {
        return slabs_[index / SlabBlocks].load(std::memory_order_acquire) + index % SlabBlocks;
    }

    Block* pop() noexcept
    {
        std::uint64_t head = head_.load(std::memory_order_acquire);
        for (;;) {
            const std::uint32_t link = linkOf(head);
            if (link == 0)
                return nullptr;
            Block* block = blockAt(link - 1);
            const std::uint32_t next = block->next.load(std::memory_order_relaxed);
            if (head_.compare_exchange_weak(head, pack(tagOf(head) + 1, next), std::memory_order_acquire,
                                            std::memory_order_acquire))
                return block;
        }
    }

    /// Puts the chain first..last (linked already) in front of the list.
    void pushChain(std::uint32_t first, Block* last) noexcept
    {
        std::uint64_t head = head_.load(std::memory_order_relaxed);
        do {
            last->next.store(linkOf(head), std::memory_order_relaxed);
        } while (!head_.compare_exchange_weak(head, pack(tagOf(head), first + 1), std::memory_order_release,
                                              std::memory_order_relaxed));
    }

    /// Adds a slab of free blocks; false when all slabs exist or no memory
    /// is left. Lock-free: concurrent growers claim different slabs.
    bool grow() noexcept
    {
        std::uint32_t slab = slabCount_.load(std::memory_order_relaxed);
        do {
            if (slab >= MaxSlabs)
                return false;
        } while (!slabCount_.compare_exchange_weak(slab, slab + 1, std::memory_order_relaxed));
        Block* blocks = new (std::nothrow) Block[SlabBlocks];
        if (blocks == nullptr)
            return false; // the claimed slab stays empty; no index of it is ever handed out
        const std::uint32_t base = slab * SlabBlocks;
        for (std::uint32_t i = 0; i < SlabBlocks; ++i) {
            blocks[i].self = base + i;
            blocks[i].next.store(i + 1 < SlabBlocks ? base + i + 2 : 0, std::memory_order_relaxed);
        }
        slabs_[slab].store(blocks, std::memory_order_release);
        blocks_.fetch_add(SlabBlocks, std::memory_order_relaxed);
        pushChain(base, &blocks[SlabBlocks - 1]);
        return true;
    }

    std::atomic<std::uint64_t> head_{0};
    std::atomic<std::uint32_t> slabCount_{0};
    std::atomic<std::size_t> blocks_{0};
    std::atomic<std::size_t> users_{0};
    std::array<std::atomic<Block*>, MaxSlabs> slabs_{};
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::is_trivially_destructible_v<BlockPool>);

// Never destroyed (trivially destructible, initialized before any code
// runs): a frame may be released during the process's exit, after static
// objects are gone.
constinit BlockPool blockPool;

// At the end of the process, or when a module carrying this library is
// unloaded, the slabs go with it once no block is in use; a frame still
// alive (released later during exit) keeps them.
struct PoolReaper {
    ~PoolReaper() { blockPool.release(); }
} poolReaper;

/// Hands pooled rooms to `std::allocate_shared`, which asks for exactly one
/// control block (with the frame inside) per frame.
template <class T>
struct PooledAllocator {
    using value_type = T;

    PooledAllocator() = default;
    template <class U>
    PooledAllocator(const PooledAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        static_assert(sizeof(T) <= BlockRoom && alignof(T) <= BlockAlign, "a frame's control block must fit a block");
        if (count != 1)
            throw std::bad_alloc();
        return static_cast<T*>(blockPool.take());
    }

    void deallocate(T* p, std::size_t) noexcept { blockPool.give(p); }

    template <class U>
    bool operator==(const PooledAllocator<U>&) const noexcept
    {
        return true;
    }
};

struct SmallFrame {
    char bytes[FramePool::MaxPooledFrameSize];
};

} // namespace

FramePtr FramePool::acquire(std::uint32_t size) noexcept
{
    try {
        if (size <= MaxPooledFrameSize) {
            auto frame = std::allocate_shared_for_overwrite<SmallFrame>(PooledAllocator<SmallFrame>{});
            char* bytes = frame->bytes;
            return FramePtr(std::move(frame), bytes);
        }
        // One block for the count and the bytes.
        auto frame = std::make_shared_for_overwrite<char[]>(size);
        char* bytes = frame.get();
        return FramePtr(std::move(frame), bytes);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

void FramePool::reserve(std::size_t frames) noexcept
{
    blockPool.reserve(frames);
}

std::size_t FramePool::capacity() noexcept
{
    return blockPool.capacity();
}

} // namespace JOX

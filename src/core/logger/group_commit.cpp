#include <core/logger/group_commit.h>

#include <cerrno>
#include <thread>
#include <utility>

#include <unistd.h>

namespace JOX {

namespace {

enum State : std::uint32_t { Free, Claimed, Waiting, Taken, Written };

// A plain re-read, no pause instruction: in a virtual machine a run of
// pauses makes the host take the processor away, which costs more than the
// wait.
inline void relax() noexcept
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

} // namespace

// Own cache line each: threads fill their slots at the same moment.
struct alignas(64) GroupCommit::Slot {
    // Free -> Claimed -> Waiting (owner), Waiting -> Taken (writer) or ->
    // Free (owner takes it back), Taken -> Written (writer), Written -> Free
    // (owner).
    std::atomic<std::uint32_t> state{Free};
    const char* data = nullptr;
    std::size_t size = 0;
    bool written = false; // set by the writer before `Written`
};

GroupCommit::GroupCommit()
    : GroupCommit([](int fd, const iovec* records, int count) {
          // One record: the plain call, which skips copying the vector in.
          return count == 1 ? ::write(fd, records[0].iov_base, records[0].iov_len) : ::writev(fd, records, count);
      })
{
}

GroupCommit::GroupCommit(WriteV writev, int patience)
    : slots_(std::make_unique<Slot[]>(MaxSlots)), writev_(std::move(writev)), patience_(patience)
{
}

GroupCommit::~GroupCommit() = default;

bool GroupCommit::write(int fd, const char* data, std::size_t size) noexcept
{
    // The first free slot: slots in use stay few and low, so a writer looks
    // through few of them.
    Slot* claimed = nullptr;
    std::size_t number = 0;
    for (; number < MaxSlots; ++number) {
        Slot& slot = slots_[number];
        std::uint32_t expected = Free;
        if (slot.state.load(std::memory_order_relaxed) == Free &&
            slot.state.compare_exchange_strong(expected, Claimed, std::memory_order_acquire)) {
            claimed = &slot;
            break;
        }
    }
    if (claimed == nullptr)
        return writeAlone(fd, data, size);
    std::size_t inUse = inUse_.load(std::memory_order_relaxed);
    while (inUse <= number && !inUse_.compare_exchange_weak(inUse, number + 1, std::memory_order_relaxed)) {
    }

    Slot& own = *claimed;
    own.data = data;
    own.size = size;
    own.state.store(Waiting, std::memory_order_release);

    for (int check = 0;; ++check) {
        // Become the writer when there is none: this writes the own record
        // unless an earlier writer already took it.
        if (!writing_.load(std::memory_order_relaxed) && !writing_.exchange(true, std::memory_order_acquire)) {
            writeWaiting(fd);
            writing_.store(false, std::memory_order_release);
        }
        const std::uint32_t state = own.state.load(std::memory_order_acquire);
        if (state != Waiting)
            break;
        if (check >= patience_) {
            std::uint32_t expected = Waiting;
            if (own.state.compare_exchange_strong(expected, Free, std::memory_order_acquire))
                return writeAlone(fd, data, size);
            break; // taken just now
        }
        relax();
    }
    // Taken: the writer is at it.
    for (int check = 0; own.state.load(std::memory_order_acquire) != Written; ++check) {
        if (check < 64)
            relax();
        else
            std::this_thread::yield();
    }
    const bool written = own.written;
    own.state.store(Free, std::memory_order_release);
    return written;
}

void GroupCommit::writeWaiting(int fd) noexcept
{
    const std::size_t inUse = inUse_.load(std::memory_order_acquire);
    Slot* chunk[MaxBatch];
    int count = 0;
    for (std::size_t i = 0; i < inUse; ++i) {
        Slot& slot = slots_[i];
        std::uint32_t expected = Waiting;
        if (slot.state.load(std::memory_order_relaxed) != Waiting ||
            !slot.state.compare_exchange_strong(expected, Taken, std::memory_order_acquire))
            continue;
        chunk[count++] = &slot;
        if (count == MaxBatch) {
            writeChunk(fd, chunk, count);
            count = 0;
        }
    }
    if (count > 0)
        writeChunk(fd, chunk, count);
}

void GroupCommit::writeChunk(int fd, Slot** slots, int count) noexcept
{
    iovec parts[MaxBatch];
    for (int i = 0; i < count; ++i) {
        parts[i].iov_base = const_cast<char*>(slots[i]->data);
        parts[i].iov_len = slots[i]->size;
    }
    ssize_t done = 0;
    // An interrupted call has written nothing: repeat it.
    do {
        done = writev_(fd, parts, count);
    } while (done < 0 && errno == EINTR);
    // A short write (disk full) completes the records it covers whole.
    std::size_t left = done < 0 ? 0 : static_cast<std::size_t>(done);
    for (int i = 0; i < count; ++i) {
        Slot& slot = *slots[i];
        slot.written = left >= slot.size;
        left = slot.written ? left - slot.size : 0;
        slot.state.store(Written, std::memory_order_release);
    }
}

bool GroupCommit::writeAlone(int fd, const char* data, std::size_t size) noexcept
{
    const iovec part{const_cast<char*>(data), size};
    ssize_t done = 0;
    do {
        done = writev_(fd, &part, 1);
    } while (done < 0 && errno == EINTR);
    return done >= 0 && static_cast<std::size_t>(done) == size;
}

std::size_t GroupCommit::waiting() const noexcept
{
    std::size_t count = 0;
    const std::size_t inUse = inUse_.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < inUse; ++i)
        count += slots_[i].state.load(std::memory_order_acquire) == Waiting ? 1 : 0;
    return count;
}

} // namespace JOX

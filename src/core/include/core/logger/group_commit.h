#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <sys/types.h>
#include <sys/uio.h>

namespace JOX {

/// Writes records to one descriptor opened for appending, the records of
/// threads that write at the same moment with one writev(2).
///
/// A caller puts its record in a free slot and tries to become the writer.
/// The writer takes every record waiting in the slots (its own among them)
/// and writes them with one call; the others meanwhile watch their slot, and
/// each tries in turn to become the next writer for whatever waits then. A
/// caller whose record was not taken within `patience` checks (a writer held
/// up, say) takes it back and writes it alone. Every call returns only once
/// its own record has been written or the write failed: nothing is kept past
/// a call. A record is never split between calls to the kernel, so the
/// records of different callers never mix.
///
/// No lock, no sleep, no allocation per record, nothing kept per thread.
/// Callers beyond `MaxSlots` at once write their records alone. Thread-safe;
/// the descriptor must stay open while calls are under way.
class GroupCommit {
public:
    /// The system's writev(2), or a stand-in for tests.
    using WriteV = std::function<ssize_t(int fd, const iovec* records, int count)>;

    /// Records written with one call at most (the rest go with the next).
    static constexpr int MaxBatch = 64;
    /// Records that can wait at once.
    static constexpr std::size_t MaxSlots = 128;
    /// Checks of its slot before a caller writes its record alone.
    static constexpr int DefaultPatience = 1000;

    GroupCommit();
    explicit GroupCommit(WriteV writev, int patience = DefaultPatience);
    ~GroupCommit();
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    /// Writes `size` bytes at `data` to `fd` as one record; true once they
    /// are written whole, false when the write failed or was short.
    bool write(int fd, const char* data, std::size_t size) noexcept;

    /// Records waiting in the slots, not yet taken by a writer.
    std::size_t waiting() const noexcept;

private:
    struct Slot;

    void writeWaiting(int fd) noexcept;
    void writeChunk(int fd, Slot** slots, int count) noexcept;
    bool writeAlone(int fd, const char* data, std::size_t size) noexcept;

    std::unique_ptr<Slot[]> slots_;     // MaxSlots of them
    std::atomic<std::size_t> inUse_{0}; // slots below this may hold records
    std::atomic<bool> writing_{false};
    WriteV writev_;
    int patience_;
};

} // namespace JOX

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include <sys/types.h>
#include <sys/uio.h>

namespace JOX {

/// Appends records to a descriptor opened for appending, the records of
/// threads that write at the same moment with one writev(2).
///
/// A caller queues its finished record (a pointer to the caller's own
/// memory, nothing is copied) and becomes the writer when no write is under
/// way; otherwise it waits. The writer takes every queued record, its own
/// among them, writes them with one call and tells each caller its result; a
/// waiting caller whose record is still queued when the writer is done
/// becomes the next writer. A caller that has polled `polls` times while a
/// writer takes long (its thread lost the processor, say) writes the records
/// still queued alongside it, and a caller whose record a writer has taken
/// then sleeps until that batch is written. So every call returns only once
/// its own record has been written or its write failed: nothing is kept past
/// a call. A record is never split between calls to the kernel, so records
/// of different callers never mix, and a batch keeps the order in which its
/// records were queued.
///
/// No lock, no allocation. Thread-safe; all callers must pass the same
/// descriptor, which must stay open while calls are under way. Never throws.
class CombiningWriter {
public:
    /// The system's writev(2), or a stand-in for tests.
    using WriteV = std::function<ssize_t(int fd, const iovec* records, int count)>;

    /// Records written with one call at most (the rest go with the next).
    static constexpr int MaxBatch = 64;
    /// Polls of its record's state before a waiting caller sleeps.
    static constexpr int DefaultPolls = 10000;

    /// Records and kernel calls of every writer of the process so far.
    struct Totals {
        std::uint64_t records = 0;
        std::uint64_t writes = 0;
    };

    CombiningWriter();
    explicit CombiningWriter(WriteV writev, int polls = DefaultPolls);
    ~CombiningWriter();
    CombiningWriter(const CombiningWriter&) = delete;
    CombiningWriter& operator=(const CombiningWriter&) = delete;

    /// Writes `size` bytes at `data` to `fd` as one record before it returns;
    /// true once they are written whole, false when the write failed or was
    /// short. Waits while another caller's batch is being written.
    bool write(int fd, const char* data, std::size_t size) noexcept;

    /// Records queued and not yet taken by a writer (for tests: a snapshot).
    int queued() const noexcept;

    static Totals processTotals() noexcept;

private:
    struct Record;

    void writeQueued(int fd) noexcept;
    void writeBatch(int fd, Record** records, int count) noexcept;
    void sleepUntilWritten(const Record& own) noexcept;
    void wakeSleepers() noexcept;

    WriteV writev_;
    int polls_;
    std::atomic<Record*> queued_{nullptr}; // newest first
    std::atomic<bool> writing_{false};
    // Batches done; callers that sleep wait for it to change.
    std::atomic<std::uint32_t> batchesDone_{0};
    std::atomic<int> sleepers_{0};
};

} // namespace JOX

#include <core/logger/combining_writer.h>

#include <cerrno>
#include <climits>
#include <utility>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace JOX {

namespace {

// What a queued record's caller learns from the writer.
enum State : std::uint32_t { Queued, Taken, Written, Failed };

std::atomic<std::uint64_t> totalRecords{0};
std::atomic<std::uint64_t> totalWrites{0};

// An interrupted call has written nothing: repeat it.
ssize_t writeRetrying(const CombiningWriter::WriteV& writev, int fd, const iovec* parts, int count)
{
    ssize_t done = 0;
    do {
        done = writev(fd, parts, count);
    } while (done < 0 && errno == EINTR);
    return done;
}

std::uint32_t* futexWord(std::atomic<std::uint32_t>& word)
{
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    return reinterpret_cast<std::uint32_t*>(&word);
}

} // namespace

// Lives on its caller's stack until the caller has seen its final state;
// the writer touches it no more once it has stored that state.
struct CombiningWriter::Record {
    const char* data;
    std::size_t size;
    Record* older = nullptr; // the next newer one once a writer has taken it
    std::atomic<std::uint32_t> state{Queued};
};

CombiningWriter::CombiningWriter()
    : CombiningWriter([](int fd, const iovec* records, int count) {
          // One record: the plain call, which skips reading the vector in.
          return count == 1 ? ::write(fd, records[0].iov_base, records[0].iov_len) : ::writev(fd, records, count);
      })
{
}

CombiningWriter::CombiningWriter(WriteV writev, int polls) : writev_(std::move(writev)), polls_(polls) {}

CombiningWriter::~CombiningWriter() = default;

bool CombiningWriter::write(int fd, const char* data, std::size_t size) noexcept
{
    Record own{data, size};
    Record* newest = queued_.load(std::memory_order_relaxed);
    do {
        own.older = newest;
    } while (!queued_.compare_exchange_weak(newest, &own, std::memory_order_release, std::memory_order_relaxed));

    // A plain re-read while polling, no pause instruction: in a virtual
    // machine a run of pauses makes the host take the processor away.
    for (int poll = 0;; poll += poll < polls_ ? 1 : 0) {
        const std::uint32_t state = own.state.load(std::memory_order_acquire);
        if (state == Written || state == Failed)
            return state == Written;
        const bool patient = poll < polls_;
        if (state == Queued) {
            if (!writing_.load(std::memory_order_relaxed) && !writing_.exchange(true, std::memory_order_acquire)) {
                writeQueued(fd);
                writing_.store(false, std::memory_order_release);
                continue;
            }
            if (!patient) {
                // The writer is taking long (its thread lost the processor,
                // say): write what waits alongside it rather than queue
                // behind it.
                writeQueued(fd);
                continue;
            }
        } else if (!patient) {
            sleepUntilWritten(own);
            continue;
        }
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
}

void CombiningWriter::writeQueued(int fd) noexcept
{
    // Taken whole, marked as taken and turned around so that the oldest
    // comes first.
    Record* oldest = nullptr;
    for (Record* r = queued_.exchange(nullptr, std::memory_order_acquire); r != nullptr;) {
        Record* older = r->older;
        r->older = oldest;
        r->state.store(Taken, std::memory_order_relaxed);
        oldest = r;
        r = older;
    }
    Record* batch[MaxBatch];
    while (oldest != nullptr) {
        int count = 0;
        // The links are read before the batch is written: a record may be
        // gone as soon as its caller has seen its state.
        for (; oldest != nullptr && count < MaxBatch; oldest = oldest->older)
            batch[count++] = oldest;
        writeBatch(fd, batch, count);
    }
}

void CombiningWriter::writeBatch(int fd, Record** records, int count) noexcept
{
    iovec parts[MaxBatch];
    for (int i = 0; i < count; ++i) {
        parts[i].iov_base = const_cast<char*>(records[i]->data);
        parts[i].iov_len = records[i]->size;
    }
    const ssize_t done = writeRetrying(writev_, fd, parts, count);
    totalRecords.fetch_add(static_cast<std::uint64_t>(count), std::memory_order_relaxed);
    totalWrites.fetch_add(1, std::memory_order_relaxed);

    // A short write (disk full) completes only the records it covers whole.
    std::size_t left = done < 0 ? 0 : static_cast<std::size_t>(done);
    for (int i = 0; i < count; ++i) {
        const bool whole = left >= parts[i].iov_len;
        left = whole ? left - parts[i].iov_len : 0;
        // Ordered with the sleepers' checks (see `sleepUntilWritten`).
        records[i]->state.store(whole ? Written : Failed, std::memory_order_seq_cst);
    }
    if (count > 0)
        wakeSleepers();
}

void CombiningWriter::sleepUntilWritten(const Record& own) noexcept
{
    // Counted before the checks, and a writer counts its batch after it has
    // told its records and before it looks for sleepers: either it sees
    // this caller and wakes it, or this caller sees the final state or the
    // changed count, and the kernel does not let it sleep on the old count.
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    const std::uint32_t seen = batchesDone_.load(std::memory_order_seq_cst);
    if (own.state.load(std::memory_order_seq_cst) == Taken)
        ::syscall(SYS_futex, futexWord(batchesDone_), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
}

void CombiningWriter::wakeSleepers() noexcept
{
    batchesDone_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0)
        ::syscall(SYS_futex, futexWord(batchesDone_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

int CombiningWriter::queued() const noexcept
{
    // Only for callers that hold the writer still (tests): the records stay
    // queued while this walks them.
    int count = 0;
    for (const Record* r = queued_.load(std::memory_order_acquire); r != nullptr; r = r->older)
        ++count;
    return count;
}

CombiningWriter::Totals CombiningWriter::processTotals() noexcept
{
    return {totalRecords.load(std::memory_order_relaxed), totalWrites.load(std::memory_order_relaxed)};
}

} // namespace JOX

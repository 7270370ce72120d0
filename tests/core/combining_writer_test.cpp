// Records of threads that write at the same moment go out with one writev;
// every call returns only once its own record is written.
#include <core/logger/combining_writer.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using JOX::CombiningWriter;

/// A stand-in writev that records each call's records and can hold its
/// first call until the test lets it go.
class RecordingWriter {
public:
    explicit RecordingWriter(bool holdFirst = false) : holding_(holdFirst) {}

    // The returned function keeps a pointer to this object, so the recorder must outlive the
    // CombiningWriter that uses it. The tests ensure this by declaring the recorder first.
    CombiningWriter::WriteV writev()
    {
        return [this](int, const iovec* parts, int count) -> ssize_t {
            std::unique_lock<std::mutex> guard(mutex_);
            std::vector<std::string> call;
            ssize_t total = 0;
            for (int i = 0; i < count; ++i) {
                // The bytes are copied, because the caller's buffers need to stay valid only until
                // its write returns, while the tests read the records later.
                call.emplace_back(static_cast<const char*>(parts[i].iov_base), parts[i].iov_len);
                total += static_cast<ssize_t>(parts[i].iov_len);
            }
            // `inside_` is never reset, so a second call passes straight through even while the
            // first one is still held.
            if (holding_ && !inside_) { // the first call only
                inside_ = true;
                changed_.notify_all();
                // Waiting gives up the mutex. That is what lets other threads enter this function,
                // or ask wasWritten(), during the hold.
                changed_.wait(guard, [this] { return !holding_; });
            }
            // The index is taken after the hold, so calls are numbered in the order they finish. A
            // call that overtakes the held one gets index 0 and the held one gets 1.
            const std::size_t index = calls_.size();
            calls_.push_back(call);
            const auto it = answers_.find(index);
            // The call is recorded with all the records it was offered, even when the answer
            // claims fewer bytes.
            return it == answers_.end() ? total : it->second;
        };
    }

    /// The answer of the call with this index instead of the full length.
    void answer(std::size_t index, ssize_t result)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        answers_[index] = result;
    }

    void awaitHeldCall()
    {
        std::unique_lock<std::mutex> guard(mutex_);
        changed_.wait(guard, [this] { return inside_; });
    }

    // Changes the flag under the mutex, so the held call cannot miss the wake-up between testing
    // its condition and going to sleep.
    void release()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        holding_ = false;
        changed_.notify_all();
    }

    std::vector<std::vector<std::string>> calls() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return calls_;
    }

    // A held call is not in `calls_` yet, so its records count as unwritten until release() lets
    // it finish.
    bool wasWritten(const std::string& record) const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (const auto& call : calls_)
            if (std::find(call.begin(), call.end(), record) != call.end())
                return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_;
    bool inside_ = false;
    std::vector<std::vector<std::string>> calls_;
    // Keyed by the call's index; a call without an entry answers with its full length.
    std::map<std::size_t, ssize_t> answers_;
};

/// One writer holds the file while three more records queue up behind it;
/// returns the results of the three queued calls once all are done.
std::vector<bool> queueThreeBehindAHeldWrite(RecordingWriter& writer, CombiningWriter& commit)
{
    std::array<bool, 4> results{}; // one element per thread (not vector<bool>, whose bits share words)
    const std::string first = "held\n";
    std::thread holder([&] { results[0] = commit.write(1, first.data(), first.size()); });
    // Without this wait one of the three later threads could become the held writer, and the
    // groups the tests expect would change.
    writer.awaitHeldCall();
    const std::vector<std::string> records = {"one\n", "two\n", "six\n"};
    std::vector<std::thread> queued;
    // `i` is captured by value, since the loop goes on while the thread runs. `records` is
    // captured by reference and lives until the joins below.
    for (std::size_t i = 0; i < records.size(); ++i)
        queued.emplace_back([&, i] { results[i + 1] = commit.write(1, records[i].data(), records[i].size()); });
    // The held write may end only when all three records are queued; released earlier, they could
    // go out in more than one call.
    while (commit.queued() < static_cast<int>(records.size()))
        std::this_thread::yield();
    writer.release();
    holder.join();
    for (auto& thread : queued)
        thread.join();
    EXPECT_TRUE(results[0]);
    // Leaves out element 0, the result of the holder, which is checked above.
    return std::vector<bool>(results.begin() + 1, results.end());
}

TEST(CombiningWriter, RecordsThatWaitTogetherGoOutInOneCall)
{
    RecordingWriter writer(true);
    // The highest possible limit, against 100 in the test of the slow writer, keeps the queued
    // records waiting for the held write instead of going out alongside it.
    CombiningWriter commit(writer.writev(), INT_MAX);
    const auto results = queueThreeBehindAHeldWrite(writer, commit);
    EXPECT_EQ(results, std::vector<bool>(3, true));

    const auto calls = writer.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::vector<std::string>{"held\n"});
    auto together = calls[1];
    // The threads queue up in whatever order they are scheduled, so only the set of records can be
    // compared, not their order.
    std::sort(together.begin(), together.end());
    EXPECT_EQ(together, (std::vector<std::string>{"one\n", "six\n", "two\n"}));
    EXPECT_EQ(commit.queued(), 0);
}

TEST(CombiningWriter, AShortWriteFailsOnlyTheRecordsItDidNotCoverWhole)
{
    RecordingWriter writer(true);
    writer.answer(1, 5); // of the three queued 4-byte records: the first whole, one byte of the next
    CombiningWriter commit(writer.writev(), INT_MAX);
    const auto results = queueThreeBehindAHeldWrite(writer, commit);
    // Which thread's record comes first is open, so the successes are counted: 5 bytes cover one
    // record of 4 and leave the second with 1 byte, which counts as failed like the third.
    EXPECT_EQ(std::count(results.begin(), results.end(), true), 1);
    const auto calls = writer.calls();
    // Still two calls: the rest of a short write is not sent again.
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[1].size(), 3u);
    EXPECT_EQ(calls[1][0].size(), 4u) << "the record written whole is the first one of the call";
}

TEST(CombiningWriter, ARecordBehindAWriterTakingLongIsWrittenAlongside)
{
    RecordingWriter writer(true);
    CombiningWriter commit(writer.writev(), 100);
    const std::string first = "held\n";
    bool heldResult = false;
    std::thread holder([&] { heldResult = commit.write(1, first.data(), first.size()); });
    writer.awaitHeldCall();
    const std::string late = "late\n";
    // This call must return while the first is held, since release() comes only afterwards. If it
    // waited for the holder, the test would hang here.
    EXPECT_TRUE(commit.write(1, late.data(), late.size()));
    EXPECT_TRUE(writer.wasWritten(late)) << "written while the first write is still under way";
    writer.release();
    holder.join();
    EXPECT_TRUE(heldResult);
    EXPECT_EQ(writer.calls().size(), 2u);
}

// One row for a record written with no other thread about: the answers of the successive writev
// calls, and what write() must make of them.
struct AloneCase {
    const char* name;
    std::vector<ssize_t> answers; // -1 sets errno to `error`
    int error;
    bool written;
    std::size_t calls;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// the bytes of the struct.
void PrintTo(const AloneCase& c, std::ostream* os)
{
    *os << c.name;
}

class SingleWriter : public ::testing::TestWithParam<AloneCase> {};

TEST_P(SingleWriter, ReportsWhetherTheRecordWasWrittenWhole)
{
    const auto& k = GetParam();
    std::size_t calls = 0;
    CombiningWriter commit([&](int, const iovec* parts, int count) -> ssize_t {
        EXPECT_EQ(count, 1);
        // Once the listed answers are used up, the call takes the whole record. The row with two
        // interruptions thus needs a third call to succeed.
        const ssize_t answer = calls < k.answers.size() ? k.answers[calls] : static_cast<ssize_t>(parts[0].iov_len);
        ++calls;
        if (answer < 0)
            errno = k.error;
        return answer;
    });
    const std::string record = "a record\n";
    EXPECT_EQ(commit.write(1, record.data(), record.size()), k.written);
    EXPECT_EQ(calls, k.calls);
}

// Only EINTR leads to another attempt. The record has 9 bytes, so the answer 8 is short by one;
// this, another error and an answer of 0 each end in failure after a single call.
INSTANTIATE_TEST_SUITE_P(Table, SingleWriter,
                         ::testing::Values(AloneCase{"Whole", {}, 0, true, 1},
                                           AloneCase{"InterruptedThenWhole", {-1, -1}, EINTR, true, 3},
                                           AloneCase{"Short", {8}, 0, false, 1},
                                           AloneCase{"Failed", {-1}, EIO, false, 1},
                                           AloneCase{"NothingWritten", {0}, 0, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CombiningWriter, EveryCallReturnsAfterItsOwnRecordIsWritten)
{
    RecordingWriter writer;
    CombiningWriter commit(writer.writev());
    constexpr int threads = 8;
    constexpr int perThread = 400;
    std::atomic<int> notYetWritten{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                const std::string record = "thread " + std::to_string(t) + " record " + std::to_string(i) + "\n";
                if (!commit.write(1, record.data(), record.size()))
                    ++failed;
                if (!writer.wasWritten(record))
                    ++notYetWritten;
            }
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(notYetWritten.load(), 0);
    std::multiset<std::string> all;
    for (const auto& call : writer.calls())
        all.insert(call.begin(), call.end());
    // 8 threads with 400 records each make 3200. The multiset keeps duplicates, so the comparison
    // with a plain set below exposes a record written twice.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(threads * perThread));
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size()) << "no record written twice";
}

TEST(CombiningWriter, ThreadsAppendingToOneFileLoseAndSplitNothing)
{
    const std::string path = vexo::test::dataFolder() + "combining_writer.txt";
    // O_APPEND puts each write at the current end of the file, which matters when several writes
    // are under way at once.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    CombiningWriter commit;
    constexpr int threads = 8;
    constexpr int perThread = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                const std::string record =
                    "thread " + std::to_string(t) + " record " + std::to_string(i) + " " + std::string(60, 'x') + "\n";
                EXPECT_TRUE(commit.write(fd, record.data(), record.size()));
            }
        });
    for (auto& worker : workers)
        worker.join();
    ::close(fd);

    std::ifstream in(path);
    std::vector<std::vector<int>> seen(threads, std::vector<int>(perThread, 0));
    std::string line;
    int malformed = 0;
    while (std::getline(in, line)) {
        int t = -1;
        int i = -1;
        // The width 79 in the format leaves room for the terminating zero in these 80 bytes.
        char tail[80] = {};
        // Two records run together, or one cut in half, fail the comparison of the tail with
        // exactly 60 letters. The range checks come before the numbers are used as indexes.
        if (std::sscanf(line.c_str(), "thread %d record %d %79s", &t, &i, tail) == 3 && t >= 0 && t < threads &&
            i >= 0 && i < perThread && std::string(tail) == std::string(60, 'x'))
            ++seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
        else
            ++malformed;
    }
    EXPECT_EQ(malformed, 0);
    int wrong = 0;
    for (const auto& records : seen)
        wrong += static_cast<int>(std::count_if(records.begin(), records.end(), [](int n) { return n != 1; }));
    EXPECT_EQ(wrong, 0);
}

} // namespace

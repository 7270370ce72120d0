// The master scheduler's queue rules, against a delegate whose running task
// blocks on a latch, and its idle end on a simulated clock.
#include <plugin_link/connect_master_scheduler.h>
#include <test_support/log_capture.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace JOX;
using namespace std::chrono_literals;

/// Time moves only when a waiter sleeps (or a test advances it).
class SimulatedClock : public vexo::os::IClock {
public:
    std::chrono::steady_clock::time_point now() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_;
    }
    // Adds the duration to the simulated time instead of waiting, so two idle seconds pass almost
    // at once. The yield comes after the lock is released, leaving other threads free to read or
    // move the clock.
    void sleepFor(std::chrono::milliseconds duration) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (frozen_)
                duration = 0ms;
            now_ += duration;
        }
        std::this_thread::yield();
    }
    void advance(std::chrono::milliseconds duration)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ += duration;
    }
    /// While frozen the idle worker polls without time passing.
    void freeze(bool frozen)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frozen_ = frozen;
    }

private:
    std::mutex mutex_;
    std::chrono::steady_clock::time_point now_{};
    bool frozen_ = false;
};

/// Records the operations it runs; the first task of the given type blocks
/// until released.
class LatchedDelegate : public IConnectPluginMasterDelegate {
public:
    explicit LatchedDelegate(std::string blockOn) : blockOn_(std::move(blockOn)) {}

    void startConnect(std::uint32_t id, std::uint8_t) override { run("connect " + std::to_string(id)); }
    void startSetConnectionId(std::uint32_t id, std::uint8_t) override { run("set " + std::to_string(id)); }
    void toggle() override { run("toggle"); }
    void startDisconnect(std::uint32_t) override { run("disconnect"); }
    void notifyUpdate(std::uint32_t) override { run("notify"); }
    void startMarkAsFailed(std::uint32_t) override { run("failed"); }
    void cancelCurrentTask() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++cancels;
    }

    // The flag is set under the lock and checked by the waiter's predicate, so a release that
    // comes before the wait is not lost.
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }
    bool blocked()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return blocked_;
    }
    std::vector<std::string> ran()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return ran_;
    }
    int cancels = 0;

private:
    // Records first and blocks second, so `ran()` already lists the task that is being held.
    // `rfind` at position 0 is a prefix test: "connect 1" holds that connect, while "none" matches
    // no operation and never blocks. Once released, later matches run straight through.
    void run(const std::string& what)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ran_.push_back(what);
        if (what.rfind(blockOn_, 0) == 0 && !released_) {
            blocked_ = true;
            // Waiting gives up the mutex, which lets the test call `blocked()` and `ran()` and
            // lets a cancel be counted while the task is held.
            wake_.wait(lock, [&] { return released_; });
            blocked_ = false;
        }
    }
    std::string blockOn_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    bool blocked_ = false;
    std::vector<std::string> ran_;
};

struct RuleCase {
    const char* name;
    /// Tasks queued behind the blocked first task, then the task added.
    std::vector<std::int32_t> queuedBehind;
    std::int32_t added;
    // Leaves out the blocked first task, which the test removes before comparing.
    std::vector<std::string> ranAfter;
    int cancels;
};

void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class SchedulerRules : public testing::TestWithParam<RuleCase> {};

TEST_P(SchedulerRules, WhileAConnectRuns)
{
    const auto& c = GetParam();
    SimulatedClock clock;
    // Keeps simulated time still, so the idle limit cannot run out while the test is polling.
    clock.freeze(true);
    LatchedDelegate delegate("connect 1");
    // Declared after the clock and the delegate it is given, so it is destroyed before them.
    ConnectMasterScheduler scheduler(&delegate, clock);
    scheduler.addTask(SchedulerTaskType::Connect, 1, 250);
    // The rules apply to a running connect. Without this wait the first task could still be in the
    // queue and be replaced or counted with the others.
    ASSERT_TRUE(vexo::test::waitUntil([&] { return delegate.blocked(); }));
    // The id is 10 plus the type, so a queued type 1 runs as "set 11", while the added task has id
    // 20. The recorded text thus tells which of the two survived.
    for (const std::int32_t type : c.queuedBehind)
        scheduler.addTask(type, 10 + type, 250);
    scheduler.addTask(c.added, 20, 250);
    // Read while the connect is still held, so it counts just the cancels caused by adding tasks.
    const int cancels = delegate.cancels;
    delegate.release();
    // The extra 1 is the blocked task. The empty queue is needed as well, or a surplus task still
    // waiting would go unseen.
    ASSERT_TRUE(vexo::test::waitUntil([&] { return delegate.ran().size() == 1 + c.ranAfter.size() && scheduler.queued() == 0; }));
    clock.freeze(false);
    scheduler.stop();
    auto ran = delegate.ran();
    ran.erase(ran.begin());
    EXPECT_EQ(ran, c.ranAfter);
    EXPECT_EQ(cancels, c.cancels);
}

// The numbers are task types; the expected runs show 1 as set, 2 as connect, 3 as disconnect, 4 as
// notify and 6 as failed, with 5 the toggle. In the toggle row the queue 4, 1, 4 loses its front
// 4, leaving "set 11" and "notify".
INSTANTIATE_TEST_SUITE_P(
    Scheduler, SchedulerRules,
    testing::Values(RuleCase{"ConnectReplacesTheQueue", {4, 1, 4}, 2, {"connect 20"}, 1},
                    RuleCase{"DisconnectReplacesTheQueue", {1}, 3, {"disconnect"}, 1},
                    RuleCase{"MarkAsFailedReplacesTheQueue", {4}, 6, {"failed"}, 1},
                    RuleCase{"NotificationIsAppended", {1}, 4, {"set 11", "notify"}, 0},
                    RuleCase{"SetConnectionIdIsAppended", {}, 1, {"set 20"}, 0},
                    // The toggle cancels, drops the notification at the front and is not queued.
                    RuleCase{"ToggleCancelsAConnect", {4, 1, 4}, 5, {"set 11", "notify"}, 1},
                    RuleCase{"UnknownTypeIsDropped", {}, 7, {}, 0}));

TEST(Scheduler, AToggleRunsOnlyWithNothingQueuedBehindIt)
{
    SimulatedClock clock;
    clock.freeze(true);
    LatchedDelegate delegate("set 1");
    ConnectMasterScheduler scheduler(&delegate, clock);
    scheduler.addTask(SchedulerTaskType::SetConnectionId, 1, 250);
    ASSERT_TRUE(vexo::test::waitUntil([&] { return delegate.blocked(); }));
    // Added before the notification on purpose: when the held task ends, the toggle has something
    // behind it and is passed over, so the delegate sees only "set 1" and "notify".
    scheduler.addTask(SchedulerTaskType::Toggle);
    scheduler.addTask(SchedulerTaskType::Notification);
    delegate.release();
    ASSERT_TRUE(vexo::test::waitUntil([&] { return delegate.ran().size() == 2; }));
    clock.freeze(false);
    scheduler.stop();
    EXPECT_EQ(delegate.ran(), (std::vector<std::string>{"set 1", "notify"}));
}

TEST(Scheduler, TheIdleWorkerEndsAfterTwoSecondsAndTheNextTaskStartsAnother)
{
    SimulatedClock clock;
    LatchedDelegate delegate("none");
    ConnectMasterScheduler scheduler(&delegate, clock);
    scheduler.addTask(SchedulerTaskType::Notification);
    // The clock is not frozen here, so the worker's own idle sleeps carry it to its end without
    // any call to `stop()`.
    ASSERT_TRUE(vexo::test::waitUntil([&] { return !scheduler.isRunning(); }));
    scheduler.addTask(SchedulerTaskType::Notification);
    // Two runs in total, one from each worker; the second shows that an idle end, unlike `stop()`,
    // still lets new tasks in.
    ASSERT_TRUE(vexo::test::waitUntil([&] { return delegate.ran().size() == 2; }));
    scheduler.stop();
}

TEST(Scheduler, NothingIsTakenAfterStop)
{
    SimulatedClock clock;
    LatchedDelegate delegate("none");
    ConnectMasterScheduler scheduler(&delegate, clock);
    // Stopping is final even for a scheduler that never had a task: the connect added next is
    // dropped, with no worker started and nothing left in the queue.
    scheduler.stop();
    scheduler.addTask(SchedulerTaskType::Connect, 1, 250);
    EXPECT_FALSE(scheduler.isRunning());
    EXPECT_EQ(scheduler.queued(), 0u);
    EXPECT_TRUE(delegate.ran().empty());
}

} // namespace

/*
 * Runs timers on real threads and checks what holds while ticks and the test thread race. The
 * first two tests drive a backend directly; the last two go through JOXTimer without installing a
 * backend first. Values that ticks write are atomics, because the test thread reads them
 * meanwhile. Each test polls with waitUntil instead of counting on exact timing, and then looks
 * for ticks that came too late.
 */
#include <timer/jox_timer.h>
#include <timer/thread_timer_backend.h>

#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using JOX::JOXTimer;
using JOX::ThreadTimerBackend;
using vexo::test::waitUntil;

TEST(ThreadTimerBackend, TicksArriveOnTheTimerThreadUntilKilled)
{
    ThreadTimerBackend backend;
    std::atomic<int> ticks{0};
    std::atomic<bool> otherThread{true};
    std::atomic<std::uintptr_t> seenId{0};
    const auto caller = std::this_thread::get_id();
    const auto id = backend.startTimer(1, [&](std::uintptr_t tick) {
        seenId = tick;
        if (std::this_thread::get_id() == caller)
            otherThread = false;
        ++ticks;
    });
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(waitUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(seenId.load(), id);
    EXPECT_TRUE(otherThread);
    backend.killTimer(id);
    // Read after the kill has returned, so a tick that was still under way is already counted. At
    // an interval of 1 ms, the 20 ms sleep leaves room for about twenty stray ticks.
    const int after = ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ticks, after) << "no tick after killTimer returned";
    EXPECT_EQ(backend.activeTimers(), 0u);
    backend.killTimer(id); // a second kill is harmless
}

TEST(ThreadTimerBackend, ATimerMayBeKilledFromItsOwnTick)
{
    ThreadTimerBackend backend;
    std::atomic<int> ticks{0};
    std::atomic<std::uintptr_t> id{0};
    id = backend.startTimer(1, [&](std::uintptr_t tick) {
        ++ticks;
        // Kills by the id handed in: the first tick may run before the result of startTimer has
        // been stored in `id`.
        backend.killTimer(tick);
    });
    ASSERT_TRUE(waitUntil([&] { return backend.activeTimers() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ticks, 1);
}

struct Counter : JOX::IJOXTimerCallback {
    void onTimer() override
    {
        if (stopped)
            late = true;
        ++ticks;
    }
    std::atomic<int> ticks{0};
    std::atomic<bool> stopped{false};
    std::atomic<bool> late{false};
};

TEST(ThreadTimerBackend, DrivesTheMessageLoopPathUntilAUiBackendIsInstalled)
{
    Counter fast, slow;
    auto a = std::make_unique<JOXTimer>(&fast, 1);
    auto b = std::make_unique<JOXTimer>(&slow, 2);
    EXPECT_EQ(JOXTimer::activeIntervals(false), 2u);
    ASSERT_TRUE(waitUntil([&] { return fast.ticks >= 3 && slow.ticks >= 3; }));
    a->stop();
    // Raised only after stop() has returned, so a tick during stop() is allowed and one that
    // begins later marks itself as late.
    fast.stopped = true;
    b->stop();
    slow.stopped = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(fast.late);
    EXPECT_FALSE(slow.late);
    EXPECT_EQ(JOXTimer::activeIntervals(false), 0u);
}

TEST(ThreadTimerBackend, ACallbackOnOneTimerThreadMayStopATimerOfAnotherInterval)
{
    Counter slow;
    auto other = std::make_unique<JOXTimer>(&slow, 1);
    struct Stopper : JOX::IJOXTimerCallback {
        void onTimer() override
        {
            if (JOXTimer* t = target.load()) {
                // Until self.stop() below, further ticks call this again on the timer that is
                // already stopped.
                t->stop();
                done = true;
            }
        }
        std::atomic<JOXTimer*> target{nullptr}; // set by the test thread while ticks run
        std::atomic<bool> done{false};
    } stopper;
    JOXTimer self(&stopper, 2);
    ASSERT_TRUE(waitUntil([&] { return slow.ticks >= 1; }));
    // Set only once the other timer has ticked, so the stop meets a timer known to be running;
    // until then the callback finds null and does nothing.
    stopper.target = other.get();
    ASSERT_TRUE(waitUntil([&] { return stopper.done.load(); })) << "no deadlock between the two timer threads";
    slow.stopped = true;
    self.stop();
    EXPECT_FALSE(slow.late);
    EXPECT_EQ(JOXTimer::activeIntervals(false), 0u);
}

} // namespace

/*
 * Checks how JOXTimer objects share backend timers, with backends whose ticks the test fires by
 * hand, so nothing has to wait. The fixture installs one backend for the message-loop path and one
 * for the posting path. A test creates timers, fires an interval and compares the ticks its
 * recorders counted with the starts and kills the backend noted. Registrations outlast a single
 * test, so each fixture test ends its timers before TearDown takes the backends out again.
 */
#include <timer/manual_timer_backend.h>

#include <timer/jox_timer.h>

#include <test_support/allocation_counter.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using JOX::JOXTimer;
using ManualBackend = JOX::ManualTimerBackend;

// Counts its ticks, adds itself to a log that several recorders may share, so their order can be
// compared, and then runs an optional action. The count goes up first, so it is right even when
// the action destroys timers.
struct Recorder : JOX::IJOXTimerCallback {
    explicit Recorder(std::vector<const Recorder*>* log = nullptr) : calls(log) {}
    void onTimer() override
    {
        ++ticks;
        if (calls)
            calls->push_back(this);
        if (action)
            action();
    }
    int ticks = 0;
    std::vector<const Recorder*>* calls;
    std::function<void()> action;
};

class SharedTimer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(JOXTimer::setMessageLoopBackend(&backend));
        ASSERT_TRUE(JOXTimer::setPostingBackend(&posting));
    }
    // Runs after the locals of the test body are gone, timers included, so a backend that cannot
    // be taken out here points to a leaked registration.
    void TearDown() override
    {
        EXPECT_TRUE(JOXTimer::setMessageLoopBackend(nullptr)) << "a timer was left registered";
        EXPECT_TRUE(JOXTimer::setPostingBackend(nullptr));
        // A poster may hold references to locals of the test that set it, so it must not outlive
        // that test.
        JOXTimer::setTickPoster(nullptr);
    }
    ManualBackend backend;
    ManualBackend posting;
};

TEST_F(SharedTimer, TimersOfOneIntervalShareOneBackendTimerAndTickInAddressOrder)
{
    std::vector<const Recorder*> calls;
    Recorder a(&calls), b(&calls);
    auto first = std::make_unique<JOXTimer>(&a, 10);
    auto second = std::make_unique<JOXTimer>(&b, 10);
    EXPECT_EQ(backend.started, std::vector<std::uint32_t>{10});
    EXPECT_EQ(first->timerId(), second->timerId());
    EXPECT_NE(first->timerId(), 0u);

    ASSERT_TRUE(backend.fire(10));
    ASSERT_EQ(calls.size(), 2u);
    // Ticks follow the addresses of the JOXTimer objects, not the order of creation. The allocator
    // decides which address is lower, so the expected recorder is picked at run time.
    const Recorder* lower = first.get() < second.get() ? &a : &b;
    EXPECT_EQ(calls[0], lower);
    EXPECT_NE(calls[0], calls[1]);
    first->stop();
    second->stop();
}

TEST_F(SharedTimer, TheLastTimerOfAnIntervalKillsItsBackendTimer)
{
    Recorder a, b;
    JOXTimer first(&a, 10);
    JOXTimer second(&b, 10);
    // Taken while the timer is registered, because timerId() is 0 after stop() and the kill could
    // not be compared with it.
    const auto id = first.timerId();
    first.stop();
    EXPECT_TRUE(backend.killed.empty());
    EXPECT_EQ(JOXTimer::activeIntervals(false), 1u);
    ASSERT_TRUE(backend.fire(10));
    EXPECT_EQ(a.ticks, 0) << "a stopped timer is not called";
    EXPECT_EQ(b.ticks, 1);
    second.stop();
    EXPECT_EQ(backend.killed, std::vector<std::uintptr_t>{id});
    EXPECT_EQ(JOXTimer::activeIntervals(false), 0u);
    EXPECT_EQ(first.timerId(), 0u);
    EXPECT_FALSE(second.isRegistered());
}

TEST_F(SharedTimer, StartingARegisteredTimerAgainChangesNothing)
{
    Recorder a;
    JOXTimer timer(&a, 10);
    // The constructor has already registered the timer, so both calls are repeats. One fire giving
    // one tick shows that it is listed once.
    timer.start();
    timer.start();
    EXPECT_EQ(backend.started.size(), 1u);
    ASSERT_TRUE(backend.fire(10));
    EXPECT_EQ(a.ticks, 1) << "registered once";
    timer.stop();
}

TEST_F(SharedTimer, EachIntervalHasItsOwnBackendTimer)
{
    Recorder fast, slow;
    JOXTimer a(&fast, 10);
    JOXTimer b(&slow, 1000);
    EXPECT_EQ(backend.started, (std::vector<std::uint32_t>{10, 1000}));
    EXPECT_NE(a.timerId(), b.timerId());
    ASSERT_TRUE(backend.fire(1000));
    EXPECT_EQ(fast.ticks, 0);
    EXPECT_EQ(slow.ticks, 1);
    a.stop();
    b.stop();
    EXPECT_EQ(backend.killed.size(), 2u);
}

TEST_F(SharedTimer, ATimerWithoutCallbackIsSkipped)
{
    Recorder a;
    // A null callback still takes a place in the interval. The tick has to pass over it and reach
    // its neighbour, whichever of the two has the lower address.
    JOXTimer empty(nullptr, 10);
    JOXTimer timer(&a, 10);
    ASSERT_TRUE(backend.fire(10));
    EXPECT_EQ(a.ticks, 1);
    empty.stop();
    timer.stop();
}

TEST_F(SharedTimer, UnregisterKeepsTheCallbackForALaterStart)
{
    Recorder a;
    JOXTimer timer(&a, 10);
    timer.unregister();
    // The timer was the only one of its interval, so leaving it ended the backend timer and there
    // is nothing to fire.
    EXPECT_FALSE(backend.fire(10));
    timer.start();
    ASSERT_TRUE(backend.fire(10));
    EXPECT_EQ(a.ticks, 1);
    timer.stop();
    // Unlike unregister(), stop() drops the callback. This start gives a running backend timer
    // again, so fire() succeeds, but the count stays at 1.
    timer.start();
    ASSERT_TRUE(backend.fire(10));
    EXPECT_EQ(a.ticks, 1) << "stop forgot the callback";
    timer.stop();
}

// After a failed start the interval stays in place with id 0, and the second timer joins it. Such
// an interval does not count as active, and ending it sends no kill.
TEST_F(SharedTimer, ABackendThatCannotStartLeavesTheIntervalSilentAndIsNotRetried)
{
    backend.failStarts = true;
    Recorder a, b;
    JOXTimer first(&a, 10);
    JOXTimer second(&b, 10);
    EXPECT_EQ(backend.started.size(), 1u) << "the second timer joins without a new attempt";
    EXPECT_EQ(first.timerId(), 0u);
    EXPECT_EQ(JOXTimer::activeIntervals(false), 0u);
    first.stop();
    second.stop();
    EXPECT_TRUE(backend.killed.empty()) << "nothing to kill for id 0";
}

TEST_F(SharedTimer, ACallbackMayStopTimersOfItsOwnTick)
{
    Recorder a, b;
    auto first = std::make_unique<JOXTimer>(&a, 10);
    auto second = std::make_unique<JOXTimer>(&b, 10);
    // Whichever runs first stops one and deletes both: the other must not
    // be called, and the tick must not touch the deleted timers.
    a.action = [&] {
        // If the recorder of `first` is called, the ticking timer stops itself; if that of
        // `second` is, it stops its neighbour. Either way both objects are destroyed while the
        // backend's tick is still on the stack.
        first->stop();
        first.reset();
        second.reset();
    };
    // The copy holds the same references, so both actions work on the same two pointers.
    b.action = a.action;
    ASSERT_TRUE(backend.fire(10));
    // Which recorder ran depends on the addresses, so only the sum is known: one tick in all.
    EXPECT_EQ(a.ticks + b.ticks, 1);
    EXPECT_EQ(backend.killed.size(), 1u) << "killed once the tick let go";
    EXPECT_EQ(JOXTimer::activeIntervals(false), 0u);
}

TEST_F(SharedTimer, AForgottenTimerIsUnregisteredByItsDestructor)
{
    Recorder a;
    {
        JOXTimer timer(&a, 10);
    }
    EXPECT_EQ(backend.killed.size(), 1u);
    EXPECT_FALSE(backend.fire(10));
}

TEST_F(SharedTimer, ABackendCannotBeSwappedWhileTimersAreRegistered)
{
    Recorder a;
    JOXTimer timer(&a, 10);
    ManualBackend other;
    EXPECT_FALSE(JOXTimer::setMessageLoopBackend(&other));
    timer.stop();
    // A refused swap must leave the offered backend untouched; a swap that went through would have
    // started the 10 ms interval on it.
    EXPECT_TRUE(other.started.empty());
}

TEST_F(SharedTimer, ThePostingPathHandsTicksToTheTargetsPoster)
{
    std::vector<void*> posted;
    JOXTimer::setTickPoster([&](void* target) { posted.push_back(target); });
    Recorder a, b;
    int windowA = 0;
    JOXTimer withTarget(&a, 10, true);
    JOXTimer withoutTarget(&b, 10, true);
    // Only the address is passed on and compared, so a plain int can play the window. The other
    // timer gets no target, and the single entry in `posted` shows that it is left out.
    withTarget.setHWND(&windowA);
    EXPECT_TRUE(backend.started.empty()) << "the message-loop path is not used";
    EXPECT_EQ(posting.started, std::vector<std::uint32_t>{10});
    ASSERT_TRUE(posting.fire(10));
    EXPECT_EQ(posted, std::vector<void*>{&windowA});
    EXPECT_EQ(a.ticks + b.ticks, 0) << "no subscriber code runs on the posting path";
    // Without a poster the backend timer keeps running, so fire() still succeeds, but the tick
    // goes nowhere and `posted` stays at one entry.
    JOXTimer::setTickPoster(nullptr);
    ASSERT_TRUE(posting.fire(10));
    EXPECT_EQ(posted.size(), 1u);
    withTarget.stop();
    withoutTarget.stop();
    EXPECT_EQ(posting.running(), 0u);
}

} // namespace

namespace {

// Keeps every sink it was given, so a test can play a tick that was under
// way when its timer was ended.
struct KeepingBackend : ManualBackend {
    std::map<std::uintptr_t, TickSink> kept;
    std::uintptr_t startTimer(std::uint32_t intervalMs, TickSink sink) override
    {
        // The base gets a copy of the sink, so killing the timer there leaves the one in `kept`
        // callable.
        const auto id = ManualBackend::startTimer(intervalMs, sink);
        kept[id] = sink;
        return id;
    }
};

TEST_F(SharedTimer, ReplacingTheMessageLoopBackendMovesRunningIntervals)
{
    Recorder a, b;
    JOXTimer fast(&a, 10);
    JOXTimer slow(&b, 1000);
    KeepingBackend first;
    // setMessageLoopBackend refuses while timers are registered; this call instead starts each
    // running interval on the new backend, ends it on the old one and returns the old one.
    EXPECT_EQ(JOXTimer::replaceMessageLoopBackend(&first), &backend);
    EXPECT_EQ(first.started, (std::vector<std::uint32_t>{10, 1000}));
    EXPECT_EQ(backend.running(), 0u) << "the old backend's timers are ended";
    EXPECT_EQ(JOXTimer::activeIntervals(false), 2u);
    const auto firstFastId = fast.timerId();

    ManualBackend hostLoop; // numbers its timers as `first` did
    EXPECT_EQ(JOXTimer::replaceMessageLoopBackend(&hostLoop), &first);
    EXPECT_EQ(fast.timerId(), firstFastId) << "the same id, from another backend";
    // A tick of `first` that was under way when it was replaced carries an
    // id that the new backend uses too: it must not be delivered.
    first.kept.at(firstFastId)(firstFastId);
    EXPECT_EQ(a.ticks, 0);
    ASSERT_TRUE(hostLoop.fire(10));
    ASSERT_TRUE(hostLoop.fire(1000));
    EXPECT_EQ(a.ticks, 1);
    EXPECT_EQ(b.ticks, 1);

    // Back to the test's backend; later timers of a running interval join.
    EXPECT_EQ(JOXTimer::replaceMessageLoopBackend(&backend), &hostLoop);
    // `first` and `hostLoop` are destroyed before the timers of this test, so no interval may
    // still depend on them at the end.
    EXPECT_EQ(hostLoop.running(), 0u);
    // `b` now has two timers, one of 1000 ms and this one of 10 ms. It shares the backend timer of
    // `fast`, so two keep running, and firing 10 takes both counts from 1 to 2.
    JOXTimer joining(&b, 10);
    EXPECT_EQ(backend.running(), 2u);
    ASSERT_TRUE(backend.fire(10));
    EXPECT_EQ(a.ticks, 2);
    EXPECT_EQ(b.ticks, 2);
    EXPECT_EQ(JOXTimer::replaceMessageLoopBackend(&backend), &backend) << "the same backend: nothing moves";
    EXPECT_EQ(backend.running(), 2u);
    joining.stop();
    fast.stop();
    slow.stop();
}

TEST_F(SharedTimer, ABackendMayBeReplacedFromInsideATick)
{
    ManualBackend hostLoop;
    Recorder a;
    JOXTimer timer(&a, 10);
    // The swap ends the very backend timer whose tick is running, so the tick has to return
    // cleanly through a timer that no longer exists.
    a.action = [&] { JOXTimer::replaceMessageLoopBackend(&hostLoop); };
    ASSERT_TRUE(backend.fire(10));
    a.action = nullptr;
    EXPECT_EQ(backend.running(), 0u);
    ASSERT_TRUE(hostLoop.fire(10));
    EXPECT_EQ(a.ticks, 2);
    timer.stop();
    // `hostLoop` is destroyed with this test while the fixture lives on, so the fixture's backend
    // goes back in first.
    EXPECT_EQ(JOXTimer::replaceMessageLoopBackend(&backend), &hostLoop);
}

// Plug-in instances install their host's loop and end the install as they
// go, in any order; a host unloads a plug-in after its last instance, so
// nothing of the installs may stay behind once the last one ended.
TEST(MessageLoopInstalls, NothingStaysOnTheHeapOnceTheLastHasEnded)
{
    ManualBackend first;
    ManualBackend second;
    JOXTimer::activeIntervals(false); // makes the registry, which stays while the module is loaded
    const std::size_t before = vexo::test::heapBytesInUse();
    JOXTimer::installMessageLoopBackend(first);
    JOXTimer::installMessageLoopBackend(second);
    // The first install ends while the second is still in place, so this is not the reverse of the
    // order of installing.
    JOXTimer::uninstallMessageLoopBackend(first);
    JOXTimer::uninstallMessageLoopBackend(second);
    // The bound is one-sided, since only growth would mean that something stayed behind.
    EXPECT_LE(vexo::test::heapBytesInUse(), before);
}

} // namespace

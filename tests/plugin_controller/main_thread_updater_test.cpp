/*
 * Pushes controller updates into a recording updater and checks which operations a timer tick
 * makes of them. Records wait in a queue until a tick runs them as one batch in the order they
 * were pushed; value ramps advance after that batch. Time comes from a stepped clock and ticks
 * from a manual backend, so no test has to sleep. The recorder writes a line of text for an
 * operation, and its onCall hook lets a test step in while one is running. The last tests cover
 * the main-thread identity and the defaults of the controller interface.
 */
#include "recording_updater.h"
#include "test_clock.h"

#include <plugin_controller/main_thread.h>
#include <plugin_model/idefault_notif.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>

#include <core/logger/log_levels.h>
#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace {

using JOX::ControllerUpdate;
using vexo::test::RecordingUpdater;
using Strings = std::vector<std::string>;

// The updater is built, started and ticked once before a test begins. That first tick also runs
// the once-a-second hook; as the clock stands still afterwards, the hook adds no lines to later
// ticks unless a test advances the time.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)JOX::getMainThreadId(); // this thread is the configured main thread
        // The backend has to be in place before startTimer(), so that the updater's timer
        // registers with it and fire() can drive it.
        ASSERT_TRUE(JOX::JOXTimer::setMessageLoopBackend(&backend));
        updater = std::make_unique<RecordingUpdater>(clock);
        updater->startTimer();
        tick(); // the first tick's thread check and second hook
        updater->calls.clear();
    }
    void TearDown() override
    {
        // Destroying the updater takes its timer off the backend. Withdrawing the backend is
        // refused while a timer is still registered, so the order cannot be swapped.
        updater.reset();
        EXPECT_TRUE(JOX::JOXTimer::setMessageLoopBackend(nullptr)) << "the updater left its timer registered";
    }
    // fire() answers false when no timer is running, so a tick also proves that the updater is
    // still registered.
    void tick() { ASSERT_TRUE(backend.fire(10)); }
    void push(int type, std::uint32_t tag, double value, double value2 = 0)
    {
        updater->pushUpdate(ControllerUpdate(type, tag, value, value2));
    }

    // Members are destroyed in reverse order. With the updater declared last, the log, the clock
    // and the backend it uses outlive it even if TearDown did not reset it.
    vexo::test::LogCapture log;
    vexo::test::SteppedClock clock;
    JOX::ManualTimerBackend backend;
    std::unique_ptr<RecordingUpdater> updater;
};

// One pushed record and the exact lines it must produce, in order.
struct CodeCase {
    int type;
    std::uint32_t tag;
    double value;
    double value2;
    Strings expected;
};

TEST_F(UpdaterTest, EachCodeRunsItsOperation)
{
    // Where an operation takes an integer, the double is cut toward zero and not rounded: 1.9 and
    // 2.7 become 1 and 2, 3.9 becomes 3, and -7.9 becomes -7.
    const std::vector<CodeCase> cases = {
        {JOX::EXTERNAL_DEFAULT, 5, 0.5, 0, {"extDefault 5 0.5 1", "normalized 5 0.5"}},
        {JOX::VALUE_LOCAL, 6, 0.25, 0, {"entry 6 0.25 0 1 0", "normalized 6 0.25"}},
        {JOX::EDIT_DEFAULT, 7, 1, 0, {"beginDefault 7 0"}},
        {JOX::EDIT_DEFAULT, 7, 0, 0, {"endDefault 7 0"}},
        {JOX::GROUP_EDIT, 0, 1, 0, {"beginGroup"}},
        {JOX::GROUP_EDIT, 0, 0, 0, {"endGroup"}},
        {JOX::VALUE_EDITOR_ONLY, 8, 0.75, 0, {"onHost 8 0.75 1 1"}},
        {JOX::COPY_SETUP, 0, 1.9, 2.7, {"copySetup 1 2"}},
        {JOX::GUI_VALUE_FILTERED, 9, 0.1, 0, {"gui 9 0.1 1"}},
        {JOX::GUI_VALUE, 9, 0.2, 0, {"gui 9 0.2 0"}},
        {JOX::SETUP, 0, 2, 0, {"setup 2"}},
        {JOX::SETUP_EXTERNAL, 0, 1, 0, {"setup 1"}}, // the interface default passes it on
        {JOX::GUI_REFRESH_PARAM, 10, 0, 0, {"refresh 10"}},
        {JOX::PARAM_APPLY, 11, 0.3, 0, {"apply 11 0.3"}},
        {JOX::PROCESSOR_LINKED, 12, 0.4, 0, {"entry 12 0.4 1 1 0", "normalized 12 0.4"}},
        {JOX::CEXT_CLIENT_MODE, 0, 1, 0, {"cext 1"}},
        {JOX::CEXT_CLIENT_MODE, 0, 0, 0, {"cext 0"}},
        {JOX::AUTOMATION_CHANGE, 13, 0.6, 0, {"entry 13 0.6 0 1 1", "normalized 13 0.6"}},
        {JOX::NOTIFY_REFRESH, 0, 0, 0, {"notifyRefresh"}},
        {JOX::PRESET_STATE, 0, 0, 0, {"presetState"}},
        {JOX::GUI_PARAM_STATE, 14, 3.9, 0, {"guiState 14 3"}},
        {JOX::VALUE_EXTERNAL_DIRECT, 15, 0.7, 0, {"entry 15 0.7 0 0 0", "normalized 15 0.7"}},
        {JOX::GUI_PARAM_INTEGER, 16, 42, 0, {"guiInteger 16 42 0"}},
        {JOX::GUI_STATUS, 0, -7.9, 0, {"guiStatus -7"}},
        {JOX::CHANNEL_LINK, 3, 1, 0, {"channelLink 3 1"}},
        {JOX::TAG_CALLBACK, 17, 0, 0, {"tagCallback 17"}},
        {JOX::UNIT_CHANNEL_SYNC, 1, 4, 0, {"unitSync 1 4"}},
        {JOX::UNIT_EDIT_EVENT, 3, 1, 0, {"unitEdit 3 1"}},
        {JOX::UNIT_EDIT_EVENT, 3, 0, 0, {"unitEdit 3 0"}},
    };
    for (const auto& c : cases) {
        // Each record gets a tick to itself and an empty recording, so an extra or missing line is
        // blamed on the right code.
        updater->calls.clear();
        push(c.type, c.tag, c.value, c.value2);
        tick();
        EXPECT_EQ(updater->calls, c.expected) << "code " << c.type;
    }
}

TEST_F(UpdaterTest, RecordsCarryingObjectsHandThemOver)
{
    // This constructor takes no type and sets GUI_DATA by itself.
    ControllerUpdate data(21, std::vector<float>{1.f, 2.f, 3.f});
    EXPECT_EQ(data.type, JOX::GUI_DATA);
    updater->pushUpdate(data);
    // A notification travels in a field of its own, which is filled in after construction; the tag
    // and value play no part in the expected line.
    ControllerUpdate note(JOX::NOTIFICATION, 0, 0);
    note.notification = std::make_shared<JOX::IDefaultNotif>(13);
    updater->pushUpdate(note);
    tick();
    EXPECT_EQ(updater->calls, (Strings{"guiData 21 3", "deliver 13"}));
}

// The last number of extDefault is the linker switch: 0 for the record between the begin and end
// of the group, 1 again for the same record after it. All four records run in one tick, so the
// switch has to follow the queue order.
TEST_F(UpdaterTest, GroupEditSwitchesTheLinkerOffForExternalDefaults)
{
    push(JOX::GROUP_EDIT, 0, 1);
    push(JOX::EXTERNAL_DEFAULT, 5, 0.5);
    push(JOX::GROUP_EDIT, 0, 0);
    push(JOX::EXTERNAL_DEFAULT, 5, 0.5);
    tick();
    EXPECT_EQ(updater->calls, (Strings{"beginGroup", "extDefault 5 0.5 0", "normalized 5 0.5", "endGroup",
                                       "extDefault 5 0.5 1", "normalized 5 0.5"}));
}

TEST_F(UpdaterTest, UnknownCodesAreWarnedAndTheBatchGoesOn)
{
    // Bad codes are placed before, between and after good ones: zero, one past the end and a
    // negative one. A lookup must check both bounds, and the two setups must still run.
    push(0, 1, 0);
    push(JOX::SETUP, 0, 1);
    push(29, 1, 0); // the first code past the table
    push(-1, 1, 0);
    push(JOX::SETUP, 0, 2);
    tick();
    EXPECT_EQ(updater->calls, (Strings{"setup 1", "setup 2"}));
    for (const char* text : {"Error, type not known: 0", "Error, type not known: 29", "Error, type not known: -1"})
        EXPECT_TRUE(log.has(JOX::LogLevel::Warning, text)) << text;
}

TEST_F(UpdaterTest, PushesFromAnOperationRunOnTheFollowingTick)
{
    bool pushed = false;
    updater->onCall = [&](const std::string& call) {
        if (call == "setup 1" && !pushed) {
            pushed = true;
            push(JOX::SETUP, 0, 3);
            // The other thread pushes and is joined while an operation is still running. If the
            // queue stayed locked during operations, this join would never return.
            std::thread other([this] { push(JOX::SETUP, 0, 4); });
            other.join();
        }
    };
    push(JOX::SETUP, 0, 1);
    push(JOX::SETUP, 0, 2);
    push(JOX::SETUP, 0, 2); // the same record twice: both run, nothing is merged
    tick();
    EXPECT_EQ(updater->calls, (Strings{"setup 1", "setup 2", "setup 2"}));
    updater->calls.clear();
    // Both late records wait for this tick, in the order they were pushed, because the first tick
    // had already taken its batch.
    tick();
    EXPECT_EQ(updater->calls, (Strings{"setup 3", "setup 4"}));
}

TEST_F(UpdaterTest, MetersAreFilteredByTheirRangeSwitches)
{
    updater->_firstMeterLow = 200;
    updater->_firstMeterHigh = 210;
    updater->_secondMeterLow = 300;
    updater->_secondMeterHigh = 310;
    // Sends one set of meters, runs it, and returns the lines of that set alone.
    auto meters = [this](std::map<std::uint32_t, double> values) {
        ControllerUpdate u(JOX::METERS, 0, 0);
        u.values = std::move(values);
        updater->calls.clear();
        updater->pushUpdate(u);
        tick();
        return updater->calls;
    };
    EXPECT_TRUE(meters({}).empty());
    // The values sit in an ordered map, so they come out by ascending id whatever order they are
    // written in. 50 lies in neither range and passes.
    EXPECT_EQ(meters({{305, 0.5}, {205, 0.25}, {50, 1}}), (Strings{"gui 50 1 1", "gui 205 0.25 1", "gui 305 0.5 1"}));
    // Switching the first range off drops 205, which lies within 200..210, and leaves 305 alone.
    updater->_firstMetersEnabled = false;
    EXPECT_EQ(meters({{305, 0.5}, {205, 0.25}}), (Strings{"gui 305 0.5 1"}));
    updater->_firstMetersEnabled = true;
    updater->_secondMetersEnabled = false;
    EXPECT_EQ(meters({{305, 0.5}, {205, 0.25}}), (Strings{"gui 205 0.25 1"}));
    updater->_secondMeterHigh = 0; // a range without a high bound is not defined: nothing is filtered
    EXPECT_EQ(meters({{305, 0.5}}), (Strings{"gui 305 0.5 1"}));
}

TEST_F(UpdaterTest, PendingGuiValueCountFollowsTheQueue)
{
    EXPECT_FALSE(updater->hasPendingGUIValueUpdates());
    // Two of these three records count as GUI values; the setup does not.
    push(JOX::GUI_VALUE, 1, 0.1);
    push(JOX::GUI_VALUE_FILTERED, 1, 0.1);
    push(JOX::SETUP, 0, 1);
    EXPECT_TRUE(updater->hasPendingGUIValueUpdates());
    // Starts as true, so the check below also fails if the hook never sees the last GUI value.
    bool pendingDuringLast = true;
    // While the last GUI value is being applied, the count must already be zero, though a setup is
    // still waiting. A record is therefore taken off the count before its operation runs.
    updater->onCall = [&](const std::string& call) {
        if (call == "gui 1 0.1 1")
            pendingDuringLast = updater->hasPendingGUIValueUpdates();
    };
    tick();
    EXPECT_FALSE(pendingDuringLast);
    EXPECT_FALSE(updater->hasPendingGUIValueUpdates());
}

TEST_F(UpdaterTest, AnExceptionEndsTheTickAndDiscardsTheRestOfItsBatch)
{
    updater->onCall = [](const std::string& call) {
        if (call == "setup 2")
            throw std::runtime_error("container gone");
    };
    push(JOX::SETUP, 0, 1);
    push(JOX::SETUP, 0, 2);
    push(JOX::SETUP, 0, 3);
    // Ramps advance after the queued records, so the exception in "setup 2" also keeps this one
    // from moving. Its first step, 0.0 + 0.25, is therefore seen on the second tick.
    updater->setParamValueLater(7, 0.0, 0.5, 0.25);
    tick();
    EXPECT_EQ(updater->calls, (Strings{"setup 1", "setup 2"}));
    EXPECT_TRUE(log.has(JOX::LogLevel::Error, "Exception in main loop: container gone"));
    updater->calls.clear();
    updater->onCall = nullptr;
    push(JOX::SETUP, 0, 4);
    tick(); // the next tick starts with what was pushed since; the ramp was not advanced
    EXPECT_EQ(updater->calls, (Strings{"setup 4", "entry 7 0.25 0 1 0", "normalized 7 0.25"}));
}

TEST_F(UpdaterTest, NonStandardExceptionsAreCaughtToo)
{
    // An int is not a std::exception and carries no text, so it needs a catch-all handler and a
    // fixed message.
    updater->onCall = [](const std::string&) { throw 42; };
    push(JOX::SETUP, 0, 1);
    tick();
    EXPECT_TRUE(log.has(JOX::LogLevel::Error, "UNKNOWN Exception in main loop!"));
}

// A ramp, the number of ticks to run it, the values it must apply in order, and whether it is
// still running afterwards.
struct RampCase {
    const char* name;
    double start, target, step;
    int ticks;
    std::vector<double> applied;
    bool endsActive;
};

TEST_F(UpdaterTest, RampsStepEveryTickAndEndOnTheirTarget)
{
    // A step that would pass the target lands on it: 0.0 by 0.2 toward 0.5 gives 0.2, 0.4, then
    // 0.5 instead of 0.6. With a step of 0 the target is never reached and the ramp stays alive.
    // 0.9 + 0.2 is above 1, so that ramp ends without applying a value.
    const std::vector<RampCase> cases = {
        {"up in whole steps", 0.25, 0.75, 0.25, 4, {0.5, 0.75}, false},
        {"up past the target", 0.0, 0.5, 0.2, 4, {0.2, 0.4, 0.5}, false},
        {"down", 0.75, 0.25, -0.25, 4, {0.5, 0.25}, false},
        {"already there", 0.5, 0.5, 0.1, 3, {0.5}, false},
        {"no step below the target", 0.3, 0.6, 0.0, 3, {0.3, 0.3, 0.3}, true},
        {"above one applies nothing", 0.9, 1.5, 0.2, 4, {}, false},
    };
    for (const auto& c : cases) {
        // A new updater for each case keeps a ramp that never ends from leaking into the next one.
        // onTimer() is called directly, so no timer is needed.
        auto local = std::make_unique<RecordingUpdater>(clock);
        local->setParamValueLater(9, c.start, c.target, c.step);
        for (int i = 0; i < c.ticks; ++i)
            local->onTimer();
        Strings expected;
        for (double v : c.applied) {
            std::ostringstream a, b;
            a << "entry 9 " << v << " 0 1 0";
            b << "normalized 9 " << v;
            expected.push_back(a.str());
            expected.push_back(b.str());
        }
        Strings got;
        // The first tick of a new updater also runs the once-a-second hook, which has nothing to
        // do with the ramp.
        for (const auto& call : local->calls)
            if (call != "second")
                got.push_back(call);
        EXPECT_EQ(got, expected) << c.name;
        local->calls.clear();
        // One more tick tells a finished ramp from a living one. The clock has not moved, so the
        // hook cannot add a line, and any call must come from a ramp.
        local->onTimer();
        EXPECT_EQ(local->calls.empty(), !c.endsActive) << c.name << ": a ramp still ran after its end";
    }
}

TEST_F(UpdaterTest, ARestartedRampReplacesTheOldOneAtTheEndOfTheList)
{
    // The third call discards the first ramp of id 1 and queues a new one behind id 2. Hence 2
    // steps first, and 1 steps once, from 0.5 to 0.6 and not from 0.0 to 0.1.
    updater->setParamValueLater(1, 0.0, 1.0, 0.1);
    updater->setParamValueLater(2, 0.0, 1.0, 0.1);
    updater->setParamValueLater(1, 0.5, 1.0, 0.1);
    tick();
    EXPECT_EQ(updater->calls, (Strings{"entry 2 0.1 0 1 0", "normalized 2 0.1", "entry 1 0.6 0 1 0",
                                       "normalized 1 0.6"}));
}

TEST_F(UpdaterTest, TheSecondHookRunsOnTheFirstTickAndThenOnceASecond)
{
    RecordingUpdater fresh(clock);
    fresh.onTimer();
    EXPECT_EQ(fresh.calls, (Strings{"second"}));
    fresh.calls.clear();
    // The interval is measured on the injected clock and must be exceeded: 1000 ms is too early,
    // 1001 ms is enough.
    clock.advance(std::chrono::milliseconds(1000));
    fresh.onTimer();
    EXPECT_TRUE(fresh.calls.empty()) << "exactly one second is not later than the last hook plus a second";
    clock.advance(std::chrono::milliseconds(1));
    fresh.onTimer();
    EXPECT_EQ(fresh.calls, (Strings{"second"}));
}

TEST_F(UpdaterTest, TicksOnAnotherThreadAreReportedOnceAndThenEverySecond)
{
    RecordingUpdater other(clock);
    // The first tick of this updater comes from a foreign thread. It is joined before anything is
    // read, so the flag and the log lines are complete.
    std::thread timerThread([&] { other.onTimer(); });
    timerThread.join();
    EXPECT_TRUE(other.mainThreadMismatch());
    auto lines = log.lines();
    const long plain = vexo::test::LogCapture::lineOf(lines, "different than configured main thread!!!");
    const long both = vexo::test::LogCapture::lineOf(lines, "main thread!!! configured: ");
    ASSERT_GE(plain, 0);
    ASSERT_GT(both, plain);
    clock.advance(std::chrono::milliseconds(1001));
    // This tick runs on the main thread and still writes the second report, so the mismatch is
    // remembered and not judged anew.
    other.onTimer();
    EXPECT_EQ(vexo::test::LogCapture::count(log.lines(), JOX::LogLevel::Error, "configured: "), 2U);
    // The flag belongs to one updater; the fixture's own, ticked on the main thread, is not
    // affected.
    EXPECT_FALSE(updater->mainThreadMismatch());
}

TEST_F(UpdaterTest, AfterStopRecordsStayQueuedUnrun)
{
    updater->stopTimer();
    EXPECT_EQ(backend.running(), 0U);
    // A push is still accepted after the stop, but without a timer there is no tick to run it.
    push(JOX::SETUP, 0, 1);
    EXPECT_FALSE(backend.fire(10));
    EXPECT_TRUE(updater->calls.empty());
    EXPECT_TRUE(log.has(JOX::LogLevel::Info, "Stopping timer...DONE"));
    updater.reset(); // destroyed with the record still queued
    EXPECT_TRUE(log.has(JOX::LogLevel::Info, "Destroying MAIN Thread updater...DONE"));
}

TEST_F(UpdaterTest, ProducersOnManyThreadsKeepTheirOwnOrder)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 500;
    // Filled from the hook, which runs inside tick() on this thread after the producers are
    // joined, so it needs no lock.
    std::vector<std::vector<int>> seen(Threads);
    updater->onCall = [&](const std::string& call) {
        int thread = 0, index = 0;
        // Demanding both numbers skips lines of any other kind. The tag carries the producer and
        // the value its running index.
        if (std::sscanf(call.c_str(), "guiState %d %d", &thread, &index) == 2)
            seen[static_cast<std::size_t>(thread)].push_back(index);
    };
    std::vector<std::thread> producers;
    for (int t = 0; t < Threads; ++t)
        producers.emplace_back([this, t] {
            for (int i = 0; i < PerThread; ++i)
                push(JOX::GUI_PARAM_STATE, static_cast<std::uint32_t>(t), i);
        });
    for (auto& p : producers)
        p.join();
    // A single tick has to run all 4 * 500 records. How the producers interleave is left open;
    // what counts is that each one's indexes come out as 0, 1, 2 and so on.
    tick();
    for (int t = 0; t < Threads; ++t) {
        ASSERT_EQ(seen[static_cast<std::size_t>(t)].size(), static_cast<std::size_t>(PerThread));
        for (int i = 0; i < PerThread; ++i)
            ASSERT_EQ(seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)], i);
    }
}

// Checks level and text; the number and the file name handed over are not looked at.
TEST_F(UpdaterTest, TheLogDelegateWritesThroughTheDefaultLogger)
{
    updater->logInfo("editor says hello", 12, "editor.cpp");
    updater->logTrace("editor traces", 13, "editor.cpp");
    EXPECT_TRUE(log.has(JOX::LogLevel::Info, "editor says hello"));
    EXPECT_TRUE(log.has(JOX::LogLevel::Trace, "editor traces"));
}

TEST(MainThread, TheFirstCallerIsTheMainThreadForEveryone)
{
    // The id is kept for the whole process, so an earlier test may have set it already. That does
    // no harm, as the tests run on this same thread.
    const auto main = JOX::getMainThreadId();
    EXPECT_TRUE(JOX::isMainThread());
    std::thread::id seenThere;
    bool mainThere = true;
    std::thread other([&] {
        seenThere = JOX::getMainThreadId();
        mainThere = JOX::isMainThread();
    });
    other.join();
    EXPECT_EQ(seenThere, main);
    EXPECT_FALSE(mainThere);
}

TEST(ControllerInterfaces, DefaultsPassOnOrAnswerNo)
{
    vexo::test::SteppedClock clock;
    RecordingUpdater c(clock);
    // Neither call is recorded under its own name: the interface defaults turn them into
    // guiAttached and a setup.
    c.guiResumeAfterViewReattach();
    c.setSetupExternal(2);
    EXPECT_EQ(c.calls, (Strings{"guiAttached", "setup 2"}));
    bool connected = true;
    JOX::IPluginController& base = c;
    EXPECT_FALSE(base.isMirrorMode());
    EXPECT_FALSE(base.isDeviceConnected(connected));
    EXPECT_FALSE(base.isDawAware(0));
    EXPECT_FALSE(base.isDawAwareForVid(3));
    auto held = std::make_shared<int>(1);
    // The lambda holds a second reference to the int. It dies with the temporary at the end of
    // this statement, so a count of 1 proves that no copy was stored.
    base.setTagCallback([held](int) {});
    EXPECT_EQ(held.use_count(), 1) << "the default keeps the callback";
}

TEST(ControllerInterfaces, EditorSizeParameterIds)
{
    struct Case {
        bool mono, classic;
        int width, height;
    };
    // The results are parameter ids, not sizes. Mono adds 2 and classic adds 9, so both together
    // give 134 + 11 = 145, and the height id is the width id plus one.
    for (const Case c : {Case{false, false, 134, 135}, Case{true, false, 136, 137}, Case{false, true, 143, 144},
                         Case{true, true, 145, 146}}) {
        int w = 0, h = 0;
        JOX::getGUISizeParamIds(w, h, c.mono, c.classic);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

} // namespace

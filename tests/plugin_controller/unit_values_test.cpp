/*
 * Feeds reports of a unit into an initialised mono instance and compares the calls they cause on
 * the host side, in order. A report made through fromUnit or event mostly queues work; tick then
 * fires the manual timer, which runs the queue on the test's thread and yields the recorded calls.
 * The instance is kept between the steps of a test, so an edit opened in one step still counts in
 * the next. The last test leaves the timer alone and reports from a second thread while the
 * instance is torn down.
 */
#include "test_clock.h"
#include "test_product.h"

#include <plugin_controller/main_thread.h>
#include <plugin_controller/param_edit_manager.h>
#include <plugin_model/iparam_container.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>

#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using vexo::test::RecordingHost;
using vexo::test::TestProduct;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// A mono instance with one master: reports of any unit map to the
// parameter's own id. Parameter 1 is -12..12 dB in 0.5 steps, on the unit
// 0..48: unit value 36 is 6 dB, normalized 0.75.
class UnitValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)JOX::getMainThreadId();
        // The backend goes in before the host is created, so the instance's timers run only when a
        // test fires them.
        ASSERT_TRUE(JOX::JOXTimer::setMessageLoopBackend(&backend));
        product = std::make_unique<TestProduct>();
        host = std::make_unique<RecordingHost>(clock);
        ASSERT_TRUE(host->initializePlugin(JOX::PluginType::Mono));
        tick();
    }
    void TearDown() override
    {
        // The host goes before the product it was initialised with. The backend is uninstalled
        // last because it is a member of this fixture and its pointer must not outlive it.
        host.reset();
        product.reset();
        EXPECT_TRUE(JOX::JOXTimer::setMessageLoopBackend(nullptr));
    }
    /// Runs the queue; returns what reached the host side since the last call.
    Strings tick()
    {
        // Calls recorded before the timer is fired are discarded here, so the result holds just
        // what this one run of the queue produced.
        host->calls.clear();
        EXPECT_TRUE(backend.fire(10));
        Strings out;
        for (auto& c : host->calls)
            if (c != "second")
                out.push_back(c);
        return out;
    }
    void fromUnit(std::uint8_t param, std::uint16_t value, int kind = 0) { host->parameterChanged(7, 250, param, value, kind); }
    // The pointers refer to this call's own arguments and are valid only until parameterEvent
    // returns.
    void event(std::uint8_t channel, std::uint8_t param, std::uint16_t code) { host->parameterEvent(7, channel, &param, &code); }

    vexo::test::LogCapture log;
    vexo::test::SteppedClock clock;
    JOX::ManualTimerBackend backend;
    std::unique_ptr<TestProduct> product;
    std::unique_ptr<RecordingHost> host;
};

// Begin, the value (stored and applied on the host, then the host copy), end.
const Strings wholeGesture = {"beginDefault 1 0",   "extDefault 1 0.75 1", "hostApply 1 0.75", "normalized 1 0.75",
                              "hostPerform 1 0.75", "normalized 1 0.75",   "hostPerform 1 0.75", "endDefault 1 0"};
// The six middle calls of wholeGesture: the same value path without beginDefault and endDefault.
const Strings valueOnly = {"extDefault 1 0.75 1", "hostApply 1 0.75", "normalized 1 0.75", "hostPerform 1 0.75",
                           "normalized 1 0.75", "hostPerform 1 0.75"};

TEST_F(UnitValuesTest, AValueTurnedOnTheUnitReachesTheHostAsAWholeGesture)
{
    fromUnit(1, 36);
    EXPECT_EQ(tick(), wholeGesture);
    EXPECT_DOUBLE_EQ(host->getParamContainer()->getParameterValue(1), 0.75);
    EXPECT_EQ(host->getParamContainer()->getUnitValue(1), 36);
    clock.advance(100ms); // released within 250 ms: the next value still opens its own gesture
    fromUnit(1, 36);
    EXPECT_EQ(tick(), wholeGesture);
}

TEST_F(UnitValuesTest, WhileTheEditorHoldsTheParameterOnlyTheValueGoes)
{
    ASSERT_TRUE(host->beginParamEdit(1));
    (void)tick();
    fromUnit(1, 36);
    EXPECT_EQ(tick(), valueOnly);
    // No tick follows: calls made directly by endParamEdit are cleared when the next tick starts,
    // and the exact match below shows that the queue adds nothing to the new gesture.
    ASSERT_TRUE(host->endParamEdit(1));
    fromUnit(1, 36);
    EXPECT_EQ(tick(), wholeGesture);
}

TEST_F(UnitValuesTest, ADirectValueIsStoredWithoutTheLinkPath)
{
    // Kind 2 replaces extDefault and hostApply by entry and onHost and reaches hostPerform once
    // instead of twice, still between a begin and an end.
    fromUnit(1, 36, 2);
    EXPECT_EQ(tick(), (Strings{"beginDefault 1 0", "entry 1 0.75 0 0 0", "onHost 1 0.75 1 0", "normalized 1 0.75",
                               "hostPerform 1 0.75", "endDefault 1 0"}));
}

TEST_F(UnitValuesTest, UnknownAddressesAreDropped)
{
    fromUnit(90, 1);
    EXPECT_TRUE(tick().empty());
}

TEST_F(UnitValuesTest, EventsOfTheUnit)
{
    struct Case {
        const char* name;
        std::uint8_t channel, param;
        std::uint16_t code;
        Strings expected;
    };
    // The cases run in order on one instance, so "edit stop" ends the edit that "edit start"
    // opened. Address 255 means the channel itself, which gives a call for channels 0 and 1 but
    // none for channel 2.
    const std::vector<Case> cases = {
        {"channel 0 itself", 0, 255, 0, {"gui 1026 1 1"}},
        {"channel 1 itself", 1, 255, 0, {"gui 1027 1 1"}},
        {"channel 2 itself", 2, 255, 0, {}},
        {"group edit start", 0, 3, 2, {"beginGroup"}},
        {"group edit end", 0, 3, 3, {"endGroup"}},
        {"edit start", 0, 2, 0, {"unitEdit 2 1", "beginDefault 2 0"}},
        {"edit stop", 0, 2, 1, {"unitEdit 2 0", "endDefault 2 0"}},
        {"parameter state", 0, 2, 5, {"guiState 2 5"}},
        {"channel link", 1, 2, 7, {"channelLink 1 1"}},
        {"unknown event", 0, 2, 9, {}},
    };
    for (const auto& c : cases) {
        event(c.channel, c.param, c.code);
        EXPECT_EQ(tick(), c.expected) << c.name;
    }
}

TEST_F(UnitValuesTest, AnEditStartedOnTheUnitHoldsTheParameter)
{
    event(0, 1, 0);
    (void)tick();
    fromUnit(1, 36);
    EXPECT_EQ(tick(), valueOnly);
    event(0, 1, 1);
    // Asked without a tick: the end is already scheduled when the event call returns, before the
    // queue runs.
    EXPECT_TRUE(host->getEditManager()->isScheduledOff(1));
}

TEST_F(UnitValuesTest, AConfigurationChosenOnTheUnitSelectsItHere)
{
    host->setupChanged(2);
    const Strings calls = tick();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "setupExternal 2");
}

TEST_F(UnitValuesTest, MeterBatchesBecomeOneRecordWithTheLatestValues)
{
    // Parameter 1 occurs twice: its 6 is replaced by the later 12, so one call per parameter
    // remains. The results are (12 + 12) / 24 = 1.0 and (3 + 12) / 24 = 0.625.
    const JOX::UnitParamValue items[] = {{1, 0, 6, 250, 0}, {2, 0, 3, 250, 0}, {1, 0, 12, 250, 0}};
    host->parametersChanged(7, 250, items, 3, 1);
    // Meter values are plain values: 12 dB is 1.0, 3 dB 0.625.
    EXPECT_EQ(tick(), (Strings{"gui 1 1 1", "gui 2 0.625 1"}));

    host->_firstMetersEnabled = false;
    host->_secondMetersEnabled = false;
    host->parametersChanged(7, 250, items, 3, 1);
    EXPECT_TRUE(tick().empty());
}

TEST_F(UnitValuesTest, LocalChangesAreReplayedOnTheMainThread)
{
    // Value 4 of parameter 121 arrives as normalized 0.4, with no begin or end around it.
    host->localParameterChanged(0, 0, 121, 4);
    EXPECT_EQ(tick(), (Strings{"entry 121 0.4 0 1 0", "onHost 121 0.4 1 0", "normalized 121 0.4", "hostPerform 121 0.4"}));
}

} // namespace

namespace {

// One unit's thread keeps reporting while the instance is torn down: the
// teardown waits for the reports in flight and later ones find nothing to
// touch (the sanitizer builds check the memory side of this).
TEST_F(UnitValuesTest, ReportsDuringTheTeardownAreWaitedForOrDropped)
{
    std::atomic<bool> stop{false};
    std::atomic<int> reports{0};
    std::thread unit([&] {
        while (!stop.load()) {
            fromUnit(1, static_cast<std::uint16_t>(reports.load() % 48));
            ++reports;
        }
    });
    // At least 100 reports are made first, so that the teardown starts while the thread is busy.
    while (reports.load() < 100)
        std::this_thread::yield();
    host->terminatePlugin();
    const int atTeardown = reports.load();
    // Another 100 reports must complete after the teardown, which shows that late calls return
    // instead of blocking.
    while (reports.load() < atTeardown + 100)
        std::this_thread::yield();
    stop = true;
    // The thread uses the fixture's host, so it has to end before TearDown destroys it.
    unit.join();
    EXPECT_EQ(host->getParamContainer(), nullptr);
    EXPECT_EQ(host->getNumberOfMasters(), 0u);
}

} // namespace

/*
 * Checks when an alert manager shows and hides tray balloons, using a fake clock, so long waits
 * cost no real time. The fixture's helpers advance the clock by 250 ms and call update(state, due)
 * for each tick. What reaches the menu ends up as numbers in a shared record, where 0 means that
 * the balloon was hidden. The marker tests put a real file into the data folder.
 */
#include "tray_test_support.h"

#include <tray/alert_manager.h>
#include <tray/upgrade_marker.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace JOX;
using namespace std::chrono_literals;

class Alerts : public testing::Test {
protected:
    Alerts() : menu(record, delegate) { alerts.setTrayMenu(&menu); }

    /// Ticks every 250 ms for `span`, as the tray timer does.
    void run(std::chrono::milliseconds span, int state, bool due = false)
    {
        for (auto t = 0ms; t < span; t += 250ms) {
            clock.advance(250ms);
            alerts.update(state, due);
        }
    }
    /// Time from now until the next alert, ticking every 250 ms; -1 when
    /// none came within `limit`.
    long msUntilAlert(int state, bool due, std::chrono::milliseconds limit = 60s)
    {
        // Any new entry counts, the 0 of a hide included, so a call made right after a balloon
        // appeared measures how long it stays.
        const std::size_t before = record->alerts.size();
        for (auto t = 250ms; t <= limit; t += 250ms) {
            clock.advance(250ms);
            alerts.update(state, due);
            if (record->alerts.size() != before)
                return static_cast<long>(t.count());
        }
        return -1;
    }

    // The order of the members matters: `menu` is built from `record` and `delegate`, and `alerts`
    // from `clock`, so those come first.
    struct : ITrayManagerDelegate {
        void onTrayOperation(int) override {}
    } delegate;
    vexo::test::FakeTrayClock clock;
    std::shared_ptr<vexo::test::TrayMenuRecord> record = std::make_shared<vexo::test::TrayMenuRecord>();
    vexo::test::RecordingTrayMenu menu;
    AlertManager alerts{clock};
};

TEST_F(Alerts, TheFirstBalloonWaitsForTheHoldOffThenShowsSevenSecondsThenHides)
{
    // The first tick beyond a limit acts, not the one that meets it: nothing shows at 4000 ms, the
    // balloon comes at 4250 ms. In the same way its 7 s end at 7250 ms.
    EXPECT_EQ(msUntilAlert(1, false), 4250) << "later than 4 s after start";
    EXPECT_EQ(record->alerts, std::vector<int>{2});
    EXPECT_EQ(msUntilAlert(1, false), 7250) << "hidden after 7 s";
    EXPECT_EQ(record->alerts.back(), 0);
    EXPECT_EQ(msUntilAlert(1, false, 30s), -1) << "once per occurrence";
    // Forgets the occurrence already shown, so the same state counts as a new one.
    alerts.clearSupervisorLost();
    EXPECT_EQ(msUntilAlert(1, false), 250) << "the condition came back after the hold-off had passed";
}

TEST_F(Alerts, BalloonsOfEachState)
{
    struct Case {
        int state;
        int kind; ///< 0: none
    };
    for (const Case c : {Case{0, 0}, Case{1, 2}, Case{2, 0}, Case{3, 1}, Case{4, 3}, Case{6, 0}}) {
        SCOPED_TRACE(c.state);
        // A new manager for each case starts its hold-offs afresh and remembers no earlier
        // balloon, although the clock runs on.
        AlertManager fresh(clock);
        fresh.setTrayMenu(&menu);
        record->alerts.clear();
        // A hundred ticks are 25 s, enough for the 10 s wait of the software balloons and the 7 s
        // of showing, so the final 0 is recorded too.
        for (int i = 0; i < 100; ++i) {
            clock.advance(250ms);
            fresh.update(c.state, false);
        }
        if (c.kind == 0)
            EXPECT_TRUE(record->alerts.empty());
        else
            EXPECT_EQ(record->alerts, (std::vector<int>{c.kind, 0}));
    }
}

TEST_F(Alerts, SoftwareBalloonsWaitTenSecondsAfterStart)
{
    EXPECT_EQ(msUntilAlert(3, false), 10250);
    EXPECT_EQ(record->alerts, std::vector<int>{1});
}

TEST_F(Alerts, TwoConditionsShowTheNewSoftwareBalloonFirstThenTheStateBalloon)
{
    EXPECT_EQ(msUntilAlert(4, true), 10250) << "the new-software balloon waits for the upgrade quiet time";
    EXPECT_EQ(record->alerts, std::vector<int>{4});
    EXPECT_TRUE(alerts.newSoftwareShown());
    // Each call measures from the previous change: shown at 10250 ms, hidden at 17500 ms, and the
    // state balloon follows at 21750 ms.
    EXPECT_EQ(msUntilAlert(4, true), 7250);
    EXPECT_EQ(msUntilAlert(4, true), 4250) << "about 11 s after the first";
    EXPECT_EQ(record->alerts, (std::vector<int>{4, 0, 3}));
}

TEST_F(Alerts, TheUpgradeMarkerHoldsBackSoftwareBalloonsOnly)
{
    vexo::test::LogCapture log;
    vexo::test::writeDataFile("tmp/VexoUpgradeOngoing", "");
    // Twice the 10 s wait, so only the marker can explain the silence. The marker is empty here:
    // it holds back without naming an owner.
    run(20s, 3, true);
    EXPECT_TRUE(record->alerts.empty());
    EXPECT_TRUE(alerts.upgradeOngoing());
    EXPECT_TRUE(log.has(2, "Can't show new sw status information, as upgrade is currently ongoing!"));
    // The supervisor-lost balloon is not held back (a state balloon is shown
    // when no new-software reminder is due).
    EXPECT_EQ(msUntilAlert(1, false), 250);
    EXPECT_EQ(record->alerts, std::vector<int>{2});
    // Lets the supervisor-lost balloon run out its 7 s, so that its hiding is not taken for the
    // alert measured below.
    run(12s, 0);
    std::filesystem::remove(upgradeMarkerPath());
    // The tick at 250 ms sees that the marker is gone and starts the 10 s wait; the first tick
    // beyond 10250 ms is the one at 10500 ms.
    EXPECT_EQ(msUntilAlert(3, true), 10500) << "10 s after the tick that saw the marker gone";
    EXPECT_FALSE(alerts.upgradeOngoing());
    EXPECT_EQ(record->alerts.back(), 4);
}

TEST_F(Alerts, OnlyAMarkerWhoseProgramRunsHoldsBack)
{
    // A child that has exited and been waited for leaves an id that no process holds unless the
    // system hands it out again.
    const pid_t ended = [] {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        int status = 0;
        ::waitpid(child, &status, 0);
        return child;
    }();
    const struct {
        const char* name;
        std::string owner;
        bool holds;
    } cases[] = {
        {"this program", std::to_string(::getpid()), true},
        {"a program that crashed", std::to_string(ended), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vexo::test::writeDataFile("tmp/VexoUpgradeOngoing", c.owner);
        alerts.update(3, true);
        EXPECT_EQ(alerts.upgradeOngoing(), c.holds);
        EXPECT_EQ(upgradeMarkerExists(), c.holds);
        EXPECT_EQ(std::filesystem::exists(upgradeMarkerPath()), c.holds) << "a stale marker is removed";
        // The marker of the running owner is still there and would affect the next step; removing
        // one that is already gone does nothing.
        std::filesystem::remove(upgradeMarkerPath());
    }
    run(12s, 3, true);
    EXPECT_TRUE(alerts.newSoftwareShown()) << "nothing holds the reminder back for ever";
}

TEST_F(Alerts, WithoutAMenuTheFlagsAreStillSet)
{
    alerts.setTrayMenu(nullptr);
    // After 12 s the 10 s wait is over but the 7 s of showing are not, so showing() still holds.
    run(12s, 3, true);
    EXPECT_TRUE(alerts.newSoftwareShown());
    EXPECT_TRUE(alerts.showing());
    EXPECT_TRUE(record->alerts.empty());
}

} // namespace

/*
 * Runs the whole tray manager against a simulated service process, with a recording menu in place
 * of a real one. Time is driven by hand: each tick() moves the tray's clock and fires its timer,
 * and in that tick the tray evaluates its state, checks for software and carries out a requested
 * close. Connections and child processes run in real time, so tests wait for them and often tick
 * while waiting. The manager program is replaced by a child that logs its start and end.
 */
#include "tray_test_support.h"

#include <tray/tray_manager.h>
#include <tray/tray_menu_model.h>
#include <tray/upgrade_marker.h>

#include <core/file/config_reader.h>
#include <manager_core/ignored_versions.h>
#include <os/child_process.h>
#include <sim_service/service_process.h>
#include <sim_units/service_protocol.h>
#include <test_support/free_port.h>
#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>
#include <unit/inter_process_helper.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace JOX;
using namespace std::chrono_literals;
using vexo::test::childLog;
using vexo::test::waitUntil;

// Tests arrange the service, the record and the version first, then call makeTray(), and from
// there on move time only through tick().
class TrayFixture : public testing::Test {
protected:
    void SetUp() override
    {
        log_ = std::make_unique<vexo::test::LogCapture>(); // prepares the data folder
        port_ = vexo::test::useFreeServicePort();
        // From here on the timer fires only when a test says so.
        ASSERT_TRUE(JOXTimer::setMessageLoopBackend(&backend_));
    }
    void TearDown() override
    {
        // The tray must go first. Its timer has to be stopped before the backend can be taken
        // away, and the backend is a member that must not stay registered after the fixture is
        // gone.
        tray_.reset();
        EXPECT_TRUE(JOXTimer::setMessageLoopBackend(nullptr)) << "the tray timer was left running";
    }

    void startService()
    {
        ASSERT_TRUE(service_.start(sim::ServiceProcess::defaultProgram(), {"--port", std::to_string(port_)}));
    }

    void makeTray()
    {
        TrayManagerOptions options;
        options.clock = &clock_;
        // The menu and the fixture share the record, so a test can still read it after the tray
        // has destroyed its menu.
        options.menuFactory = [record = record_](ITrayManagerDelegate& delegate) {
            return std::make_unique<vexo::test::RecordingTrayMenu>(record, delegate);
        };
        // Reads newVersion_ at the time of each check, so a test only has to set it before the
        // tick in question. An empty string means that no newer version was found.
        options.softwareCheck = [this](SoftwareUpdateInfo& info, const UpdateReport&) {
            ++checks_;
            info.version = newVersion_;
            return !newVersion_.empty();
        };
        options.connectTimeout = 2000ms;
        // A short step keeps the runner thread quick, as it works in real time and not on the fake
        // clock.
        options.stepMs = 20;
        tray_ = std::make_unique<TrayManager>(options);
    }

    /// One tick of the tray timer, 250 ms later on the tray's clock.
    void tick()
    {
        // The clock moves before the timer fires, so the handler already sees the later time.
        // Firing must succeed, so call this only while the tray's timer is running.
        clock_.advance(250ms);
        ASSERT_TRUE(backend_.fire(250));
    }
    // Ticks on every poll, because the state is evaluated in a tick while the connections behind
    // it change on their own. How far the fake clock moves therefore depends on the number of
    // polls; tests that count time should use tick() directly.
    bool reaches(int state)
    {
        return waitUntil([&] {
            tick();
            return tray_->trayState() == state;
        });
    }
    /// Sends a frame to the simulated supervisor on a connection of its own.
    void toSupervisor(std::uint32_t type, std::vector<std::uint32_t> values = {})
    {
        const int fd = sim::connectLoopback(static_cast<std::uint16_t>(InterProcessHelper::getSupervisorPort()), 5000);
        ASSERT_GE(fd, 0);
        std::vector<std::uint8_t> payload;
        for (std::uint32_t v : values)
            sim::appendU32(payload, v);
        EXPECT_TRUE(sim::writeAll(fd, sim::encodeServiceFrame(type, payload)));
        ::close(fd);
    }
    // True once nobody serves the port any more, whether the connection is refused or closed
    // straight after being accepted.
    bool serviceRefuses()
    {
        return waitUntil([&] {
            const int fd = sim::connectLoopback(port_, 1000);
            if (fd < 0)
                return true;
            // A stopped service may accept and close at once.
            std::uint8_t byte = 0;
            ::shutdown(fd, SHUT_WR);
            timeval timeout{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            // recv() gives 0 only when the other side has closed. Running into the one-second
            // timeout gives -1, which counts as still being served, and the poll repeats.
            const bool closed = ::recv(fd, &byte, 1, 0) == 0;
            ::close(fd);
            return closed;
        });
    }
    // Counts only lines that begin with "start "; the "term" lines in the same log are left out.
    static std::size_t countStarts()
    {
        const auto lines = childLog();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("start ", 0) == 0; }));
    }

    std::unique_ptr<vexo::test::LogCapture> log_;
    std::uint16_t port_ = 0;
    ManualTimerBackend backend_;
    vexo::test::FakeTrayClock clock_;
    std::shared_ptr<vexo::test::TrayMenuRecord> record_ = std::make_shared<vexo::test::TrayMenuRecord>();
    sim::ServiceProcess service_;
    // TearDown() resets this explicitly. The software check uses newVersion_ and checks_, which
    // are declared later and would otherwise be destroyed before the tray.
    std::unique_ptr<TrayManager> tray_;
    std::string newVersion_;
    int checks_ = 0;
};

TEST_F(TrayFixture, StatesFollowTheServiceAndItsSupervisor)
{
    startService();
    makeTray();
    EXPECT_EQ(tray_->trayState(), TrayState::NotEvaluated);
    // The constructor already builds a menu, before the tray is shown and before any state is
    // known.
    ASSERT_EQ(record_->builds.size(), 1u);
    EXPECT_EQ(record_->builds[0].state, TrayState::NotEvaluated);
    EXPECT_EQ(record_->icon, "icon_green_red");
    ASSERT_TRUE(tray_->startTrayGui());
    EXPECT_EQ(record_->created, 1);

    tick();
    EXPECT_NE(tray_->trayState(), TrayState::NotEvaluated) << "evaluated at the first tick";
    EXPECT_EQ(record_->builds.size(), 2u) << "and the menu rebuilt";
    ASSERT_TRUE(reaches(TrayState::Normal));
    EXPECT_EQ(record_->icon, "icon_green_white");

    toSupervisor(sim::ServiceMessage::ScriptIncompatible, {1});
    ASSERT_TRUE(reaches(TrayState::SoftwareMismatch));
    // Index 3 is the first entry after "Open VexoManager", "Service" and the separator, which is
    // where a state's notice appears.
    EXPECT_EQ(record_->texts()[3], "Firmware Mismatch - upgrade!");

    // The incompatibility set above is still in force, so this tests which of the two takes
    // precedence.
    toSupervisor(sim::ServiceMessage::ScriptAlarm, {sim::ServiceAlarm::DuplicateIds, 1});
    ASSERT_TRUE(reaches(TrayState::IdMismatch)) << "the ID alarm wins over the incompatibility";
    EXPECT_EQ(record_->texts()[3], "Vexo ID Mismatch - change!");

    ASSERT_TRUE(record_->click("Stop"));
    ASSERT_TRUE(reaches(TrayState::ServiceLost)) << "the alarm counts only while both are connected";
    EXPECT_EQ(record_->icon, "icon_red_white");
    EXPECT_TRUE(serviceRefuses());

    ASSERT_TRUE(record_->click("Start"));
    // The alarm was kept while the service was down and counts again once both connections are
    // back.
    ASSERT_TRUE(reaches(TrayState::IdMismatch));

    EXPECT_EQ(service_.stop(), 0);
    // The simulated process served both ports, so both connections are lost now; the missing
    // supervisor is the one that is shown.
    ASSERT_TRUE(reaches(TrayState::SupervisorLost));
    EXPECT_EQ(record_->icon, "icon_black_white");
    EXPECT_EQ(record_->texts()[3], "Vexo Supervisor is disconnected");
}

TEST_F(TrayFixture, TheSupervisorsQuitClosesTheTrayWithinATick)
{
    auto& log = *log_;
    startService();
    makeTray();
    ASSERT_TRUE(tray_->startTrayGui());
    ASSERT_TRUE(reaches(TrayState::Normal));
    toSupervisor(sim::ServiceMessage::Terminate);
    // No ticks while waiting: the request arrives through the client alone, and the tray is
    // destroyed only in the tick that follows.
    ASSERT_TRUE(waitUntil([&] { return tray_->closeRequested(); }));
    EXPECT_TRUE(log.has(2, "QUIT requested by external process!"));
    tick();
    EXPECT_TRUE(tray_->isDestroyed());
    EXPECT_EQ(record_->destroyed, 1);
    EXPECT_FALSE(tray_->isRunning()) << "the runner was stopped";
    EXPECT_FALSE(tray_->serviceClient().isConnected());
    tray_->runMainLoop(); // the loop ends at once; a second destroy changes nothing
    EXPECT_EQ(record_->destroyed, 1);
}

TEST_F(TrayFixture, ALoopThatEndsAnotherWayStillStopsEverything)
{
    startService();
    makeTray();
    ASSERT_TRUE(tray_->startTrayGui());
    ASSERT_TRUE(reaches(TrayState::Normal));
    EXPECT_TRUE(tray_->isRunning());
    // Makes the menu's loop end without Quit or a close request, so the cleanup has to come from
    // runMainLoop() itself.
    record_->loopEnded = true;
    tray_->runMainLoop();
    EXPECT_TRUE(tray_->isDestroyed());
    EXPECT_FALSE(tray_->isRunning()) << "the runner thread was joined";
    EXPECT_FALSE(tray_->serviceClient().isConnected());
    EXPECT_FALSE(tray_->supervisorClient().isConnected());
    EXPECT_EQ(record_->destroyed, 1);
    EXPECT_EQ(JOXTimer::activeIntervals(false), 0u) << "the tray timer was stopped";
}

TEST_F(TrayFixture, QuitInsideTheUiLoopKeepsThePumpingMenuAliveUntilItReturns)
{
    makeTray();
    ASSERT_TRUE(tray_->startTrayGui());
    int pumps = 0;
    // Runs inside the menu's own pump. Destroying the tray there must not delete the menu object
    // whose function is still on the stack.
    record_->duringPump = [&] {
        // The loop runs the tray's ticks; in the second pass Quit is clicked
        // and the tick right after destroys the tray inside the pump.
        if (++pumps == 2)
            record_->click("Quit");
        tick();
    };
    tray_->runMainLoop();
    // The loop must notice the destroyed tray and not begin a third pass.
    EXPECT_EQ(pumps, 2);
    EXPECT_TRUE(tray_->isDestroyed());
    EXPECT_FALSE(record_->deletedWhilePumping);
    EXPECT_EQ(tray_->trayMenu(), nullptr);
}

TEST_F(TrayFixture, StopWithoutSupervisorAsksTheServiceToStopItself)
{
    auto& log = *log_;
    startService();
    makeTray();
    // The fallback uses the connection to the service, so that has to be up before Stop is
    // requested.
    ASSERT_TRUE(waitUntil([&] { return tray_->serviceClient().isConnected(); }));
    // The port file now names a port nobody listens on.
    vexo::test::writeDataFile("queues/vexo_supervisor_file.dat", std::to_string(vexo::test::freeTcpPort()) + "\n");
    tray_->onTrayOperation(TrayOperation::Stop);
    EXPECT_TRUE(log.has(3, "Supervisor is disconnected, we try to terminate service via Vexo."));
    EXPECT_TRUE(serviceRefuses());
    // An unknown operation is only logged.
    tray_->onTrayOperation(42);
    EXPECT_TRUE(log.has(2, "Operation unknown: 42"));
}

TEST_F(TrayFixture, WithoutATrayTheStartFails)
{
    auto& log = *log_;
    // Must be set before startTrayGui(), which then fails and leaves the runner stopped.
    record_->trayAvailable = false;
    makeTray();
    EXPECT_FALSE(tray_->startTrayGui());
    EXPECT_TRUE(log.has(3, "failed to create tray"));
    EXPECT_TRUE(log.has(1, "Can't initialize tray - this application will terminate."));
    EXPECT_FALSE(tray_->isRunning());
}

TEST_F(TrayFixture, OpeningTwiceEndsTheFirstManagerAndQuitEndsTheSecond)
{
    vexo::test::installManagerStandIn();
    makeTray();
    tray_->onTrayOperation(TrayOperation::OpenManager);
    ASSERT_TRUE(waitUntil([&] { return countStarts() == 1; }));
    tray_->onTrayOperation(TrayOperation::OpenManager);
    ASSERT_TRUE(waitUntil([&] { return countStarts() == 2; }));
    auto lines = childLog();
    // The log holds start of the first, end of the first and start of the second, in this order.
    ASSERT_EQ(lines.size(), 3u);
    // Skips the six characters of "start ". No arguments were passed, so what remains is just the
    // process id.
    const std::string first = lines[0].substr(6);
    EXPECT_EQ(lines[1], "term " + first) << "the first ended before the second started";
    record_->click("Quit");
    // The click only requests the close; this tick destroys the tray and ends the second manager.
    tick();
    EXPECT_TRUE(tray_->isDestroyed());
    lines = childLog();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "term " + lines[2].substr(6));
}

TEST_F(TrayFixture, UpgradeModesPassTheirArgument)
{
    vexo::test::installManagerStandIn();
    makeTray();
    struct Case {
        int operation;
        const char* suffix;
    };
    for (const Case c : {Case{TrayOperation::FirmwareUpgrade, " --upgrade"}, Case{TrayOperation::NewSoftware, " --swupgrade"},
                         Case{TrayOperation::OpenManager, ""}}) {
        // Each operation replaces the manager of the round before, so starts are counted relative
        // to this point.
        const auto before = countStarts();
        tray_->onTrayOperation(c.operation);
        ASSERT_TRUE(waitUntil([&] { return countStarts() == before + 1; }));
        const auto lines = childLog();
        const auto& started = lines.back();
        EXPECT_EQ(started.substr(started.size() - std::string(c.suffix).size()), c.suffix);
        // The suffix check holds for anything when the suffix is empty. This one makes sure that a
        // plain open passes no option at all.
        EXPECT_EQ(started.find("--", 6) == std::string::npos, std::string(c.suffix).empty());
    }
}

TEST_F(TrayFixture, ARunningFirmwareUpgradeIsNeverCutShort)
{
    auto& log = *log_;
    vexo::test::installManagerStandIn();
    makeTray();
    tray_->onTrayOperation(TrayOperation::FirmwareUpgrade);
    ASSERT_TRUE(waitUntil([&] { return countStarts() == 1; }));
    const int pid = std::stoi(childLog()[0].substr(6));
    // The marker appears only after the manager is running. While it exists, the tray neither ends
    // that manager nor starts another.
    vexo::test::writeDataFile("tmp/VexoUpgradeOngoing", "");
    for (int operation : {TrayOperation::OpenManager, TrayOperation::FirmwareUpgrade, TrayOperation::NewSoftware})
        tray_->onTrayOperation(operation);
    tray_->markForClose();
    tick();
    EXPECT_TRUE(tray_->isDestroyed());
    // Destroying the object is a second chance to end the child, so it is included before the log
    // is checked.
    tray_.reset();
    EXPECT_EQ(childLog().size(), 1u) << "nothing ended, nothing started";
    // The upgrade has outlived the tray, so the test has to end the process itself.
    EXPECT_TRUE(vexo::test::processAlive(pid));
    EXPECT_TRUE(log.has(2, "VexoManager is left running."));
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(waitUntil([&] { return !vexo::test::processAlive(pid); }));
}

TEST_F(TrayFixture, AManagerStartedOutsideTheTrayIsUntouched)
{
    vexo::test::installManagerStandIn();
    // The same program as the tray would start, but without the tray's knowledge. The tray must
    // end only the child it started itself, not others of the same name.
    auto outside = vexo::os::ChildProcess::spawn({vexo::test::dataFolder() + "bin/VexoManager"});
    ASSERT_TRUE(outside.started());
    ASSERT_TRUE(waitUntil([&] { return countStarts() == 1; }));
    makeTray();
    tray_->onTrayOperation(TrayOperation::OpenManager);
    ASSERT_TRUE(waitUntil([&] { return countStarts() == 2; }));
    tray_->onTrayOperation(TrayOperation::Quit);
    tick();
    EXPECT_TRUE(outside.running());
    const auto lines = childLog();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "term " + std::to_string(outside.pid())), 0);
    (void)outside.terminate();
}

TEST_F(TrayFixture, TheManagerBesideTheProgramWhenTheDataFolderHasNone)
{
    EXPECT_EQ(std::filesystem::path(managerProgramPath()).filename(), "VexoManager");
    EXPECT_NE(managerProgramPath(), vexo::test::dataFolder() + "bin/VexoManager");
    vexo::test::installManagerStandIn();
    EXPECT_EQ(managerProgramPath(), vexo::test::dataFolder() + "bin/VexoManager");
}

TEST_F(TrayFixture, ANewerVersionShowsItsEntryAndOnceTheBalloonAndWritesTheStamp)
{
    auto& log = *log_;
    // 3 is neither never, weekly nor monthly, so the reminder is due at once, whatever the age of
    // the stamp.
    ASSERT_TRUE(ConfigReader::getInstance()->setValue("core/new_version_check", "3", ConfigSource::User));
    newVersion_ = "20.0.1";
    makeTray();
    tick();
    EXPECT_EQ(checks_, 1);
    EXPECT_TRUE(tray_->newVersionAvailable());
    EXPECT_TRUE(log.has(3, "New version is available new menu will be shown!"));
    EXPECT_TRUE(record_->builds.back().newVersion);
    // Read after the first tick, when the version is known but the balloon has not yet been shown.
    // The changed stamp below proves that the save came later.
    const auto stampBefore = vexo::test::readTextFile(SoftwareCheckSchedule::timeStampPath());
    // 80 ticks are 20 seconds on the tray's clock: long enough for the balloon to come, and to
    // show that it does not come again.
    for (int i = 0; i < 80; ++i)
        tick();
    EXPECT_EQ(std::count(record_->alerts.begin(), record_->alerts.end(), 4), 1);
    EXPECT_EQ(vexo::test::LogCapture::count(log.lines(), 3, "Updating new time stamp for SW upgrade notification"), 1u);
    EXPECT_NE(vexo::test::readTextFile(SoftwareCheckSchedule::timeStampPath()), stampBefore);
    EXPECT_EQ(checks_, 1) << "no further check once a newer version is known";
}

TEST_F(TrayFixture, SoftwareChecksRunAtTheFirstTickThenEveryTenMinutesAndIgnoredVersionsDoNotCount)
{
    auto& log = *log_;
    // Must be on the list before the first tick, which already runs a check.
    IgnoredVersions::addIgnored("20.0.1");
    newVersion_ = "20.0.1";
    makeTray();
    tick();
    EXPECT_EQ(checks_, 1);
    EXPECT_FALSE(tray_->newVersionAvailable());
    EXPECT_TRUE(log.has(3, "Version 20.0.1 is in the ignore list - skipping."));
    // 2399 ticks of 250 ms are 599.75 seconds after the first check, a quarter of a second short
    // of the interval.
    for (int i = 0; i < 2399; ++i) // 600 s minus the first tick
        tick();
    EXPECT_EQ(checks_, 1);
    // Two ticks carry the clock to 600 and then 600.25 seconds, so the test does not depend on
    // whether the limit itself already counts.
    tick();
    tick();
    // An ignored version does not end the checking, unlike a newer version that was accepted.
    EXPECT_EQ(checks_, 2);
    EXPECT_TRUE(log.has(3, "SW Check time out passed - let's proceed."));
}

} // namespace

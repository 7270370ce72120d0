// VexoControl as a program on a private X server (one per test process),
// with trayer as the system tray and the simulated service as a process:
// the icon's pixels, a real click on it, the command line, the single
// instance, signals.
#include <core/file/config_reader.h>
#include <core/file/file_helpers.h>
#include <os/child_process.h>
#include <sim_service/service_process.h>
#include <test_support/free_port.h>
#include <test_support/log_capture.h>
#include <test_support/run_program.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using vexo::os::ChildProcess;
using vexo::test::waitUntil;

std::string program()
{
    return std::string(VEXO_TEST_BIN) + "/VexoControl";
}

/// Counts of the icons' colours in the top rows of the screen.
struct TrayPixels {
    long green = 0;
    long red = 0;
    long white = 0;
    // Bounds of all counted pixels together; -1 means that none was seen, since 0 is a real
    // coordinate.
    long minX = -1, maxX = -1, minY = -1, maxY = -1;
    bool any() const { return green + red + white > 0; }
};

// Each channel may be off by up to 39. For a wanted red value of 0x1e, which is 30, anything from
// 0 to 69 matches.
bool near(const unsigned char* p, int r, int g, int b)
{
    return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
}

/// A picture of the screen (xwd, converted to PPM) read back.
TrayPixels trayPixels()
{
    // Returned unfilled when a step fails, which reads like a screen without icon colours, so a
    // caller that polls simply takes another picture.
    TrayPixels found;
    const std::string xwdFile = vexo::test::dataFolder() + "screen.xwd";
    const std::string ppmFile = vexo::test::dataFolder() + "screen.ppm";
    // The order of the tests matters: the exit status is looked into only after the program has
    // started and been waited for.
    auto xwd = ChildProcess::spawn({"xwd", {"-root", "-silent", "-out", xwdFile}, std::nullopt, true});
    if (!xwd.started() || !xwd.wait() || !xwd.exitStatus()->exitedWith(0))
        return found;
    auto convert = ChildProcess::spawn({"/usr/bin/convert", {"xwd:" + xwdFile, "-depth", "8", "ppm:" + ppmFile}});
    if (!convert.started() || !convert.wait() || !convert.exitStatus()->exitedWith(0))
        return found;
    std::ifstream in(ppmFile, std::ios::binary);
    // Header fields, skipping the comment lines the converter writes.
    const auto field = [&in] {
        std::string token;
        // A word that begins with # is dropped with the rest of its line, and the next word is
        // tried. If the header ends early, atoi turns what is left into 0 and the check below
        // rejects it.
        while (in >> token && token[0] == '#') {
            std::string rest;
            std::getline(in, rest);
        }
        return token;
    };
    const std::string magic = field();
    const int width = std::atoi(field().c_str());
    const int height = std::atoi(field().c_str());
    const int maximum = std::atoi(field().c_str());
    // In a binary PPM a single whitespace byte separates the maximum from the pixels. Left unread,
    // it would shift every colour by one byte.
    in.get();
    // A maximum of 255 means one byte per channel, which the three bytes per pixel below rely on.
    if (magic != "P6" || maximum != 255 || width <= 0 || height <= 0)
        return found;
    // The panel sits at the top edge and is 24 pixels high, so these rows hold the icon, and
    // colours further down the screen do not count.
    const int rows = std::min(height, 48);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * rows * 3);
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows follow each other without padding: in a picture 800 wide, x 5 of row 2 begins
            // at byte (2 * 800 + 5) * 3 = 4815.
            const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            // Black falls through to the last branch, so an icon with a black ring is counted by
            // its white centre only.
            bool icon = true;
            if (near(p, 0x1e, 0x9e, 0x3a))
                ++found.green;
            else if (near(p, 0xd0, 0x18, 0x18))
                ++found.red;
            else if (p[0] > 230 && p[1] > 230 && p[2] > 230)
                ++found.white;
            else
                icon = false;
            if (icon) {
                // The minimum needs a case for the first pixel, because -1 would win against every
                // coordinate. The maximum does not, because -1 loses against them all.
                found.minX = found.minX < 0 ? x : std::min<long>(found.minX, x);
                found.maxX = std::max<long>(found.maxX, x);
                found.minY = found.minY < 0 ? y : std::min<long>(found.minY, y);
                found.maxY = std::max<long>(found.maxY, y);
            }
        }
    return found;
}

// Holds the processes of one test. Panel, service and tray are started by the test itself, so it
// can leave one out and check what the program does without it.
class TrayProgram : public testing::Test {
protected:
    void SetUp() override
    {
        log_ = std::make_unique<vexo::test::LogCapture>();
        port_ = vexo::test::freeTcpPort();
        // Written before any program starts: the tray and the command-line runs are given no port,
        // so they depend on this setting, while startService() passes the same number as an
        // argument.
        ASSERT_TRUE(JOX::ConfigReader::getInstance()->setValue("network/service-port", std::to_string(port_),
                                                               JOX::ConfigSource::User));
    }
    void TearDown() override
    {
        // The tray ends before the panel that holds its icon, so it does not lose its system tray
        // while it is still running.
        if (tray_.started())
            (void)tray_.terminate(10s);
        if (trayer_.started())
            (void)trayer_.terminate(5s);
    }
    void startTrayer()
    {
        trayer_ = ChildProcess::spawn(
            {"trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"}, std::nullopt, true});
        ASSERT_TRUE(trayer_.started()) << trayer_.error();
        // A started process is not enough. A tray program that comes up before the panel finds no
        // system tray and ends, so this waits until a window of the panel's class can be found.
        ASSERT_TRUE(waitUntil([] {
            auto search = ChildProcess::spawn({"xdotool", {"search", "--class", "trayer"}, std::nullopt, true});
            return search.started() && search.wait() && search.exitStatus()->exitedWith(0);
        }));
    }
    void startService() { ASSERT_TRUE(service_.start(JOX::sim::ServiceProcess::defaultProgram(), {"--port", std::to_string(port_)})); }
    void startTray()
    {
        // Returns when the process exists, not when its icon shows, so the tests then poll the
        // pixels or wait for the program to end.
        tray_ = ChildProcess::spawn({program()});
        ASSERT_TRUE(tray_.started()) << tray_.error();
    }
    std::string logText() const
    {
        // Each line keeps a line break at its end, so a searched text without one can match only
        // within a single line.
        std::string all;
        for (const auto& line : log_->lines())
            all += line + "\n";
        return all;
    }
    bool logged(const std::string& text) const { return logText().find(text) != std::string::npos; }

    std::unique_ptr<vexo::test::LogCapture> log_;
    std::uint16_t port_ = 0;
    ChildProcess trayer_;
    ChildProcess tray_;
    JOX::sim::ServiceProcess service_;
};

TEST_F(TrayProgram, TheIconEmbedsAndItsPixelsFollowTheState)
{
    startTrayer();
    startService();
    startTray();
    // Normal: green ring, white centre.
    ASSERT_TRUE(waitUntil([] {
        // The other ring colour has to be absent too, so a picture of the icon in an earlier state
        // does not pass and another one is taken.
        const auto p = trayPixels();
        return p.green > 50 && p.white > 20 && p.red == 0;
    }, 20s));
    // Service stopped through the command line: red ring.
    EXPECT_EQ(vexo::test::runProgram({program(), "--stop"}).exitCode, 0);
    EXPECT_TRUE(waitUntil([] {
        const auto p = trayPixels();
        return p.red > 50 && p.green == 0;
    }, 20s));
    // Supervisor gone: black ring, white centre.
    EXPECT_EQ(service_.stop(), 0);
    // The process itself has ended now, whereas the stop command only stopped the service inside
    // it. The white pixels are needed as well, since an empty panel or a failed picture shows no
    // red and no green either.
    EXPECT_TRUE(waitUntil([] {
        const auto p = trayPixels();
        return p.white > 20 && p.red == 0 && p.green == 0;
    }, 20s));
}

TEST_F(TrayProgram, ARealRightClickOpensTheMenuAndTheKeyboardPicksQuit)
{
    startTrayer();
    startService();
    startTray();
    TrayPixels icon;
    ASSERT_TRUE(waitUntil([&] {
        icon = trayPixels();
        return icon.green > 50;
    }, 20s));
    // The middle of the coloured area: bounds of 780 and 798 give 789. More than 50 green pixels
    // were found, so the bounds are set.
    const long x = (icon.minX + icon.maxX) / 2;
    const long y = (icon.minY + icon.maxY) / 2;
    // The pointer first goes below the panel and then onto the icon, so it enters the icon from
    // outside wherever it was before. Button 3 is the right one.
    auto click = ChildProcess::spawn({"xdotool",
                                      {"mousemove", "0", "300", "mousemove", std::to_string(x), std::to_string(y),
                                       "click", "3"},
                                      std::nullopt,
                                      true});
    ASSERT_TRUE(click.started() && click.wait());
    // The menu is open when a menu window shows; then Up selects its last
    // entry (Quit) and Return picks it.
    ASSERT_TRUE(waitUntil([] {
        auto search = ChildProcess::spawn({"xdotool", {"search", "--onlyvisible", "--name", ".*"}, std::nullopt, true});
        return search.started() && search.wait() && search.exitStatus()->exitedWith(0);
    }));
    // A menu that is visible may not have the keyboard yet. Keys sent too early would miss it, and
    // the program would never be told to quit.
    std::this_thread::sleep_for(300ms);
    auto keys = ChildProcess::spawn({"xdotool", {"key", "Up", "Return"}, std::nullopt, true});
    ASSERT_TRUE(keys.started() && keys.wait());
    const auto ended = tray_.waitFor(20s);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->exitedWith(0));
    EXPECT_TRUE(logged("Quit process requested"));
    // The panel is still running, so icon colours that stayed would mean that the icon was not
    // taken out.
    EXPECT_TRUE(waitUntil([] { return !trayPixels().any(); }));
}

TEST_F(TrayProgram, WithoutASystemTrayTheProgramEndsQuietly)
{
    // No panel was started, so there is nothing to hold an icon. The exit code is still 0, and
    // only the log tells why the program ended.
    startTray();
    const auto ended = tray_.waitFor(20s);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->exitedWith(0));
    EXPECT_TRUE(logged("failed to create tray"));
    EXPECT_TRUE(logged("Can't start TrayManager - this application will terminate!"));
}

TEST_F(TrayProgram, ASecondTrayEndsAtOnceWhileTheFirstRunsAndSignalsActAsSaid)
{
    startTrayer();
    startTray();
    // The first tray has to be up before the second starts, or either of them could be the one
    // that gives way. No service runs here, so any icon colour will do.
    ASSERT_TRUE(waitUntil([] { return trayPixels().any(); }, 20s));
    auto second = ChildProcess::spawn({program()});
    ASSERT_TRUE(second.started());
    const auto secondEnd = second.waitFor(20s);
    ASSERT_TRUE(secondEnd);
    EXPECT_TRUE(secondEnd->exitedWith(0));
    EXPECT_TRUE(tray_.running());
    // An interrupt only writes the idle runner's lines.
    ::kill(tray_.pid(), SIGINT);
    EXPECT_TRUE(waitUntil([&] { return logged("Terminating runner DONE."); }));
    // The log line alone does not prove that the tray goes on; the pause gives one that was about
    // to end the time to do so before running() is asked.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(tray_.running());
    // A termination request closes it at its next tick.
    ::kill(tray_.pid(), SIGTERM);
    const auto ended = tray_.waitFor(20s);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->exitedWith(0));
    EXPECT_TRUE(logged("Application marked for close from the main thread."));
}

TEST_F(TrayProgram, TheSupervisorsQuitFromTheCommandLineClosesTheTray)
{
    startTrayer();
    startService();
    startTray();
    // Green shows that the tray already follows the running service, so the quit reaches it in its
    // normal state.
    ASSERT_TRUE(waitUntil([] { return trayPixels().green > 50; }, 20s));
    // This run is a separate process that talks to the supervisor. The tray started earlier gets
    // no signal from the test and has to end because of what the supervisor passes on.
    const auto run = vexo::test::runProgram({program(), "--terminate"});
    EXPECT_EQ(run.output, "TERMINATE requested\n");
    const auto ended = tray_.waitFor(20s);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->exitedWith(0));
    EXPECT_TRUE(logged("QUIT requested by external process!"));
    EXPECT_TRUE(waitUntil([] { return !trayPixels().any(); }));
}

bool noticeShown()
{
    // The pattern is anchored at both ends, so only a visible window with exactly this name
    // counts. A search that cannot be started reads as not shown.
    auto search = ChildProcess::spawn({"xdotool", {"search", "--onlyvisible", "--name", "^Notice$"}, std::nullopt, true});
    return search.started() && search.wait() && search.exitStatus()->exitedWith(0);
}

TEST_F(TrayProgram, WithoutANotificationServiceTheBalloonIsWxsOwnWindowForItsTime)
{
    // No service and no supervisor: the supervisor-lost balloon comes after
    // the hold-off; without a session bus the desktop's notification
    // service is missing, so wx's own window shows it.
    startTrayer();
    startTray();
    // The balloon has to be seen first: before it appears noticeShown() is false as well, and the
    // check that it was hidden would pass at once.
    ASSERT_TRUE(waitUntil([] { return noticeShown(); }, 30s));
    EXPECT_TRUE(waitUntil([] { return !noticeShown(); }, 30s)) << "hidden after its time";
    EXPECT_TRUE(tray_.running());
}

TEST_F(TrayProgram, TheCommandLineSendsItsCommandsInOrder)
{
    startService();
    // The unknown argument stands in the middle to show that it neither keeps the next command
    // from being sent nor changes the exit code.
    const auto run = vexo::test::runProgram({program(), "--stop", "--STOP", "--start"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "STOP requested\nParameter unknown: --STOP\nSTART requested\n");
    // Each on its own connection, in order: the service ran again at the end
    // (its log tells the order).
    std::string serviceLog;
    // Keeps each matching line from the service's own words on, so whatever the log puts in front
    // does not matter.
    for (const auto& line : log_->lines())
        if (line.find("Simulated service ") != std::string::npos)
            serviceLog += line.substr(line.find("Simulated service ")) + "\n";
    EXPECT_NE(serviceLog.find("Simulated service stopped"), std::string::npos);
    // Compares the last entry of each kind, since a search from the front could find an earlier
    // run of the service, before the stop.
    EXPECT_LT(serviceLog.rfind("Simulated service stopped"), serviceLog.rfind("Simulated service running"));
    EXPECT_EQ(service_.stop(), 0);
    // The service process has just been ended, so nothing answers on the port. The request is
    // still announced, as the line is printed whether or not it can be delivered.
    const auto unreachable = vexo::test::runProgram({program(), "--restart"});
    EXPECT_EQ(unreachable.exitCode, 0) << "an unreachable supervisor is no failure";
    EXPECT_EQ(unreachable.output, "RESTART requested\n");
}

} // namespace

/*
 * Runs a real child program through ProcessImpl and checks how it is started, stopped, released
 * and destroyed. The child reports to a log of its own with "start <pid>" plus its arguments and
 * "term <pid>", which childLog() reads back. The tests wait for the child's start line or its exit
 * before going on, because start() gives no sign of how far the child has come.
 */
#include "tray_test_support.h"

#include <tray/process_impl.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

using namespace JOX;
using vexo::test::childLog;
using vexo::test::waitUntil;

TEST(ProcessControl, StartsWithTheArgumentsAndStopEndsTheChild)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* line; ///< after "start <pid>"
    };
    // The log joins arguments with blanks, so "a b" and "--x" appear as " a b --x".
    for (const Case& c : {Case{{}, ""}, Case{{"--upgrade"}, " --upgrade"}, Case{{"a b", "--x"}, " a b --x"}}) {
        ProcessImpl process(vexo::test::recordingChildProgram(), c.arguments);
        EXPECT_FALSE(process.isActive()) << "nothing started yet";
        EXPECT_TRUE(process.start());
        const std::string started = "start " + std::to_string(process.pid()) + c.line;
        // Waits until the child runs its own code. A signal sent earlier could end it before it is
        // able to write its "term" line.
        ASSERT_TRUE(waitUntil([&] {
            const auto lines = childLog();
            return std::find(lines.begin(), lines.end(), started) != lines.end();
        }));
        EXPECT_TRUE(process.isActive());
        EXPECT_TRUE(process.stop());
        EXPECT_FALSE(process.isActive());
        const auto lines = childLog();
        EXPECT_EQ(lines.back(), "term " + std::to_string(process.pid())) << "asked to end, not killed";
        // pid() keeps the old number after stop(), which makes this check possible.
        EXPECT_FALSE(vexo::test::processAlive(process.pid()));
    }
}

TEST(ProcessControl, AChildThatEndedByItselfIsNotActiveAndStopIsHarmless)
{
    vexo::test::LogCapture log;
    ProcessImpl process(vexo::test::recordingChildProgram(), {"--exit", "0"});
    ASSERT_TRUE(process.start());
    // Nobody calls stop() here: isActive() has to notice by itself that the child has exited.
    ASSERT_TRUE(waitUntil([&] { return !process.isActive(); }));
    EXPECT_TRUE(log.has(1, "Process was marked as not active! Return code: 0"));
    EXPECT_TRUE(process.stop());
    EXPECT_FALSE(process.isActive());
}

// start() returns true even for a program that does not exist. Callers learn of the failure from
// isActive() and the log, and stop() still succeeds afterwards.
TEST(ProcessControl, AFailedStartIsLoggedAndReportedThroughIsActive)
{
    vexo::test::LogCapture log;
    ProcessImpl process(vexo::test::dataFolder() + "bin/missing", {});
    EXPECT_TRUE(process.start());
    EXPECT_FALSE(process.isActive());
    EXPECT_TRUE(log.has(1, "Couldn't create a process, error : "));
    // The system's error text stands between the two parts, so they are checked separately.
    EXPECT_TRUE(log.has(1, ", path: " + vexo::test::dataFolder() + "bin/missing"));
    EXPECT_TRUE(process.stop());
}

TEST(ProcessControl, AReleasedChildOutlivesItsObject)
{
    int pid = -1;
    {
        ProcessImpl process(vexo::test::recordingChildProgram(), {});
        ASSERT_TRUE(process.start());
        pid = process.pid();
        ASSERT_TRUE(waitUntil([&] { return !childLog().empty(); }));
        // After release() the object reports inactive at once, although the child goes on running.
        process.release();
        EXPECT_FALSE(process.isActive());
    }
    // The destructor has run by now and must have left the child alone, so the test has to kill it
    // itself.
    EXPECT_TRUE(vexo::test::processAlive(pid));
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(waitUntil([&] { return !vexo::test::processAlive(pid); }));
}

TEST(ProcessControl, TheDestructorEndsARunningChild)
{
    int pid = -1;
    {
        ProcessImpl process(vexo::test::recordingChildProgram(), {});
        ASSERT_TRUE(process.start());
        pid = process.pid();
        ASSERT_TRUE(waitUntil([&] { return !childLog().empty(); }));
    }
    // There is no waiting here: the child must be gone by the time the destructor returns.
    EXPECT_FALSE(vexo::test::processAlive(pid));
}

} // namespace

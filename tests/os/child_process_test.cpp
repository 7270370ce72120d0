/*
 * Drives ChildProcess with a helper program whose first argument picks what it does, and follows
 * the child from start to reaping. The two sides meet through files in a temporary folder: the
 * helper writes down the arguments or environment it received, or creates a ready file, and the
 * test polls for it. Tests with long deadlines pass a fake clock and read from it how long the
 * code believes it slept. Whether a child is really gone is checked by its process id, apart from
 * what the owner object reports.
 */
#include "os_test_support.h"

#include <os/child_process.h>

#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <pthread.h>

namespace fs = std::filesystem;

namespace {

using vexo::os::ChildProcess;
using vexo::os::test::processExists;
using vexo::os::test::startHelper;
using vexo::os::test::waitForEntries;

class ChildProcessTest : public testing::Test {
protected:
    // Starts a helper that waits to be stopped, once it is ready.
    ChildProcess startWaiting(const char* mode)
    {
        auto child = startHelper({mode, ready_});
        // Not an ASSERT, because a fatal assertion returns without a value and this method has to
        // return the child.
        EXPECT_TRUE(child.started()) << child.error();
        // Without this wait a signal could arrive before the helper has set itself up, and
        // "ignore-term" would die of the first SIGTERM.
        EXPECT_TRUE(vexo::test::waitUntil([&] { return fs::exists(ready_); }));
        return child;
    }

    // Must stay ahead of the two paths: members are initialised in declaration order and both read
    // this folder's path.
    vexo::test::TempFolder folder_;
    const std::string ready_ = folder_.path() + "ready";
    const std::string output_ = folder_.path() + "output";
};

TEST_F(ChildProcessTest, ArgumentsReachTheProgramUnchanged)
{
    // Blanks, quotes, shell operators and an empty string: a shell between the two programs would
    // split, expand or drop some of these.
    const std::vector<std::string> arguments{"plain", "two words", "; rm -rf ~", "$(id)", "", "'\"*?", "-x"};
    std::vector<std::string> request{"args", output_};
    request.insert(request.end(), arguments.begin(), arguments.end());
    auto child = startHelper(request);
    ASSERT_TRUE(child.started()) << child.error();
    const auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exitedWith(0));
    EXPECT_EQ(waitForEntries(output_), arguments);
}

TEST_F(ChildProcessTest, EnvironmentIsTheGivenOneOrTheCallers)
{
    const std::vector<std::string> given{"VEXO_PROBE=one two", "OTHER="};
    auto child = ChildProcess::spawn({.program = VEXO_OS_TEST_CHILD, .arguments = {"env", output_}, .environment = given});
    ASSERT_TRUE(child.wait());
    // Equality with the whole list shows that a given environment replaces the caller's instead of
    // adding to it.
    EXPECT_EQ(waitForEntries(output_), given);

    ::setenv("VEXO_INHERITED", "yes", 1);
    // Otherwise the entries of the first child could be read as those of the second.
    fs::remove(output_);
    auto inheriting = startHelper({"env", output_});
    ASSERT_TRUE(inheriting.wait());
    const auto entries = waitForEntries(output_);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "VEXO_INHERITED=yes"), entries.end());
    ::unsetenv("VEXO_INHERITED");
}

TEST_F(ChildProcessTest, ExitStatusIsReportedAndTheChildReaped)
{
    auto child = startHelper({"exit", "7"});
    ASSERT_TRUE(child.started()) << child.error();
    const pid_t pid = child.pid();
    // Nothing calls wait() before this, so polling running() alone has to collect the exit status
    // and reap the child.
    EXPECT_TRUE(vexo::test::waitUntil([&] { return !child.running(); }));
    ASSERT_TRUE(child.exitStatus());
    EXPECT_EQ(*child.exitStatus(), (vexo::os::ExitStatus{.exited = true, .code = 7, .signal = 0}));
    EXPECT_FALSE(processExists(pid)) << "no zombie left";
    // The child is already reaped, so wait() has to answer from the stored status.
    EXPECT_EQ(child.wait(), child.exitStatus());
}

TEST_F(ChildProcessTest, ProcessRunningTellsLiveIdsFromEndedOnes)
{
    auto ended = startHelper({"exit", "0"});
    ASSERT_TRUE(ended.started()) << ended.error();
    ASSERT_TRUE(ended.wait());
    // Process 1 normally belongs to another user and may not be signalled, but it still counts as
    // running. Zero and negative ids address groups of processes in kill(), so they must not pass
    // for a live process.
    const struct {
        const char* name;
        pid_t pid;
        bool running;
    } cases[] = {
        {"this process", vexo::os::currentProcessId(), true},
        {"init, another user's", 1, true},
        {"a child that ended and was reaped", ended.pid(), false},
        {"zero", 0, false},
        {"negative", -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vexo::os::processRunning(c.pid), c.running) << c.name;
}

TEST_F(ChildProcessTest, MissingProgramDoesNotStart)
{
    const std::string missing = folder_.path() + "no-such-program";
    auto child = ChildProcess::spawn({.program = missing});
    // A missing program shows up as a failed start with the path in the error, not as a child that
    // exits with some code.
    EXPECT_FALSE(child.started());
    EXPECT_NE(child.error().find(missing), std::string::npos) << child.error();
    EXPECT_FALSE(child.running());
    EXPECT_FALSE(child.wait());
    EXPECT_FALSE(ChildProcess::spawn({}).started());
}

TEST_F(ChildProcessTest, WaitGivesUpAtTheDeadlineAndTerminateEndsTheChild)
{
    auto child = startWaiting("sleep");
    vexo::os::test::FakeClock clock;
    // The 30 seconds pass on the fake clock only. Running out of time yields no status and leaves
    // the child alone.
    EXPECT_FALSE(child.waitFor(std::chrono::seconds(30), clock));
    EXPECT_GE(clock.slept(), std::chrono::seconds(30));
    EXPECT_TRUE(child.running());

    const auto status = child.terminate();
    ASSERT_TRUE(status);
    // Death by signal is kept apart from a normal exit: exited is false and the signal field holds
    // the number.
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, SIGTERM);
    EXPECT_FALSE(child.running());
    EXPECT_FALSE(processExists(child.pid()));
}

TEST_F(ChildProcessTest, AChildThatIgnoresTerminationIsKilledAfterTheGrace)
{
    auto child = startWaiting("ignore-term");
    vexo::os::test::FakeClock clock;
    const auto status = child.terminate(std::chrono::seconds(10), clock);
    ASSERT_TRUE(status);
    // SIGTERM had no effect, so the grace of 10 seconds on the fake clock has to run out before
    // SIGKILL follows.
    EXPECT_EQ(status->signal, SIGKILL);
    EXPECT_GE(clock.slept(), std::chrono::seconds(10));
    EXPECT_FALSE(processExists(child.pid()));
}

TEST_F(ChildProcessTest, ChildStartsWithDefaultSignalsWhateverTheCallerBlocks)
{
    // A program that waits for SIGTERM blocks it in every thread and may
    // ignore it; its children must still end on SIGTERM.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t previousMask;
    // A blocked signal and an ignored one both carry over into a program started by fork and exec,
    // so the spawn has to reset both.
    pthread_sigmask(SIG_BLOCK, &term, &previousMask);
    const auto previousHandler = std::signal(SIGTERM, SIG_IGN);
    auto child = startWaiting("sleep");
    // Handler and mask are put back before the first ASSERT, which could otherwise return early
    // and leave SIGTERM disabled for later tests.
    std::signal(SIGTERM, previousHandler);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    const auto status = child.terminate();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->signal, SIGTERM) << "not ended by the grace's SIGKILL";
}

TEST_F(ChildProcessTest, DestroyingTheOwnerStopsTheChild)
{
    pid_t pid = -1;
    {
        auto child = startWaiting("sleep");
        pid = child.pid();
        // The moved-from object no longer has a child, so only the destruction of the new owner at
        // the end of the block can stop it.
        ChildProcess moved = std::move(child);
        EXPECT_FALSE(child.running());
        EXPECT_TRUE(moved.running());
    }
    EXPECT_FALSE(processExists(pid));
}

TEST_F(ChildProcessTest, ADetachedChildRunsOnAndIsReapedWhenItEnds)
{
    pid_t pid = -1;
    {
        auto child = startWaiting("sleep");
        pid = child.pid();
        child.detach();
        EXPECT_FALSE(child.running());
        // A detached object has no child to act on: no status comes back, and the process is found
        // alive after the block.
        EXPECT_FALSE(child.terminate());
    }
    EXPECT_TRUE(processExists(pid));
    ::kill(pid, SIGTERM);
    // The process is still a child of this one, so its id disappears only once something here has
    // reaped it.
    EXPECT_TRUE(vexo::test::waitUntil([&] { return !processExists(pid); }));
}

} // namespace

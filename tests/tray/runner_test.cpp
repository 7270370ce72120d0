/*
 * Tests the loop that calls process() again and again with a pause between steps, through a
 * subclass that counts its steps. With detached set, start() returns and the steps run on another
 * thread; without it, start() blocks until another thread calls stop(). The tests watch the
 * counter to know how far the loop is, then stop it and look at the counter or the log.
 */
#include <tray/abstract_runner.h>

#include <test_support/log_capture.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

using namespace JOX;

class CountingRunner : public AbstractRunner {
public:
    // The count starts at 1, so the default of -1 never matches and no step throws.
    CountingRunner(std::uint32_t period, bool detached, int throwAt = -1)
        : AbstractRunner(period, detached), throwAt_(throwAt)
    {
    }
    // Stopping must happen here and not only in the base class: once this destructor is done,
    // steps and the process() override are gone, and a running loop would still use them.
    ~CountingRunner() override { stop(); }
    void process() override
    {
        const int n = ++steps;
        if (n == throwAt_)
            throw std::runtime_error("step failed");
    }
    // Atomic because the loop's thread writes it while the test's thread reads it.
    std::atomic<int> steps{0};

private:
    int throwAt_;
};

TEST(Runner, StopWithoutStartOnlyWritesItsLines)
{
    vexo::test::LogCapture log;
    CountingRunner runner(1000, true);
    runner.stop();
    EXPECT_FALSE(runner.isRunning());
    EXPECT_EQ(runner.steps, 0);
    const auto lines = log.lines();
    const long first = vexo::test::LogCapture::lineOf(lines, "Terminating runner...");
    const long done = vexo::test::LogCapture::lineOf(lines, "Terminating runner DONE.");
    ASSERT_GE(first, 0);
    EXPECT_GT(done, first);
}

TEST(Runner, StopEndsAPauseAtOnce)
{
    // A pause of an hour: the test can only end when stop wakes it.
    CountingRunner runner(3'600'000, true);
    runner.start();
    ASSERT_TRUE(vexo::test::waitUntil([&] { return runner.steps >= 1; }));
    runner.stop();
    EXPECT_FALSE(runner.isRunning());
    // Still one: being woken by stop() must not lead to a further step.
    EXPECT_EQ(runner.steps, 1);
}

TEST(Runner, PeriodZeroRunsStepsBackToBack)
{
    CountingRunner runner(0, true);
    runner.start();
    EXPECT_TRUE(vexo::test::waitUntil([&] { return runner.steps >= 1000; }));
    runner.stop();
}

TEST(Runner, AThrowingStepIsLoggedOnceAndTheNextStepRuns)
{
    vexo::test::LogCapture log;
    // Step 2 throws. Waiting for step 4 proves that the loop went on after the exception.
    CountingRunner runner(1, true, 2);
    runner.start();
    ASSERT_TRUE(vexo::test::waitUntil([&] { return runner.steps >= 4; }));
    runner.stop();
    EXPECT_EQ(vexo::test::LogCapture::count(log.lines(), 1,
                                            "Mostly unhandled exception in master monitor thread: step failed"),
              1u);
}

TEST(Runner, BlockingModeReturnsWhenAnotherThreadStops)
{
    vexo::test::LogCapture log;
    CountingRunner runner(1, false);
    // This thread must exist before start() is called, since start() does not return until the
    // thread has called stop().
    std::thread stopper([&] {
        (void)vexo::test::waitUntil([&] { return runner.steps >= 3; });
        runner.stop();
    });
    runner.start();
    stopper.join();
    EXPECT_GE(runner.steps, 3);
    EXPECT_TRUE(log.has(3, "Starts blocking mode, this method will end, when separate thread will call stop."));
}

TEST(Runner, TheIdleRunnerOnlyWritesItsStopLines)
{
    vexo::test::LogCapture log;
    DummyRunnerSingleton::getInstance()->stop();
    EXPECT_TRUE(log.has(3, "Terminating runner DONE."));
    EXPECT_FALSE(DummyRunnerSingleton::getInstance()->isRunning());
}

} // namespace

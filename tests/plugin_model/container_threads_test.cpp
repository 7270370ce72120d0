// The container is written from several threads (host, editor, unit link):
// every operation is atomic and sequences hold its lock.
#include "model_fixtures.h"

#include <plugin_model/param_container.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace JOX;
using vexo::test::channelContainer;

/// Runs `work` on `count` threads and joins them, or fails when they do not
/// finish within a generous deadline (a deadlock).
template <class Work>
void runThreads(int count, Work work)
{
    // Raised after the work has returned, so reaching count means that no thread can still be
    // waiting for a lock and the joins below end promptly.
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back([&, t] {
            // The thread number is captured by value because the loop goes on changing its
            // variable while the threads already run.
            work(t);
            ++finished;
        });
    const bool done = vexo::test::waitUntil([&] { return finished.load() == count; }, std::chrono::seconds(60));
    for (auto& thread : threads) {
        // Joining a deadlocked thread would hang the whole run, and destroying a joinable
        // std::thread ends the process, so stuck threads are detached and the failure can be
        // reported.
        if (done)
            thread.join();
        else
            thread.detach();
    }
    // A fatal assertion leaves only this helper. The calling test continues with its next
    // statement.
    ASSERT_TRUE(done) << "threads did not finish: deadlock";
}

// Four writers each own one channel while a reader keeps taking snapshots. A snapshot may show any
// step of the writing, but within one channel the six values must be equal.
TEST(ContainerThreads, ConcurrentWritersAndReadersKeepEveryChannelConsistent)
{
    auto c = channelContainer(4, {0, 1, 2, 3, 4, 5}, 2);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            const auto copy = c->clone();
            for (std::uint32_t ch = 0; ch < 4; ++ch) {
                // A channel's parameters are written together under the lock,
                // so one snapshot never shows them half written.
                const auto beans = copy->getCurrentChannelParamChangeBeans(ch);
                EXPECT_EQ(beans.size(), 6u);
                for (const auto& bean : beans)
                    EXPECT_EQ(bean.getValue(), beans.front().getValue()) << "channel " << ch;
            }
        }
    });
    runThreads(4, [&](int channel) {
        for (int i = 1; i <= 300; ++i) {
            // Held across all six writes. Without it a clone could fall between two of them and
            // show, say, 5/300 beside 4/300.
            const auto lock = c->lockState();
            for (std::uint32_t local = 0; local < 6; ++local)
                c->setParameterValue(c->channelBaseId(channel) + local, i / 300.0);
            c->setChannelName(channel, "Channel " + std::to_string(i));
        }
    });
    // The reader is stopped and joined before the final checks, so they run with no other thread
    // left. The last round writes 300 / 300.0, which is exactly 1.0.
    stop = true;
    reader.join();
    for (std::uint32_t ch = 0; ch < 4; ++ch) {
        for (std::uint32_t local = 0; local < 6; ++local)
            EXPECT_DOUBLE_EQ(c->getParameterValue(c->channelBaseId(ch) + local), 1.0);
        EXPECT_EQ(c->getChannelName(ch), "Channel 300");
    }
}

// The threads write 0.01 to 0.10 and 0.11 to 0.20. All twenty values differ, so every edit is a
// real change and gets recorded.
TEST(ContainerThreads, EditSequencesUnderTheLockLeaveAWalkableHistory)
{
    auto c = channelContainer(1, {5}, 1);
    runThreads(2, [&](int thread) {
        for (int i = 1; i <= 10; ++i) {
            const auto lock = c->lockState();
            const double value = (thread * 10 + i) / 100.0;
            // Reading the old value, writing the new one and recording the event form one unit. If
            // the other thread wrote in between, the history would hold a starting value that no
            // longer matched.
            c->setPreviousValue(5, c->getParameterValue(5));
            c->setParameterValue(5, value);
            c->addParameterEvent(5, value);
        }
    });
    // Which thread writes last is not determined, so the final value is read and not assumed.
    const double last = c->getParameterValue(5);
    int undos = 0;
    double previous = last;
    while (c->canUndo()) {
        c->undo();
        EXPECT_NE(c->getParameterValue(5), previous) << "every step restores another value";
        previous = c->getParameterValue(5);
        ++undos;
    }
    // The first edit records a before and an after event and the other nineteen add one each.
    // These 21 events stay below the limit of 60, so the walk gets back to the start.
    EXPECT_EQ(undos, 20);
    EXPECT_DOUBLE_EQ(c->getParameterValue(5), 0.0);
    while (c->canRedo())
        c->redo();
    EXPECT_DOUBLE_EQ(c->getParameterValue(5), last);
}

TEST(ContainerThreads, AGuardReleasesTheLockWhenItEndsOrIsAssignedOver)
{
    auto c = channelContainer(1, {5}, 1);
    ParamContainerLock none;
    EXPECT_FALSE(none.ownsLock());
    ParamContainerLock held = c->lockState();
    ParamContainerLock moved = std::move(held);
    EXPECT_FALSE(held.ownsLock());
    EXPECT_TRUE(moved.ownsLock());
    // The lock is recursive: the holding thread goes on using the container.
    c->setParameterValue(5, 0.25);
    // Assigning an empty guard over a holding one gives up the lock at once, without waiting for
    // the end of the scope.
    moved = ParamContainerLock{};
    EXPECT_FALSE(moved.ownsLock());
    // The check needs a second thread. This one could take the recursive lock again even if it had
    // never been released.
    runThreads(1, [&](int) { c->setParameterValue(5, 0.5); });
    {
        const auto scoped = c->lockState();
        c->setParameterValue(5, 0.75);
    }
    runThreads(1, [&](int) {
        auto again = c->lockState();
        EXPECT_TRUE(again.ownsLock());
    });
    EXPECT_DOUBLE_EQ(c->getParameterValue(5), 0.75);
}

// Each call involves two containers. If each took its own lock first, one thread would hold a and
// wait for b while the other held b and waited for a.
TEST(ContainerThreads, CopiesInBothDirectionsDoNotDeadlock)
{
    auto a = channelContainer(2, {5, 6}, 1);
    auto b = channelContainer(2, {5, 6}, 1);
    b->setParameterValue(5, 0.5);
    runThreads(2, [&](int thread) {
        for (int i = 0; i < 200; ++i) {
            if (thread == 0) {
                a->setCurrentConfiguration(b.get());
                (void)a->compare(b.get());
            } else {
                b->setCurrentConfiguration(a.get());
                (void)b->compare(a.get());
            }
        }
    });
    // Whichever copy runs first makes the two equal, and later copies in either direction keep
    // them so.
    EXPECT_TRUE(a->compare(b.get()));
}

} // namespace

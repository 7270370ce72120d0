/*
 * Checks how an edit entry goes from off to on, then released, then off again, using a clock that
 * moves only when a test advances it. The manager is built for a count of 100, so ids below 100
 * and ids from 100 up take two different storage paths. The state tests run once on each path. The
 * last test drives the second path from several threads and counts the entries they made.
 */
#include "test_clock.h"

#include <plugin_controller/param_edit_manager.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using JOX::ParamEditDebounce;
using JOX::ParamEditManager;
using namespace std::chrono_literals;

class EditManagerTest : public ::testing::Test {
protected:
    vexo::test::SteppedClock clock;
    // Declared after the clock it is built from: members are constructed in order and destroyed in
    // reverse, so the clock is there for the manager's whole life.
    ParamEditManager edits{100, clock};
};

TEST_F(EditManagerTest, ANewEntryIsOff)
{
    // 99 is the last id below the count and 100 the first one at it, so both sides of the boundary
    // are asked.
    for (std::uint32_t id : {0U, 99U, 100U, 2005U}) {
        EXPECT_TRUE(edits.isOff(id)) << id;
        EXPECT_FALSE(edits.isScheduledOff(id)) << id;
    }
}

// Both ids of the array and of the map go through the same states.
class EditStates : public EditManagerTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(EditStates, AnEndedEditIsReleasedFor250Milliseconds)
{
    const std::uint32_t id = GetParam();
    edits.on(id, ParamEditDebounce::HOST_OR_EDITOR);
    EXPECT_FALSE(edits.isOff(id));
    EXPECT_FALSE(edits.isScheduledOff(id));
    EXPECT_EQ(edits.getEntry(id).source(), ParamEditDebounce::HOST_OR_EDITOR);

    edits.scheduleOff(id);
    clock.advance(200ms);
    EXPECT_FALSE(edits.isOff(id));
    EXPECT_TRUE(edits.isScheduledOff(id));
    EXPECT_EQ(edits.getEntry(id).state(), ParamEditDebounce::RELEASED);

    // The two advances add up to 300 ms, which is past the release time, while the 200 ms before
    // fell short of it.
    clock.advance(100ms);
    EXPECT_TRUE(edits.isOff(id));
    EXPECT_EQ(edits.getEntry(id).state(), ParamEditDebounce::OFF);
}

TEST_P(EditStates, ALateScheduledOffCheckTurnsTheEntryOff)
{
    const std::uint32_t id = GetParam();
    edits.on(id, ParamEditDebounce::UNIT);
    edits.scheduleOff(id);
    clock.advance(300ms);
    EXPECT_FALSE(edits.isScheduledOff(id));
    // The state is read before isOff is called, so that call cannot be what turned the entry off.
    EXPECT_EQ(edits.getEntry(id).state(), ParamEditDebounce::OFF);
    EXPECT_TRUE(edits.isOff(id));
}

TEST_P(EditStates, ANewEditOverridesARelease)
{
    const std::uint32_t id = GetParam();
    edits.on(id, ParamEditDebounce::HOST_OR_EDITOR);
    edits.scheduleOff(id);
    edits.on(id, ParamEditDebounce::UNIT);
    // One second is well past the release time, so a release left pending by scheduleOff would
    // show as off here.
    clock.advance(1s);
    EXPECT_FALSE(edits.isOff(id));
    EXPECT_EQ(edits.getEntry(id).source(), ParamEditDebounce::UNIT);
}

INSTANTIATE_TEST_SUITE_P(ArrayAndMap, EditStates, ::testing::Values(5U, 2005U));

TEST_F(EditManagerTest, IdsAtOrAboveTheCountLiveInTheMap)
{
    (void)edits.isOff(99);
    EXPECT_EQ(edits.overflowSize(), 0U);
    (void)edits.isOff(100);
    (void)edits.isOff(2000);
    (void)edits.isOff(2000);
    // Asking is enough to make an entry: 100 and 2000 add one each, the repeated 2000 adds none,
    // and 99 is below the count.
    EXPECT_EQ(edits.overflowSize(), 2U);
    EXPECT_EQ(&edits.getEntry(2000), &edits.getEntry(2000));
}

// The unit link's threads and the main thread reach overflow ids together;
// run under the thread sanitizer this shows any unguarded map access.
TEST_F(EditManagerTest, OverflowEntriesAreMadeSafelyFromManyThreads)
{
    constexpr int Threads = 4;
    constexpr std::uint32_t Ids = 400;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            // The threads wait here until all have been created, so that their first accesses
            // overlap.
            while (!go)
                std::this_thread::yield();
            for (std::uint32_t i = 0; i < Ids; ++i) {
                // 7 and 400 share no factor, so each thread visits all 400 ids exactly once, and t
                // shifts where it starts. For t = 1 and i = 57 the sum is 400, which wraps to id
                // 2000.
                const std::uint32_t id = 2000 + (i * 7 + static_cast<std::uint32_t>(t)) % Ids;
                edits.on(id, ParamEditDebounce::UNIT);
                edits.scheduleOff(id);
                (void)edits.isOff(id);
            }
        });
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(edits.overflowSize(), Ids);
    // The clock stood still while the threads ran. Whichever thread turned an id on last also
    // scheduled it off afterwards, so none may still be on now.
    clock.advance(1s);
    for (std::uint32_t id = 2000; id < 2000 + Ids; ++id)
        ASSERT_TRUE(edits.isOff(id)) << id;
}

} // namespace

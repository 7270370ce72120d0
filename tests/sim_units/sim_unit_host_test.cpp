// The host of a scenario's units: routing by element ID, delayed replies
// from its timer thread, units that go away and come back, the entry list.
#include <sim_units/scenario.h>
#include <sim_units/sim_unit_host.h>
#include <unit/config_ext_set_request.h>
#include <unit/default_send_msg.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using namespace JOX;
using namespace JOX::sim;
using Bytes = std::vector<std::uint8_t>;

// The message writes its length through the reference argument, so serialize has to run before the
// size is used. The bytes are copied into a vector because the returned buffer goes away with this
// function.
Bytes bytesOf(IMessage& message)
{
    std::uint32_t size = 0;
    const auto frame = message.serialize(size);
    const auto* p = reinterpret_cast<const std::uint8_t*>(frame.get());
    return Bytes(p, p + size);
}

/// A hardware query to `id` numbered `sequence`: every unit answers it.
Bytes query(std::uint32_t id, std::uint8_t sequence)
{
    DefaultSendMsg request;
    EXPECT_TRUE(request.buildRequest(id, 0, 48, true));
    Bytes frame = bytesOf(request);
    // Byte 12 of a unit frame is its sequence number. The tests overwrite it so that a reply can
    // be matched to its request; at() throws if the frame is shorter than that.
    frame.at(12) = sequence;
    return frame;
}

Scenario scenarioOf(const std::string& text)
{
    Scenario scenario;
    std::string error;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a bad text is recorded as
    // a failure and the test goes on with an empty scenario.
    EXPECT_TRUE(Scenario::parse(text, scenario, error)) << error;
    return scenario;
}

/// What the host's sinks saw, with waits that end on the event.
class Sinks {
public:
    // The callbacks keep a pointer to this object. Create it before the host starts and stop the
    // host before it is destroyed.
    explicit Sinks(SimUnitHost& host)
    {
        host.setFrameSink([this](std::uint32_t id, Bytes frame) {
            // The host's timer thread delivers late replies while the test thread reads, so both
            // go through the mutex.
            std::lock_guard<std::mutex> lock(mutex_);
            frames_.push_back({id, std::move(frame)});
            wake_.notify_all();
        });
        host.setChangeSink([this] {
            std::lock_guard<std::mutex> lock(mutex_);
            ++changes_;
            wake_.notify_all();
        });
    }
    bool waitForFrames(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is tested before sleeping and after each wake, so frames that arrived
        // earlier count at once. The 30 seconds merely bound a failing run.
        return wake_.wait_for(lock, std::chrono::seconds(30), [&] { return frames_.size() >= count; });
    }
    bool waitForChanges(int count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return wake_.wait_for(lock, std::chrono::seconds(30), [&] { return changes_ >= count; });
    }
    std::vector<std::pair<std::uint32_t, Bytes>> frames()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns a copy made under the lock, which the test can examine while more frames arrive.
        return frames_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::pair<std::uint32_t, Bytes>> frames_;
    // Counts since construction and is not reset: one absence and return add two.
    int changes_ = 0;
};

std::vector<std::uint32_t> idsOf(const std::vector<ConnectionEntry>& entries)
{
    std::vector<std::uint32_t> ids;
    for (const ConnectionEntry& e : entries)
        ids.push_back(e.getElementId());
    return ids;
}

TEST(SimUnitHostTest, DelayedRepliesPilingUpWhileTheTimerWaitsArriveInOrder)
{
    // Every reply is late: the timer thread waits for the first one while
    // the later ones are scheduled and the list of timed work grows.
    SimUnitHost host(scenarioOf("unit id=1000 type=1\nfault unit=1000 kind=late-reply delay-ms=150\n"));
    Sinks sinks(host);
    host.start();
    // The number must stay below 256, since i + 1 is sent as a one-byte sequence number.
    constexpr int count = 100;
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(host.submit(1000, query(1000, static_cast<std::uint8_t>(i + 1))));
    ASSERT_TRUE(sinks.waitForFrames(count));
    const auto frames = sinks.frames();
    // The wait ends at a hundred or more, so the exact size is checked separately to catch a reply
    // sent twice.
    ASSERT_EQ(frames.size(), std::size_t{count});
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(frames[i].first, 1000u);
        // Replies are told apart by sequence alone: reply 0 must carry 1, reply 99 must carry 100.
        EXPECT_EQ(frames[i].second.at(12), i + 1) << "reply " << i;
    }
    host.stop();
}

struct OrderCase {
    const char* name;
    const char* scenario;
    std::vector<std::uint32_t> order;
};

class EntryOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(EntryOrderTest, EachChassisIsFollowedByItsModules)
{
    // The host is not started: the order of the entries is settled by the scenario alone, without
    // the timer thread.
    const SimUnitHost host(scenarioOf(GetParam().scenario));
    EXPECT_EQ(idsOf(host.entries()), GetParam().order);
}

// In the interleaved case the file order 1, 2, 21, 11, 5 becomes 1, 11, 2, 21, 5: chassis keep
// their order and pull their modules behind them. Module 31, whose parent is not in the scenario,
// moves behind unit 5.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, EntryOrderTest,
    testing::Values(
        OrderCase{"ModulesListedBeforeTheirChassis",
                  "unit id=11 type=22 parent=1 slot=0\nunit id=1 type=1\nunit id=12 type=22 parent=1 slot=1\n",
                  {1, 11, 12}},
        OrderCase{"TwoChassisInterleaved",
                  "unit id=1 type=1\nunit id=2 type=1\nunit id=21 type=22 parent=2 slot=0\n"
                  "unit id=11 type=22 parent=1 slot=0\nunit id=5 type=3\n",
                  {1, 11, 2, 21, 5}},
        OrderCase{"ModuleWithoutItsChassisComesLast",
                  "unit id=31 type=22 parent=3 slot=0\nunit id=1 type=1\nunit id=5 type=3\n", {1, 5, 31}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimUnitHostTest, EntryListIsKeptUntilAUnitOrTheSetChanges)
{
    SimUnitHost host(scenarioOf("unit id=1000 type=1\nunit id=1234 type=3\n"));
    Sinks sinks(host);
    host.start();
    const auto first = host.snapshot();
    // This compares the handles, not the contents, so an equal but rebuilt list would fail.
    EXPECT_EQ(host.snapshot(), first) << "nothing changed: the same list";

    host.unit(1234)->setPaired(0, true);
    const auto paired = host.snapshot();
    ASSERT_NE(paired, first);
    ASSERT_EQ(idsOf(*paired), (std::vector<std::uint32_t>{1000, 1234}));
    EXPECT_TRUE((*paired)[1].isUnitPaired(0)) << "a unit's own change shows";
    EXPECT_FALSE((*first)[1].isUnitPaired(0)) << "a list handed out never changes";

    // Gone for a while, then back: the list follows both times.
    host.unit(1234)->addFault({SimFault::Kind::Disconnect, 0, 100, 1});
    // The submit succeeds although this very request makes the unit vanish. The fault names
    // message type 0 and still strikes a query of type 48.
    ASSERT_TRUE(host.submit(1234, query(1234, 1)));
    EXPECT_EQ(idsOf(host.entries()), (std::vector<std::uint32_t>{1000}));
    EXPECT_FALSE(host.isPresent(1234));
    // An absent unit takes no request, and submit tells the caller by returning false.
    EXPECT_FALSE(host.submit(1234, query(1234, 2)));
    // The first change is the disconnect and the second the return after the fault's 100 ms, so
    // the checks below must wait for both.
    ASSERT_TRUE(sinks.waitForChanges(2));
    EXPECT_TRUE(host.isPresent(1234));
    EXPECT_EQ(idsOf(host.entries()), (std::vector<std::uint32_t>{1000, 1234}));
    host.stop();
}

TEST(SimUnitHostTest, RestartedUnitIsFoundUnderItsNewIdOnly)
{
    SimUnitHost host(scenarioOf("restart-delay-ms 50\nunit id=1000 type=1\nunit id=9 type=24\n"));
    Sinks sinks(host);
    host.start();
    const std::uint32_t newId = 4321;
    ConfigExtSetRequest set(0xFFFC, 9, 1);
    // Stores four bytes, the new ID. This has to come before the restart, which is what makes the
    // ID take effect.
    ASSERT_TRUE(set.push(0, 4, &newId));
    ASSERT_TRUE(host.submit(9, bytesOf(set)));
    // A restart (header-only request 18): the unit comes back under the ID
    // stored a moment ago.
    Bytes restart(13, 0);
    // Filled by hand: 1, then type 18, the addressed unit 9 at byte 4, the sender 0xFFFC low byte
    // first at byte 8 and the sequence at byte 12. Both length bytes stay zero.
    restart[0] = 1;
    restart[1] = 18;
    restart[4] = 9;
    restart[8] = 0xFC;
    restart[9] = 0xFF;
    restart[12] = 2;
    ASSERT_TRUE(host.submit(9, restart));
    ASSERT_TRUE(sinks.waitForChanges(2)) << "gone, then back";

    EXPECT_TRUE(host.isPresent(newId));
    EXPECT_FALSE(host.isPresent(9));
    // The old ID is gone for lookups too, so pointers must be fetched again under the new one.
    EXPECT_EQ(host.unit(9), nullptr);
    ASSERT_NE(host.unit(newId), nullptr);
    EXPECT_TRUE(host.submit(newId, query(newId, 3)));
    EXPECT_FALSE(host.submit(9, query(9, 4)));
    // The unit keeps its place behind the chassis under the new ID.
    EXPECT_EQ(idsOf(host.entries()), (std::vector<std::uint32_t>{1000, newId}));
    host.stop();
}

} // namespace

// A unit link's writes through a plug-in's proxy: each becomes the exact
// frame the unit expects (whole unit or wrapped for a virtual channel, byte
// or word entries), and once the sender queue is warm a write allocates
// nothing on the writer's thread.
#include <runtime/iconnection_manager.h>
#include <runtime/iunit_proxy.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context_ext.h>
#include <test_support/allocation_counter.h>
#include <unit/message_type.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace JOX;
using Frame = std::vector<std::uint8_t>;

constexpr std::uint32_t unitId = 2002;
constexpr std::uint32_t clientId = 4321;

/// The frame header {version, type, payload length, unit, client, sequence 0}.
Frame header(std::uint8_t type, std::uint16_t length)
{
    Frame f{1, type, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)};
    for (const std::uint32_t address : {unitId, clientId})
        for (int shift = 0; shift < 32; shift += 8)
            f.push_back(static_cast<std::uint8_t>(address >> shift));
    f.push_back(0);
    return f;
}

Frame with(Frame f, const Frame& payload)
{
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

class LinkSend : public testing::Test {
protected:
    void SetUp() override
    {
        RuntimeOptions options;
        options.mode = RuntimeOptions::Mode::Direct;
        options.scenarioText = "unit id=2002 type=24 slot=3\n";
        ASSERT_TRUE(VexoContextExt::configure(options));
        manager_ = VexoContext::getConnectionManager();
        ASSERT_TRUE(manager_->setup(0, 0, "sa", 0));
        ASSERT_TRUE(manager_->start());
        ASSERT_TRUE(vexo::test::waitUntil([&] { return manager_->getProxy(proxy_, unitId) && proxy_; }));
        proxy_->setClientId(clientId); // a plug-in's link proxy: writes are queued
    }
    void TearDown() override
    {
        proxy_.reset();
        if (manager_ != nullptr)
            manager_->release();
    }
    /// The unit's frames after the first `skip`, once it has `count` of them.
    std::vector<Frame> framesAfter(std::size_t skip, std::size_t count)
    {
        std::vector<Frame> frames;
        (void)vexo::test::waitUntil([&] {
            frames = SimulationControl::receivedFrames(unitId);
            return frames.size() >= skip + count;
        });
        return frames.size() >= skip ? std::vector<Frame>(frames.begin() + static_cast<std::ptrdiff_t>(skip), frames.end())
                                     : std::vector<Frame>{};
    }

    IConnectionManager* manager_ = nullptr;
    std::shared_ptr<IUnitProxy> proxy_;
};

struct SendCase {
    const char* name;
    std::function<bool(IUnitProxy&)> send;
    Frame expected;
};

void PrintTo(const SendCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::uint8_t bytePairs[] = {3, 30, 4, 40};
// Word entries as the executor packs them: {address, reserved, low, high}.
const std::uint8_t wordQuads[] = {6, 0xEE, 0x34, 0x12, 7, 0xEE, 0xA0, 0x0F};

class LinkSendFrames : public LinkSend, public testing::WithParamInterface<SendCase> {};

TEST_P(LinkSendFrames, EachWriteIsTheFrameTheUnitExpects)
{
    const std::size_t before = SimulationControl::receivedFrames(unitId).size();
    ASSERT_TRUE(GetParam().send(*proxy_));
    const auto frames = framesAfter(before, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runtime, LinkSendFrames,
    testing::Values(
        SendCase{"ByteForTheWholeUnit", [](IUnitProxy& p) { return p.sendParam(5, 43, 250, 1); },
                 with(header(MessageType::ParamChange, 4), {1, 0, 5, 43})},
        SendCase{"FlaggedByteKeepsItsType", [](IUnitProxy& p) { return p.sendParam(5, 7, 250, 70); },
                 with(header(MessageType::ParamChangeFlagged, 4), {1, 0, 5, 7})},
        SendCase{"ByteForAVirtualChannelIsWrapped", [](IUnitProxy& p) { return p.sendParam(5, 43, 2, 1); },
                 with(header(MessageType::ChannelWrapper, 6), {2, MessageType::ParamChange, 1, 0, 5, 43})},
        SendCase{"WordDropsTheReservedByte", [](IUnitProxy& p) { return p.sendHighParam(6, 0x1234, 250); },
                 with(header(MessageType::ParamChangeHigh, 5), {1, 0, 6, 0x34, 0x12})},
        SendCase{"ByteListAsItComes",
                 [](IUnitProxy& p) {
                     p.sendParamList(bytePairs, 2, 3, 1);
                     return true;
                 },
                 with(header(MessageType::ChannelWrapper, 8), {3, MessageType::ParamChange, 2, 0, 3, 30, 4, 40})},
        SendCase{"WordListAsItComes",
                 [](IUnitProxy& p) {
                     p.sendHighParamList(wordQuads, 2, 250);
                     return true;
                 },
                 with(header(MessageType::ParamChangeHigh, 8), {2, 0, 6, 0x34, 0x12, 7, 0xA0, 0x0F})}),
    [](const testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

TEST_F(LinkSend, AWarmWriteAllocatesNothingOnTheWritersThread)
{
    constexpr int Burst = 200;
    std::size_t expected = SimulationControl::receivedFrames(unitId).size();
    const auto burst = [&](std::size_t& allocations) {
        for (int i = 0; i < Burst; ++i) {
            const vexo::test::AllocationCounter counter;
            const bool queued = i % 2 == 0 ? proxy_->sendParam(5, static_cast<std::uint8_t>(i), 250, 1)
                                           : proxy_->sendHighParam(6, static_cast<std::uint16_t>(i * 100), 2);
            allocations += counter.count();
            if (!queued)
                return false;
        }
        expected += Burst;
        return vexo::test::waitUntil([&] { return SimulationControl::receivedFrames(unitId).size() >= expected; });
    };
    // The first burst gives the queue's slots and the frame pool their room
    // (as many frames as may wait at once); the same burst again takes
    // nothing new.
    std::size_t warming = 0;
    ASSERT_TRUE(burst(warming));
    std::size_t allocations = 0;
    ASSERT_TRUE(burst(allocations)) << "every write is queued and reaches the unit";
    EXPECT_EQ(allocations, 0u) << "the first burst took " << warming;
}

} // namespace

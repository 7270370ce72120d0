// The plug-in state over the host's state stream, and the VST2 chunk.
#include "message_fixtures.h"

#include <plugin_vst3/vst2_chunk.h>
#include <plugin_vst3/vst3_preset_manager.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_container.h>

#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace JOX;
using namespace JOX::Vst;
using vexo::test::LogCapture;
using vexo::test::MemoryStateStream;

std::unique_ptr<ParamContainer> smallContainer()
{
    auto container = std::make_unique<ParamContainer>(1);
    container->setParameterChannels(1);
    for (std::uint32_t id = 0; id < 3; ++id)
        EXPECT_TRUE(container->setParameterConfig(
            id, DefaultParameterConfig(0, "P" + std::to_string(id), "", true, static_cast<std::int32_t>(id), 0, 100,
                                       0, 1, 0, 0, 100, 0, 1, true)));
    container->sortParameters(false);
    container->setChannelCount(1);
    return container;
}

TEST(VST3PresetManager, StateRoundTripsThroughTheStream)
{
    auto saved = smallContainer();
    saved->setParameterValue(0, 0.25);
    saved->setParameterValue(2, 0.75);
    MemoryStateStream stream;
    VST3PresetManager manager;
    ASSERT_TRUE(manager.saveState(saved.get(), &stream));
    EXPECT_EQ(stream.writes, 1);
    ASSERT_FALSE(stream.bytes.empty());

    auto restored = smallContainer();
    VST3PresetManager reader;
    ASSERT_TRUE(reader.loadState(restored.get(), &stream));
    EXPECT_DOUBLE_EQ(restored->getParameterValue(0), 0.25);
    EXPECT_DOUBLE_EQ(restored->getParameterValue(2), 0.75);
    EXPECT_EQ(stream.position, stream.bytes.size()) << "the chunk is the whole state: no header, no trailer";
}

TEST(VST3PresetManager, NoStreamToLoadChangesNothing)
{
    auto container = smallContainer();
    container->setParameterValue(1, 0.5);
    VST3PresetManager manager;
    EXPECT_TRUE(manager.loadState(container.get(), nullptr));
    EXPECT_DOUBLE_EQ(container->getParameterValue(1), 0.5);
}

TEST(VST3PresetManager, SaveFailsWhenTheStreamDoesNotTakeEveryByte)
{
    const struct {
        const char* name;
        bool haveStream;
        bool refuse;
        std::optional<std::size_t> limit;
        bool saved;
    } cases[] = {
        {"Accepted", true, false, std::nullopt, true},
        {"Refused", true, true, std::nullopt, false},
        {"Short", true, false, 10, false},
        {"NoStream", false, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto container = smallContainer();
        MemoryStateStream stream;
        stream.refuseWrites = c.refuse;
        stream.writeLimit = c.limit;
        VST3PresetManager manager;
        EXPECT_EQ(manager.saveState(container.get(), c.haveStream ? &stream : nullptr), c.saved) << c.name;
    }
}

TEST(VST3PresetManager, CutOrDamagedStateFailsTheLoad)
{
    auto saved = smallContainer();
    MemoryStateStream full;
    VST3PresetManager manager;
    ASSERT_TRUE(manager.saveState(saved.get(), &full));
    const struct {
        const char* name;
        std::size_t keep;
    } cases[] = {{"Empty", 0}, {"FourBytes", 4}, {"HalfTheChunk", full.bytes.size() / 2}};
    for (const auto& c : cases) {
        MemoryStateStream cut;
        cut.bytes.assign(full.bytes.begin(), full.bytes.begin() + static_cast<std::ptrdiff_t>(c.keep));
        auto container = smallContainer();
        VST3PresetManager reader;
        EXPECT_FALSE(reader.loadState(container.get(), &cut)) << c.name;
    }
}

// VST2 chunk ---------------------------------------------------------------------

std::vector<std::uint8_t> chunkOf(std::int64_t c, std::int64_t k, std::size_t bodySize)
{
    std::vector<std::uint8_t> bytes(16 + bodySize, 0xAB);
    for (int i = 0; i < 8; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(c) >> (8 * i));
        bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(k) >> (8 * i));
    }
    return bytes;
}

TEST(Vst2Chunk, SizesMustFitTheChunk)
{
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool accepted;
        std::size_t component;
        std::size_t controller;
    } cases[] = {
        {"BothEmpty", chunkOf(0, 0, 0), true, 0, 0},
        {"ControllerOnly", chunkOf(0, 5, 5), true, 0, 5},
        {"BothWithSlack", chunkOf(2, 3, 9), true, 2, 3},
        {"ShorterThanHeader", std::vector<std::uint8_t>(15, 0), false, 0, 0},
        {"Nothing", {}, false, 0, 0},
        {"ControllerBeyondEnd", chunkOf(0, 6, 5), false, 0, 0},
        {"ComponentBeyondEnd", chunkOf(6, 0, 5), false, 0, 0},
        {"SumBeyondEnd", chunkOf(3, 3, 5), false, 0, 0},
        {"NegativeComponent", chunkOf(-1, 2, 5), false, 0, 0},
        {"NegativeController", chunkOf(0, -16, 5), false, 0, 0},
        {"SumOverflows", chunkOf(0x7FFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF, 5), false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto layout = parseVst2Chunk(c.bytes);
        ASSERT_EQ(layout.has_value(), c.accepted) << c.name;
        if (!layout)
            continue;
        EXPECT_EQ(layout->componentState.size(), c.component) << c.name;
        EXPECT_EQ(layout->controllerState.size(), c.controller) << c.name;
        EXPECT_EQ(layout->componentState.data(), c.bytes.data() + 16) << c.name;
        EXPECT_EQ(layout->controllerState.data(), c.bytes.data() + 16 + c.component) << c.name;
    }
}

TEST(Vst2Chunk, BuildThenParseGivesTheStatesBack)
{
    const std::vector<std::uint8_t> component{1, 2};
    const std::vector<std::uint8_t> controller{3, 4, 5, 6};
    std::vector<std::uint8_t> chunk(16 + component.size() + controller.size());
    buildVst2Chunk(component, controller, chunk.data());
    const auto layout = parseVst2Chunk(chunk);
    ASSERT_TRUE(layout);
    EXPECT_EQ(std::vector<std::uint8_t>(layout->componentState.begin(), layout->componentState.end()), component);
    EXPECT_EQ(std::vector<std::uint8_t>(layout->controllerState.begin(), layout->controllerState.end()), controller);
}

/// Records the order of what a restore does to the wrapper's halves.
class RecordingTarget : public IVst2RestoreTarget {
public:
    bool hasComponent() const override { return component; }
    bool hasController() const override { return controller; }
    bool takePendingControllerChange(std::uint32_t& id, double& normalized) override
    {
        if (pending.empty())
            return false;
        id = pending.front().first;
        normalized = pending.front().second;
        pending.pop_front();
        return true;
    }
    void setControllerParamNormalized(std::uint32_t id, double normalized) override
    {
        calls.push_back("param " + std::to_string(id) + "=" + std::to_string(normalized));
    }
    void setComponentState(std::span<const std::uint8_t> state) override
    {
        calls.push_back("processor state " + std::to_string(state.size()));
    }
    void setControllerComponentState(std::span<const std::uint8_t> state) override
    {
        calls.push_back("controller component state " + std::to_string(state.size()));
    }
    void setControllerState(std::span<const std::uint8_t> state) override
    {
        calls.push_back("controller state " + std::to_string(state.size()));
    }

    bool component = true;
    bool controller = true;
    std::deque<std::pair<std::uint32_t, double>> pending;
    std::vector<std::string> calls;
};

TEST(Vst2Chunk, RestoreHandsPendingChangesFirstThenTheStates)
{
    LogCapture log;
    RecordingTarget target;
    target.pending = {{5, 0.5}, {7, 1.0}};
    const auto chunk = chunkOf(0, 4, 4);
    EXPECT_EQ(restoreVst2Chunk(target, chunk.data(), static_cast<std::int64_t>(chunk.size()), false), 0);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"param 5=0.500000", "param 7=1.000000", "processor state 0",
                                                      "controller component state 0", "controller state 4"}));
    EXPECT_TRUE(target.pending.empty());
    EXPECT_TRUE(log.has(3, "Before we will set states, we need to transfer all GUI changes!"));
    EXPECT_TRUE(log.has(3, "GUI changes transfered!"));
}

TEST(Vst2Chunk, EmptyStatesStillReachEveryHalf)
{
    RecordingTarget target;
    const auto chunk = chunkOf(0, 0, 0);
    EXPECT_EQ(restoreVst2Chunk(target, chunk.data(), 16, true), 0);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"processor state 0", "controller component state 0",
                                                      "controller state 0"}));
}

TEST(Vst2Chunk, WithoutControllerOnlyTheProcessorIsRestored)
{
    RecordingTarget target;
    target.controller = false;
    target.pending = {{5, 0.5}};
    const auto chunk = chunkOf(2, 0, 2);
    EXPECT_EQ(restoreVst2Chunk(target, chunk.data(), static_cast<std::int64_t>(chunk.size()), false), 0);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"processor state 2"}));
    EXPECT_EQ(target.pending.size(), 1u);
}

TEST(Vst2Chunk, RefusedChunkChangesNothing)
{
    LogCapture log;
    const auto tooLong = chunkOf(0, 100, 4);
    const auto negative = chunkOf(-4, 0, 4);
    const struct {
        const char* name;
        const void* data;
        std::int64_t size;
        bool component;
    } cases[] = {
        {"SizeBeyondChunk", tooLong.data(), static_cast<std::int64_t>(tooLong.size()), true},
        {"NegativeSize", negative.data(), static_cast<std::int64_t>(negative.size()), true},
        {"NegativeByteCount", tooLong.data(), -1, true},
        {"NullData", nullptr, 20, true},
        {"ShortChunk", tooLong.data(), 8, true},
        {"NoProcessor", negative.data(), static_cast<std::int64_t>(negative.size()), false},
    };
    for (const auto& c : cases) {
        RecordingTarget target;
        target.component = c.component;
        target.pending = {{5, 0.5}};
        EXPECT_EQ(restoreVst2Chunk(target, c.data, c.size, false), 0) << c.name;
        EXPECT_TRUE(target.calls.empty()) << c.name;
        EXPECT_EQ(target.pending.size(), 1u) << c.name << ": pending changes stay queued";
    }
    EXPECT_GE(LogCapture::count(log.defaultLines(), 1, "VST2 chunk refused"), 5u);
}

} // namespace

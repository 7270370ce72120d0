// The plug-in state over the host's state stream.
#include "message_fixtures.h"

#include <plugin_vst3/vst3_preset_manager.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_container.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace JOX;
using namespace JOX::Vst;
using vexo::test::MemoryStateStream;

// Builds a fresh container with the same three parameters, 0 to 100, on one channel, so the saving
// and the loading side agree on the layout. A parameter that cannot be added is reported as a test
// failure, but the helper still goes on.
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
    // Both values differ from the default and from each other, so a load that does nothing or
    // swaps them is noticed. Both are exact in binary.
    saved->setParameterValue(0, 0.25);
    saved->setParameterValue(2, 0.75);
    MemoryStateStream stream;
    VST3PresetManager manager;
    ASSERT_TRUE(manager.saveState(saved.get(), &stream));
    // The state has to go out in a single write call.
    EXPECT_EQ(stream.writes, 1);
    ASSERT_FALSE(stream.bytes.empty());

    auto restored = smallContainer();
    VST3PresetManager reader;
    // Reads the stream just written without a rewind, since writing appended bytes and left the
    // read position at 0.
    ASSERT_TRUE(reader.loadState(restored.get(), &stream));
    EXPECT_DOUBLE_EQ(restored->getParameterValue(0), 0.25);
    EXPECT_DOUBLE_EQ(restored->getParameterValue(2), 0.75);
    EXPECT_EQ(stream.position, stream.bytes.size()) << "the chunk is the whole state: no header, no trailer";
}

// Having no stream counts as success when loading, and the value set beforehand must survive.
// Saving without a stream fails, as the table below expects.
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
        // With 10 the stream keeps ten bytes and reports failure, so the save must fail even
        // though part of the state was taken.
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
        // Refusal and limit must be set before the save, because the stream looks at them during
        // the write.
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
        // Number of leading bytes kept from a complete state. Half is computed from the real size,
        // so the case stays a cut state if the format grows.
        std::size_t keep;
    } cases[] = {{"Empty", 0}, {"FourBytes", 4}, {"HalfTheChunk", full.bytes.size() / 2}};
    for (const auto& c : cases) {
        MemoryStateStream cut;
        cut.bytes.assign(full.bytes.begin(), full.bytes.begin() + static_cast<std::ptrdiff_t>(c.keep));
        // Each cut state gets its own container and reader, so one failed load cannot affect the
        // next.
        auto container = smallContainer();
        VST3PresetManager reader;
        EXPECT_FALSE(reader.loadState(container.get(), &cut)) << c.name;
    }
}

} // namespace

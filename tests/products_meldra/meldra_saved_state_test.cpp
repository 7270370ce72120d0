// vtMeldra's saved states against its own parameter table: every state the
// product writes it takes back and saves again byte for byte, and a state
// with one bit flipped is refused whole, changing nothing, unless the flip
// stays inside a value or a text and the value inside what its parameter
// holds (the state carries no checksum: such a flip cannot be seen).
#include <products_meldra/plugin_init.h>

#include <plugin_model/app_context.h>
#include <plugin_model/iparam_container.h>

#include <test_support/log_capture.h>
#include <test_support_plugin_states/state_flips.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>

namespace {

using namespace JOX;
using namespace vexo::test::plugin_states;

class MeldraStates : public ::testing::Test {
protected:
    void SetUp() override { initPlugin(); }
    void TearDown() override { deinitPlugin(); }

    static std::unique_ptr<IParamContainer> make()
    {
        return AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer)->create();
    }

    vexo::test::LogCapture log;
};

TEST_F(MeldraStates, EveryStateItWritesItTakesBackAndSavesAgainByteForByte)
{
    std::mt19937 random(66);
    for (int round = 0; round < 40; ++round) {
        auto source = make();
        randomize(*source, random);
        const auto chunk = saveState(*source);
        ASSERT_FALSE(chunk.empty());
        auto other = make();
        EXPECT_TRUE(loadState(*other, chunk)) << "round " << round << ": another instance refused it";
        ASSERT_TRUE(loadState(*source, chunk)) << "round " << round;
        EXPECT_EQ(saveState(*source), chunk) << "round " << round << ": its own state restored, saved again";
    }
}

TEST_F(MeldraStates, AFlipThatBreaksTheStateIsRefusedWholeAndChangesNothing)
{
    std::mt19937 random(5);
    auto source = make();
    randomize(*source, random);
    const auto chunk = saveState(*source);
    const ChunkMap map = mapChunk(chunk);
    ASSERT_EQ(map.kinds.size(), chunk.size()) << "the state is laid out as the writer writes it";
    const auto bits = structureBitsAndRandomOthers(map, 400, 66);
    const FlipReport report = sweepFlips(
        make,
        [](IParamContainer& target) {
            std::mt19937 other(7);
            randomize(target, other);
        },
        chunk, map, bits);
    EXPECT_EQ(report.structureAccepted, std::vector<std::string>{}) << "byte.bit of flips of the structure taken";
    EXPECT_EQ(report.outOfRangeAccepted, std::vector<std::string>{}) << "values outside their range taken";
    EXPECT_EQ(report.refusedButChanged, std::vector<std::string>{}) << "refused states that changed something";
    EXPECT_EQ(report.refused + report.accepted, bits.size());
    std::printf("%zu bytes, %zu flips: %zu refused, %zu taken (values and texts)\n", chunk.size(), bits.size(),
                report.refused, report.accepted);
}

} // namespace

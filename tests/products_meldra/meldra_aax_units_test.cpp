// vtMeldra's AAX bundle in the AAX test host against a 16-channel unit
// simulated in this process: a project restored with the unit paired for
// all channels, host automation of a channel's Level reaching that channel
// as a word, Width reaching the unit once, and the unit's value reaching
// the host.
#include "meldra_bundle_fixtures.h"

#include <runtime/simulation_control.h>
#include <unit/message_type.h>

#include <test_support/log_capture.h>
#include <test_support_aax/test_host.h>

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

namespace aax = vexo::test::aax;
namespace meldra = vexo::test::meldra;

const std::string kMeldraAaxUnitsBundle = VEXO_TEST_MELDRA_AAX_BUNDLE;
const std::string kMeldraAaxUnitsEffect =
    std::string(VEXO_TEST_AAX_MAKER_DOMAIN) + ".aax.jox.vtmeldra.multichannel_16";
constexpr std::uint32_t kAaxUnitId = 3004;
constexpr auto kAaxDeadline = std::chrono::seconds(30);

/// Sets every main-section entry of `id` in an AAX state chunk to
/// `normalized` (entries: 4-byte id and 8-byte value, big-endian, after the
/// chunk header and the 16-byte main header). False when none was found.
bool patchChunk(std::vector<unsigned char>& chunk, std::uint32_t id, double normalized)
{
    const std::size_t main = AAX_CHUNK_HEADER_SIZE;
    if (chunk.size() < main + 16)
        return false;
    const auto word = [&](std::size_t at) {
        return (std::uint32_t{chunk[at]} << 24) | (std::uint32_t{chunk[at + 1]} << 16) |
               (std::uint32_t{chunk[at + 2]} << 8) | chunk[at + 3];
    };
    const std::size_t configurations = word(main + 8);
    const std::size_t count = word(main + 12);
    if (chunk.size() < main + 16 + configurations * count * 12)
        return false;
    bool found = false;
    const auto bits = std::bit_cast<std::uint64_t>(normalized);
    for (std::size_t i = 0; i < configurations * count; ++i) {
        const std::size_t at = main + 16 + i * 12;
        if (word(at) != id)
            continue;
        for (int b = 0; b < 8; ++b)
            chunk[at + 4 + b] = static_cast<unsigned char>(bits >> (56 - 8 * b));
        found = true;
    }
    return found;
}

class MeldraAaxUnits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meldra::simulateUnits("unit id=3004 type=20\n"));
        module = std::make_unique<aax::AaxModule>(kMeldraAaxUnitsBundle);
        ASSERT_TRUE(module->loaded()) << module->error();
        ASSERT_EQ(module->registerPlugin(), AAX_SUCCESS);
        instance = std::make_unique<aax::AaxInstance>(
            *module, aax::InstanceOptions{.effectId = kMeldraAaxUnitsEffect, .stereo = true});
        ASSERT_TRUE(instance->ready()) << instance->error();
        // The project restored with the unit paired for all its channels:
        // the unit's id (0..10,000,000) and every channel by its own vid.
        auto chunk = instance->saveChunk();
        ASSERT_TRUE(chunk.has_value());
        ASSERT_TRUE(patchChunk(*chunk, 101, kAaxUnitId / 10'000'000.0));
        ASSERT_TRUE(patchChunk(*chunk, 119, 249.0 / 250.0));
        ASSERT_EQ(instance->restoreChunk(*chunk), AAX_SUCCESS);
        ASSERT_TRUE(instance->pumpUIUntil([] { return meldra::unitPaired(kAaxUnitId); }, kAaxDeadline))
            << "the unit is paired with the instance";
        ASSERT_TRUE(
            instance->pumpUIUntil([&] { return instance->parameter("ConnectionStatus") == 0.0; }, kAaxDeadline));
    }
    void TearDown() override
    {
        instance.reset();
        module.reset();
    }
    bool unitTook(std::uint8_t vid, std::uint8_t address, std::uint16_t value, bool word)
    {
        for (const auto& write : meldra::meldraWritesTo(kAaxUnitId, vid, address))
            if (write.value == value && write.word == word)
                return true;
        return false;
    }

    vexo::test::LogCapture log;
    std::unique_ptr<aax::AaxModule> module;
    std::unique_ptr<aax::AaxInstance> instance;
};

TEST_F(MeldraAaxUnits, AutomationOfALevelReachesItsChannelAsAWordAndWidthTheUnitOnce)
{
    ASSERT_EQ(instance->setParameter("Level_5", 1.0), AAX_SUCCESS);
    EXPECT_TRUE(instance->pumpUIUntil([&] { return unitTook(4, 9, 2600, true); }, kAaxDeadline));
    ASSERT_EQ(instance->setParameter("Width", 0.37), AAX_SUCCESS);
    ASSERT_TRUE(instance->pumpUIUntil([&] { return unitTook(0, 0, 37, false); }, kAaxDeadline));
    std::size_t copies = 0;
    for (std::uint8_t vid : meldra::meldraChannelsWrittenAt(kAaxUnitId, 0))
        for (const auto& write : meldra::meldraWritesTo(kAaxUnitId, vid, 0))
            copies += write.value == 37 ? 1 : 0;
    EXPECT_EQ(copies, 1u);
}

TEST_F(MeldraAaxUnits, AUnitLevelReachesTheHost)
{
    instance->clearAutomation();
    const std::vector<std::uint8_t> body{9, 0x28, 0x0A, 2, 0, 0, 0, 0};
    ASSERT_TRUE(JOX::SimulationControl::announce(kAaxUnitId, JOX::ReplyType::ParamFromUnit, body));
    ASSERT_TRUE(instance->pumpUIUntil([&] { return instance->parameter("Level_3") == 1.0; }, kAaxDeadline));
    EXPECT_NE(instance->parameter("Level"), 1.0);
}

} // namespace

// The host's sample rate from the processor to a simulated unit, end to end:
// the product test plug-in (vtCrestor's library with a unit sample-rate
// parameter) in the project's test host, paired with a unit simulated in
// this process. The processor asks its servant for the unit's code of the
// host rate and hands it to the edit controller as a linked value; the
// controller's unit-link master writes it to the unit: once per rate, after
// a unit that answers pairing late, and after a unit that was away.
#include "bundle_fixtures.h"
#include "rate_plugin/rate_plugin_ids.h"

#include <plugin_link/connect_plugin_executor.h>
#include <plugin_vst3/param_message.h>
#include <plugin_vst3/vst3_classes.h>
#include <runtime/simulation_control.h>
#include <unit/message_type.h>
#include <unit/param_list_view.h>
#include <unit/unit_frame_parser.h>

#include <core/file/config_reader.h>

#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>
#include <test_support_vst3/hosted_plugin.h>

#include <vst3/iedit_controller.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using vexo::test::vst3::BlockInput;
using vexo::test::vst3::BusSamples;
namespace crestor = vexo::test::crestor;
namespace ids = vexo::test::rate_plugin;

constexpr std::uint32_t unitId = 2004;
constexpr std::uint16_t unitType = 24;
constexpr std::uint16_t unitVersion = 1;
constexpr const char* scenario = "unit id=2004 type=24 hwversion=1 slot=3\n";
constexpr std::uint8_t rateTag = ids::kSampleRateTag;
/// Generous bounds for slow machines, never timing assertions.
constexpr auto deadline = std::chrono::seconds(30);

/// A host rate, the unit rate its family runs at (the unit type's audio
/// setting) and the unit's code for that rate.
struct HostRate {
    double rate;
    const char* setting;
    const char* unitRate;
    std::uint16_t code;
};
constexpr HostRate at48k{48000.0, "sample_rate_48000", "12000", 2};
constexpr HostRate at44k{44100.0, "sample_rate_44100", "22050", 3};

std::vector<int8> processorId()
{
    const auto bytes = JOX::Vst::fuidFromString(ids::kProcessorClassId);
    return std::vector<int8>(bytes.begin(), bytes.end());
}

/// The values the unit received at `address` for the whole unit, in order
/// of arrival.
std::vector<std::uint16_t> writesAt(std::uint8_t address)
{
    return crestor::unitWritesTo(unitId, address);
}

std::size_t framesOfType(std::uint8_t type)
{
    std::size_t count = 0;
    for (const auto& bytes : JOX::SimulationControl::receivedFrames(unitId)) {
        JOX::UnitFrame frame;
        if (JOX::UnitFrameParser::parseExact(bytes, frame) == JOX::FrameStatus::Ok && frame.type == type)
            ++count;
    }
    return count;
}

class EndToEndRate : public vexo::test::vst3::HostedPluginTest {
protected:
    void SetUp() override
    {
        // The unit type's audio settings as a product ships them, written
        // before the library reads its configuration.
        std::filesystem::create_directories(vexo::test::dataFolder() + "config");
        auto* config = JOX::ConfigReader::getInstance();
        for (const HostRate& rate : {at48k, at44k})
            ASSERT_TRUE(config->setValue(JOX::ConnectPluginExecutor::unitConfigKey(unitType, unitVersion, rate.setting),
                                         rate.unitRate, JOX::ConfigSource::User));
        ASSERT_TRUE(crestor::simulateUnits(scenario));

        open(crestor::kRateBundle, processorId());
    }

    void pair()
    {
        ASSERT_TRUE(crestor::selectUnit(*instance, unitId));
        ASSERT_TRUE(vexo::test::waitUntil([&] { return crestor::unitPaired(unitId); }, deadline))
            << "the unit is paired with the instance";
        ASSERT_TRUE(vexo::test::waitUntil([&] { return crestor::connectionActive(*instance); }, deadline))
            << "the instance shows the connection as active";
    }

    /// One block of silence on the audio thread.
    void block()
    {
        BlockInput input;
        input.buses.push_back(BusSamples(2, std::vector<float>(blockSize, 0.0f)));
        ASSERT_EQ(instance->process(input, static_cast<int32>(blockSize)).result, kResultOk);
    }

    /// Processes blocks, as a playing host does, until `done` holds or the
    /// deadline passes; the last result of `done`.
    bool blocksUntil(const std::function<bool()>& done)
    {
        return vexo::test::waitUntil(
            [&] {
                block();
                return done();
            },
            deadline);
    }

    /// A further stretch of blocks, then a value the host sets on the unit
    /// and waits for: what those blocks wrote through the controller has
    /// had the same way to the unit.
    void settle(double inputTrim)
    {
        for (int i = 0; i < 50; ++i)
            block();
        constexpr Vst::ParamID inputTrimParam = 1;
        ASSERT_EQ(instance->controller()->setParamNormalized(inputTrimParam, inputTrim), kResultOk);
        const std::uint16_t step = static_cast<std::uint16_t>(inputTrim * 120);
        ASSERT_TRUE(vexo::test::waitUntil([&] { return crestor::unitValueOf(unitId, inputTrimParam) == step; },
                                          deadline));
    }

    /// "JOX_PARAM_LINKED_" messages of the sample rate the processor sent
    /// the controller.
    std::size_t linkedRateMessages() const
    {
        const auto sent = instance->componentProxy()->forwardedIds();
        const std::string id = std::string(JOX::Vst::MessageId::LinkedParamPrefix) + std::to_string(rateTag);
        return static_cast<std::size_t>(std::count(sent.begin(), sent.end(), id));
    }

    static constexpr std::size_t blockSize = 512;
};

TEST_F(EndToEndRate, TheUnitTakesTheCodeOfTheHostRateOnceAndANewRateOnce)
{
    ASSERT_NO_FATAL_FAILURE(pair());
    ASSERT_EQ(instance->activate(at48k.rate, blockSize), kResultOk);
    ASSERT_TRUE(blocksUntil([] { return crestor::unitValueOf(unitId, rateTag) == at48k.code; }))
        << "the unit has " << crestor::unitValueOf(unitId, rateTag).value_or(0xFFFF);
    ASSERT_NO_FATAL_FAILURE(settle(1.0));
    EXPECT_EQ(writesAt(rateTag), std::vector<std::uint16_t>{at48k.code});
    EXPECT_EQ(linkedRateMessages(), 1u);
    // The controller holds the value it wrote to the unit.
    EXPECT_NEAR(instance->controller()->getParamNormalized(rateTag), double{at48k.code} / ids::kSampleRateCodes, 1e-6);

    // The host sets up processing again at a rate of the other family.
    instance->deactivate();
    ASSERT_EQ(instance->activate(at44k.rate, blockSize), kResultOk);
    ASSERT_TRUE(blocksUntil([] { return crestor::unitValueOf(unitId, rateTag) == at44k.code; }))
        << "the unit has " << crestor::unitValueOf(unitId, rateTag).value_or(0xFFFF);
    ASSERT_NO_FATAL_FAILURE(settle(0.0));
    EXPECT_EQ(writesAt(rateTag), (std::vector<std::uint16_t>{at48k.code, at44k.code}));
    EXPECT_EQ(linkedRateMessages(), 2u);
}

TEST_F(EndToEndRate, AUnitThatDoesNotAnswerAtFirstTakesTheRateOnceItAnswers)
{
    // The unit ignores pairing requests: the instance cannot reach it.
    JOX::SimulatedFault silent;
    silent.elementId = unitId;
    silent.kind = "no-reply";
    silent.messageType = JOX::MessageType::PairRequest;
    ASSERT_TRUE(JOX::SimulationControl::injectFault(silent));
    ASSERT_TRUE(crestor::selectUnit(*instance, unitId));
    ASSERT_TRUE(vexo::test::waitUntil([] { return framesOfType(JOX::MessageType::PairRequest) >= 1; }, deadline))
        << "the instance asked the unit";

    // The host plays meanwhile: each block asks for the unit's code again;
    // none is known, so nothing is written.
    ASSERT_EQ(instance->activate(at48k.rate, blockSize), kResultOk);
    for (int i = 0; i < 50; ++i)
        block();
    EXPECT_FALSE(crestor::unitPaired(unitId));
    EXPECT_EQ(linkedRateMessages(), 0u);
    EXPECT_EQ(crestor::unitValueOf(unitId, rateTag), std::nullopt);

    // The unit answers again: the master's next request pairs, and a later
    // block writes the code.
    JOX::SimulatedFault answer;
    answer.elementId = unitId;
    answer.kind = "none";
    ASSERT_TRUE(JOX::SimulationControl::injectFault(answer));
    ASSERT_TRUE(blocksUntil([] { return crestor::unitValueOf(unitId, rateTag) == at48k.code; }))
        << "the unit has " << crestor::unitValueOf(unitId, rateTag).value_or(0xFFFF) << ", paired "
        << crestor::unitPaired(unitId);
    EXPECT_TRUE(crestor::connectionActive(*instance));
    ASSERT_NO_FATAL_FAILURE(settle(1.0));
    EXPECT_EQ(writesAt(rateTag), std::vector<std::uint16_t>{at48k.code});
    EXPECT_EQ(linkedRateMessages(), 1u);
}

TEST_F(EndToEndRate, ARateSetUpWhileTheUnitIsAwayReachesItWhenItReturns)
{
    ASSERT_NO_FATAL_FAILURE(pair());
    ASSERT_EQ(instance->activate(at48k.rate, blockSize), kResultOk);
    ASSERT_TRUE(blocksUntil([] { return crestor::unitValueOf(unitId, rateTag) == at48k.code; }));

    // The unit goes away on the next value it is sent and comes back a
    // moment later.
    JOX::SimulatedFault away;
    away.elementId = unitId;
    away.kind = "disconnect";
    away.messageType = JOX::MessageType::ParamChange;
    away.delayMs = 1000;
    away.count = 1;
    ASSERT_TRUE(JOX::SimulationControl::injectFault(away));
    constexpr Vst::ParamID inputTrimParam = 1;
    ASSERT_EQ(instance->controller()->setParamNormalized(inputTrimParam, 1.0), kResultOk);
    ASSERT_TRUE(vexo::test::waitUntil([&] { return !crestor::connectionActive(*instance); }, deadline))
        << "the instance shows the connection as lost";

    // Meanwhile the host sets up processing at a new rate and plays on.
    instance->deactivate();
    ASSERT_EQ(instance->activate(at44k.rate, blockSize), kResultOk);
    for (int i = 0; i < 50; ++i)
        block();

    // The unit is back: it takes the new rate's code.
    ASSERT_TRUE(blocksUntil([&] { return crestor::connectionActive(*instance); }))
        << "the instance pairs with the unit again";
    ASSERT_TRUE(blocksUntil([] { return crestor::unitValueOf(unitId, rateTag) == at44k.code; }))
        << "the unit has " << crestor::unitValueOf(unitId, rateTag).value_or(0xFFFF);
    ASSERT_NO_FATAL_FAILURE(settle(0.0));
    EXPECT_EQ(writesAt(rateTag), (std::vector<std::uint16_t>{at48k.code, at44k.code}));
    EXPECT_EQ(linkedRateMessages(), 2u);
}

} // namespace

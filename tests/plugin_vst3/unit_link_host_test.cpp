// The adapter's audio processor in the project's test host against a
// simulated unit of this process's runtime, through the unit link's own
// servant: the hidden connection parameters open the servant's proxy, the
// unit's audio settings decide the sample-rate answer, and the side chain's
// levels arrive at the unit while the aux bus is active.
#include "adapter_plugin/adapter_plugin_ids.h"

#include <plugin_link/connect_plugin_executor.h>
#include <plugin_vst3/param_message.h>
#include <runtime/iconnection_manager.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context_ext.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>
#include <test_support_vst3/hosted_plugin.h>

#include <core/file/config_reader.h>

#include <vst3/kit/host_message.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace Steinberg;
using namespace vexo::test::vst3;

constexpr std::uint32_t unitId = 2002;
constexpr std::uint32_t pluginId = 4321;
constexpr std::uint8_t unitSlot = 3;
constexpr std::uint16_t unitType = 24;
constexpr std::uint16_t unitVersion = 1;
constexpr const char* scenarioText = "unit id=2002 type=24 hwversion=1 slot=3\n";
/// Levels per audio message the unit type takes; at 48 kHz it listens at 12
/// kHz, so one level covers four samples and a message 256 samples.
constexpr int levelsPerMessage = 64;
constexpr int samplesPerMessage = 4 * levelsPerMessage;

class UnitLinkInHost : public HostedPluginTest {
protected:
    void SetUp() override
    {
        // The unit type's audio settings, as a product ships them; written
        // before the plug-in reads its configuration for the first time.
        std::filesystem::create_directories(vexo::test::dataFolder() + "config");
        auto* config = JOX::ConfigReader::getInstance();
        ASSERT_TRUE(config->setValue(JOX::ConnectPluginExecutor::unitConfigKey(unitType, unitVersion, "sample_rate_48000"),
                                     "12000", JOX::ConfigSource::User));
        ASSERT_TRUE(config->setValue(JOX::ConnectPluginExecutor::unitConfigKey(unitType, unitVersion, "audio_samples"),
                                     std::to_string(levelsPerMessage), JOX::ConfigSource::User));

        JOX::RuntimeOptions options;
        options.mode = JOX::RuntimeOptions::Mode::Direct;
        options.scenarioText = scenarioText;
        ASSERT_TRUE(JOX::VexoContextExt::configure(options));
        manager_ = JOX::VexoContext::getConnectionManager();
        manager_->setup(0, 0, nullptr, 0);
        ASSERT_TRUE(manager_->start());
        ASSERT_TRUE(vexo::test::waitUntil([&] {
            std::shared_ptr<JOX::ConnectionEntry> entry;
            return manager_->getConnectionEntry(entry, unitId);
        }));

        open(VEXO_TEST_UNIT_LINK_BUNDLE);
    }

    void TearDown() override
    {
        close();
        if (manager_ != nullptr)
            manager_->release();
    }

    /// Sends a message to the component as its controller does. (The
    /// component answers handled messages with its base's answer, so the
    /// result tells nothing here.)
    void send(const std::string& id, std::optional<double> value, std::optional<std::int64_t> number = {})
    {
        Vst::IConnectionPoint* point = nullptr;
        ASSERT_EQ(instance->component()->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&point)),
                  kResultOk);
        auto* message = new Vst::HostMessage();
        message->setMessageID(id.c_str());
        if (value)
            message->getAttributes()->setFloat(JOX::Vst::MessageAttr::Value, *value);
        if (number)
            message->getAttributes()->setInt(JOX::Vst::MessageAttr::Id, *number);
        (void)point->notify(message);
        message->release();
        point->release();
    }

    /// Identifiers and slots travel normalized over their range; the
    /// processor rounds them back to whole numbers.
    static double normalizedId(std::uint32_t id, double range) { return id / range; }

    /// The controller reports the link: the instance's id, the unit, the
    /// slot the unit gave, state 0.
    void reportLink()
    {
        send(JOX::Vst::MessageId::PluginId, std::nullopt, pluginId);
        send(std::string(JOX::Vst::MessageId::ParamPrefix) + "101", normalizedId(unitId, 10000000.0));
        send(std::string(JOX::Vst::MessageId::ParamPrefix) + "102", normalizedId(unitSlot, 255.0));
        send(std::string(JOX::Vst::MessageId::ParamPrefix) + "103", 0.0);
    }

    std::size_t forwarded(const char* id) const
    {
        const auto ids = instance->componentProxy()->forwardedIds();
        return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), std::string(id)));
    }

    static JOX::SimulatedLinkState unitState()
    {
        JOX::SimulatedLinkState state;
        EXPECT_TRUE(JOX::SimulationControl::linkState(unitId, state));
        return state;
    }

    /// Silent main input, a steady signal on the aux bus.
    BlockOutput block(int32 samples = 512)
    {
        BlockInput input;
        input.buses.push_back(BusSamples(2, std::vector<float>(static_cast<std::size_t>(samples), 0.0f)));
        input.buses.push_back(BusSamples(2, std::vector<float>(static_cast<std::size_t>(samples), 0.5f)));
        return instance->process(input, samples);
    }

    JOX::IConnectionManager* manager_ = nullptr;
};

TEST_F(UnitLinkInHost, TheSideChainStreamsToTheUnitOnlyWhileTheAuxBusIsActiveAndTheRateIsSet)
{
    ASSERT_EQ(instance->activate(48000., 512), kResultOk);
    ASSERT_EQ(instance->component()->activateBus(Vst::kAudio, Vst::kInput, 1, true), kResultOk);

    // Before the link is reported the servant has no unit: the rate is not
    // answered and nothing streams.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(block().result, kResultOk);
    EXPECT_EQ(forwarded("JOX_PARAM_LINKED_31"), 0u);
    EXPECT_EQ(forwarded("JOX_PARAM_LINKED_30"), 0u);
    EXPECT_EQ(unitState().levelMessages, 0u);

    reportLink();
    // The unit's answer (its 12 kHz rate) goes to the controller once, then
    // the side chain is switched on and the aux levels reach the unit.
    constexpr int blocks = 6;
    for (int i = 0; i < blocks; ++i)
        ASSERT_EQ(block().result, kResultOk);
    EXPECT_TRUE(vexo::test::waitUntil([&] { return forwarded("JOX_PARAM_LINKED_31") == 1; }));
    EXPECT_TRUE(vexo::test::waitUntil([&] { return forwarded("JOX_PARAM_LINKED_30") == 1; }));
    // The block that sets the unit's rate streams nothing; each later one
    // makes two messages.
    constexpr std::uint32_t expected = (blocks - 1) * 512 / samplesPerMessage;
    ASSERT_TRUE(vexo::test::waitUntil([&] { return unitState().levelMessages >= expected; }))
        << unitState().levelMessages << " level messages, " << JOX::SimulationControl::receivedFrames(unitId).size() << " frames";
    auto state = unitState();
    EXPECT_EQ(state.levelMessages, expected);
    ASSERT_EQ(state.levels.size(), std::size_t{state.levelMessages} * levelsPerMessage);
    EXPECT_TRUE(std::all_of(state.levels.begin(), state.levels.end(),
                            [&](std::uint16_t level) { return level != 0 && level == state.levels.front(); }))
        << "the aux bus's steady signal, not the silent main input";
    EXPECT_EQ(state.levelSlot, unitSlot);

    // The host switches the aux bus off: streaming stops, the side chain
    // is switched off once, and no more levels arrive.
    ASSERT_EQ(instance->component()->activateBus(Vst::kAudio, Vst::kInput, 1, false), kResultOk);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(block().result, kResultOk);
    EXPECT_TRUE(vexo::test::waitUntil([&] { return forwarded("JOX_PARAM_LINKED_30") == 2; }));
    const auto stopped = unitState().levelMessages;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(block().result, kResultOk);
    EXPECT_EQ(unitState().levelMessages, stopped);
    EXPECT_EQ(forwarded("JOX_PARAM_LINKED_30"), 2u);

    // Back on: streaming resumes.
    ASSERT_EQ(instance->component()->activateBus(Vst::kAudio, Vst::kInput, 1, true), kResultOk);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(block().result, kResultOk);
    EXPECT_TRUE(vexo::test::waitUntil([&] { return forwarded("JOX_PARAM_LINKED_30") == 3; }));
    EXPECT_TRUE(vexo::test::waitUntil([&] { return unitState().levelMessages >= stopped + 4; }));
}

} // namespace

// The VST3-and-VST2 library driven by the project's test host against a
// simulated 16-channel unit (hardware type 20) in this process: the runtime
// inside the library finds the unit in direct mode, the host pairs the
// instance with it for all its channels, and values travel both ways.
#include "meldra_bundle_fixtures.h"

#include <test_support_vst3/hosted_plugin.h>

#include <runtime/simulation_control.h>
#include <unit/message_type.h>

#include <test_support/log_capture.h>
#include <test_support/wait.h>

#include <vst3/iedit_controller.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using vexo::test::vst3::HandlerCall;
namespace meldra = vexo::test::meldra;

constexpr std::uint32_t meldraUnitId = 3003;

class MeldraEndToEnd : public vexo::test::vst3::HostedPluginTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meldra::simulateUnits("unit id=3003 type=20\n"));
        ASSERT_NO_FATAL_FAILURE(open(meldra::kMeldraVst2Bundle, meldra::meldraProcessorClass()));
        ASSERT_TRUE(meldra::selectMeldraUnit(*instance, meldraUnitId));
        ASSERT_TRUE(vexo::test::waitUntil([&] { return meldra::unitPaired(meldraUnitId); },
                                          std::chrono::seconds(30)))
            << "the unit is paired with the instance";
        ASSERT_TRUE(vexo::test::waitUntil([&] { return meldra::connectionActive(*instance); },
                                          std::chrono::seconds(30)))
            << "the instance shows the connection as active";
    }

    /// Whether the unit took `value` at `address` on `vid` as a word.
    static bool unitTook(std::uint8_t vid, std::uint8_t address, std::uint16_t value, bool word)
    {
        for (const auto& write : meldra::meldraWritesTo(meldraUnitId, vid, address))
            if (write.value == value && write.word == word)
                return true;
        return false;
    }

    vexo::test::LogCapture log;
};

TEST_F(MeldraEndToEnd, AHostLevelChangeReachesItsChannelAsAWord)
{
    Vst::IEditController& controller = *instance->controller();
    constexpr Vst::ParamID level5 = 4 * 2000 + 9;
    for (const auto& [normalized, unit] : {std::pair{1.0, 2600}, std::pair{0.0, 0}, std::pair{50.0 / 65.0, 2000}}) {
        ASSERT_EQ(controller.setParamNormalized(level5, normalized), kResultOk);
        EXPECT_TRUE(vexo::test::waitUntil([&] { return unitTook(4, 9, static_cast<std::uint16_t>(unit), true); }))
            << normalized;
    }
    // No other channel's Level took the top value.
    for (std::uint8_t vid = 0; vid < 16; ++vid) {
        if (vid == 4)
            continue;
        EXPECT_FALSE(unitTook(vid, 9, 2600, true)) << int(vid);
    }
}

TEST_F(MeldraEndToEnd, AHostWidthChangeReachesTheUnitOnceOnTheUnitWideChannel)
{
    Vst::IEditController& controller = *instance->controller();
    ASSERT_EQ(controller.setParamNormalized(0, 0.37), kResultOk);
    ASSERT_TRUE(vexo::test::waitUntil([&] { return unitTook(0, 0, 37, false); }));
    // A moment for any further copy to arrive, ended by a later change.
    ASSERT_EQ(controller.setParamNormalized(9, 1.0), kResultOk);
    ASSERT_TRUE(vexo::test::waitUntil([&] { return unitTook(0, 9, 2600, true); }));
    std::size_t copies = 0;
    for (std::uint8_t vid : meldra::meldraChannelsWrittenAt(meldraUnitId, 0))
        for (const auto& write : meldra::meldraWritesTo(meldraUnitId, vid, 0))
            copies += write.value == 37 ? 1 : 0;
    EXPECT_EQ(copies, 1u);
}

TEST_F(MeldraEndToEnd, AUnitLevelOnAChannelReachesTheHost)
{
    instance->handler().clear();
    constexpr Vst::ParamID level3 = 2 * 2000 + 9;
    // The unit's fader of the third channel at its top (2600, little endian).
    const std::vector<std::uint8_t> body{9, 0x28, 0x0A, 2, 0, 0, 0, 0};
    ASSERT_TRUE(JOX::SimulationControl::announce(meldraUnitId, JOX::ReplyType::ParamFromUnit, body));
    ASSERT_TRUE(vexo::test::waitUntil(
        [&] {
            for (const HandlerCall& call : instance->handler().calls())
                if (call.id == level3 && call.kind == HandlerCall::EndEdit)
                    return true;
            return false;
        },
        std::chrono::seconds(30)));
    EXPECT_DOUBLE_EQ(instance->controller()->getParamNormalized(level3), 1.0);
    EXPECT_NE(instance->controller()->getParamNormalized(9), 1.0) << "the first channel stays";
}

TEST_F(MeldraEndToEnd, AGroupFollowsALevelChangeOnlyWhileTheUnitSwitchesLevelLinkingOn)
{
    Vst::IEditController& controller = *instance->controller();
    constexpr double groupOne = 1.0 / 8.0;
    for (const Vst::ParamID channel : {0u, 1u, 2u})
        ASSERT_EQ(controller.setParamNormalized(channel * 2000 + 15, groupOne), kResultOk);
    const double level = controller.getParamNormalized(2000 + 9);
    const double level3 = controller.getParamNormalized(3 * 2000 + 9);

    // The unit's binary configuration starts with Level linking off.
    ASSERT_EQ(controller.setParamNormalized(9, 0.5), kResultOk);
    EXPECT_EQ(controller.getParamNormalized(2000 + 9), level);

    // Bit 0 switches it on: the group keeps its offsets (relative).
    ASSERT_EQ(controller.setParamNormalized(130, 1.0 / 65535.0), kResultOk);
    ASSERT_EQ(controller.setParamNormalized(9, 0.25), kResultOk);
    EXPECT_NEAR(controller.getParamNormalized(2000 + 9), level - 0.25, 1e-3);
    EXPECT_NEAR(controller.getParamNormalized(4000 + 9), level - 0.25, 1e-3);
    EXPECT_EQ(controller.getParamNormalized(3 * 2000 + 9), level3) << "not in the group";
    // Volume Trim stays unlinked (bit 1 clear).
    const double trim = controller.getParamNormalized(2000 + 14);
    ASSERT_EQ(controller.setParamNormalized(14, 1.0), kResultOk);
    EXPECT_EQ(controller.getParamNormalized(2000 + 14), trim);
}

TEST_F(MeldraEndToEnd, TheStateRoundTripsWithoutGroupAndMeters)
{
    Vst::IEditController& controller = *instance->controller();
    const std::map<Vst::ParamID, double> stored = {{9, 0.25}, {30009, 0.75}, {2, 1.0}, {4012, 1.0}, {28014, 0.5}};
    const std::vector<Vst::ParamID> unsaved = {15, 2015, 50, 51, 30050};
    for (const auto& [id, value] : stored)
        ASSERT_EQ(controller.setParamNormalized(id, value), kResultOk) << id;
    const auto setUnsaved = [&](double value) {
        for (const Vst::ParamID id : unsaved) {
            ASSERT_EQ(controller.setParamNormalized(id, value), kResultOk) << id;
            ASSERT_EQ(controller.getParamNormalized(id), value) << id;
        }
    };
    ASSERT_NO_FATAL_FAILURE(setUnsaved(1.0 / 8.0));
    const auto saved = instance->controllerState();
    ASSERT_TRUE(saved.has_value());
    // Group and the meters change; the state does not.
    ASSERT_NO_FATAL_FAILURE(setUnsaved(0.0));
    EXPECT_EQ(instance->controllerState(), saved);

    for (const auto& [id, value] : stored)
        (void)controller.setParamNormalized(id, 0.0);
    EXPECT_NE(instance->controllerState(), saved);
    ASSERT_EQ(instance->setControllerState(*saved), kResultOk);
    for (const auto& [id, value] : stored)
        EXPECT_NEAR(controller.getParamNormalized(id), value, 1e-3) << id;
}

TEST_F(MeldraEndToEnd, EachBalanceNameReachesTheUnitAsItsPositionAndComesBackFromTheState)
{
    Vst::IEditController& controller = *instance->controller();
    constexpr Vst::ParamID balance5 = 4 * 2000 + 18;
    const std::vector<std::string> names{"Auto", "L", "R", "C"};
    // Down from the last (the first is where the channel starts), and the
    // last again.
    for (const std::uint16_t position : {3, 2, 1, 0, 3}) {
        SCOPED_TRACE(names[position]);
        // The host picks the entry by its name, or (as a DAW that works in
        // plain values) by its position: the same value either way.
        std::u16string name(names[position].begin(), names[position].end());
        Vst::ParamValue normalized = -1;
        ASSERT_EQ(controller.getParamValueByString(balance5, name.data(), normalized), kResultOk);
        EXPECT_DOUBLE_EQ(controller.plainParamToNormalized(balance5, position), normalized);
        ASSERT_EQ(controller.setParamNormalized(balance5, normalized), kResultOk);
        EXPECT_TRUE(vexo::test::waitUntil([&] { return unitTook(4, 18, position, false); }))
            << "the unit takes the name's position";
    }
    // "C" saved and restored into a new instance of the project.
    const auto component = instance->componentState();
    const auto saved = instance->controllerState();
    ASSERT_TRUE(component && saved);
    vexo::test::vst3::PluginInstance reloaded(*module, meldra::meldraProcessorClass());
    ASSERT_TRUE(reloaded.ready()) << reloaded.error();
    ASSERT_EQ(reloaded.setComponentState(*component), kResultOk);
    ASSERT_EQ(reloaded.setControllerState(*saved), kResultOk);
    const double restored = reloaded.controller()->getParamNormalized(balance5);
    EXPECT_DOUBLE_EQ(restored, controller.plainParamToNormalized(balance5, 3));
    Vst::String128 text{};
    ASSERT_EQ(reloaded.controller()->getParamStringByValue(balance5, restored, text), kResultOk);
    EXPECT_EQ(std::u16string(text), u"C");
}

} // namespace

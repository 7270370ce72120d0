// The VST3-and-VST2 library driven by the project's test host against a
// simulated vtCrestor unit in this process: the runtime inside the library
// finds the unit in direct mode, the host pairs the instance with it through
// the connection parameter, and values travel both ways.
#include "bundle_fixtures.h"

#include <products_crestor/crestor_classes.h>

#include <runtime/simulation_control.h>
#include <unit/message_type.h>

#include <test_support/wait.h>

#include <vst3/iedit_controller.h>
#include <vst3/kit/fuid.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace Steinberg;
using vexo::test::vst3::HandlerCall;
using vexo::test::vst3::PluginInstance;
using vexo::test::vst3::Vst3Module;
namespace crestor = vexo::test::crestor;

constexpr std::uint32_t unitId = 2002;
constexpr std::uint8_t wholeUnit = crestor::kWholeUnit;
constexpr Vst::ParamID inputHpfFreq = 3;

std::vector<int8> processorId()
{
    FUID id;
    id.fromString(JOX::getProcessorClassId().c_str());
    return std::vector<int8>(id.data(), id.data() + 16);
}

/// The last value the unit took at `address` from its paired plug-in;
/// 0xFFFF when none.
std::uint16_t unitValueOf(std::uint8_t address)
{
    return crestor::unitValueOf(unitId, address).value_or(0xFFFF);
}

class EndToEndUnits : public testing::Test {
protected:
    void SetUp() override
    {
        // The runtime inside the library reads its mode and scenario when it
        // starts: one vtCrestor unit simulated in this process.
        ASSERT_TRUE(crestor::simulateUnits("unit id=2002 type=24 slot=3\n"));

        module = std::make_unique<Vst3Module>(crestor::kVst2Bundle);
        ASSERT_TRUE(module->loaded()) << module->error();
        instance = std::make_unique<PluginInstance>(*module, processorId());
        ASSERT_TRUE(instance->ready()) << instance->error();

        // The host pairs the instance with the unit as a project restored
        // with that unit would: the connection parameter takes its id.
        ASSERT_TRUE(crestor::selectUnit(*instance, unitId));
        ASSERT_TRUE(vexo::test::waitUntil([&] { return crestor::unitPaired(unitId); }, std::chrono::seconds(30)))
            << "the unit is paired with the instance";
        ASSERT_TRUE(
            vexo::test::waitUntil([&] { return crestor::connectionActive(*instance); }, std::chrono::seconds(30)))
            << "the instance shows the connection as active";
    }
    void TearDown() override
    {
        instance.reset();
        module.reset();
    }

    std::unique_ptr<Vst3Module> module;
    std::unique_ptr<PluginInstance> instance;
};

TEST_F(EndToEndUnits, AHostChangeOfTheInputHighPassReachesTheUnitAsItsStep)
{
    Vst::IEditController& controller = *instance->controller();
    // The unit counts the high-pass frequency in 41 linear steps; the
    // host's range ends map to its ends.
    for (const auto& [normalized, step] : {std::pair{1.0, 41}, std::pair{0.0, 0}, std::pair{1.0, 41}}) {
        ASSERT_EQ(controller.setParamNormalized(inputHpfFreq, normalized), kResultOk);
        EXPECT_TRUE(vexo::test::waitUntil([&] { return unitValueOf(inputHpfFreq) == step; }))
            << normalized << " gave " << unitValueOf(inputHpfFreq);
    }
}

TEST_F(EndToEndUnits, AValueTurnedOnTheUnitReachesTheHostAsBeginValueEnd)
{
    instance->handler().clear();
    // The unit's panel: the input high-pass turned to its top step.
    const std::vector<std::uint8_t> body{static_cast<std::uint8_t>(inputHpfFreq), 41, 0, wholeUnit, 0, 0, 0, 0};
    ASSERT_TRUE(JOX::SimulationControl::announce(unitId, JOX::ReplyType::ParamFromUnit, body));

    auto callsFor = [&] {
        std::vector<HandlerCall> mine;
        for (const HandlerCall& call : instance->handler().calls())
            if (call.id == inputHpfFreq &&
                (call.kind == HandlerCall::BeginEdit || call.kind == HandlerCall::PerformEdit ||
                 call.kind == HandlerCall::EndEdit))
                mine.push_back(call);
        return mine;
    };
    // No editor is open, so no host run loop carries the core's 10 ms
    // drain: the library's own timer thread does, as before a window opens.
    ASSERT_TRUE(vexo::test::waitUntil(
        [&] {
            const auto calls = callsFor();
            return !calls.empty() && calls.back().kind == HandlerCall::EndEdit;
        },
        std::chrono::seconds(30)));
    // One gesture: begin, the value (the core may repeat it), end.
    const auto calls = callsFor();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().kind, HandlerCall::BeginEdit);
    EXPECT_EQ(calls.back().kind, HandlerCall::EndEdit);
    for (std::size_t i = 1; i + 1 < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, HandlerCall::PerformEdit) << i;
        EXPECT_DOUBLE_EQ(calls[i].value, 1.0) << i;
    }
    EXPECT_DOUBLE_EQ(instance->controller()->getParamNormalized(inputHpfFreq), 1.0);
}

} // namespace

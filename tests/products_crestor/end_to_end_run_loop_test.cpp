// The VST3-and-VST2 library in the project's test host when the host offers
// its run loop with the context, as Linux hosts do: the core's updater ticks
// on the host's UI thread from the start, so every call the plug-in makes on
// the host's component handler comes on that thread, also while the
// instance pairs with a simulated unit and when the unit's panel changes a
// value, with no editor open. A restored state restarts the host only on the
// loop's next tick, never from inside the host's setState call.
#include "bundle_fixtures.h"

#include <test_support_vst3/hosted_plugin.h>
#include <test_support_vst3/plug_frame.h>

#include <runtime/simulation_control.h>
#include <unit/message_type.h>
#include <vst3/kit/memory_stream.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using namespace Steinberg;
using vexo::test::vst3::HandlerCall;
namespace crestor = vexo::test::crestor;

constexpr std::uint32_t unitId = 2002;
constexpr std::uint8_t wholeUnit = crestor::kWholeUnit;
constexpr Vst::ParamID inputHpfFreq = 3;

class HostRunLoop : public vexo::test::vst3::HostedPluginTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(crestor::simulateUnits("unit id=2002 type=24 slot=3\n"));
        ASSERT_NO_FATAL_FAILURE(open(crestor::kVst2Bundle, crestor::processorClass(), loop.get()));
        ASSERT_GE(loop->timerCount(), 1u) << "the plug-in's timers run on the host's loop";
    }
    void TearDown() override
    {
        close();
        EXPECT_EQ(loop->timerCount(), 0u) << "and leave it when the instance ends";
    }

    /// Runs the host's loop on this thread (the host's UI thread) until
    /// `condition` holds or the deadline passes.
    bool runLoopUntil(const std::function<bool()>& condition)
    {
        return loop->runUntil(condition, std::chrono::seconds(30));
    }

    void expectEveryHandlerCallOnThisThread()
    {
        const auto calls = instance->handler().calls();
        for (std::size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i].thread, std::this_thread::get_id()) << "call " << i << " of kind " << calls[i].kind;
    }

    IPtr<vexo::test::vst3::TestPlugFrame> loop =
        IPtr<vexo::test::vst3::TestPlugFrame>::adopt(new vexo::test::vst3::TestPlugFrame);
};

TEST_F(HostRunLoop, PairingAndAValueFromTheUnitsPanelReachTheHostOnItsUiThread)
{
    ASSERT_TRUE(crestor::selectUnit(*instance, unitId));
    ASSERT_TRUE(runLoopUntil([&] { return crestor::unitPaired(unitId) && crestor::connectionActive(*instance); }))
        << "the instance pairs with the unit";
    expectEveryHandlerCallOnThisThread();

    instance->handler().clear();
    const std::vector<std::uint8_t> body{static_cast<std::uint8_t>(inputHpfFreq), 41, 0, wholeUnit, 0, 0, 0, 0};
    ASSERT_TRUE(JOX::SimulationControl::announce(unitId, JOX::ReplyType::ParamFromUnit, body));
    ASSERT_TRUE(runLoopUntil([&] {
        for (const HandlerCall& call : instance->handler().calls())
            if (call.id == inputHpfFreq && call.kind == HandlerCall::EndEdit)
                return true;
        return false;
    })) << "the panel's change reaches the host as an edit";
    expectEveryHandlerCallOnThisThread();
    EXPECT_DOUBLE_EQ(instance->controller()->getParamNormalized(inputHpfFreq), 1.0);
}

TEST_F(HostRunLoop, ARestoredStateRestartsTheHostOnTheNextTickNotInsideSetState)
{
    IPtr<MemoryStream> saved = IPtr<MemoryStream>::adopt(new MemoryStream());
    ASSERT_EQ(instance->controller()->getState(saved.get()), kResultOk);
    ASSERT_EQ(saved->seek(0, IBStream::kIBSeekSet), kResultOk);
    const auto restarts = [&] {
        int count = 0;
        for (const HandlerCall& call : instance->handler().calls())
            if (call.kind == HandlerCall::Restart) {
                EXPECT_EQ(static_cast<int32>(call.value), Vst::kParamValuesChanged);
                ++count;
            }
        return count;
    };
    instance->handler().clear();
    ASSERT_EQ(instance->controller()->setState(saved.get()), kResultOk);
    EXPECT_EQ(restarts(), 0) << "a host that holds its locks around setState would wait on itself";

    ASSERT_GE(loop->fireTimers(), 1);
    EXPECT_EQ(restarts(), 1) << "the restart comes with the loop's next tick";
    expectEveryHandlerCallOnThisThread();
    loop->fireTimers();
    EXPECT_EQ(restarts(), 1) << "once per restore";
}

} // namespace

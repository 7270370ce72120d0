// Edits end to end: a stereo instance on two simulated units (direct mode),
// its masters paired through the real unit link, the 10 ms drain pumped by
// hand on the main thread.
#include "edits_fixture.h"

#include <plugin_controller/main_thread.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_linker_emb_wrapper.h>
#include <runtime/iconnection_manager.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context_ext.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>
#include <unit/message_type.h>

#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace {

using vexo::test::ProductOptions;
using Strings = std::vector<std::string>;

// The same two numbers are written out in scenarioText, and SetUp waits for connections under
// these ids, so a changed id has to be changed in both places.
constexpr std::uint32_t leftUnit = 2002;
constexpr std::uint32_t rightUnit = 2003;
constexpr const char* scenarioText = "unit id=2002 type=24 slot=3\n"
                                     "unit id=2003 type=24 slot=4\n";

// Controller work that depends on the drain happens inside pump(), on the test's own thread. A
// test can therefore act, tick until a result shows, and then read the recordings without a tick
// coming in between.
class EditsUnitsTest : public vexo::test::EditsFixture {
protected:
    // The order matters: the main thread is claimed before any other thread can ask for it, the
    // runtime is configured before its manager is fetched, and the masters connect after both
    // units are known to the manager.
    void SetUp() override
    {
        (void)JOX::getMainThreadId();
        JOX::RuntimeOptions options;
        options.mode = JOX::RuntimeOptions::Mode::Direct;
        options.scenarioText = scenarioText;
        options.replyTimeoutMs = 20000;
        ASSERT_TRUE(JOX::VexoContextExt::configure(options));
        manager = JOX::VexoContext::getConnectionManager();
        manager->setup(0, 0, nullptr, 0);
        ASSERT_TRUE(manager->start());
        // A started manager is not taken to have found its units yet, so the product waits until
        // both ids have a connection entry.
        ASSERT_TRUE(vexo::test::waitUntil([&] {
            std::shared_ptr<JOX::ConnectionEntry> a, b;
            return manager->getConnectionEntry(a, leftUnit) && manager->getConnectionEntry(b, rightUnit);
        }));

        ProductOptions product;
        product.realMasters = true;
        product.linker = ProductOptions::Linker::Embedded;
        start(product);

        // Pair each channel's master with its unit and let the controller
        // take in what the masters report about their links.
        host->getMaster(0)->connect(leftUnit, 250);
        host->getMaster(1)->connect(rightUnit, 250);
        ASSERT_TRUE(pumpUntil([&] {
            return host->getMaster(0)->getConnectionState() == JOX::ConnectionState::CONNECTION_ACTIVE &&
                   host->getMaster(1)->getConnectionState() == JOX::ConnectionState::CONNECTION_ACTIVE;
        }));
        // Connecting leaves updates behind in the queue. Five more ticks run them, and the
        // recordings are then emptied so that a test sees just what it causes itself.
        pump(5);
        host->calls.clear();
        (void)editor.take();
    }
    void TearDown() override
    {
        // The instance and its masters go before the manager they connected through. The null
        // check covers a SetUp that stopped before the manager was fetched, since TearDown runs
        // then too.
        EditsFixture::TearDown();
        if (manager != nullptr)
            manager->release();
    }
    void pump(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            (void)backend.fire(10);
    }
    /// Ticks the drain on this (the main) thread until `condition` holds.
    bool pumpUntil(const std::function<bool()>& condition)
    {
        // The tick comes before the check, so what a unit has reported since the last poll is run
        // before the condition looks at it. After 30 seconds without success the answer is false.
        return vexo::test::waitUntil(
            [&] {
                pump(1);
                return condition();
            },
            std::chrono::seconds(30));
    }
    Strings hostCalls() { return callsStarting("host"); }
    bool hostSaw(const std::string& call)
    {
        // The whole recorded line must match, so a number has to be written as the recorder prints
        // it: "hostApply 1 0.75", not "0.750".
        const Strings calls = hostCalls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    /// The unit's panel: parameter `address` of the whole unit turned to
    /// `unitValue`, as the unit reports it to its paired plug-in.
    static void turnOnUnit(std::uint32_t unit, std::uint8_t address, std::uint16_t unitValue)
    {
        // The value travels low byte first: 36 becomes 36, 0 and 300 would become 44, 1. The 250
        // is the number the masters were connected with and the key unitValueOf() reads under, so
        // the three must agree.
        const std::vector<std::uint8_t> body{address, static_cast<std::uint8_t>(unitValue & 0xFF),
                                             static_cast<std::uint8_t>(unitValue >> 8), 250, 0, 0, 0, 0};
        ASSERT_TRUE(JOX::SimulationControl::announce(unit, JOX::ReplyType::ParamFromUnit, body));
    }
    // 0xFFFF stands for "nothing there": no state for the unit, no values under 250, or an address
    // not yet written. It lies far outside the 0..48 used here, so a wait cannot mistake it for a
    // value.
    static std::uint16_t unitValueOf(std::uint32_t unit, std::uint8_t address)
    {
        JOX::SimulatedLinkState state;
        if (!JOX::SimulationControl::linkState(unit, state) || state.values.count(250) == 0)
            return 0xFFFF;
        const auto& values = state.values.at(250);
        const auto it = values.find(address);
        return it == values.end() ? 0xFFFF : it->second;
    }
    JOX::IConnectionManager* manager = nullptr;
};

TEST_F(EditsUnitsTest, AValueTurnedOnTheUnitReachesTheHostAsAWholeGesture)
{
    turnOnUnit(leftUnit, 1, 36); // 36 of 0..48: +6 dB
    // The end of the gesture is the last call expected, so once it is seen the begin and the value
    // must already be in the recording. 36 / 48 gives 0.75, and -12 + 0.75 * 24 gives the 6 dB
    // checked below.
    ASSERT_TRUE(pumpUntil([&] { return hostSaw("hostEnd 1"); }));
    const Strings calls = hostCalls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "hostBegin 1");
    EXPECT_EQ(calls.back(), "hostEnd 1");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "hostApply 1 0.75"), calls.end());
    EXPECT_DOUBLE_EQ(plain(1), 6.0);
    EXPECT_FALSE(JOX::SimulationControl::announce(4242, JOX::ReplyType::ParamFromUnit, {1, 0, 0, 250, 0, 0, 0, 0}))
        << "no such unit";
    ASSERT_TRUE(container->canUndo()) << "the unit's edit is one undo step";
    (void)container->undo();
    // A single undo has to bring back the default of 0 dB; begin, value and end must not have
    // become separate steps.
    EXPECT_DOUBLE_EQ(plain(1), 0.0);
}

TEST_F(EditsUnitsTest, WhileTheEditorHoldsTheParameterOnlyTheValueGoes)
{
    ASSERT_TRUE(host->beginParamEdit(1)); // the editor's gesture
    // Forgets the calls made by the editor's own begin, which would otherwise fail the check for
    // stray gestures below.
    host->calls.clear();
    turnOnUnit(leftUnit, 1, 12); // -6 dB
    ASSERT_TRUE(pumpUntil([&] { return hostSaw("hostApply 1 0.25"); }));
    // The value has arrived by now; three further ticks give an unwanted hostEnd the chance to
    // show up before the calls are checked.
    pump(3);
    for (const auto& call : hostCalls())
        EXPECT_TRUE(call.rfind("hostBegin", 0) != 0 && call.rfind("hostEnd", 0) != 0) << call;
    EXPECT_DOUBLE_EQ(plain(1), -6.0);
    EXPECT_TRUE(host->endParamEdit(1));
}

TEST_F(EditsUnitsTest, AHostChangeOnALinkedStereoPairReachesBothUnits)
{
    auto* linker = dynamic_cast<JOX::ParamLinkerEmbWrapper*>(host->getParamLinker());
    ASSERT_NE(linker, nullptr);
    // From here on 2001, the same parameter on the second channel, has to follow 1 without an edit
    // of its own.
    ASSERT_TRUE(linker->setAlwaysLinked(1, true));

    JOX::DefaultParameterConfig d;
    ASSERT_TRUE(container->getParameterConfig(1, d));
    // (9 + 12) / 24 is 0.875, and 0.875 * 48 is the 42 both units must hold.
    const double v = JOX::plainToNormalized(d, 9.0, true); // unit value 42
    EXPECT_TRUE(host->setParamNormalizedEntry(1, v, true, true, false));
    // No tick is pumped while waiting, so the value has to reach both units without help from the
    // drain.
    ASSERT_TRUE(vexo::test::waitUntil([&] { return unitValueOf(leftUnit, 1) == 42 && unitValueOf(rightUnit, 1) == 42; }))
        << unitValueOf(leftUnit, 1) << " " << unitValueOf(rightUnit, 1);
    EXPECT_DOUBLE_EQ(plain(2001), 9.0);

    // The host gets the edited parameter; the linked one is shown only.
    EXPECT_TRUE(hostSaw("hostSet 1 " + [&] {
        // Prints the value through a stream instead of spelling it out, so that the expected text
        // follows the computed number.
        std::ostringstream s;
        s << v << " 1";
        return s.str();
    }()));
    for (const auto& call : hostCalls())
        EXPECT_EQ(call.find(" 2001 "), std::string::npos) << call;
    // Editor values are read after two ticks, which let queued updates through; the line is then
    // built from the value the container really holds for 2001.
    pump(2);
    const Strings shown = editorCalls("value");
    std::ostringstream linkedValue;
    linkedValue << "value 2001 " << container->getParameterValue(2001);
    EXPECT_NE(std::find(shown.begin(), shown.end(), linkedValue.str()), shown.end());
}

TEST_F(EditsUnitsTest, BulkApplicationWritesEachChannelsUnit)
{
    // setParams() is handed ids without values, so the values must be in the container first. Id 2
    // belongs to the left unit and 2002 to the right one, and each unit stores its value at
    // address 2.
    for (const std::uint32_t id : {2u, 2002u})
        container->setParameterValue(id, 1.0); // +12 dB: 48
    host->setParams({2, 2002}, false);
    EXPECT_TRUE(vexo::test::waitUntil([&] { return unitValueOf(leftUnit, 2) == 48 && unitValueOf(rightUnit, 2) == 48; }))
        << unitValueOf(leftUnit, 2) << " " << unitValueOf(rightUnit, 2);
}

} // namespace

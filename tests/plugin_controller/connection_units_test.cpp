// A controller with real unit-link masters against simulated units (in this
// process, and once through the simulated service): what flows on a
// connection, a reconnection and a mirror connection, the stereo link of two
// units and the end of a pairing.
#include "connection_host.h"
#include "test_clock.h"

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <plugin_controller/main_thread.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/connect_plugin_master_entry.h>
#include <plugin_link/link_constants.h>
#include <plugin_model/iparam_container.h>
#include <runtime/iconnection_manager.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context_ext.h>
#include <sim_service/service_process.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>
#include <unit/message_type.h>

#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>
#include <test_support_runtime/scenario_runtime.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace {

using namespace vexo::test;
using Frame = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Both ids and the type 24 appear again as literals in the scenario text, and the tests pass its
// slot numbers 3 and 4 to selectConnection, so a change here has to be made in all of these
// places.
constexpr std::uint32_t liveUnitA = 2002;
constexpr std::uint32_t liveUnitB = 2003;
constexpr const char* connectScenarioText = "unit id=2002 type=24 slot=3\n"
                                     "unit id=2003 type=24 slot=4\n";

using Mode = vexo::test::Road;

/// Parameter-state messages (sync to the unit) a unit received so far.
std::size_t stateMessages(std::uint32_t unit)
{
    // The count covers all frames recorded for the unit, including those a seeding session caused.
    // Callers therefore take a reading first and compare against it, rather than expect a fixed
    // number. The size check keeps f[1] from being read on a one-byte frame.
    std::size_t n = 0;
    for (const Frame& f : JOX::SimulationControl::receivedFrames(unit))
        n += f.size() > 1 && f[1] == JOX::MessageType::ParametersStateInfo ? 1 : 0;
    return n;
}

/// Stereo link messages a unit received: {first, second, linked} each.
std::vector<std::array<std::uint32_t, 3>> stereoLinks(std::uint32_t unit)
{
    // Words are read with the low byte first: the bytes D2 07 00 00 give 0xD2 + 0x07 * 256 = 210 +
    // 1792 = 2002, which is liveUnitA.
    std::vector<std::array<std::uint32_t, 3>> out;
    auto u32 = [](const Frame& f, std::size_t at) {
        return std::uint32_t{f[at]} | std::uint32_t{f[at + 1]} << 8 | std::uint32_t{f[at + 2]} << 16 |
               std::uint32_t{f[at + 3]} << 24;
    };
    // The exact size of 22 is also the bounds check: the two words take bytes 13 to 16 and 17 to
    // 20, and the linked flag is byte 21, the last one.
    for (const Frame& f : JOX::SimulationControl::receivedFrames(unit))
        if (f.size() == 22 && f[1] == JOX::MessageType::StereoLink)
            out.push_back({u32(f, 13), u32(f, 17), f[21]});
    return out;
}

/// Direct mode; the parameterised suite below also runs through the service.
class ConnectionUnitsTest : public testing::Test {
protected:
    // SetUp asks for the mode through this virtual call, so a derived suite changes the road by
    // overriding it and shares the rest of the fixture.
    virtual Mode mode() const { return Mode::Direct; }
    void SetUp() override
    {
        (void)JOX::getMainThreadId();
        std::filesystem::create_directories(dataFolder() + "config");
        const std::uint16_t port = freeTcpPort();
        writeServicePort(port);
        // The project is the master copy of the unit's memory: a connection
        // writes the plug-in's state to the unit.
        ASSERT_TRUE(JOX::ConfigReader::getInstance()->setValue(JOX::ConfigKeys::CoreMemorySync, "1",
                                                               JOX::ConfigSource::User));
        // The order is fixed: the options are filled for the mode, then the context is configured
        // with them, and only then is the connection manager fetched, set up and started.
        JOX::RuntimeOptions options;
        ASSERT_TRUE(scenarioRuntimeOptions(mode(), connectScenarioText, service_, options));
        ASSERT_TRUE(JOX::VexoContextExt::configure(options));
        manager_ = JOX::VexoContext::getConnectionManager();
        ASSERT_TRUE(manager_->setup(0, 0, nullptr, 0));
        ASSERT_TRUE(manager_->start());
        // A successful start() does not yet mean that the units are known. Waiting for both
        // entries here lets a test select either unit as its first step.
        for (const std::uint32_t unit : {liveUnitA, liveUnitB})
            ASSERT_TRUE(waitUntil([&] {
                std::shared_ptr<JOX::ConnectionEntry> entry;
                return manager_->getConnectionEntry(entry, unit);
            }));
        // From here on the timer work is driven by backend_.fire(), so the controller's queue
        // advances only when a test pumps it. It is installed before any host is created.
        ASSERT_TRUE(JOX::JOXTimer::setMessageLoopBackend(&backend_));
        product_ = std::make_unique<TestProduct>();
        JOX::AppContext::get().registerBean<JOX::IFactory<JOX::IConnectPluginMaster>>(
            JOX::BeanKeys::PluginMaster, std::make_unique<JOX::ConnectPluginMasterFactory>(24));
    }

    void TearDown() override
    {
        // Teardown runs from user to used: the host goes while the backend and the manager still
        // exist, and the service stops last. The backend must be detached here because it is a
        // member of the fixture and would otherwise stay registered after its destruction.
        host_.reset();
        product_.reset();
        EXPECT_TRUE(JOX::JOXTimer::setMessageLoopBackend(nullptr));
        // A fatal assertion in SetUp skips the test body but not TearDown, so the manager may not
        // have been fetched yet.
        if (manager_ != nullptr)
            manager_->release();
        service_.stop();
    }

    ConnectHost& makeHost(int pluginType)
    {
        // The checks are EXPECT because ASSERT needs a function returning void. Expecting memory
        // sync ties this helper to the value "1" set in SetUp; a test that turns sync off has to
        // build its own host.
        host_ = std::make_unique<ConnectHost>(clock_);
        EXPECT_TRUE(host_->initializePlugin(pluginType));
        EXPECT_TRUE(host_->getMasterEntry().isMemorySync());
        return *host_;
    }

    /// Runs the controller's queue until `condition` holds.
    bool pumpUntil(const std::function<bool()>& condition)
    {
        // Each poll first fires the backend and then tests the condition. Use this for results
        // that need the controller's queue, and plain waitUntil for what a unit or another session
        // does by itself.
        return waitUntil([&] {
            (void)backend_.fire(10);
            return condition();
        }, 30s);
    }
    bool channelActive(std::uint32_t statusParam)
    {
        // The value 0.0 is the active state and is compared exactly; after a disconnecting toggle
        // the reconnection test reads 0.8 instead.
        return host_->getParamContainer()->getParameterValue(statusParam) == 0.0;
    }

    /// Another session left these values in the unit's memory: parameter 1
    /// at unit value `p1` (normalized p1 / 48), parameter 2 at 12 (0.25).
    void seedUnit(std::uint32_t unit, std::uint8_t p1)
    {
        // The seeding goes through a real, separate session: fill a container, connect, write,
        // wait for the unit to hold the value, disconnect. The 250 given to connect and
        // writeUnitState is the key under which the link state is then looked up. A failed
        // assertion in here leaves only this helper; the calling test runs on, already marked as
        // failed.
        auto container = JOX::AppContext::get()
                             .getBean<JOX::IFactory<JOX::IParamContainer>>(JOX::BeanKeys::ParamContainer)
                             ->create();
        container->setChannelCount(1);
        // The same values go into all three configurations, so the result does not depend on which
        // one is in use. With p1 = 36 parameter 1 becomes 36 / 48 = 0.75; with p1 = 40 it becomes
        // about 0.833.
        for (std::uint8_t configuration = 0; configuration < 3; ++configuration) {
            container->setConfigValue(configuration, 1, p1 / 48.0);
            container->setConfigValue(configuration, 2, 0.25);
        }
        {
            // This scope ends the session: at the closing brace the entry is destroyed first, then
            // the session it wrote through.
            JOX::ConnectPluginMaster session(24);
            session.initialize(manager_, JOX::VexoContext::createElementId());
            session.connect(unit, 250);
            ASSERT_TRUE(waitUntil([&] { return session.getConnectionState() == JOX::ConnectionState::CONNECTION_ACTIVE; },
                                  30s));
            JOX::ConnectPluginMasterEntry entry(manager_, false, true);
            entry.writeUnitState(container.get(), &session, 0, 250, false);
            ASSERT_TRUE(waitUntil([&] {
                JOX::SimulatedLinkState state;
                return JOX::SimulationControl::linkState(unit, state) && state.states.count(250) != 0 &&
                       state.states.at(250).bytes[0][1] == p1;
            }));
        }
        // Waiting until the unit lists no primary client under 250 keeps the seeding session from
        // overlapping with the host that the test connects next.
        ASSERT_TRUE(waitUntil([&] {
            JOX::SimulatedLinkState state;
            return JOX::SimulationControl::linkState(unit, state) && state.primaryClients.count(250) == 0;
        })) << "the other session let the unit go";
    }
    std::uint8_t unitValue(std::uint32_t unit, std::uint8_t address)
    {
        // A unit without stored state reads as 0, so expected values should differ from 0 to prove
        // anything; the tests use 36 and 12.
        JOX::SimulatedLinkState state;
        if (!JOX::SimulationControl::linkState(unit, state) || state.states.count(250) == 0)
            return 0;
        return state.states.at(250).bytes[0][address];
    }
    // Switching off and switching on send the same 1.0; which of the two happens depends on the
    // connection's current state.
    void toggle(std::uint32_t toggleParam) { (void)host_->setParamNormalizedEntry(toggleParam, 1.0, false, true, false); }

    // Borrowed from VexoContext: the fixture calls release() on it but never deletes it.
    JOX::IConnectionManager* manager_ = nullptr;
    JOX::sim::ServiceProcess service_;
    SteppedClock clock_;
    JOX::ManualTimerBackend backend_;
    std::unique_ptr<TestProduct> product_;
    // Declared last and so destroyed first, before the product, backend and clock, should TearDown
    // not have reset it.
    std::unique_ptr<ConnectHost> host_;
};

// Only tests written with TEST_P on this suite run on both roads; the TEST_F tests of the base
// fixture stay direct.
class ConnectionUnitsModes : public ConnectionUnitsTest, public testing::WithParamInterface<Mode> {
protected:
    Mode mode() const override { return GetParam(); }
};

TEST_P(ConnectionUnitsModes, AnUnmodifiedChannelPullsTheUnitsValuesThenWritesThemBack)
{
    seedUnit(liveUnitA, 36);
    ConnectHost& host = makeHost(JOX::PluginType::Mono);
    auto* container = host.getParamContainer();
    // If the container started out at 0.75, the check after the connection would pass without any
    // pull.
    ASSERT_NE(container->getParameterValue(1), 0.75);
    ASSERT_FALSE(host.isChannelModified(0));
    const std::size_t before = stateMessages(liveUnitA);

    host.selectConnection(liveUnitA, 0, 3);
    // The modified mark is awaited along with the status because it shows that the pull has been
    // applied; an active link alone does not.
    ASSERT_TRUE(pumpUntil([&] { return channelActive(JOX::ParamIds::ConnectionStatus) && host.isChannelModified(0); }));
    EXPECT_DOUBLE_EQ(container->getParameterValue(1), 0.75);
    EXPECT_DOUBLE_EQ(container->getParameterValue(2), 0.25);
    // Matches a recorded call by its start and its last argument, leaving the text between them
    // open.
    EXPECT_TRUE(std::find_if(host.calls.begin(), host.calls.end(), [](const std::string& c) {
                    return c.rfind("setParams ", 0) == 0 && c.ends_with(" 1");
                }) != host.calls.end())
        << "the pulled values go to the host and the editor";
    // Sync to the unit: the state it receives is the one just pulled.
    ASSERT_TRUE(waitUntil([&] { return stateMessages(liveUnitA) > before; }));
    // The unit held 36 and 12 since the seeding, so these values only show that the write-back did
    // no damage. The grown message count above is the proof that a write took place.
    EXPECT_EQ(unitValue(liveUnitA, 1), 36);
    EXPECT_EQ(unitValue(liveUnitA, 2), 12);
}

TEST_F(ConnectionUnitsTest, AReconnectionOnlyWritesTheProjectToTheUnit)
{
    seedUnit(liveUnitA, 36);
    ConnectHost& host = makeHost(JOX::PluginType::Mono);
    host.selectConnection(liveUnitA, 0, 3);
    ASSERT_TRUE(pumpUntil([&] { return channelActive(JOX::ParamIds::ConnectionStatus) && host.isChannelModified(0); }));
    ASSERT_DOUBLE_EQ(host.getParamContainer()->getParameterValue(1), 0.75);

    toggle(JOX::ParamIds::ConnectionToggle);
    ASSERT_TRUE(pumpUntil([&] { return host.getParamContainer()->getParameterValue(JOX::ParamIds::ConnectionStatus) == 0.8; }));
    EXPECT_TRUE(host.isChannelModified(0)) << "outside mirror mode the mark outlives the connection";
    // 40 differs from the project's 36, so a wrong pull would show as about 0.833 in the container
    // and a missing write as 40 in the unit.
    seedUnit(liveUnitA, 40); // someone turned the unit meanwhile
    // Taken after the second seeding, so that its frames cannot pass for the reconnection's write.
    const std::size_t before = stateMessages(liveUnitA);

    // The second toggle has to come later than the debounce span after the first. This is real
    // time, not clock_.
    std::this_thread::sleep_for(JOX::ConnectPluginMaster::ToggleDebounce + 20ms);
    toggle(JOX::ParamIds::ConnectionToggle);
    ASSERT_TRUE(pumpUntil([&] { return channelActive(JOX::ParamIds::ConnectionStatus); }));
    ASSERT_TRUE(waitUntil([&] { return stateMessages(liveUnitA) > before && unitValue(liveUnitA, 1) == 36; }))
        << "the project's value goes to the unit";
    // A few more rounds give a late pull the chance to show up before the value is checked.
    for (int i = 0; i < 5; ++i)
        (void)backend_.fire(10);
    EXPECT_DOUBLE_EQ(host.getParamContainer()->getParameterValue(1), 0.75) << "nothing was pulled";
}

TEST_F(ConnectionUnitsTest, AMirrorConnectionOnlyPulls)
{
    seedUnit(liveUnitA, 36);
    ConnectHost& host = makeHost(JOX::PluginType::Mono);
    // Set before the unit is selected, since the pairing itself is made as a mirror.
    host.setMirrorMode(true);
    const std::size_t before = stateMessages(liveUnitA);

    host.selectConnection(liveUnitA, 0, 3);
    ASSERT_TRUE(pumpUntil([&] { return channelActive(JOX::ParamIds::ConnectionStatus) && host.isChannelModified(0); }));
    EXPECT_DOUBLE_EQ(host.getParamContainer()->getParameterValue(1), 0.75);
    EXPECT_TRUE(std::find(host.calls.begin(), host.calls.end(), "onHost 1 0.75 1 0") != host.calls.end());
    JOX::SimulatedLinkState state;
    ASSERT_TRUE(JOX::SimulationControl::linkState(liveUnitA, state));
    EXPECT_EQ(state.mirrorClients[250].size(), 1u) << "paired as a mirror";
    // An absent message cannot be waited for, so the queue is pumped for at least 50 ms to give an
    // unwanted write time to arrive.
    for (int i = 0; i < 10; ++i) {
        (void)backend_.fire(10);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(stateMessages(liveUnitA), before) << "no parameter state reaches the unit";
}

TEST_F(ConnectionUnitsTest, TwoUnitsOfAStereoPairAreLinkedWhileBothAreConnected)
{
    ConnectHost& host = makeHost(JOX::PluginType::Stereo);
    host.selectConnection(liveUnitA, 0, 3);
    ASSERT_TRUE(pumpUntil([&] { return channelActive(JOX::ParamIds::ConnectionStatus); }));
    for (int i = 0; i < 3; ++i)
        (void)backend_.fire(10);
    EXPECT_TRUE(stereoLinks(liveUnitA).empty()) << "the second unit is not connected yet";

    host.selectConnection(liveUnitB, 1, 4);
    ASSERT_TRUE(pumpUntil([&] { return channelActive(JOX::ParamIds::ConnectionStatusStereo); }));
    ASSERT_TRUE(waitUntil([&] { return !stereoLinks(liveUnitA).empty(); }));
    // Comparing the whole list also shows that the link was announced once and not repeated.
    EXPECT_EQ(stereoLinks(liveUnitA), (std::vector<std::array<std::uint32_t, 3>>{{liveUnitA, liveUnitB, 1}}));

    // Only the second channel disconnects, yet the first unit is told: the message names both
    // units again, now with 0 as the linked flag.
    toggle(JOX::ParamIds::ConnectionToggleStereo);
    ASSERT_TRUE(pumpUntil([&] { return !channelActive(JOX::ParamIds::ConnectionStatusStereo); }));
    ASSERT_TRUE(waitUntil([&] { return stereoLinks(liveUnitA).size() == 2; }));
    EXPECT_EQ(stereoLinks(liveUnitA).back(), (std::array<std::uint32_t, 3>{liveUnitA, liveUnitB, 0}));

    // Ending the pairing of the first channel tells its unit.
    host.unpair(0);
    ASSERT_TRUE(waitUntil([&] {
        JOX::SimulatedLinkState state;
        return JOX::SimulationControl::linkState(liveUnitA, state) && !state.pairEnds.empty();
    }));
    JOX::SimulatedLinkState state;
    ASSERT_TRUE(JOX::SimulationControl::linkState(liveUnitA, state));
    EXPECT_EQ(state.pairEnds, (std::vector<std::uint8_t>{250}));
}

/// When the host's change comes, counted from the unit's selection; the
/// early ones land while the pairing is under way and the unit link refuses
/// them.
struct ChangeDelay {
    // Becomes the test name suffix, so it must be unique and made of characters that are valid
    // there.
    const char* name;
    // Ignored when afterActive is set, as in the OnceActive case.
    std::chrono::milliseconds delay;
    bool afterActive; ///< wait for the link to be up first
};

class HostChangeWhilePairing : public ConnectionUnitsTest, public testing::WithParamInterface<ChangeDelay> {};

TEST_P(HostChangeWhilePairing, ReachesTheUnitWithoutAStateWriteToCoverIt)
{
    // No memory sync: nothing but the change itself can bring the value to
    // the unit, and a modified channel pulls nothing over it.
    ASSERT_TRUE(JOX::ConfigReader::getInstance()->setValue(JOX::ConfigKeys::CoreMemorySync, "0",
                                                           JOX::ConfigSource::User));
    // Built by hand after the setting is changed, because makeHost expects memory sync to be on.
    host_ = std::make_unique<ConnectHost>(clock_);
    ASSERT_TRUE(host_->initializePlugin(JOX::PluginType::Mono));
    ASSERT_FALSE(host_->getMasterEntry().isMemorySync());
    host_->markAllChannelsModified();
    // Reads state.values, not the state.states that unitValue reads. The -1 for "nothing received"
    // cannot be confused with a unit value.
    const auto sentValue = [&]() -> int {
        JOX::SimulatedLinkState state;
        if (!JOX::SimulationControl::linkState(liveUnitA, state) || state.values.count(250) == 0 ||
            state.values.at(250).count(1) == 0)
            return -1;
        return state.values.at(250).at(1);
    };

    const ChangeDelay& c = GetParam();
    host_->selectConnection(liveUnitA, 0, 3);
    // During the plain sleep nothing fires the backend, so the change is made before the
    // controller's queue has run again after the selection.
    if (c.afterActive)
        ASSERT_TRUE(pumpUntil([&] { return channelActive(JOX::ParamIds::ConnectionStatus); }));
    else
        std::this_thread::sleep_for(c.delay);
    (void)host_->setParamNormalizedEntry(1, 0.5, true, true, false); // unit value 24
    // 0.5 of the range of 48 is 24. Pumping goes on after the link is up, which leaves room for a
    // change refused during the pairing to be delivered later.
    ASSERT_TRUE(pumpUntil([&] { return channelActive(JOX::ParamIds::ConnectionStatus) && sentValue() == 24; }))
        << "the unit holds " << sentValue();
    // The plug-in must still hold its own value too, which shows that the connection pulled
    // nothing over it.
    EXPECT_EQ(host_->getParamContainer()->getUnitValue(1), 24);
}

INSTANTIATE_TEST_SUITE_P(Delays, HostChangeWhilePairing,
                         testing::Values(ChangeDelay{"AtOnce", 0ms, false}, ChangeDelay{"After1ms", 1ms, false},
                                         ChangeDelay{"After5ms", 5ms, false}, ChangeDelay{"After20ms", 20ms, false},
                                         ChangeDelay{"OnceActive", 0ms, true}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Modes, ConnectionUnitsModes, testing::Values(Mode::Direct, Mode::Service),
                         [](const auto& info) { return info.param == Mode::Direct ? "Direct" : "Service"; });

} // namespace

// A plug-in's unit link against simulated units: the master pairs and
// reports its state through the hidden parameters, host changes reach the
// unit as exact bytes, the servant writes through its own proxy, and the
// proxy is replaced while writers and the audio thread keep sending.
#include "link_doubles.h"

#include <plugin_link/connect_plugin_entry.h>
#include <plugin_link/connect_plugin_master_entry.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/connect_plugin_servant.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_container.h>
#include <runtime/iconnection_manager.h>
#include <runtime/simulation_control.h>
#include <unit/message_type.h>
#include <runtime/vexo_context_ext.h>
#include <sim_service/service_process.h>
#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>
#include <test_support_runtime/scenario_runtime.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace JOX;
using Frame = std::vector<std::uint8_t>;

constexpr std::uint32_t unitId = 2002;
// Type 24 is what the masters below are built with, and slot 3 is what the connect test expects
// back on parameter 102. Unit 3003 has type 20, so a master of type 24 has to fail on it.
constexpr const char* scenarioText = "unit id=2002 type=24 slot=3\n"
                                     "unit id=3003 type=20 slot=254\n";

/// Records what the master reports to the controller.
class LocalRecorder : public IParameterLocalChangeListener {
public:
    // Keeps id and value in order of arrival, so the tests can check the order of the reports as
    // well as their content. The lock is needed because the tests poll changes() while the master
    // may still be reporting.
    void localParameterChanged(std::uint32_t, std::uint8_t, std::uint32_t id, std::uint16_t value) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        changes_.emplace_back(id, value);
    }
    void queueLocalNotification(std::shared_ptr<INotification>) override {}
    std::vector<std::pair<std::uint32_t, std::uint16_t>> changes()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return changes_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> changes_;
};

std::unique_ptr<ParamContainer> container()
{
    // Parameter 5 spans 0 to 100, so a normalized 0.42 becomes unit value 42. The hidden
    // parameters span 0 to 70000, which is why the servant test divides an id by 70000 before
    // passing it in.
    auto c = std::make_unique<ParamContainer>(1);
    c->setParameterChannels(1);
    (void)c->setParameterConfig(5, DefaultParameterConfig(0, "P5", "", true, 5, 0, 100, 0, 1, 0, 0, 100, 0, 1, true));
    // The hidden connection parameters of the processor side.
    for (const std::uint32_t id : {100u, 101u, 102u, 103u})
        (void)c->setParameterConfig(id, DefaultParameterConfig(0, "H" + std::to_string(id), "", true,
                                                              static_cast<std::int32_t>(id), 0, 70000, 0, 1, 0, 0,
                                                              65535, 0, 1, true));
    c->sortParameters(false);
    c->setChannelCount(1);
    return c;
}

void putU32(Frame& out, std::uint32_t value)
{
    // Lowest byte first: 2002, which is 0x07D2, becomes D2 07 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

/// The frame a byte write of the whole unit becomes.
Frame byteWrite(std::uint32_t client, std::uint8_t address, std::uint8_t value)
{
    // The 4 is the payload length, low byte first, and counts just the last four bytes: 1, 0,
    // address and value. The zero before them closes the 13-byte header, so the frame has 17
    // bytes.
    Frame f{1, 1, 4, 0};
    putU32(f, unitId);
    putU32(f, client);
    f.insert(f.end(), {0, 1, 0, address, value});
    return f;
}

std::size_t countOf(const Frame& frame)
{
    // Compares whole frames, so a write from another client or with another value does not count.
    // The tests can therefore demand an exact number, which also catches a write sent twice.
    std::size_t n = 0;
    for (const Frame& f : SimulationControl::receivedFrames(unitId))
        n += f == frame ? 1 : 0;
    return n;
}

using Mode = vexo::test::Road;

class UnitLinkTest : public testing::TestWithParam<Mode> {
protected:
    // The folder and the service port are written before the options are made, and the runtime is
    // configured before the manager is fetched. A failed assertion here skips the test body, yet
    // TearDown still runs.
    void SetUp() override
    {
        std::filesystem::create_directories(vexo::test::dataFolder() + "config");
        const std::uint16_t port = vexo::test::freeTcpPort();
        vexo::test::writeServicePort(port);
        RuntimeOptions options;
        ASSERT_TRUE(vexo::test::scenarioRuntimeOptions(GetParam(), scenarioText, service_, options));
        ASSERT_TRUE(VexoContextExt::configure(options));
        manager_ = VexoContext::getConnectionManager();
        manager_->setup(0, 0, nullptr, 0);
        ASSERT_TRUE(manager_->start());
        // A successful start does not yet mean the unit has been found, so wait until the manager
        // has an entry for 2002 before a test connects to it.
        ASSERT_TRUE(vexo::test::waitUntil([&] {
            std::shared_ptr<ConnectionEntry> entry;
            return manager_->getConnectionEntry(entry, unitId);
        }));
    }

    void TearDown() override
    {
        // Null when an assertion in SetUp failed before the manager was fetched.
        if (manager_ != nullptr)
            manager_->release();
        service_.stop();
    }

    IConnectionManager* manager_ = nullptr;
    sim::ServiceProcess service_;
};

TEST_P(UnitLinkTest, AConnectReportsItsStateAndHostChangesReachTheUnitOnlyWhenTheirValueChanges)
{
    // Declared before the master, so that even when a failed assertion returns early the master is
    // destroyed first and is not left with a pointer to a dead recorder.
    LocalRecorder recorder;
    auto master = std::make_unique<ConnectPluginMaster>(24);
    master->setLocalChangeListener(&recorder);
    master->initialize(manager_, VexoContext::createElementId());
    master->connect(unitId, 250);
    ASSERT_TRUE(vexo::test::waitUntil([&] { return master->getConnectionState() == ConnectionState::CONNECTION_ACTIVE; },
                                      std::chrono::seconds(30)));
    // The state is set before the controller is told: wait for the slot, told last.
    ASSERT_TRUE(vexo::test::waitUntil([&] {
        const auto c = recorder.changes();
        return !c.empty() && c.back().first == 102;
    }));
    const auto changes = recorder.changes();
    ASSERT_GE(changes.size(), 3u);
    // Connecting may report more than this, so the comparison takes the last three entries: 114 as
    // 1, 103 as 0, then 102 as 3, the slot from the scenario.
    const std::vector<std::pair<std::uint32_t, std::uint16_t>> last(changes.end() - 3, changes.end());
    EXPECT_EQ(last, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{114, 1}, {103, 0}, {102, 3}}));

    auto c = container();
    ConnectPluginEntry entry;
    const std::uint32_t client = master->getId();
    // Repeats are judged by the unit value, not the normalized one: 0.42 gives 42, 0.4201 gives
    // 42.01 and falls to 42 again, and 0.43 gives 43, which is new.
    EXPECT_TRUE(entry.processParamChange(5, 0.42, master.get(), c.get(), 250, 1, true));
    EXPECT_FALSE(entry.processParamChange(5, 0.42, master.get(), c.get(), 250, 1, true)) << "same unit value";
    EXPECT_FALSE(entry.processParamChange(5, 0.4201, master.get(), c.get(), 250, 1, true)) << "maps to 42 again";
    EXPECT_TRUE(entry.processParamChange(5, 0.43, master.get(), c.get(), 250, 1, true));
    // 43 was sent last, so once it has arrived, a second 42 from the two refused calls should have
    // arrived too. Counting 42 first could pass before the duplicate came in.
    ASSERT_TRUE(vexo::test::waitUntil([&] { return countOf(byteWrite(client, 5, 43)) == 1; }));
    EXPECT_EQ(countOf(byteWrite(client, 5, 42)), 1u);

    master.reset();
}

TEST_P(UnitLinkTest, AUnitOfAnotherTypeFailsWithoutPairing)
{
    LocalRecorder recorder;
    auto master = std::make_unique<ConnectPluginMaster>(24);
    master->setLocalChangeListener(&recorder);
    master->initialize(manager_, VexoContext::createElementId());
    master->connect(3003, 250);
    ASSERT_TRUE(vexo::test::waitUntil([&] { return master->getConnectionState() == ConnectionState::CONNECTION_FAILED; },
                                      std::chrono::seconds(30)));
    // 103 carries 3 for a failed connection, against 0 for the active one in the test above. The
    // report can come after the state has turned, so it gets its own wait.
    ASSERT_TRUE(vexo::test::waitUntil([&] {
        const auto c = recorder.changes();
        return !c.empty() && c.back() == std::pair<std::uint32_t, std::uint16_t>{103, 3};
    }));
    const auto changes = recorder.changes();
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes.back(), (std::pair<std::uint32_t, std::uint16_t>{103, 3}));
    // Looks through the whole history, since a flag raised before the final state report would
    // otherwise go unnoticed.
    for (const auto& [id, value] : changes)
        EXPECT_TRUE(id != 123 && id != 124) << "no failure flag for a type mismatch";
}

TEST_P(UnitLinkTest, ASecondPrimaryClientIsRefused)
{
    std::shared_ptr<IUnitProxy> first, second;
    ASSERT_TRUE(manager_->getProxy(first, unitId));
    ASSERT_TRUE(manager_->getProxy(second, unitId));
    // Different client ids let the unit tell the two proxies apart. pair returns 0 when accepted
    // and 2 when refused. The refused client then gets in with 10 in place of 40 and 2 in place of
    // 255, while the first stays paired.
    first->setClientId(9001);
    second->setClientId(9002);
    EXPECT_EQ(first->pair(40, false, 0, 250, 255), 0);
    EXPECT_EQ(second->pair(40, false, 0, 250, 255), 2);
    EXPECT_EQ(second->pair(10, false, 0, 250, 2), 0) << "a mirror pairs alongside";
}

TEST_P(UnitLinkTest, TheServantOpensOnTheReportedStateAndWritesThroughItsProxy)
{
    auto c = container();
    ConnectPluginServant servant;
    servant.initialize(manager_);
    ConnectPluginServantEntry entry;
    // The ids go in normalized: 4321 / 70000 is about 0.0617 and 2002 / 70000 is 0.0286. Float
    // rounding shifts the product by far less than one, so the nearest whole number is still the
    // id.
    entry.processParam(100, static_cast<float>(4321.0 / 70000), &servant, c.get());
    entry.processParam(101, static_cast<float>(unitId / 70000.0), &servant, c.get());
    EXPECT_FALSE(entry.isConnected()) << "channels start in state 5: a connection id alone opens nothing";
    // 0 is what the master reports on 103 for an active connection. With both ids already in
    // place, this call is the one that opens the servant.
    entry.processParam(103, 0.0f, &servant, c.get());
    ASSERT_TRUE(entry.isConnected());
    EXPECT_TRUE(servant.paramChange(ParamChangeBean(7, std::uint8_t{9}), 250, false));
    ASSERT_TRUE(vexo::test::waitUntil([&] { return countOf(byteWrite(servant.getId(), 7, 9)) == 1; }));
}

TEST_P(UnitLinkTest, TheUnitDecodesTheStateNamesAndPairEndOfTheMasterEntry)
{
    auto master = std::make_unique<ConnectPluginMaster>(24);
    master->initialize(manager_, VexoContext::createElementId());
    master->connect(unitId, 250);
    ASSERT_TRUE(vexo::test::waitUntil([&] { return master->getConnectionState() == ConnectionState::CONNECTION_ACTIVE; },
                                      std::chrono::seconds(30)));
    // 24 unit parameters per channel: the third configuration goes first, alone.
    auto c = vexo::test::productContainer(2, 24);
    // The second configuration stays untouched, so the checks below can tell the three apart: 0.5
    // arrives as 50, 0.25 as 25 and the untouched one as 0.
    c->setConfigValue(0, 0, 0.5);
    c->setConfigValue(2, 1, 0.25);
    c->setChannelName(0, "Kick");
    c->setChannelName(1, "Snare");
    ConnectPluginMasterEntry entry(manager_, false, true);
    entry.setChannelCount(2);
    // Taken after the connection is active, so the scan at the end passes over the frames already
    // received by then.
    const std::size_t before = SimulationControl::receivedFrames(unitId).size();
    entry.writeUnitState(c.get(), master.get(), 0, 250, false);
    entry.sendChannelNames(c.get(), master.get());
    entry.sendPairEnd(1, master.get());

    SimulatedLinkState state;
    ASSERT_TRUE(vexo::test::waitUntil([&] {
        return SimulationControl::linkState(unitId, state) && !state.pairEnds.empty() && state.states.count(250) &&
               state.channelNames.size() == 2;
    }));
    const auto& setups = state.states.at(250);
    EXPECT_EQ(setups.activeSetup, 0);
    EXPECT_EQ(setups.bytes.at(0).at(0), 50);
    EXPECT_EQ(setups.bytes.at(2).at(1), 25);
    EXPECT_EQ(setups.bytes.at(1).at(0), 0);
    EXPECT_EQ(state.channelNames, (std::map<std::uint8_t, std::string>{{0, "Kick"}, {1, "Snare"}}));
    EXPECT_EQ(state.pairEnds, (std::vector<std::uint8_t>{1}));
    SimulatedLinkState none;
    EXPECT_FALSE(SimulationControl::linkState(4242, none));

    // The state went out as two messages: setup count 1 (the third), then 2.
    std::vector<int> setupCounts;
    const auto frames = SimulationControl::receivedFrames(unitId);
    // Byte 1 is the message type. Byte 14 is the second payload byte after the 13-byte header and
    // holds the setup count; the size check guards that index.
    for (std::size_t i = before; i < frames.size(); ++i)
        if (frames[i].size() > 14 && frames[i][1] == MessageType::ParametersStateInfo)
            setupCounts.push_back(frames[i][14]);
    EXPECT_EQ(setupCounts, (std::vector<int>{1, 2}));
    master.reset();
}

INSTANTIATE_TEST_SUITE_P(Modes, UnitLinkTest, testing::Values(Mode::Direct, Mode::Service),
                         [](const auto& info) { return info.param == Mode::Direct ? "Direct" : "Service"; });

/// A proxy double whose writes check that it is still alive.
TEST(UnitLinkThreads, TheProxyIsReplacedWhileWritersAndTheAudioThreadSend)
{
    RuntimeOptions options;
    options.mode = RuntimeOptions::Mode::Direct;
    options.scenarioText = scenarioText;
    ASSERT_TRUE(VexoContextExt::configure(options));
    IConnectionManager* manager = VexoContext::getConnectionManager();
    manager->setup(0, 0, nullptr, 0);
    ASSERT_TRUE(manager->start());
    ASSERT_TRUE(vexo::test::waitUntil([&] {
        std::shared_ptr<ConnectionEntry> entry;
        return manager->getConnectionEntry(entry, unitId);
    }));
    ConnectPluginServant servant;
    servant.initialize(manager);
    servant.setId(4321);
    ASSERT_TRUE(servant.openConnection(unitId));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // The counter wraps from 255 to 0, so the loop runs until told to stop.
        for (std::uint8_t v = 0; !stop.load(); ++v)
            (void)servant.paramChange(ParamChangeBean(1, v), 250, false); // refusals while closed are expected
    });
    std::thread audio([&] {
        const std::vector<float> samples(256, 0.5f);
        while (!stop.load()) {
            servant.setSampleRate(48000);
            servant.sendAudio({256, samples.data()});
        }
    });
    // Each round drops the connection and opens a new one while both threads are calling in, so
    // their calls meet the servant open, closed and in between.
    for (int i = 0; i < 200; ++i) {
        servant.closeConnection();
        ASSERT_TRUE(servant.openConnection(unitId));
    }
    // Both threads use servant and stop by reference, so they are joined before the manager is
    // released and the locals go out of scope.
    stop.store(true);
    writer.join();
    audio.join();
    manager->release();
}

} // namespace

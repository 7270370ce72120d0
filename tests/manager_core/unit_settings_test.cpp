// The unit settings read and written as config-ext blocks, the network
// identity changes of the properties panel and the port change of all
// units, against units simulated in this process; the reconnection wait on
// a scripted connection manager with a virtual clock; the device list rows.
#include <manager_core/device_rows.h>
#include <manager_core/reconnection_wait.h>
#include <manager_core/unit_network_changes.h>
#include <manager_core/vexo_helper.h>

#include <firmware/calibration_state_files.h>
#include <firmware/iprogress_monitor.h>
#include <runtime/iconnection_manager.h>
#include <runtime/iupdate_listener.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context_ext.h>

#include <core/file/file_helpers.h>
#include <core/jox_config_manager.h>
#include <unit/hw_config_reply.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>

namespace {

using namespace JOX;
using Bytes = std::vector<std::uint8_t>;

// Tests the manager's unit settings code against three units that the runtime simulates from this
// scenario. The fixture starts the runtime; tests then change a unit through VexoHelper or
// sendNetworkChanges and read its blocks back, so that both the returned answer and the unit's
// state are checked. FakeHost takes the panel's place with prepared answers and a record of what
// it was asked, while injected faults make a unit refuse or stay silent. The reconnection wait
// runs on ScriptedManager with added-up instead of real sleeping, and the value rules and device
// rows need no runtime at all.
constexpr const char* scenario = "restart-delay-ms 100\n"
                                 "unit id=1000 type=1 firmware=19.0.5973 status=1\n"
                                 "unit id=1001 type=22 parent=1000 slot=0 firmware=19.0.5973 status=1\n"
                                 "unit id=2002 type=24 slot=254 firmware=19.0.5973 status=1\n";

/// A progress sink that keeps what it was told.
class RecordingMonitor : public IProgressMonitor {
public:
    // Each kept line starts with the kind of call, so has() must be given the whole line, such as
    // "range 300". The calls with empty bodies leave no trace.
    void log(std::string text) override { add("log " + text); }
    void print(std::string text) override { add("print " + text); }
    void setMainRange(int range) override { add("range " + std::to_string(range)); }
    void setMainValue(int) override {}
    void stepMain() override { ++steps; }
    void setMainText(std::string) override {}
    void setPartialRange(int) override {}
    void setPartialValue(int) override {}
    void stepPartial() override {}
    void setPartialText(std::string) override {}
    void addResult(const std::string&) override {}
    std::vector<std::string> getResults() override { return {}; }

    // Compares whole lines, not parts of them, under the same mutex as add(), so the monitor may
    // be written from another thread meanwhile.
    bool has(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Atomic because stepMain() counts without taking the mutex.
    std::atomic<int> steps{0};

private:
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

/// The runtime with the units of `scenario` in this process.
class UnitSettingsTest : public testing::Test {
protected:
    // A failed ASSERT leaves SetUp early, and googletest still runs TearDown then; manager_ is
    // null if configure() was what failed.
    void SetUp() override
    {
        RuntimeOptions options;
        options.mode = RuntimeOptions::Mode::Direct;
        options.scenarioText = scenario;
        // Kept short because the tests with a silent unit have to wait it out.
        options.replyTimeoutMs = 500;
        ASSERT_TRUE(VexoContextExt::configure(options));
        manager_ = VexoContext::getConnectionManager();
        manager_->setup(0, 0, "sa", 0);
        ASSERT_TRUE(manager_->start());
        // Only 2002, the last unit of the scenario, is awaited here, though the tests use 1000 and
        // 1001 as well.
        ASSERT_TRUE(vexo::test::waitUntil([&] { return connected(2002); }));
    }
    void TearDown() override
    {
        if (manager_ != nullptr)
            manager_->release();
    }

    bool connected(std::uint32_t id) { return VexoHelper::isElementIdConnected(id, manager_); }

    // Gives an empty vector when the unit is unknown or does not deliver the block, so a
    // comparison with expected bytes fails instead of seeing zeros.
    Bytes read(std::uint32_t id, std::uint8_t index, std::uint16_t length)
    {
        Bytes value(length);
        const auto executor = VexoHelper::getExecutor(manager_, id);
        if (!executor || !executor->getConfigExt(index, value.data(), length))
            return {};
        return value;
    }

    // Looks for the type in the second byte of each frame the unit received, skipping frames too
    // short to have one. It tells whether such a frame came at all, not when or how often.
    static bool sentType(std::uint32_t id, std::uint8_t type)
    {
        for (const Bytes& frame : SimulationControl::receivedFrames(id))
            if (frame.size() > 1 && frame[1] == type)
                return true;
        return false;
    }

    IConnectionManager* manager_ = nullptr;
};

TEST_F(UnitSettingsTest, NetworkInfoUptimeAndModeAreReadFromTheUnit)
{
    // "keep" and the 255 below are values the unit does not report, so the checks can tell an
    // output that was written from one left alone.
    std::string ip = "keep", mac, port, dhcpIp, mask;
    std::uint8_t dhcp = 255;
    EXPECT_FALSE(VexoHelper::getNetworkInfo(nullptr, ip, mac, port, dhcp, dhcpIp, &mask));
    EXPECT_EQ(ip, "keep") << "outputs untouched without executor";

    ASSERT_TRUE(VexoHelper::getNetworkInfo(VexoHelper::getExecutor(manager_, 1001), ip, mac, port, dhcp, dhcpIp, &mask));
    EXPECT_EQ(ip, "192.168.1." + std::to_string(10 + 1001 % 200));
    // The last bytes are the element ID: 1001 is 0x03E9.
    EXPECT_EQ(mac, "02:56:58:00:03:E9");
    EXPECT_EQ(port, "50000");
    EXPECT_EQ(dhcp, 0);
    EXPECT_EQ(dhcpIp, "0.0.0.0");
    EXPECT_EQ(mask, "255.255.255.0");
    EXPECT_EQ(VexoHelper::getUptime(manager_, 1001), "2h:5m");
    EXPECT_EQ(VexoHelper::getUptime(manager_, 4242), "");
    // 9 marks the output as unwritten; the call without an executor must leave it so.
    std::uint8_t mode = 9;
    EXPECT_TRUE(VexoHelper::getCommunicationMode(VexoHelper::getExecutor(manager_, 1000), mode));
    EXPECT_EQ(mode, 0);
    mode = 9;
    EXPECT_FALSE(VexoHelper::getCommunicationMode(nullptr, mode));
    EXPECT_EQ(mode, 9);
    EXPECT_NE(VexoHelper::readHWConfig(0, manager_, 1001, false), nullptr);
    EXPECT_EQ(VexoHelper::readHWConfig(0, manager_, 4242, false), nullptr);
}

TEST_F(UnitSettingsTest, ServiceIdIsEnsuredFromTheElementIdAndRecordedForTheSession)
{
    // The 7 must be overwritten with 0: a unit without a service ID is a successful read, not a
    // failure.
    std::uint32_t id = 7;
    EXPECT_TRUE(VexoHelper::getServiceId(manager_, 1000, id));
    EXPECT_EQ(id, 0u);
    ASSERT_TRUE(VexoHelper::setServiceId(manager_, 1000, 0xFFFFFFFF));
    EXPECT_TRUE(VexoHelper::getServiceId(manager_, 1000, id));
    EXPECT_EQ(id, 0u) << "all ones means none";

    // The unit has no service ID at this point, so its own element ID is written to it, returned
    // and recorded.
    EXPECT_EQ(VexoHelper::ensureServiceId(manager_, 1000), 1000u);
    EXPECT_EQ(readActiveServiceId(), 1000u);
    // The block is little-endian: 1000 is 0x03E8, stored as E8 03 00 00.
    EXPECT_EQ(read(1000, VexoHelper::ConfigExt::ServiceId, 4), (Bytes{0xE8, 0x03, 0, 0}));
    ASSERT_TRUE(VexoHelper::setServiceId(manager_, 1000, 555));
    EXPECT_EQ(VexoHelper::ensureServiceId(manager_, 1000), 555u) << "an assigned one is kept";

    ASSERT_TRUE(SimulationControl::injectFault({1001, "no-reply", 26, 0, -1}));
    // 0 tells the caller there is no service ID. The record left by unit 1000 has to go too, or it
    // would pass for that of 1001.
    EXPECT_EQ(VexoHelper::ensureServiceId(manager_, 1001), 0u);
    EXPECT_FALSE(fileExists(getActiveServiceIdFilePath())) << "a unit without SERVICE ID clears the record";
    EXPECT_FALSE(VexoHelper::setServiceId(manager_, 4242, 1));
}

TEST_F(UnitSettingsTest, PortChangeRestartsOnlyTheUnitsThatNeedItAndNothingToDoIsSuccess)
{
    // Every unit of this scenario is networked; two already use the port.
    ASSERT_TRUE(VexoHelper::setUdpPort(manager_, 50200, 1000));
    ASSERT_TRUE(VexoHelper::setUdpPort(manager_, 50200, 1001));
    EXPECT_TRUE(VexoHelper::hasUdpPort(manager_, 50200, 1000));
    EXPECT_FALSE(VexoHelper::isNetworkedUnit(1, 3));
    EXPECT_FALSE(VexoHelper::isNetworkedUnit(2, 24));
    int asked = 0;
    std::vector<std::uint32_t> waited;
    // The comma operator counts the question and then answers yes.
    auto confirm = [&] { return ++asked, true; };
    auto wait = [&](std::uint32_t id) {
        waited.push_back(id);
        // A unit may restart and return between two polls, so not seeing it leave within 2 s is
        // accepted as long as it is connected. The check after this one is what demands that the
        // unit comes back.
        EXPECT_TRUE(vexo::test::waitUntil([&] { return !connected(id); }, std::chrono::seconds(2)) ||
                    connected(id));
        EXPECT_TRUE(vexo::test::waitUntil([&] { return connected(id); }));
    };
    EXPECT_TRUE(VexoHelper::changeCommunicationPortOfUnits(manager_, 50200, confirm, wait));
    EXPECT_EQ(asked, 1);
    // 1000 and 1001 were given port 50200 above, so 2002 is the one left to change and restart.
    EXPECT_EQ(waited, std::vector<std::uint32_t>{2002});
    EXPECT_TRUE(VexoHelper::hasUdpPort(manager_, 50200, 2002));

    waited.clear();
    EXPECT_TRUE(VexoHelper::changeCommunicationPortOfUnits(manager_, 50200, confirm, wait))
        << "every unit already uses the port: nothing to change";
    EXPECT_TRUE(waited.empty());

    EXPECT_FALSE(VexoHelper::changeCommunicationPortOfUnits(manager_, 50300, [] { return false; }, wait));
    EXPECT_TRUE(VexoHelper::hasUdpPort(manager_, 50200, 1000)) << "answered No: nothing changes";

    // 1000 is handled first, so its refusal ends the change before any unit has moved and there is
    // nothing to move back.
    ASSERT_TRUE(SimulationControl::injectFault({1000, "refuse", 23, 0, 1}));
    EXPECT_FALSE(VexoHelper::changeCommunicationPortOfUnits(manager_, 50300, confirm, wait));
    EXPECT_FALSE(VexoHelper::setUdpPort(manager_, 0, 1000)) << "port 0 is refused by the unit";
    // The list was cleared before the calls without a port to change, so this also shows that
    // neither the No nor the refusals led to a restart.
    EXPECT_TRUE(waited.empty());
}

TEST_F(UnitSettingsTest, PortChangeThatFailsPartWayMovesTheMovedUnitsBackAndSaysWhereEachIs)
{
    // Units are handled in the runtime's order: 1000, 1001, then 2002 refuses.
    std::vector<std::uint32_t> waited;
    auto wait = [&](std::uint32_t id) {
        waited.push_back(id);
        EXPECT_TRUE(vexo::test::waitUntil([&] { return connected(id); }));
    };
    auto confirm = [] { return true; };
    ASSERT_TRUE(SimulationControl::injectFault({2002, "refuse", 23, 0, 1}));
    VexoHelper::PortChangeReport report;
    EXPECT_FALSE(VexoHelper::changeCommunicationPortOfUnits(manager_, 50400, confirm, wait, &report));
    EXPECT_EQ(report.refusedBy, 2002u);
    // Moving back restarts a unit as well, so each of the two moved units is awaited twice. 2002
    // refused and did not restart, so it is absent.
    EXPECT_EQ(waited, (std::vector<std::uint32_t>{1000, 1001, 1001, 1000})) << "moved, then moved back last first";
    for (const std::uint32_t id : {1000u, 1001u, 2002u}) {
        std::uint16_t port = 0;
        ASSERT_TRUE(VexoHelper::readUdpPort(manager_, id, port)) << id;
        EXPECT_EQ(port, 50000) << "unit " << id << " is on its old port again";
    }
    // The report covers 2002 too, although its port did not change, so the user can be told where
    // every unit is.
    ASSERT_EQ(report.units.size(), 3u);
    for (const auto& unit : report.units) {
        EXPECT_EQ(unit.port, 50000) << unit.elementId;
        EXPECT_TRUE(unit.portKnown) << unit.elementId;
    }
    EXPECT_TRUE(report.strandedIds.empty());
    const std::string text = VexoHelper::describePortChange(report);
    EXPECT_NE(text.find("Unit 2002 did not take port 50400."), std::string::npos) << text;
    EXPECT_NE(text.find("Unit 1001: port 50000\n"), std::string::npos) << text;

    // A unit that will not go back stays where it is, and the report says so.
    // 1000 moves, 1001 moves, 2002 refuses; then 1000 refuses to go back.
    waited.clear();
    std::uint16_t port = 0;
    ASSERT_TRUE(SimulationControl::injectFault({2002, "refuse", 23, 0, 1}));
    // The fault for 1000 must come after its move out and before its move back. The first wait for
    // 1001 is the second entry in the list, which is that moment. When 1001 returns to its old
    // port the size is 3, so the fault is not injected again.
    auto waitThenBlock = [&](std::uint32_t id) {
        wait(id);
        if (id == 1001 && waited.size() == 2) {
            EXPECT_TRUE(SimulationControl::injectFault({1000, "refuse", 23, 0, 1}));
        }
    };
    EXPECT_FALSE(VexoHelper::changeCommunicationPortOfUnits(manager_, 50400, confirm, waitThenBlock, &report));
    // There is no fourth wait: 1000 refuses to go back and so does not restart.
    EXPECT_EQ(waited, (std::vector<std::uint32_t>{1000, 1001, 1001}));
    ASSERT_TRUE(VexoHelper::readUdpPort(manager_, 1000, port));
    EXPECT_EQ(port, 50400);
    // Stranded means left on the new port: 1000 is at 50400 while 1001 made it back to 50000.
    EXPECT_EQ(report.strandedIds, std::vector<std::uint32_t>{1000});
    EXPECT_NE(VexoHelper::describePortChange(report).find("Unit 1000: port 50400\n"), std::string::npos);
    ASSERT_TRUE(VexoHelper::readUdpPort(manager_, 1001, port));
    EXPECT_EQ(port, 50000);
}

/// The properties panel as the network changes see it.
class FakeHost : public INetworkChangeHost {
public:
    explicit FakeHost(IConnectionManager* manager) : manager_(manager) {}
    // An ID counts as free when no connected unit holds it. Recording each query lets a test show
    // that malformed IDs are refused before this point.
    bool canChangeElementId(std::uint32_t id) override
    {
        checkedIds.push_back(id);
        return !VexoHelper::isElementIdConnected(id, manager_);
    }
    bool confirm(const std::string& question) override
    {
        questions.push_back(question);
        return confirmAnswer;
    }
    // The prepared answer of 0 acts as a yes: with mappings present, the ID change test sees them
    // moved.
    int askYesNoCancel(const std::string& question) override
    {
        questions.push_back(question);
        return midiAnswer;
    }
    void markInvalid(NetworkField field) override { marked.push_back(field); }
    void setReportedIpAddress(const std::string& ip) override { reportedIp = ip; }
    bool hasMidiMappings(std::uint32_t) override { return midiMappings; }
    void changeMidiElementId(std::uint32_t from, std::uint32_t to) override { midiMoves.emplace_back(from, to); }
    // Runs the real wait with ticks of 5 ms, so the 30 s wait of about 300 ticks lasts some 1.5 s
    // at most. The running flag stays true, so this wait cannot end as cancelled.
    bool waitForReconnection(std::uint32_t id) override
    {
        waitedFor.push_back(id);
        RecordingMonitor monitor;
        std::atomic<bool> running{true};
        ReconnectionTiming fast;
        fast.tick = std::chrono::milliseconds(5);
        return runReconnectionWait(manager_, id, 30, monitor, running, fast) == ReconnectionOutcome::Connected;
    }
    void sendChangedParameters(std::uint32_t id) override { editorsAsked.push_back(id); }
    bool checkChangedParameters() override
    {
        ++parameterChecks;
        return parametersFit;
    }

    // The defaults describe a willing user without MIDI mappings and with valid parameters; a test
    // changes just the answer it is about.
    bool confirmAnswer = true;
    int midiAnswer = 0;
    bool midiMappings = false;
    /// What the factory-parameter editors' check answers.
    bool parametersFit = true;
    int parameterChecks = 0;
    std::vector<std::uint32_t> checkedIds;
    std::vector<std::string> questions;
    std::vector<NetworkField> marked;
    std::string reportedIp;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> midiMoves;
    std::vector<std::uint32_t> waitedFor;
    std::vector<std::uint32_t> editorsAsked;

private:
    // Not owned: the fixture releases the manager after the test.
    IConnectionManager* manager_;
};

// The count separates the two kinds of change: taking over a new ID notifies once, while a changed
// address or mask notifies nobody.
class CountingListener : public IUpdateListener {
public:
    void update() override { ++updates; }
    int updates = 0;
};

// The unit...Text members hold what the unit last reported and the others what the user typed.
// Both start equal, so only the fields a test edits count as changed.
NetworkFields fieldsOf1001()
{
    NetworkFields f;
    f.unitIpText = f.ipText = "192.168.1." + std::to_string(10 + 1001 % 200);
    f.maskOffered = true;
    f.unitIpMaskText = f.maskText = "255.255.255.0";
    f.unitElementIdText = f.idText = "1001";
    return f;
}

TEST_F(UnitSettingsTest, AddressAndMaskAreSentTogetherJudgedPerEntryAndReadBack)
{
    // Created before the first call because the log lines it produces are checked below.
    vexo::test::LogCapture log;
    FakeHost host(manager_);
    CountingListener listener;
    NetworkFields f = fieldsOf1001();
    f.ipText = "10.1.2.3";
    f.maskText = "255.255.0.0";
    // The result is the ID under which the unit can be reached afterwards, so without an ID change
    // it is the one passed in.
    EXPECT_EQ(sendNetworkChanges(manager_, 1001, f, host, &listener), 1001u);
    EXPECT_EQ(read(1001, VexoHelper::ConfigExt::Ip, 4), (Bytes{10, 1, 2, 3}));
    EXPECT_EQ(read(1001, VexoHelper::ConfigExt::IpMask, 4), (Bytes{255, 255, 0, 0}));
    EXPECT_EQ(f.unitIpText, "10.1.2.3");
    EXPECT_EQ(f.unitIpMaskText, "255.255.0.0");
    EXPECT_EQ(host.reportedIp, "10.1.2.3");
    EXPECT_TRUE(host.marked.empty());
    EXPECT_FALSE(f.unitFailed);
    EXPECT_TRUE(log.has(3, "IP set correctly."));
    EXPECT_TRUE(log.has(3, "IP mask set correctly."));
    EXPECT_FALSE(sentType(1001, 18)) << "an address change restarts nothing";
    EXPECT_EQ(listener.updates, 0);
    EXPECT_EQ(host.editorsAsked, std::vector<std::uint32_t>{1001});

    // Refused by the unit: loopback address and an empty mask (both pass the
    // checks made before sending).
    f.ipText = "127.0.0.1";
    f.maskText = "0.0.0.0";
    // Each entry is judged by itself, so both fields are marked. The unit keeps its earlier
    // values, and f.unitIpText still shows them.
    EXPECT_EQ(sendNetworkChanges(manager_, 1001, f, host, &listener), 1001u);
    EXPECT_EQ(host.marked, (std::vector<NetworkField>{NetworkField::Ip, NetworkField::Mask}));
    EXPECT_TRUE(f.unitFailed);
    EXPECT_EQ(read(1001, VexoHelper::ConfigExt::Ip, 4), (Bytes{10, 1, 2, 3}));
    EXPECT_EQ(f.unitIpText, "10.1.2.3");
    EXPECT_TRUE(log.has(1, "Can't change IP Address"));
    EXPECT_TRUE(log.has(1, "Can't change IP Mask"));

    // Leading zeros: the unit takes the address and reads it back without
    // them; the same numbers are a success, and the unit's text is kept.
    host.marked.clear();
    f.ipText = "010.001.002.004";
    f.maskText = f.unitIpMaskText;
    sendNetworkChanges(manager_, 1001, f, host, &listener);
    EXPECT_EQ(read(1001, VexoHelper::ConfigExt::Ip, 4), (Bytes{10, 1, 2, 4}));
    EXPECT_TRUE(host.marked.empty());
    EXPECT_FALSE(f.unitFailed);
    EXPECT_EQ(f.unitIpText, "10.1.2.4");
    EXPECT_FALSE(log.has(1, "Getting config ext after SET shows wrong values for element: 1001"));

    // The unit does not answer: every changed field is marked, nothing restarts.
    host.marked.clear();
    f.ipText = "10.1.2.9";
    ASSERT_TRUE(SimulationControl::injectFault({1001, "no-reply", 23, 0, 1}));
    sendNetworkChanges(manager_, 1001, f, host, &listener);
    EXPECT_EQ(host.marked, std::vector<NetworkField>{NetworkField::Ip});
    EXPECT_TRUE(f.unitFailed);
    EXPECT_TRUE(log.has(1, "No reply received"));
}

TEST_F(UnitSettingsTest, IdChangeNeedsAFreeIdAndAYesThenTheUnitComesBackUnderIt)
{
    vexo::test::LogCapture log;
    FakeHost host(manager_);
    CountingListener listener;
    NetworkFields f = fieldsOf1001();

    f.idText = "2002"; // taken
    // The simulator keeps its frames across calls, so an equal count before and after proves that
    // this call sent none.
    const std::size_t framesBefore = SimulationControl::receivedFrames(1001).size();
    EXPECT_EQ(sendNetworkChanges(manager_, 1001, f, host, &listener), 1001u);
    EXPECT_EQ(SimulationControl::receivedFrames(1001).size(), framesBefore) << "nothing is sent";
    EXPECT_EQ(host.checkedIds, std::vector<std::uint32_t>{2002});
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.marked, std::vector<NetworkField>{NetworkField::Id}) << "the refused change is judged too";
    EXPECT_FALSE(f.unitFailed) << "the unit was not asked";

    // Each value fails for its own reason: empty, zero, the reserved range, all ones, trailing
    // text. 4294967296 is 2^32 and would wrap to 0 in 32 bits.
    for (const char* bad : {"", "0", "65530", "65531", "65535", "4294967295", "4294967296", "12a"}) {
        host.marked.clear();
        f.idText = bad;
        EXPECT_EQ(sendNetworkChanges(manager_, 1001, f, host, &listener), 1001u) << bad;
        EXPECT_EQ(host.marked, std::vector<NetworkField>{NetworkField::Id}) << bad;
    }
    // The single entry is the 2002 from above.
    EXPECT_EQ(host.checkedIds.size(), 1u) << "malformed IDs are never offered";

    host.marked.clear();
    // 3003 is free, so the change gets as far as the question. The No must leave the unit
    // connected under its old ID with no listener called.
    host.confirmAnswer = false;
    f.idText = "3003";
    EXPECT_EQ(sendNetworkChanges(manager_, 1001, f, host, &listener), 1001u);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_NE(host.questions[0].find("updated with new ID: 3003.\n\rWould you like to continue?"), std::string::npos);
    EXPECT_TRUE(connected(1001));
    EXPECT_EQ(listener.updates, 0);

    host.confirmAnswer = true;
    host.midiMappings = true;
    host.editorsAsked.clear();
    // With a yes the steps run through to the end: the MIDI mappings move from 1001 to 3003, the
    // wait is for the new ID, and the new ID is returned.
    EXPECT_EQ(sendNetworkChanges(manager_, 1001, f, host, &listener), 3003u);
    EXPECT_EQ(host.midiMoves, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1001, 3003}}));
    EXPECT_EQ(host.waitedFor, std::vector<std::uint32_t>{3003});
    EXPECT_TRUE(connected(3003));
    EXPECT_FALSE(connected(1001));
    EXPECT_EQ(f.unitElementIdText, "3003");
    EXPECT_EQ(listener.updates, 1);
    // The editors must be given the new ID, because nothing answers under 1001 any more.
    EXPECT_EQ(host.editorsAsked, std::vector<std::uint32_t>{3003});
    EXPECT_TRUE(log.has(1, "Restart of the unit requested..."));

    // Unknown unit: nothing is sent and the editors are not asked.
    host.editorsAsked.clear();
    EXPECT_EQ(sendNetworkChanges(manager_, 4242, f, host, &listener), 4242u);
    EXPECT_TRUE(host.editorsAsked.empty());
}

// A null text leaves that field as the unit reported it, so a row names just the values it
// changes. The marked fields are expected in the order address, mask, ID.
struct PageCheckCase {
    const char* name;
    const char* ip;
    const char* mask;
    const char* id;
    std::vector<NetworkField> marked;
    /// The factory-parameter editors refuse a field of theirs.
    bool parameterRefused = false;
};

TEST_F(UnitSettingsTest, ValuesNoUnitCanTakeAreRefusedBeforeAnythingIsSent)
{
    const PageCheckCase cases[] = {
        {"NoAddress", "0.0.0.0", nullptr, nullptr, {NetworkField::Ip}},
        {"Broadcast", "255.255.255.255", nullptr, nullptr, {NetworkField::Ip}},
        {"Malformed", "10.0.1", nullptr, nullptr, {NetworkField::Ip}},
        {"MaskWithHoles", nullptr, "255.0.255.0", nullptr, {NetworkField::Mask}},
        {"ReservedId", nullptr, nullptr, "65531", {NetworkField::Id}},
        {"AllOnesId", nullptr, nullptr, "4294967295", {NetworkField::Id}},
        // A good value beside a bad one is not sent either.
        {"GoodAddressBadId", "10.7.7.7", nullptr, "65533", {NetworkField::Id}},
        {"NewIdBadMask", nullptr, "255.255.0.255", "3004", {NetworkField::Mask}},
        {"AllBad", "255.255.255.255", "0.255.255.255", "65534",
         {NetworkField::Ip, NetworkField::Mask, NetworkField::Id}},
        // A factory parameter the page cannot send holds back the whole set,
        // and is found alone as well.
        {"GoodAddressBadParameter", "10.7.7.7", nullptr, "3004", {}, true},
        {"BadParameterAlone", nullptr, nullptr, nullptr, {}, true},
        {"BadAddressBadParameter", "0.0.0.0", nullptr, nullptr, {NetworkField::Ip}, true},
    };
    for (const PageCheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each row starts the counters and lists empty; the units and their
        // received frames carry over from row to row.
        FakeHost host(manager_);
        host.parametersFit = !c.parameterRefused;
        CountingListener listener;
        NetworkFields f = fieldsOf1001();
        if (c.ip != nullptr)
            f.ipText = c.ip;
        if (c.mask != nullptr)
            f.maskText = c.mask;
        if (c.id != nullptr)
            f.idText = c.id;
        const std::size_t framesBefore = SimulationControl::receivedFrames(1001).size();
        EXPECT_EQ(sendNetworkChanges(manager_, 1001, f, host, &listener), 1001u);
        EXPECT_EQ(SimulationControl::receivedFrames(1001).size(), framesBefore) << "nothing is sent";
        EXPECT_EQ(host.marked, c.marked);
        // refusedOnPage means the checks made before sending stopped the set, and unitFailed means
        // the unit refused or stayed silent. The two lead to different messages for the user, so a
        // set stopped here must not set the second.
        EXPECT_TRUE(f.refusedOnPage);
        EXPECT_FALSE(f.unitFailed) << "the unit was not asked";
        EXPECT_TRUE(host.questions.empty()) << "no ID question for a set that cannot leave";
        EXPECT_TRUE(host.editorsAsked.empty());
        // Checking everything in one pass shows the user all bad fields at once instead of one per
        // attempt.
        EXPECT_EQ(host.parameterChecks, 1) << "the editors are checked even when a network value failed";
        EXPECT_EQ(f.unitIpText, "192.168.1.11");
        EXPECT_EQ(f.unitElementIdText, "1001");
    }
    EXPECT_EQ(read(1001, VexoHelper::ConfigExt::Ip, 4), (Bytes{192, 168, 1, 11}));
    EXPECT_EQ(read(1001, VexoHelper::ConfigExt::IpMask, 4), (Bytes{255, 255, 255, 0}));
    EXPECT_TRUE(connected(1001));
}

TEST_F(UnitSettingsTest, AnIdTheUnitTookBesideARefusedAddressIsFollowedThroughARestart)
{
    FakeHost host(manager_);
    CountingListener listener;
    NetworkFields f = fieldsOf1001();
    f.ipText = "127.0.0.1"; // passes the page, refused by the unit
    f.idText = "3005";
    // Address and ID are judged apart, so the unit keeps its old address and still takes the new
    // ID. Returning 1001 because of the failure would leave the caller with an ID that no longer
    // answers.
    EXPECT_EQ(sendNetworkChanges(manager_, 1001, f, host, &listener), 3005u) << "the ID the unit now holds";
    EXPECT_EQ(host.marked, std::vector<NetworkField>{NetworkField::Ip});
    EXPECT_TRUE(f.unitFailed) << "the refused address is reported";
    EXPECT_FALSE(f.refusedOnPage);
    EXPECT_EQ(host.waitedFor, std::vector<std::uint32_t>{3005});
    EXPECT_TRUE(connected(3005));
    EXPECT_FALSE(connected(1001));
    EXPECT_EQ(f.unitElementIdText, "3005");
    EXPECT_EQ(f.unitIpText, "192.168.1.11");
    // The old address is read under the new ID, which shows that it is the same unit after its
    // restart.
    EXPECT_EQ(read(3005, VexoHelper::ConfigExt::Ip, 4), (Bytes{192, 168, 1, 11}));
    EXPECT_EQ(listener.updates, 1);
}

TEST(NetworkValueRules, AddressesMasksIdsAndComparison)
{
    using Quad = std::array<std::uint8_t, 4>;
    EXPECT_TRUE(isUsableAddress(Quad{192, 168, 1, 79}));
    EXPECT_TRUE(isUsableAddress(Quad{0, 0, 0, 1}));
    EXPECT_FALSE(isUsableAddress(Quad{0, 0, 0, 0}));
    EXPECT_FALSE(isUsableAddress(Quad{255, 255, 255, 255}));

    for (const Quad& good : {Quad{255, 255, 255, 0}, Quad{255, 255, 255, 255}, Quad{255, 128, 0, 0}, Quad{0, 0, 0, 0},
                             Quad{255, 255, 255, 252}})
        EXPECT_TRUE(isContiguousMask(good)) << int{good[1]} << "." << int{good[3]};
    // 253 is 11111101, with a zero before the last one; 127 is 01111111, with a zero before its
    // ones.
    for (const Quad& bad : {Quad{255, 0, 255, 0}, Quad{0, 255, 255, 255}, Quad{255, 255, 255, 253},
                            Quad{255, 127, 0, 0}})
        EXPECT_FALSE(isContiguousMask(bad)) << int{bad[0]} << "." << int{bad[1]} << "." << int{bad[3]};

    // 65529 and 65536 are the neighbours of the refused range on either side, and 4294967294 is
    // the last value before all ones.
    for (const std::uint32_t id : {1u, 65529u, 65536u, 99999u, 4294967294u})
        EXPECT_TRUE(isAssignableElementId(id)) << id;
    for (const std::uint32_t id : {0u, 65530u, 65531u, 65533u, 65535u, 4294967295u})
        EXPECT_FALSE(isAssignableElementId(id)) << id;

    EXPECT_TRUE(sameAddress("192.168.001.079", "192.168.1.79"));
    EXPECT_TRUE(sameAddress("10.0.0.1", "10.0.0.1"));
    EXPECT_FALSE(sameAddress("10.0.0.1", "10.0.0.2"));
    // The texts are equal but neither is an address of four parts, so equality alone is not
    // enough.
    EXPECT_FALSE(sameAddress("10.0.0", "10.0.0"));
}

TEST_F(UnitSettingsTest, CommunicationModeAndDhcpStateAreSetOnTheirOwn)
{
    EXPECT_TRUE(setCommunicationMode(manager_, 1000, 2));
    EXPECT_EQ(read(1000, VexoHelper::ConfigExt::CommunicationMode, 1), Bytes{2});
    EXPECT_FALSE(setCommunicationMode(manager_, 1000, 7)) << "a mode the unit does not know";
    // The refused mode 7 must leave the earlier mode 2 in place.
    EXPECT_EQ(read(1000, VexoHelper::ConfigExt::CommunicationMode, 1), Bytes{2});
    EXPECT_FALSE(setCommunicationMode(manager_, 4242, 1)) << "an unknown unit is no success";

    EXPECT_TRUE(setDHCPState(manager_, 1001, true));
    EXPECT_EQ(read(1001, VexoHelper::ConfigExt::DhcpState, 1), Bytes{1});
    ASSERT_TRUE(SimulationControl::injectFault({1001, "refuse", 23, 0, 1}));
    EXPECT_FALSE(setDHCPState(manager_, 1001, false));
    // The refused change leaves DHCP on. A refusal and a missing reply both come back as false, so
    // the caller cannot tell them apart.
    EXPECT_EQ(read(1001, VexoHelper::ConfigExt::DhcpState, 1), Bytes{1});
    ASSERT_TRUE(SimulationControl::injectFault({1001, "no-reply", 23, 0, 1}));
    EXPECT_FALSE(setDHCPState(manager_, 1001, false));
    EXPECT_FALSE(setDHCPState(manager_, 4242, false));
}

TEST(DottedQuad, PartsAndRanges)
{
    std::array<std::uint8_t, 4> b{};
    // Leading zeros do not make a part octal: 010 is 10, not 8.
    EXPECT_TRUE(parseDottedQuad("192.168.001.010", b));
    EXPECT_EQ(b, (std::array<std::uint8_t, 4>{192, 168, 1, 10}));
    // The parser needs exactly four parts of digits up to 255. 99999999999 does not fit into 32
    // bits and must be refused, not wrapped into range.
    for (const char* bad : {"", "10.0.1", "10.0.1.256", "10.0..1", "1.2.3.99999999999", "10.0.1.2.3", "10.0.1.2.",
                            "a.b.c.d", "-1.0.0.0"})
        EXPECT_FALSE(parseDottedQuad(bad, b)) << bad;
}

/// A connection manager whose unit is back after `backAfter` proxy lookups.
class ScriptedManager : public IConnectionManager {
public:
    class Proxy : public IUnitProxy {
    public:
        // The same ID as the one the wait tests ask for.
        std::uint32_t getElementId() const override { return 7; }
        bool isValid() const override { return valid; }
        bool send(IMessage&) override { return false; }
        std::shared_ptr<IReplyMessage> sendAndWait(IMessage&, std::uint32_t) override { return nullptr; }
        void startApplication(std::uint32_t) override {}
        std::shared_ptr<ConnectionEntry> getConnectionEntry() const override { return nullptr; }
        bool addReplyListener(IReplyListener*, std::uint8_t) override { return false; }
        bool addTypeListener(IReplyListener*, std::uint32_t, std::uint8_t) override { return false; }
        void removeReplyListener(IReplyListener*) override {}
        bool valid = true;
    };

    bool setup(std::uint32_t, std::uint32_t, const char*, std::uint32_t) override { return true; }
    bool start() override { return true; }
    void release() override {}
    int getConnectionType() const override { return 1; }
    void getConnectedUnits(std::shared_ptr<ConnectionEntry[]>&, std::uint32_t, std::uint16_t, std::uint16_t,
                           std::uint16_t& count) override
    {
        count = 0;
    }
    void getIncompatibleUnits(std::shared_ptr<ConnectionEntry[]>&, std::uint16_t& count, std::uint16_t) override
    {
        count = 0;
    }
    bool getConnectionEntry(std::shared_ptr<ConnectionEntry>&, std::uint32_t) override { return false; }
    // The lookup is counted before it is judged, so with backAfter at 11 ten calls fail and the
    // eleventh hands out a proxy. Later calls succeed too, each with a new valid proxy.
    bool getProxy(std::shared_ptr<IUnitProxy>& proxy, std::uint32_t) override
    {
        ++lookups;
        if (lookups < backAfter)
            return false;
        proxy = std::make_shared<Proxy>();
        return true;
    }
    bool getElement(std::shared_ptr<IUnitElement>&, std::uint32_t) override { return false; }
    void addUpdateListener(IUpdateListener*) override {}
    void removeUpdateListener(IUpdateListener*) override {}
    bool applyConnectionSettings() override { return true; }

    int backAfter = 1;
    int lookups = 0;
};

// Each row fixes how long the wait may last, when the unit returns and the exact work expected.
// The steps count ticks made, including those after the unit is back.
struct WaitCase {
    const char* name;
    int seconds;
    int backAfter; ///< lookups until the proxy is there; large: never
    bool cancelAtStart;
    ReconnectionOutcome outcome;
    int steps;   ///< main steps made
    int lookups; ///< proxy lookups made
};

class ReconnectionWaitCases : public testing::TestWithParam<WaitCase> {};

TEST_P(ReconnectionWaitCases, OutcomeStepsAndAttempts)
{
    const WaitCase& c = GetParam();
    ScriptedManager manager;
    manager.backAfter = c.backAfter;
    RecordingMonitor monitor;
    // A cancelled row starts with the flag already false, so the wait has to notice it before its
    // first tick.
    std::atomic<bool> running{!c.cancelAtStart};
    std::chrono::milliseconds slept{0};
    // The empty braces keep the default timing, and the lambda adds up the requested sleeps
    // instead of sleeping, so a 30 s case takes no real time.
    const auto outcome = runReconnectionWait(&manager, 7, c.seconds, monitor, running, {},
                                             [&](std::chrono::milliseconds d) { slept += d; });
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(monitor.steps.load(), c.steps);
    EXPECT_EQ(manager.lookups, c.lookups);
    // The range is ten steps per second of waiting, which matches a tick of 100 ms.
    EXPECT_TRUE(monitor.has("range " + std::to_string(10 * c.seconds)));
    EXPECT_TRUE(monitor.has("log Restart of element: 7"));
    EXPECT_EQ(monitor.has("log Element connected."), c.outcome == ReconnectionOutcome::Connected);
    // There is one pause of 250 ms and then 100 ms per step: 40 steps make 4250 ms. The cancelled
    // row makes no step and still has the 250 ms.
    EXPECT_EQ(slept, std::chrono::milliseconds(250 + 100 * c.steps));
}

// The row that is never back has a range of 30 but makes 31 steps. Its 11 lookups fit the same
// pause as in the 30 s row: 31 ticks less the first 20 without an attempt.
INSTANTIATE_TEST_SUITE_P(
    Waits, ReconnectionWaitCases,
    testing::Values(
        // 30 s: no attempt in the first 20 ticks; back at the 31st tick (11th
        // lookup), which counts as the first of ten ticks with the unit back.
        WaitCase{"BackAfterAFewSeconds", 30, 11, false, ReconnectionOutcome::Connected, 31 + 9, 11},
        // 2 s: attempts from the first tick.
        WaitCase{"ShortWaitTriesAtOnce", 2, 1, false, ReconnectionOutcome::Connected, 1 + 9, 1},
        WaitCase{"NeverBack", 3, 1000, false, ReconnectionOutcome::Failed, 31, 11},
        WaitCase{"CancelledBeforeItCameBack", 30, 1000, true, ReconnectionOutcome::Cancelled, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds one list entry with a fixed vendor and build number, so the tests vary just what the rows
// depend on. A status of 0 stands for a unit in its bootloader, and the major version decides
// about a mismatch.
ConnectionEntry unit(std::uint32_t id, std::uint16_t type, std::uint32_t node, std::uint32_t parent, std::uint8_t slot,
                     std::uint16_t major, std::uint8_t status)
{
    ConnectionEntry e;
    e.setElementId(id);
    e.setVendorId(1);
    e.setHWType(type);
    e.setNodeType(node);
    e.setParentId(parent);
    e.setSlot(slot);
    e.setVersion(major, 0, 5973, status);
    return e;
}

TEST(DeviceRowsTest, ModulesUnderTheirChassisMarksWarningsAndSelection)
{
    vexo::test::LogCapture log;
    // 1001 and 1002 have the chassis 1000 as parent, while the parent of 3000 is a unit that is
    // not in the list. 1002 and 4000 both have major version 1, but 4000 also has status 0, which
    // takes precedence over the mismatch.
    const std::vector<ConnectionEntry> units = {
        unit(1000, 1, 1, 65530, 252, 19, 1), unit(1001, 22, 2, 1000, 0, 19, 1), unit(1002, 3, 2, 1000, 3, 1, 1),
        unit(3000, 5, 2, 2000, 1, 19, 1),    unit(4000, 24, 2, 65530, 254, 1, 0)};
    // Carried through all three calls: it remembers which mismatches were already logged, so
    // rebuilding the list does not repeat them.
    std::set<std::uint32_t> logged;
    DeviceRows r = buildDeviceRows(units.data(), units.size(), 1002, logged);
    ASSERT_EQ(r.rows.size(), 5u);
    EXPECT_TRUE(r.rows[0].isChassis);
    EXPECT_FALSE(r.rows[0].isModule);
    EXPECT_TRUE(r.rows[1].isModule);
    EXPECT_EQ(r.rows[2].slot, 3);
    EXPECT_TRUE(r.rows[2].versionMismatch);
    EXPECT_FALSE(r.rows[3].isModule) << "a module of another chassis";
    EXPECT_TRUE(r.rows[4].inBootloader);
    EXPECT_FALSE(r.rows[4].versionMismatch) << "a unit in its bootloader gets only that mark";
    EXPECT_EQ(r.reselected, 2);
    EXPECT_EQ(r.warningText(),
              "At least one unit has incompatible firmware version / At least one unit is in bootloader state");
    EXPECT_EQ(logged, std::set<std::uint32_t>{1002});

    // Passes the first two units only. 4000 is no longer among them, and neither of the two has a
    // mismatch or is in its bootloader, so the warning is empty.
    r = buildDeviceRows(units.data(), 2, 4000, logged);
    EXPECT_EQ(r.reselected, -1) << "the selected unit is gone";
    EXPECT_EQ(r.warningText(), "");
    buildDeviceRows(units.data(), units.size(), 65530, logged);
    // 1002 was in the list for the first and third call, yet its mismatch appears once in the log.
    EXPECT_EQ(vexo::test::LogCapture::count(log.lines(), 4, "Version mismatch, element: 1002"), 1u);
    EXPECT_EQ(r.rows[0].name, JOXConfigManager::getUnitName(1, 1, false, true));
}

TEST(DeviceStatusTexts, ConnectionAndStatus)
{
    // The values sit on the edges: 79 is the last numbered slot, 80 and 251 bound the unknown
    // range, and the values from 252 up have names of their own.
    const std::pair<std::uint8_t, const char*> slots[] = {{0, "Slot 0"},         {79, "Slot 79"}, {80, "Unknown"},
                                                          {251, "Unknown"},      {252, "Ethernet"},
                                                          {253, "VexoController"}, {254, "USB"},    {255, "N/A"}};
    for (const auto& [slot, text] : slots)
        EXPECT_EQ(connectionText(slot), text) << int{slot};
    bool alert = false;
    EXPECT_EQ(deviceStatusText(unit(1, 3, 2, 65530, 0, 19, 0), alert), "UPGRADE ONGOING");
    EXPECT_TRUE(alert);
    EXPECT_EQ(deviceStatusText(unit(1, 3, 2, 65530, 0, 1, 1), alert), "NOT UP TO DATE");
    EXPECT_TRUE(alert);
    EXPECT_EQ(deviceStatusText(unit(1, 3, 2, 65530, 0, 19, 1), alert), "UP TO DATE");
    // alert is still true from the call before, so the function has to clear it and not just set
    // it.
    EXPECT_FALSE(alert);
}

} // namespace

// Connection status handling with scripted masters: which way the state
// flows on a connection, what a loss resets, the modified marks, the unit's
// reported parameter states and the DAW awareness flags.
#include "connection_fixture.h"

#include <plugin_link/stereo_link_notif_msg.h>
#include <plugin_model/parameters_state.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <thread>

namespace {

using namespace vexo::test;
using Strings = std::vector<std::string>;

// `start` numbers the masters' units from here, so `unitB` is the second unit of a stereo pair.
constexpr std::uint32_t unitA = 2002;
constexpr std::uint32_t unitB = 2003;

/// What a unit reports: parameter 1 at unit value `p1` (36 is 6 dB,
/// normalized 0.75) and parameter 2 at 12 (-6 dB, normalized 0.25).
std::shared_ptr<JOX::IParametersState> unitState(std::uint8_t p1 = 36)
{
    // The unit values used here run from 0 to 48 for -12 to 12 dB, so a value v is v/48
    // normalized: 36 gives 0.75 and 12 gives 0.25. Each call builds a new object, so masters do
    // not share one.
    auto state = std::make_shared<JOX::ParametersState>();
    state->setByteParam(0, 1, p1);
    state->setByteParam(0, 2, 12);
    return state;
}

class ConnectionSyncTest : public ConnectionFixture {
protected:
    /// A memory-synced instance whose units report `unitState`; unit ids
    /// 2002 and up.
    void start(int pluginType, ProductOptions options = {}, bool memorySync = true)
    {
        // The masters are created while the base `start` initializes the plug-in, so their
        // reported state and unit id can be scripted only after it. This function hides the base
        // version and turns memory sync on by default.
        ConnectionFixture::start(pluginType, options, memorySync);
        for (std::size_t i = 0; i < masterCount(); ++i) {
            master(i).parameters = unitState();
            master(i).unitId = unitA + static_cast<std::uint32_t>(i);
        }
    }
    /// The unit link reports the status of the first (103) or second (110)
    /// channel; the master's own state follows first, as the link does.
    Strings report(int status, std::size_t unit = 0)
    {
        // The handling of a status asks the master for its state, so a master still at the old
        // value would contradict the report.
        master(unit).state = status;
        host->reportStatus(unit == 0 ? JOX::ParamIds::ConnectionStatus : JOX::ParamIds::ConnectionStatusStereo, status);
        // The first run handles the status change; the second drains what that handling queued.
        return tick(2);
    }
    // The normalized value as the container holds it, without conversion.
    double value(std::uint32_t id) { return host->getParamContainer()->getParameterValue(id); }
    static bool contains(const Strings& lines, const std::string& text)
    {
        // Matches a part of a line, so a shorter text also covers longer records: "write state"
        // finds each state write, whatever its setups and vid.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    static std::size_t countOf(const Strings& lines, const std::string& text)
    {
        // Counts matching lines, not occurrences within a line.
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
};

TEST_F(ConnectionSyncTest, AConnectionChoosesTheDirectionByModesAndMark)
{
    // The first three flags are the situation before the connection. `pulls` means that both
    // parameters take the unit's values, `writesState` that the master is asked for a whole state
    // write.
    struct Case {
        const char* name;
        bool mirror, syncFromHW, marked;
        bool pulls, writesState;
        const char* logText;
    };
    const std::vector<Case> cases = {
        {"unmodified pulls, then writes", false, true, false, true, true,
         "Channel: 0 is not modified, trying to start sync from and to."},
        {"sync from the unit off writes defaults", false, false, false, false, true,
         "Channel: 0 is not modified, pushing plugin defaults to HW (sync to only)."},
        {"modified only writes", false, true, true, false, true, "Channel: 0 is modified, trying to start sync to."},
        {"mirror pulls and never writes", true, true, false, true, false,
         "Mirror mode: pulling current state from HW, no sync-to."},
        {"mirror skips a synced channel", true, true, true, false, false,
         "Mirror mode: channel already synced, skipping processSyncFrom."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(JOX::PluginType::Mono);
        host->setMirrorMode(c.mirror);
        host->setSyncFromHWOnConnect(c.syncFromHW);
        host->_notifyManager = &notify;
        // The mark stands for a project that already holds a state of its own. In normal mode it
        // turns the connection into a pure write; in mirror mode it prevents the pull.
        if (c.marked)
            host->markChannelModified(0);
        (void)product->masters.take();

        const Strings calls = report(0);
        const Strings masters = product->masters.take();
        EXPECT_TRUE(log.has(3, c.logText));
        // 0.75 and 0.25 are exact in binary, so plain equality is enough. Where nothing is pulled,
        // the defaults must not equal this pair.
        EXPECT_EQ(value(1) == 0.75 && value(2) == 0.25, c.pulls);
        // A pull marks the channel as well, which is why a later connection in normal mode writes
        // instead of pulling again.
        EXPECT_EQ(host->isChannelModified(0), c.pulls || c.marked);
        EXPECT_EQ(contains(masters, "master 0: write state 0 setups 3 vid 250"), c.writesState);
        if (c.pulls && !c.mirror) {
            EXPECT_TRUE(contains(calls, "setParams 2 1")) << "the pulled ids go to host, editor and unit";
            EXPECT_TRUE(log.has(3, "Plugin channel 0 marked as modifed."));
        }
        // In mirror mode the pulled values reach the host one by one. The bulk `setParams` would
        // also send them back to the unit they came from, so it must not appear.
        if (c.pulls && c.mirror) {
            EXPECT_TRUE(contains(calls, "onHost 1 0.75 1 0"));
            EXPECT_TRUE(contains(calls, "onHost 2 0.25 1 0"));
            EXPECT_TRUE(contains(calls, "notifyRefresh"));
            EXPECT_FALSE(contains(calls, "setParams 2"));
        }
        TearDown();
    }
}

TEST_F(ConnectionSyncTest, AReconnectionOnlyWritesUnlessMirrorModeCleared)
{
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirror" : "normal");
        start(JOX::PluginType::Mono);
        host->setMirrorMode(mirror);
        // The master confirms awareness when it is asked during the connection, which gives the
        // loss below a flag to clear.
        master(0).dawAware = true;
        (void)report(0);
        ASSERT_EQ(value(1), 0.75);
        EXPECT_TRUE(host->isDawAware(0));

        // Status 4 reaches the controller as 0.8 (4/5) and counts as a lost connection.
        const Strings lost = report(4);
        EXPECT_TRUE(contains(lost, "guiStatus 0"));
        EXPECT_FALSE(host->isDawAware(0)) << "the loss clears the DAW awareness";
        EXPECT_TRUE(log.has(3, "DAW_AWARENESS: DAW plug-in DISCONNECTED, element: 2002, channel: 0, vid: 250, "
                               "source: connection to HW lost"));
        // The unit's reported values are dropped with the link, so nothing stale is shown for a
        // unit that is gone.
        EXPECT_EQ(host->unitParamStates(0), nullptr);
        // The mark decides the next connection. It survives a loss in normal mode, so the
        // project's values are written back; mirror mode clears it, so the unit is read again.
        EXPECT_EQ(host->isChannelModified(0), !mirror) << "mirror mode pulls again on the next connection";

        // A value other than the first 36 tells a new pull from the kept 0.75: 40/48 is 20/24,
        // about 0.833.
        master(0).parameters = unitState(40); // 8 dB: normalized 20/24
        (void)product->masters.take();
        (void)report(0);
        const Strings masters = product->masters.take();
        if (mirror) {
            EXPECT_DOUBLE_EQ(value(1), 20.0 / 24.0);
            EXPECT_FALSE(contains(masters, "write state"));
        } else {
            EXPECT_EQ(value(1), 0.75) << "the project's values stay";
            EXPECT_TRUE(contains(masters, "master 0: write state 0 setups 3 vid 250"));
        }
        TearDown();
    }
}

TEST_F(ConnectionSyncTest, AStateRestoredBeforeTheLinkIsUpReachesTheUnitOnce)
{
    // The restore (a reopened project or session) marks the plug-in modified
    // and writes its values while the unit link is still coming up.
    struct Case {
        const char* name;
        bool memorySync, mirror, restored;
        bool heldWrite, writesState;
        double valueAfter; // parameter 1, normalized
    };
    const std::vector<Case> cases = {
        {"memory sync off: the restored values go once the link is up", false, false, true, true, false, 0.25},
        {"memory sync on: the whole state goes, nothing twice", true, false, true, false, true, 0.25},
        {"memory sync off, nothing restored: the unit's values win", false, false, false, false, false, 0.75},
        {"a mirror takes the unit's values over a restore", false, true, true, false, false, 0.75},
    };
    // The restored 0.25 and 0.75 are 12 and 36 in unit values, the reverse of the 36 and 12 the
    // unit reports. Which side won therefore shows in either parameter.
    const std::string restoredWrite = "master 0: change 250 1=12,2=36";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(JOX::PluginType::Mono, {}, c.memorySync);
        host->setMirrorMode(c.mirror);
        host->_notifyManager = &notify;
        // Without this flag the host would only record the bulk write, and the controller would
        // have nothing to hold.
        host->bulkWrites = true;
        // The master records the change before it refuses it, so the attempt is visible in the log
        // while the controller learns that it was not taken.
        master(0).refusesWhileDown = true;
        if (c.restored) {
            if (c.mirror)
                host->clearChannelModified(0); // a mirror pulls over a restore
            else
                host->markAllChannelsModified();
            host->getParamContainer()->setParameterValue(1, 0.25);
            host->getParamContainer()->setParameterValue(2, 0.75);
            host->setParams({1, 2}, true);
            // Taking the log here also empties it, so the counts after the report cover only what
            // the connection itself sends.
            ASSERT_EQ(countOf(product->masters.take(), restoredWrite), 1u) << "tried while the link is down";
        }

        (void)report(0);
        const Strings masters = product->masters.take();
        // With memory sync on, the state write already carries the restored values, so the held
        // list must not follow it.
        EXPECT_EQ(countOf(masters, restoredWrite), c.heldWrite ? 1u : 0u);
        EXPECT_EQ(contains(masters, "write state"), c.writesState);
        EXPECT_DOUBLE_EQ(value(1), c.valueAfter);

        // Written once: a second connection does not send the held values again.
        (void)report(4);
        (void)report(0);
        EXPECT_EQ(countOf(product->masters.take(), restoredWrite), 0u);
        TearDown();
    }
}

/// The list writes ("master <n>: change <vid> <address>=<unit value>,...")
/// of `master` among `lines`, each as its address-to-value map.
std::vector<std::map<int, int>> listWrites(const Strings& lines, int master = 0)
{
    // The separators after the number keep other records of the same master and the writes of
    // other masters out.
    const std::string prefix = "master " + std::to_string(master) + ": change ";
    std::vector<std::map<int, int>> writes;
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::map<int, int> values;
        // Skips the vid: in "master 0: change 250 1=12,2=36" the first space after the prefix ends
        // "250", which leaves "1=12,2=36" and gives the map {1: 12, 2: 36}.
        std::istringstream entries(line.substr(line.find(' ', prefix.size()) + 1));
        for (std::string entry; std::getline(entries, entry, ',');)
            values[std::stoi(entry.substr(0, entry.find('=')))] = std::stoi(entry.substr(entry.find('=') + 1));
        writes.push_back(std::move(values));
    }
    return writes;
}

/// A whole state as the format adapters restore it (a reopened project or
/// session): the values, the modified marks, then every parameter id of the
/// instance in one bulk list (the config bank among them). Without `marked`
/// the list republishes the values as a host's component state does.
void restoreWholeState(ConnectHost& host, double p1, double p2, bool marked = true)
{
    // The bulk call passes ids without values, so the container must hold the restored values
    // before it.
    host.getParamContainer()->setParameterValue(1, p1);
    host.getParamContainer()->setParameterValue(2, p2);
    if (marked)
        host.markAllChannelsModified();
    // The list takes in ids that are no unit parameters, such as the connection's own; the writes
    // that result must hold unit addresses only.
    host.setParams(host.getParamContainer()->getParameterIds(), true);
}

TEST_F(ConnectionSyncTest, AWholeStateRestoredBeforeTheUnitIsAssignedReachesItOnce)
{
    // A host that restores the state first and gives the instance its unit
    // afterwards (a session reopened by the program that hosts the units'
    // plug-ins): nothing can go when the state arrives.
    struct Case {
        const char* name;
        bool memorySync, mirror, marked, restoreAgain, editBeforeLink;
        std::size_t listWrites;
        int p1, p2; // unit values of parameters 1 and 2 in that write
    };
    // The expected unit values follow from value times 48: a restore of 0.25 and 0.75 gives 12 and
    // 36, the second one of 0.5 and 1.0 gives 24 and 48, and the edit to -12 dB gives 0. The last
    // row shows the unit's own 36 and 12.
    const std::vector<Case> cases = {
        {"memory sync off: the restored values go once the link is up", false, false, true, false, false, 1, 12, 36},
        {"a second restore replaces the first", false, false, true, true, false, 1, 24, 48},
        {"an edit before the link wins over the restored value", false, false, true, false, true, 1, 0, 36},
        {"memory sync on: the whole state goes instead", true, false, true, false, false, 0, 0, 0},
        {"a mirror sends nothing", false, true, true, false, false, 0, 0, 0},
        {"republished unmodified: only the unit's pulled values go back", false, false, false, false, false, 1, 36, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(JOX::PluginType::Mono, {}, c.memorySync);
        host->setMirrorMode(c.mirror);
        host->_notifyManager = &notify;
        host->bulkWrites = true;
        master(0).refusesWhileDown = true;
        // Replaces the id that `start` scripted, so the restore below meets a master without a
        // unit.
        master(0).unitId = 65530; // no unit yet

        restoreWholeState(*host, 0.25, 0.75, c.marked);
        if (c.restoreAgain)
            restoreWholeState(*host, 0.5, 1.0);
        // Edits parameter 1 alone. Parameter 2 must still go out with its restored 36, so an edit
        // replaces one held value and not the whole list.
        if (c.editBeforeLink)
            host->setGUIParamHumanValue(1, -12.0);
        // The master knows its unit before the edit of the id parameter is handled, so what the
        // ticks run sees the same id on both sides.
        master(0).unitId = unitA;
        host->setGUIParamHumanValue(JOX::ParamIds::ConnectionId, unitA);
        (void)tick(2);
        // The master logs a change even when it refuses it, so an empty list shows that no write
        // was tried, not merely that none was taken.
        ASSERT_TRUE(listWrites(product->masters.take()).empty()) << "nothing goes before the link is up";

        (void)report(0);
        const Strings masters = product->masters.take();
        const auto writes = listWrites(masters);
        // Fatal on purpose: the lines below index the first write. The printed log shows what was
        // sent instead.
        ASSERT_EQ(writes.size(), c.listWrites) << testing::PrintToString(masters);
        if (!writes.empty()) {
            // An address missing from the write reads as -1, which no case expects, so the check
            // fails with a value instead of an exception from `at`.
            EXPECT_EQ(writes[0].count(1) == 1 ? writes[0].at(1) : -1, c.p1);
            EXPECT_EQ(writes[0].count(2) == 1 ? writes[0].at(2) : -1, c.p2);
            if (c.marked) {
                // The map holds an address at most once, so a sum of 2 means that both 0 and 3 are
                // in this one write.
                EXPECT_EQ(writes[0].count(0) + writes[0].count(3), 2u) << "the state's other unit parameters go too";
            }
        }
        EXPECT_EQ(contains(masters, "write state"), c.memorySync && !c.mirror);
        if (!c.marked) {
            EXPECT_DOUBLE_EQ(value(1), 0.75) << "pulled from the unit";
        }

        // Once: an edit on the linked unit is not overwritten by the restored
        // value when the link comes back.
        host->setGUIParamHumanValue(2, 0.0);
        (void)report(4);
        (void)product->masters.take();
        (void)report(0);
        // The edit to 0 dB may itself reach the linked unit, so the log is emptied before the
        // reconnection. What remains would be a held list sent a second time.
        EXPECT_TRUE(listWrites(product->masters.take()).empty());
        // A mirror pulls again on the reconnection and takes the unit's value over the edit, so
        // the kept 0.5 (0 dB) is expected in normal mode only.
        if (!c.mirror) {
            EXPECT_DOUBLE_EQ(value(2), 0.5);
        }
        TearDown();
    }
}

TEST_F(ConnectionSyncTest, EachChannelOfARestoredStereoStateGoesToItsOwnUnit)
{
    start(JOX::PluginType::Stereo, {}, false);
    host->_notifyManager = &notify;
    host->bulkWrites = true;
    for (std::size_t i = 0; i < masterCount(); ++i)
        master(i).refusesWhileDown = true;
    // Channel 1 gets a value that channel 0 does not have, so a list sent to the wrong unit would
    // show 12 in place of 48.
    host->getParamContainer()->setParameterValue(2001, 1.0); // channel 1's parameter 1
    restoreWholeState(*host, 0.25, 0.75);

    (void)report(0, 0);
    Strings masters = product->masters.take();
    ASSERT_EQ(listWrites(masters, 0).size(), 1u) << testing::PrintToString(masters);
    EXPECT_EQ(listWrites(masters, 0)[0].at(1), 12);
    // The held values are kept per channel: the first link coming up must release its own channel
    // and leave the other waiting.
    EXPECT_TRUE(listWrites(masters, 1).empty()) << "the second unit's link is not up yet";

    (void)report(0, 1);
    masters = product->masters.take();
    // The first unit had its list already and must not get it again when the second link comes up.
    EXPECT_TRUE(listWrites(masters, 0).empty());
    ASSERT_EQ(listWrites(masters, 1).size(), 1u);
    EXPECT_EQ(listWrites(masters, 1)[0].at(1), 48);
}

TEST_F(ConnectionSyncTest, ARestoredStateOfAMultichannelUnitGoesToEachOfItsChannelsOnce)
{
    ProductOptions options;
    // One master serves both channels here, so a single status report has to release the held
    // values of both.
    options.multichannelUnit = true;
    start(JOX::PluginType::Multichannel, options, false);
    host->_notifyManager = &notify;
    host->bulkWrites = true;
    master(0).refusesWhileDown = true;
    host->getParamContainer()->setParameterValue(2001, 1.0); // channel 1's parameter 1
    restoreWholeState(*host, 0.25, 0.75);

    (void)report(0);
    Strings masters = product->masters.take();
    std::map<std::string, int> firstValues; // "<vid>" -> unit value of parameter 1
    // The prefix "master 0: change " is 17 characters long, so the text from there to the next
    // space is the vid. Address 1 is read for both channels: parameter 2001 loses its channel
    // offset on the way out, and the vid tells the channels apart.
    for (const std::string& line : masters)
        if (line.rfind("master 0: change ", 0) == 0)
            firstValues[line.substr(17, line.find(' ', 17) - 17)] = listWrites({line})[0].at(1);
    EXPECT_EQ(firstValues, (std::map<std::string, int>{{"0", 12}, {"1", 48}}))
        << "one write per channel, at its address: " << testing::PrintToString(masters);

    (void)report(4);
    (void)report(0);
    EXPECT_TRUE(listWrites(product->masters.take()).empty()) << "once";
}

TEST_F(ConnectionSyncTest, OnlyAStatusParameterOfAChannelWithAMasterIsHandled)
{
    start(JOX::PluginType::Mono);
    bool connected = false;
    auto* container = host->getParamContainer();
    // Statuses are fifths: 0.2 is status 1 and 0.4 is status 2. Both count as connecting, so the
    // step between them is handled but does not set `connected`.
    container->setParameterValue(JOX::ParamIds::ConnectionStatus, 0.2); // connecting
    EXPECT_TRUE(host->processConnectionStatus(JOX::ParamIds::ConnectionStatus, 0.4, 0, connected));
    EXPECT_FALSE(connected);
    // A mono instance has a master for channel 0 only. The result is false even for the right
    // parameter, and the out value stays untouched.
    EXPECT_FALSE(host->processConnectionStatus(JOX::ParamIds::ConnectionStatus, 0.0, 1, connected)) << "no master";
    // Parameter and channel must both fit: the id parameter is turned down although channel 0 has
    // a master.
    EXPECT_FALSE(host->processConnectionStatus(JOX::ParamIds::ConnectionId, 0.0, 0, connected));
    EXPECT_FALSE(connected);
    EXPECT_TRUE(tick(2).empty()) << "connecting to connecting queues nothing";
    EXPECT_TRUE(product->masters.take().empty());
    EXPECT_FALSE(host->isChannelModified(0));
}

TEST_F(ConnectionSyncTest, TheUnitsReportedStateIsKeptAndShownPerChannel)
{
    start(JOX::PluginType::Stereo);
    const Strings calls = report(0, 1);
    EXPECT_TRUE(contains(product->masters.take(), "master 1: state query 250"));
    const auto* states = host->unitParamStates(1);
    ASSERT_NE(states, nullptr);
    // The states are kept under the instance's parameter ids and in raw unit values: address 1 of
    // channel 1 becomes 2001 and keeps 36 instead of 0.75.
    EXPECT_EQ(*states, (std::map<int, float>{{2001, 36.0f}, {2002, 12.0f}}));
    // Only the second unit reported, so the first channel has no map at all rather than an empty
    // one.
    EXPECT_EQ(host->unitParamStates(0), nullptr);
    EXPECT_TRUE(contains(calls, "guiInteger 2001 36 0"));
    EXPECT_TRUE(contains(calls, "guiInteger 2002 12 0"));
    EXPECT_EQ(value(2001), 0.75) << "channel 1's own ids";
    EXPECT_NE(value(1), 0.75);
    EXPECT_TRUE(host->isChannelModified(1));
    EXPECT_FALSE(host->isChannelModified(0));
}

TEST_F(ConnectionSyncTest, ModifiedMarks)
{
    start(JOX::PluginType::Stereo);
    EXPECT_FALSE(host->areAllChannelsModified());
    // A stereo instance has channels 0 and 1. An index past them reads as modified, while the
    // marking functions ignore it.
    EXPECT_TRUE(host->isChannelModified(2)) << "beyond the instance's channels";
    EXPECT_TRUE(host->isChannelModified(16));
    host->markChannelModified(1);
    EXPECT_TRUE(log.has(3, "Setting channel:  1, to modified state. Number of channels: 2"));
    EXPECT_FALSE(host->areAllChannelsModified());
    host->markAllChannelsModified();
    EXPECT_TRUE(log.has(3, "Setting number of channels:  2, to modified state."));
    EXPECT_TRUE(host->areAllChannelsModified());
    host->clearChannelModified(0);
    host->clearChannelModified(40); // ignored
    EXPECT_FALSE(host->isChannelModified(0));
    host->markChannelModified(40); // logged, nothing marked
    // Channel 0 was cleared above, and the mark for channel 40 must not make up for it.
    EXPECT_FALSE(host->areAllChannelsModified());
}

TEST_F(ConnectionSyncTest, ModesAndTheDeviceConnectedQuery)
{
    start(JOX::PluginType::Stereo);
    host->setMirrorMode(true);
    EXPECT_TRUE(host->isMirrorMode());
    // Switching mirror mode on writes to each master once, in index order, without waiting for a
    // connection or a tick.
    EXPECT_EQ(product->masters.take(), (Strings{"master 0: priority 10 2", "master 1: priority 10 2"}));
    EXPECT_TRUE(log.has(3, "Mirror mode enabled - setting mirror pair info on all masters"));
    host->setMirrorMode(false);
    EXPECT_FALSE(host->isMirrorMode());
    EXPECT_TRUE(product->masters.take().empty()) << "switching off only clears the flag";
    host->setSyncFromHWOnConnect(false);
    EXPECT_TRUE(log.has(3, "Sync-from-HW-on-connect: disabled"));

    // States 0 and 2 count as connected, 3 and 5 do not. The second master stays at its initial 5,
    // so one connected unit is enough for a true result.
    for (const auto& [state, connected] : std::vector<std::pair<int, bool>>{{0, true}, {2, true}, {3, false}, {5, false}}) {
        master(0).state = state;
        // Starts at the opposite of the expected value, so a call that leaves the out parameter
        // unwritten fails.
        bool result = !connected;
        EXPECT_TRUE(host->isDeviceConnected(result));
        EXPECT_EQ(result, connected) << state;
    }
}

TEST_F(ConnectionSyncTest, DawAwareness)
{
    start(JOX::PluginType::Mono);
    // Index 16 is refused on writing and reads as not aware, unlike the modified marks, which read
    // as set beyond the range.
    EXPECT_FALSE(host->setDawAwareness(16, true, "test")) << "no channel 16";
    EXPECT_FALSE(host->isDawAware(16));
    EXPECT_TRUE(host->setDawAwareness(0, true, "test"));
    // The return value says whether the flag changed. Repeating a state returns false and logs a
    // confirmation instead.
    EXPECT_FALSE(host->setDawAwareness(0, true, "test"));
    EXPECT_TRUE(log.has(5, "DAW_AWARENESS: confirmed CONNECTED, channel: 0, source: test"));
    EXPECT_TRUE(host->isDawAwareForVid(7)) << "a vid of no channel asks all channels";
    EXPECT_TRUE(host->isDawAwareForVid(250));
    EXPECT_EQ(host->channelsOfVid(250), (std::vector<std::uint32_t>{0}));
    EXPECT_TRUE(host->channelsOfVid(3).empty());

    // Reports of the unit: nothing for an empty collection; otherwise the
    // master is asked, and a master that reports nothing keeps the flag.
    host->dawAwarenessChanged(unitA, {}, "unit");
    EXPECT_TRUE(host->isDawAware(0));
    // The master would now answer "not aware", so the flag staying set after the next report shows
    // that the foreign element id was turned away before the master was asked.
    master(0).dawAware = false;
    host->dawAwarenessChanged(unitA + 1, {{0, 0}}, "unit");
    EXPECT_TRUE(host->isDawAware(0)) << "another unit's report";
    // No tick runs before the check, so the flag must change on the calling thread itself.
    std::thread link([&] { host->dawAwarenessChanged(unitA, {{0, 0}}, "unit"); });
    link.join();
    EXPECT_FALSE(host->isDawAware(0));
    // An unset optional makes the master's query return false, which is "no answer" and not "not
    // aware". The controller then only logs that the state is unknown.
    master(0).dawAware.reset();
    host->setMirrorMode(true);
    host->queryDawAwareness(&master(0), 0, "query", true);
    EXPECT_TRUE(log.has(3, "DAW_AWARENESS: state unknown, HW reported nothing for element: 2002, channel: 0, vid: 250, "
                           "source: query"));
}

TEST_F(ConnectionSyncTest, AStatePushedByTheDawIsPulledOnTheMainThreadInMirrorMode)
{
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirror" : "normal");
        start(JOX::PluginType::Mono);
        host->setMirrorMode(mirror);
        // Written straight into the container: the channel counts as active (0.0) without running
        // the connection handling, which would pull the values on its own.
        host->getParamContainer()->setParameterValue(JOX::ParamIds::ConnectionStatus, 0.0);
        std::thread link([&] {
            // A null state must be ignored. If it queued a record, the count of one below would be
            // two.
            host->parametersStatePushed(unitA, 250, nullptr); // nothing
            host->parametersStatePushed(unitA, 250, unitState());
        });
        link.join();
        // The push raises the awareness flag at once on the link thread, while the values wait for
        // the main thread.
        EXPECT_TRUE(host->isDawAware(0));
        EXPECT_EQ(value(1) == 0.75, false) << "nothing is pulled on the link thread";
        const Strings calls = tick(2);
        // The record is queued in both modes. Whether the state is pulled is decided when it runs,
        // and only mirror mode does so.
        EXPECT_EQ(countOf(calls, "unitSync 0 250"), 1u);
        EXPECT_EQ(value(1) == 0.75, mirror);
        EXPECT_EQ(contains(calls, "onHost 1 0.75 1 0"), mirror);
        EXPECT_EQ(host->isChannelModified(0), mirror);
        TearDown();
    }
}

TEST_F(ConnectionSyncTest, AStatePushedToOneOfTwoUnitsConcernsItsChannelOnly)
{
    // Both channels of a two-unit instance address their unit as a whole
    // (250): the report of the second unit must not reach the first channel.
    start(JOX::PluginType::Stereo);
    host->setMirrorMode(true);
    auto* container = host->getParamContainer();
    // The values are status fifths: 0.8 is status 4 and 0.0 is active. Setting them in the
    // container avoids a connection that would pull by itself.
    container->setParameterValue(JOX::ParamIds::ConnectionStatus, 0.8);      // first unit closed
    container->setParameterValue(JOX::ParamIds::ConnectionStatusStereo, 0.0); // second unit active
    // The vid 250 fits both channels, so the element id is what leads this report to channel 1.
    std::thread link([&] { host->parametersStatePushed(unitB, 250, unitState()); });
    link.join();
    EXPECT_TRUE(host->isDawAware(1));
    EXPECT_FALSE(host->isDawAware(0));
    const Strings calls = tick(2);
    EXPECT_EQ(countOf(calls, "unitSync 1 250"), 1u);
    EXPECT_DOUBLE_EQ(value(2001), 0.75);
    // The pushed state holds addresses 1 and 2 without a channel. Applied to the wrong channel it
    // would land in parameter 1 instead of 2001.
    EXPECT_NE(value(1), 0.75) << "the first channel keeps its values";
    EXPECT_TRUE(host->isChannelModified(1));
    EXPECT_FALSE(host->isChannelModified(0));
    EXPECT_FALSE(contains(calls, "onHost 1 "));
}

TEST(StereoLinkNotifMsg, FrameLayout)
{
    JOX::StereoLinkNotifMsg message(0x01020304, 0x0A0B0C0D, true);
    std::uint32_t size = 0;
    const auto frame = message.serialize(size);
    ASSERT_EQ(size, 22u);
    const auto* b = reinterpret_cast<const std::uint8_t*>(frame.get());
    const std::vector<std::uint8_t> bytes(b, b + size);
    // The sequence byte varies between messages, so it is read from the frame and put into the
    // expected bytes; only zero is ruled out.
    const std::uint8_t sequence = bytes[12];
    EXPECT_NE(sequence, 0);
    // Numbers are little-endian: 0x01020304 appears as 4, 3, 2, 1 at offset 4 and again at 13, and
    // 0x0A0B0C0D as 0D, 0C, 0B, 0A at 17. The link flag is the last byte, at 21, which makes 22 in
    // all.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 81, 9, 0, 4, 3, 2, 1, 0xFC, 0xFF, 0, 0, sequence, 4, 3, 2, 1, 0x0D,
                                                0x0C, 0x0B, 0x0A, 1}));
    JOX::StereoLinkNotifMsg unlinked(1, 2, false);
    const auto second = unlinked.serialize(size);
    // The same offset holds 0 for an unlinked pair.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(second.get())[21], 0);
}

} // namespace

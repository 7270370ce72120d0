// The controller's master entry: the hidden connection parameters become
// master actions, channel records become editor labels, the unit's state is
// read into the container, the plug-in's state is written in the split the
// unit expects, and the pair end goes out as its 14 bytes.
#include "link_doubles.h"

#include <plugin_link/connect_plugin_master_entry.h>
#include <plugin_model/parameters_state.h>
#include <plugin_model/unit_mode_setup.h>
#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace JOX;
using vexo::test::MasterCall;
using vexo::test::normalizedOf;
using vexo::test::OneUnitManager;
using vexo::test::productContainer;
using vexo::test::RecordingMaster;
using vexo::test::RecordingNotify;
using vexo::test::RecordingQueue;
using Calls = std::vector<MasterCall>;

/// Queue entries as "N<type>=<value>" and "I<type>:<label>:<state>".
std::vector<std::string> rendered(const RecordingQueue& queue)
{
    std::vector<std::string> out;
    // Notifications of other kinds leave no entry in the result. A number of type 7 with value 1
    // reads N7=1; an info of type 13 for id 1234 reads I13:ID:1234:0, with the state last.
    for (const auto& n : queue.pushed) {
        if (auto* number = dynamic_cast<NumberNotif*>(n.get()))
            out.push_back("N" + std::to_string(number->getType()) + "=" + std::to_string(number->getNumber()));
        else if (auto* info = dynamic_cast<ConnectionInfoNotif*>(n.get()))
            out.push_back("I" + std::to_string(info->getType()) + ":" + info->getText() + ":" +
                          std::to_string(info->getState()));
    }
    return out;
}

// Hidden connection parameters ------------------------------------------------

struct ConnectionCase {
    const char* name;
    bool second = false;       ///< the stereo instance's second channel
    // Passed to the entry's constructor. With it an id change is only announced to the master as
    // pending, and the virtual id change that follows starts the connection.
    bool multichannel = false;
    bool active = false;       ///< the status parameter's current plain value is 0
    // Written to parameter 116 and judged together with onStartUp: 1 with 0 makes the entry
    // remember a new id without connecting, 1 with 1 connects.
    double startUp = 0;
    double onStartUp = 1;
    std::uint32_t presetId = LinkIds::None; ///< the record's connection id beforehand
    std::uint32_t id = 0;
    double plain = 0;
    // Flattened as the recording master stores them. {250,0, 0,50,0, 1,0,0} is virtual id 250,
    // type flag 0, then address 0 with value 50 and address 1 with value 0. Left empty, it demands
    // that no call was recorded.
    Calls calls = {};
    std::vector<std::string> queued = {};
    // A case that names no record expects one with default values, so it also checks that the
    // entry put nothing else into it. This works only while presetId keeps its default too.
    ChannelConnection record = {};
};

class ConnectionParams : public testing::TestWithParam<ConnectionCase> {};

TEST_P(ConnectionParams, BecomeMasterActionsAndRecords)
{
    const ConnectionCase& c = GetParam();
    auto container = productContainer(1, 2);
    container->setParameterValue(0, 0.5); // unit value 50 in the current configuration
    container->setParameterValue(116, c.startUp);
    // The second channel has its own hidden ids, for instance 108 where the first has 101.
    // Start-up and status values have to be stored under the ids of the same set, because the
    // entry is given that set along with the change.
    const auto params = c.second ? ConnectPluginMasterEntry::ConnectionParams::second()
                                 : ConnectPluginMasterEntry::ConnectionParams{};
    container->setParameterValue(params.onStartUp, c.onStartUp);
    // Plain 0 means active, which the cases for configuration, mode, submode and flag changes need
    // before the master hears of them; 5 means inactive. A case whose id is the status itself
    // overwrites this value a few lines on.
    container->setParameterValue(params.status, normalizedOf(*container, params.status, c.active ? 0 : 5));
    // The controller stores the value before it hands the change on.
    const double value = normalizedOf(*container, c.id, c.plain);
    container->setParameterValue(c.id, value);

    ConnectPluginMasterEntry entry(nullptr, c.multichannel, false);
    const std::uint8_t channel = c.second ? 1 : 0;
    entry.channelConnection(channel).connectionId = c.presetId;
    RecordingMaster master;
    RecordingQueue queue;
    entry.processConnectionIdParam(params, c.id, value, &master, container.get(), &queue, channel, 250);

    EXPECT_EQ(master.calls, c.calls);
    EXPECT_EQ(rendered(queue), c.queued);
    EXPECT_EQ(entry.channelConnection(channel), c.record);
}

ChannelConnection rec(std::uint32_t id, std::uint8_t slot, std::uint8_t vid, std::uint8_t status)
{
    // Fields in the order connection id, slot, virtual id, status. The connection and label cases
    // depend on that order, as a swap among the last three bytes would still compile.
    return {id, slot, vid, status};
}

// Ids 65531 and 65532 disconnect; 0 connects but leaves the record's id alone. Status 0 is shown
// as label state 1, status 2 as 2 and status 5 as 0. FlagBitsWhileActive sends plain 5, binary
// 101, as ten records: addresses 0 and 2 carry 1, the other eight carry 0. The menu writes put
// setup 0 or 255 first, then the virtual id, and -1 or -2 ahead of each configuration's triples,
// so {255, 250, -2, ...} writes the second configuration alone.
INSTANTIATE_TEST_SUITE_P(
    MasterEntry, ConnectionParams,
    testing::Values(
        ConnectionCase{.name = "NoneIdDisconnects", .id = 101, .plain = 65531, .calls = {{"disconnect", {}}},
                       .queued = {"N7=1", "I13:ID:65531:0"}, .record = rec(65531, 255, 254, 5)},
        ConnectionCase{.name = "NoneIdOnTheSecondChannelIsType8", .second = true, .id = 108, .plain = 65532,
                       .calls = {{"disconnect", {}}}, .queued = {"N8=1", "I14:ID:65532:0"},
                       .record = rec(65532, 255, 254, 5)},
        ConnectionCase{.name = "StartUpWithoutConnectOnStartUpOnlyRemembers", .startUp = 1, .onStartUp = 0, .id = 101,
                       .plain = 1234, .calls = {{"setConnectionId", {1234}}}, .queued = {"N7=0", "I13:ID:1234:0"},
                       .record = rec(1234, 255, 254, 5)},
        ConnectionCase{.name = "StartUpWithConnectOnStartUpConnects", .startUp = 1, .onStartUp = 1, .id = 101,
                       .plain = 1234, .calls = {{"connect", {1234, 250}}}, .queued = {"N7=0", "I13:ID:1234:0"},
                       .record = rec(1234, 255, 254, 5)},
        ConnectionCase{.name = "NewIdConnects", .id = 101, .plain = 1234, .calls = {{"connect", {1234, 250}}},
                       .queued = {"N7=0", "I13:ID:1234:0"}, .record = rec(1234, 255, 254, 5)},
        ConnectionCase{.name = "MultichannelIdIsOnlyPending", .multichannel = true, .id = 101, .plain = 1234,
                       .calls = {{"setPendingId", {1234}}}, .queued = {"N7=0", "I13:ID:1234:0"},
                       .record = rec(1234, 255, 254, 5)},
        ConnectionCase{.name = "IdZeroIsNotRecorded", .id = 101, .plain = 0, .calls = {{"connect", {0, 250}}},
                       .queued = {"N7=0"}, .record = rec(65530, 255, 254, 5)},
        ConnectionCase{.name = "ActiveStatusSendsSetupAndCurrentValues", .active = true, .presetId = 1234, .id = 103,
                       .plain = 0,
                       .calls = {{"setActiveSetup", {0, 250}}, {"paramsChange", {250, 0, 0, 50, 0, 1, 0, 0}}},
                       .queued = {"I13:ID:1234:1"}, .record = rec(1234, 255, 254, 0)},
        ConnectionCase{.name = "ConnectingStatusOnlyReports", .presetId = 1234, .id = 103, .plain = 2,
                       .calls = {}, .queued = {"I13:ID:1234:2"}, .record = rec(1234, 255, 254, 2)},
        ConnectionCase{.name = "ToggleAtOne", .id = 105, .plain = 1, .calls = {{"toggleConnection", {}}}},
        ConnectionCase{.name = "ToggleBelowOneDoesNothing", .id = 105, .plain = 0.999, .calls = {}},
        ConnectionCase{.name = "SlotIsRecordedAndReported", .presetId = 1234, .id = 102, .plain = 3, .calls = {},
                       .queued = {"I13:S#3 ID:1234:0"}, .record = rec(1234, 3, 254, 5)},
        ConnectionCase{.name = "ConfigurationWhileActive", .active = true, .id = 132, .plain = 2,
                       .calls = {{"setActiveSetup", {2, 250}}}, .record = rec(65530, 255, 254, 0)},
        ConnectionCase{.name = "ConfigurationWhileInactiveDoesNothing", .id = 132, .plain = 2, .calls = {}},
        ConnectionCase{.name = "SubmodeWhileActive", .active = true, .id = 121, .plain = 4,
                       .calls = {{"unitModeSet", {1, 4}}}, .record = rec(65530, 255, 254, 0)},
        ConnectionCase{.name = "ModeWhileActive", .active = true, .id = 129, .plain = 3,
                       .calls = {{"unitModeSet", {3, 0}}}, .record = rec(65530, 255, 254, 0)},
        ConnectionCase{.name = "ModeWhileInactiveDoesNothing", .id = 129, .plain = 3, .calls = {}},
        ConnectionCase{.name = "FlagBitsWhileActive", .active = true, .id = 130, .plain = 5,
                       .calls = {{"paramsChange", {250, 1, 0, 1, 0, 1, 0, 0, 2, 1, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0,
                                                   6, 0, 0, 7, 0, 0, 8, 0, 0, 9, 0, 0}}},
                       .record = rec(65530, 255, 254, 0)},
        ConnectionCase{.name = "MenuItem2WritesBothConfigurationsWithTheCurrentSetup", .id = 1010, .plain = 2,
                       .calls = {{"writeParams", {0, 250, -1, 0, 50, 0, 1, 0, 0, -2, 0, 0, 0, 1, 0, 0}}}},
        ConnectionCase{.name = "MenuItem3WritesTheFirstConfigurationWithoutSetup", .id = 1010, .plain = 3,
                       .calls = {{"writeParams", {255, 250, -1, 0, 50, 0, 1, 0, 0}}}},
        ConnectionCase{.name = "MenuItem4WritesTheSecondConfiguration", .id = 1010, .plain = 4,
                       .calls = {{"writeParams", {255, 250, -2, 0, 0, 0, 1, 0, 0}}}},
        ConnectionCase{.name = "OtherMenuItemsWriteNothing", .id = 1010, .plain = 8, .calls = {}},
        ConnectionCase{.name = "VirtualIdStartsTheMultichannelConnection", .multichannel = true, .presetId = 1234,
                       .id = 119, .plain = 3, .calls = {{"setPendingVirtualId", {3}}, {"performMC", {1}}},
                       .queued = {"I13:ID:1234:0"}, .record = rec(1234, 255, 3, 5)},
        ConnectionCase{.name = "VirtualIdDuringStartUpWithoutConnectOnStartUp", .multichannel = true, .startUp = 1,
                       .onStartUp = 0, .id = 119, .plain = 3,
                       .calls = {{"setPendingVirtualId", {3}}, {"performMC", {0}}}, .record = rec(65530, 255, 3, 5)},
        ConnectionCase{.name = "VirtualId250StartsNothing", .multichannel = true, .id = 119, .plain = 250,
                       .calls = {}, .record = rec(65530, 255, 250, 5)}),
    [](const testing::TestParamInfo<ConnectionCase>& info) { return std::string(info.param.name); });

TEST(MasterEntry, ConnectOnStartUpIsStoredInEveryConfiguration)
{
    auto container = productContainer(1, 1);
    ConnectPluginMasterEntry entry(nullptr, false, false);
    RecordingMaster master;
    entry.processConnectionIdParam({}, 114, 1.0, &master, container.get(), nullptr, 0, 250);
    // Writing only the current configuration would pass for c = 0 and fail for 1 and 2; the
    // setting has to survive a switch of configuration.
    for (std::uint8_t c = 0; c < 3; ++c)
        EXPECT_EQ(container->getConfigValue(c, 114), 1.0) << int{c};
    EXPECT_TRUE(master.calls.empty());
}

TEST(MasterEntry, HiddenValuesFromHostProjectsNeverConvertUndefined)
{
    // Host projects may hold any double: out-of-range values saturate, NaN
    // and negatives become 0 (and id 0 is never recorded).
    constexpr double inf = std::numeric_limits<double>::infinity();
    // In C++ converting NaN or a double beyond the integer's range is undefined, so each result is
    // pinned to a limit of the target: infinity gives 0xFFFFFFFF for the 32-bit id and 255 for the
    // bytes, while -5.0 gives 0. In that last case the id stays 65530, because 0 is not recorded.
    const struct {
        double value;
        ChannelConnection record;
    } cases[] = {{std::numeric_limits<double>::quiet_NaN(), rec(65530, 0, 0, 0)},
                 {inf, rec(0xFFFFFFFF, 255, 255, 255)},
                 {-inf, rec(65530, 0, 0, 0)},
                 {1e300, rec(0xFFFFFFFF, 255, 255, 255)},
                 {-5.0, rec(65530, 0, 0, 0)}};
    for (const auto& c : cases) {
        auto container = productContainer(1, 1);
        ConnectPluginMasterEntry entry(nullptr, true, false);
        RecordingMaster master;
        // Here 101, 102, 103 and 119 fill the id, slot, status and virtual id of one record. The
        // remaining ids take the same odd value and must leave that record as it is.
        for (const std::uint32_t id : {101u, 102u, 103u, 119u, 121u, 129u, 130u, 132u, 1010u})
            entry.processConnectionIdParam({}, id, c.value, &master, container.get(), nullptr, 0, 250);
        EXPECT_EQ(entry.channelConnection(0), c.record) << c.value;
    }
}

// Channel labels -------------------------------------------------------------

struct LabelCase {
    // The cases fill this struct by position, so a field inserted anywhere but at the end would
    // shift the values of the existing cases.
    const char* name;
    std::uint32_t pluginType;
    bool multichannel;
    std::uint8_t channel;
    ChannelConnection record;
    std::vector<std::string> queued;
};

class ChannelLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(ChannelLabels, ShowSourceIdAndSuffix)
{
    const LabelCase& c = GetParam();
    ConnectPluginMasterEntry entry(nullptr, c.multichannel, false);
    entry.setPluginType(c.pluginType);
    entry.channelConnection(c.channel) = c.record;
    RecordingQueue queue;
    entry.sendChannelConnectionInfo(c.channel, &queue);
    EXPECT_EQ(rendered(queue), c.queued);
}

// MonoSlotLeftActive shows the build-up: slot 3 gives S#3, id 1234 gives ID:1234, virtual id 0
// gives /L, and status 0 gives state 1. Status 1 and 2 become state 2, and 3, 4 and 5 become 0.
// Slot 254 prints USB, 252 ETH and 255 nothing. Notification type 14 goes with channel 1, type 13
// with channels 0 and 2. NeverLinked sends nothing because of id 65530, although its slot is set,
// whereas id 0 does get a label.
INSTANTIATE_TEST_SUITE_P(
    MasterEntry, ChannelLabels,
    testing::Values(
        LabelCase{"NeverLinked", 0, false, 0, rec(65530, 3, 0, 0), {}},
        LabelCase{"MonoSlotLeftActive", 0, false, 0, rec(1234, 3, 0, 0), {"I13:S#3 ID:1234/L:1"}},
        LabelCase{"MonoWholeUnitHasNoSlotPart", 0, false, 0, rec(1234, 3, 250, 0), {"I13:ID:1234:1"}},
        LabelCase{"StereoSecondOnUsbConnecting", 1, false, 1, rec(1234, 254, 1, 2), {"I14:USB ID:1234/C1:2"}},
        LabelCase{"StereoOnMultichannelProduct", 1, true, 1, rec(1234, 4, 1, 1), {"I14:S4/5 ID:1234/R:2"}},
        LabelCase{"StereoSingleSlotPair", 2, false, 0, rec(1234, 5, 250, 3), {"I13:S5/6 ID:1234:0"}},
        LabelCase{"StereoSlotAlone", 1, false, 0, rec(1234, 5, 254, 4), {"I13:S5 ID:1234:0"}},
        LabelCase{"NetworkNoVid", 0, false, 2, rec(77, 252, 254, 1), {"I13:ETH ID:77:2"}},
        LabelCase{"QuadOtherVidSuffix", 4, false, 0, rec(9, 7, 3, 0), {"I13:ID:9/C3:1"}},
        LabelCase{"MultichannelVidTwoNoSuffix", 5, true, 0, rec(9, 7, 2, 0), {"I13:S#7 ID:9:1"}},
        LabelCase{"NoSlotAllChannels", 0, false, 0, rec(0, 255, 249, 5), {"I13:ID:0:0"}}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(MasterEntry, GuiNotificationsCoverEveryLinkedChannelInOrder)
{
    ConnectPluginMasterEntry entry(nullptr, false, false);
    RecordingQueue empty;
    entry.sendGUINotifications(&empty);
    EXPECT_TRUE(empty.pushed.empty());

    // Filled out of order, 1 before 0, so the result shows that the output follows the channel
    // number. Channel 2 has the status 0 but the id 65530, and is left out.
    entry.channelConnection(1) = rec(20, 255, 254, 0);
    entry.channelConnection(0) = rec(10, 255, 254, 2);
    entry.channelConnection(2) = rec(65530, 255, 254, 0);
    RecordingQueue queue;
    entry.sendGUINotifications(&queue);
    EXPECT_EQ(rendered(queue), (std::vector<std::string>{"I13:ID:10:2", "I14:ID:20:1"}));
}

TEST(MasterEntry, ChannelNamesGoFourToAMessage)
{
    auto container = productContainer(1, 1);
    ConnectPluginMasterEntry entry(nullptr, true, false);
    RecordingMaster master;
    // The count comes from the entry and not from the container, which was built for one channel
    // here; 0 sends no message at all.
    entry.setChannelCount(0);
    entry.sendChannelNames(container.get(), &master);
    EXPECT_TRUE(master.channelInfos.empty());

    for (std::uint32_t i = 0; i < 10; ++i)
        container->setChannelName(i, "Ch" + std::to_string(i));
    entry.setChannelCount(10);
    entry.sendChannelNames(container.get(), &master);
    // Ten names make messages of 4, 4 and 2. The keys stay the overall channel numbers, 8 and 9 in
    // the last message, and do not restart at 0.
    ASSERT_EQ(master.channelInfos.size(), 3u);
    EXPECT_EQ(master.channelInfos[0].size(), 4u);
    EXPECT_EQ(master.channelInfos[1].size(), 4u);
    EXPECT_EQ(master.channelInfos[2], (std::map<std::uint8_t, std::string>{{8, "Ch8"}, {9, "Ch9"}}));
}

// Sync from the unit ------------------------------------------------------------

struct SyncFixture {
    // Two channels of three parameters: ids 0 to 2 and 2000 to 2002. One test replaces the
    // container, which works because sync passes the current one on each call.
    std::unique_ptr<ConfigParamContainer> container = productContainer(2, 3);
    RecordingMaster master;
    OneUnitManager manager;
    RecordingNotify notify;

    // Without this the master reports 65530, for which the manager finds neither proxy nor entry;
    // the channel name test needs the entry.
    SyncFixture() { master.connectionId = manager.unitId; }
    // Turns the plain status into a change of parameter 103, as the controller would hand it on,
    // and returns the ids the entry reports as changed. A statusPlain of 0 is active; keep leaves
    // solitary parameters alone, and unitMode decides whether submodes are taken over or cleared.
    std::vector<std::uint32_t> sync(ConnectPluginMasterEntry& entry, double statusPlain, std::uint32_t channel,
                                    bool keep = false, bool unitMode = false)
    {
        return entry.processSyncFrom(103, normalizedOf(*container, 103, statusPlain), container.get(), &master,
                                     &notify, channel, 0, keep, unitMode);
    }
};

TEST(SyncFrom, AStatusOtherThanActiveTouchesNothing)
{
    SyncFixture f;
    auto state = std::make_shared<ParametersState>();
    // The container starts at 0 for this parameter, so 77 would show if the state were read
    // despite status 2.
    state->setByteParam(0, 1, 77);
    f.master.parametersState = state;
    ConnectPluginMasterEntry entry(&f.manager, false, false);
    EXPECT_TRUE(f.sync(entry, 2, 0).empty());
    EXPECT_EQ(f.container->getUnitValue(1), 0);
}

TEST(SyncFrom, OneSetupListsEveryParameterOnTheChannel)
{
    SyncFixture f;
    auto state = std::make_shared<ParametersState>();
    // The unit's state holds only local addresses 0 and 2. On channel 1 they become 2000 and 2002,
    // and address 1, absent from the state, is not listed. 40 on a range of 0..100 is stored as
    // 0.4.
    state->setByteParam(0, 0, 40);
    state->setByteParam(0, 2, 100);
    state->setActiveSetup(2); // out of range: clamped, yet one setup lists all
    f.master.parametersState = state;
    ConnectPluginMasterEntry entry(&f.manager, false, false);
    const auto changed = f.sync(entry, 0, 1);
    EXPECT_EQ(changed, (std::vector<std::uint32_t>{2000, 2002}));
    EXPECT_DOUBLE_EQ(f.container->getParameterValue(2000), 0.4);
    EXPECT_EQ(f.container->getUnitValue(2002), 100);
}

TEST(SyncFrom, ThreeSetupsWriteAllAndListTheActiveOneAndSwitchToIt)
{
    SyncFixture f;
    auto state = std::make_shared<ParametersState>();
    for (std::uint8_t s = 0; s < 3; ++s)
        state->setByteParam(s, 1, static_cast<std::uint8_t>(10 * (s + 1)));
    state->setActiveSetup(1);
    f.master.parametersState = state;
    ConnectPluginMasterEntry entry(&f.manager, false, false);
    const auto changed = f.sync(entry, 0, 0);
    // Id 1 is listed once, for the active setup, although all three configurations were written.
    // 132 follows because the container also switched to configuration 1; the sync with one setup
    // lists no 132.
    EXPECT_EQ(changed, (std::vector<std::uint32_t>{1, 132}));
    EXPECT_EQ(f.container->getCurrentConfig(), 1);
    for (std::uint8_t s = 0; s < 3; ++s)
        EXPECT_DOUBLE_EQ(f.container->getConfigValue(s, 1), 0.1 * (s + 1)) << int{s};
}

TEST(SyncFrom, AnActiveSetupOutOfRangeIsClampedToTheLast)
{
    SyncFixture f;
    auto state = std::make_shared<ParametersState>();
    for (std::uint8_t s = 0; s < 3; ++s)
        state->setByteParam(s, 0, 5);
    // The setups are 0 to 2 here, so 5 becomes 2 and the container moves to its last
    // configuration.
    state->setActiveSetup(5);
    f.master.parametersState = state;
    ConnectPluginMasterEntry entry(&f.manager, false, false);
    EXPECT_EQ(f.sync(entry, 0, 0), (std::vector<std::uint32_t>{0, 132}));
    EXPECT_EQ(f.container->getCurrentConfig(), 2);
}

TEST(SyncFrom, RemoteNormalizedAndSolitaryAndExcludedParameters)
{
    SyncFixture f;
    DefaultParameterConfig onOff(0, "OnOff", "", true, 10, 0, 1, 0, 1, 0, 0, 1, 0, 1, true);
    onOff.rawValue = true;
    // The plain range ends at 100 but the unit range at 255, so full scale is reached at 255 and
    // the 300 below has to be limited before it is scaled.
    DefaultParameterConfig level(0, "Level", "", true, 11, 0, 100, 0, 1, 0, 0, 255, 0, 1, true);
    level.rawValue = true;
    DefaultParameterConfig shared(0, "Shared", "", true, 12, 0, 100, 0, 1, 0, 0, 100, 0, 1, true);
    shared.setSolitary();
    DefaultParameterConfig excluded(0, "Excluded", "", true, 13, 0, 100, 0, 1, 0, 0, 100, 0, 1, true);
    excluded.setUnitReadExcluded();
    // Product tables mark every row that has a mapper; that alone excludes nothing.
    DefaultParameterConfig mapped(0, "Mapped", "", true, 14, 0, 100, 0, 1, 0, 0, 100, 0, 1, true);
    mapped.setMarked();
    f.container = std::make_unique<ConfigParamContainer>(ConnectionParamOptions{}, 3,
                                                         std::map<int, GuiLayoutDefaults>{}, 0, 2);
    f.container->setParameterChannels(1);
    for (auto* d : {&onOff, &level, &shared, &excluded, &mapped})
        (void)f.container->setParameterConfig(static_cast<std::uint32_t>(d->getId()), *d);
    f.container->sortParameters(false);
    f.container->setChannelCount(1);

    auto state = std::make_shared<ParametersState>();
    state->setByteParam(0, 10, 1);
    state->setWordParam(0, 11, 300);
    state->setByteParam(0, 12, 50);
    state->setByteParam(0, 13, 50);
    state->setByteParam(0, 14, 25);
    f.master.parametersState = state;

    ConnectPluginMasterEntry entry(&f.manager, false, false);
    // With keep set, 12 is passed over; 13 is missing from both lists. The second sync finds the
    // same state and still lists 10, 14 and 11, so the list names what was read and not just what
    // differs.
    EXPECT_EQ(f.sync(entry, 0, 0, true), (std::vector<std::uint32_t>{10, 14, 11}));
    EXPECT_EQ(f.container->getParameterValue(10), 1.0);
    EXPECT_EQ(f.container->getParameterValue(11), 1.0); // 300 clamped to 255
    EXPECT_EQ(f.container->getParameterValue(12), 0.0); // solitary kept with the flag
    EXPECT_EQ(f.container->getParameterValue(13), 0.0); // never read from the unit
    EXPECT_DOUBLE_EQ(f.container->getParameterValue(14), 0.25);
    // 16-bit values come after the 8-bit ones.
    EXPECT_EQ(f.sync(entry, 0, 0, false), (std::vector<std::uint32_t>{10, 12, 14, 11}));
    EXPECT_DOUBLE_EQ(f.container->getParameterValue(12), 0.5);
}

TEST(SyncFrom, MultichannelModesAndChannelNamesWithoutAState)
{
    SyncFixture f;
    f.master.modeSetup = std::make_shared<UnitModeSetup>();
    // The second number of each pair is the submode, and the pairs stand for configurations 0 and
    // 1 in the order they were added: the sync with unitMode must bring 8 into configuration 1.
    static_cast<UnitModeSetup&>(*f.master.modeSetup).addMode(3, 7);
    static_cast<UnitModeSetup&>(*f.master.modeSetup).addMode(4, 8);
    // A value other than 0, so that clearing it can be seen. Without unitMode the entry does not
    // take over 7 and 8 but resets the submode to 0.
    f.container->setConfigValue(0, 121, 0.9);
    f.manager.entry->setChannelName(1, "Kick drum 12", 12);
    ConnectPluginMasterEntry entry(&f.manager, true, false);
    entry.setChannelCount(2);
    EXPECT_EQ(f.sync(entry, 0, 0, false, false), (std::vector<std::uint32_t>{121}));
    EXPECT_EQ(f.container->getConfigValue(0, 121), 0.0);
    EXPECT_EQ(f.container->getConfigValue(1, 121), 0.0);
    EXPECT_EQ(f.container->getChannelName(1), "Kick drum 12");
    // Only channel 1 has been given a name, so a single notification is expected; 5 is its type
    // and @1 the channel.
    EXPECT_EQ(f.notify.entries, (std::vector<RecordingNotify::Entry>{{1022, 5, "Kick drum 12@1"}}));

    f.notify.entries.clear();
    EXPECT_EQ(f.sync(entry, 0, 0, false, true), (std::vector<std::uint32_t>{121}));
    EXPECT_DOUBLE_EQ(f.container->getConfigValue(1, 121), normalizedOf(*f.container, 121, 8));
}

TEST(SyncTo, WritesOnlyWithMemorySyncAndAnActiveStatus)
{
    auto container = productContainer(1, 2);
    RecordingMaster master;
    // The master itself is active throughout, so each silence below comes from the entry: first
    // from its constructor flag, then from a status of 1.
    master.state = 0;
    ConnectPluginMasterEntry off(nullptr, false, false);
    off.processSyncTo(103, normalizedOf(*container, 103, 0), container.get(), &master, 0, 250, false);
    EXPECT_TRUE(master.calls.empty());
    ConnectPluginMasterEntry on(nullptr, false, true);
    on.processSyncTo(103, normalizedOf(*container, 103, 1), container.get(), &master, 0, 250, false);
    EXPECT_TRUE(master.calls.empty());
    on.processSyncTo(103, normalizedOf(*container, 103, 0), container.get(), &master, 0, 250, false);
    EXPECT_FALSE(master.calls.empty());
}

TEST(ExternalParams, SetStoresWithoutSendingAndProcessAlwaysSends)
{
    auto container = productContainer(2, 3);
    ConnectPluginMasterEntry entry(nullptr, false, false);
    entry.setReady(true);
    // 98 is turned away with false, while 2001 is stored in both forms, normalized 0.25 and unit
    // value 25. No master is part of this call, so nothing can go out.
    EXPECT_FALSE(entry.setExternalParam(98, 0.5, container.get()));
    EXPECT_TRUE(entry.setExternalParam(2001, 0.25, container.get()));
    EXPECT_EQ(container->getUnitValue(2001), 25);
    EXPECT_EQ(container->getParameterValue(2001), 0.25);

    RecordingMaster master;
    EXPECT_FALSE(entry.processExternalParam(2001, 0.5, nullptr, 1, container.get()));
    EXPECT_TRUE(entry.processExternalParam(2001, 0.5, &master, 1, container.get()));
    // Repeats the value just sent. It must go out again, as this road does not hold back an equal
    // value; 2001 travels as the unit's own address 1.
    EXPECT_TRUE(entry.processExternalParam(2001, 0.5, &master, 1, container.get()));
    EXPECT_EQ(master.calls, (Calls{{"paramChange", {1, 0, 1, 50, 0}}, {"paramChange", {1, 0, 1, 50, 0}}}));
}

// Ready flag ---------------------------------------------------------------------

/// The three roads by which a parameter change goes on to the unit.
enum class Road { Mono, Stereo, External };

struct ReadyCase {
    const char* name;
    Road road;
    bool ready;
    // While not ready, the mono and stereo roads still report true for a change they held back,
    // and the external road reports false.
    bool result;
    Calls sent; ///< what reaches the (left) executor; the other one never hears
};

class ReadyGate : public testing::TestWithParam<ReadyCase> {};

TEST_P(ReadyGate, ChangesAreStoredAndSentOnlyOnceReady)
{
    const ReadyCase& c = GetParam();
    auto container = productContainer(2, 3);
    RecordingMaster executor;
    RecordingMaster other;
    ConnectPluginMasterEntry entry(nullptr, false, false);
    ASSERT_FALSE(entry.isReady()) << "not ready when made";
    entry.setReady(c.ready);
    EXPECT_EQ(entry.isReady(), c.ready);
    const vexo::test::LogCapture log;
    const auto heldBackLines = [&] { return vexo::test::LogCapture::count(log.lines(), 4, "Unit link not ready"); };
    // Counted before and after, so that a matching line already in the capture does not disturb
    // the result.
    const std::size_t before = heldBackLines();
    // Channel 2's parameter 1 (2001) on the mono and external roads; the
    // stereo road sends channel 1's parameter 1 to the left executor.
    const std::uint32_t id = c.road == Road::Stereo ? 1 : 2001;
    bool result = false;
    switch (c.road) {
    // The argument after the container is the virtual id and comes back first in the recorded
    // call; the stereo road takes none and sends 250.
    case Road::Mono: result = entry.processParamChange(id, 0.4, &executor, container.get(), 1, 1, true); break;
    case Road::Stereo: result = entry.processParamChangeStereo(id, 0.4, &executor, &other, container.get(), true); break;
    case Road::External: result = entry.processExternalParam(id, 0.4, &executor, 1, container.get()); break;
    }
    EXPECT_EQ(result, c.result);
    // 0.4 on 0..100 is 40. A change held back here still updates the container, unlike a refused
    // one further down, whose unit value stays as it was.
    EXPECT_EQ(container->getUnitValue(id), 40) << "the unit value is stored either way";
    // The test does not store the normalized value first, as a controller would, so only the road
    // that stores it itself can be held to it.
    if (c.road == Road::External) {
        EXPECT_DOUBLE_EQ(container->getParameterValue(id), 0.4);
    }
    EXPECT_EQ(executor.calls, c.sent);
    EXPECT_TRUE(other.calls.empty());
    EXPECT_EQ(heldBackLines() - before, c.ready ? 0U : 1U) << "one line for a change held back";
}

INSTANTIATE_TEST_SUITE_P(
    MasterEntry, ReadyGate,
    testing::Values(ReadyCase{"MonoNotReady", Road::Mono, false, true, {}},
                    ReadyCase{"MonoReady", Road::Mono, true, true, {{"paramChange", {1, 0, 1, 40, 0}}}},
                    ReadyCase{"StereoNotReady", Road::Stereo, false, true, {}},
                    ReadyCase{"StereoReady", Road::Stereo, true, true, {{"paramChange", {250, 0, 1, 40, 0}}}},
                    ReadyCase{"ExternalNotReady", Road::External, false, false, {}},
                    ReadyCase{"ExternalReady", Road::External, true, true, {{"paramChange", {1, 0, 1, 40, 0}}}}),
    [](const testing::TestParamInfo<ReadyCase>& info) { return std::string(info.param.name); });

TEST(MasterEntry, ReadyFlagOpensAndClosesTheRoadToTheUnit)
{
    auto container = productContainer(1, 3);
    RecordingMaster executor;
    ConnectPluginMasterEntry entry(nullptr, false, false);
    entry.setReady(true);
    EXPECT_TRUE(entry.processParamChange(1, 0.2, &executor, container.get(), 0, 1, true));
    // The flag works in both directions: 0.2 has gone out as 20, then 0.3 is stored as 30 while
    // the master still has just the first call.
    entry.setReady(false);
    EXPECT_TRUE(entry.processParamChange(1, 0.3, &executor, container.get(), 0, 1, true));
    EXPECT_EQ(executor.calls, (Calls{{"paramChange", {0, 0, 1, 20, 0}}}));
    EXPECT_EQ(container->getUnitValue(1), 30);
}

// Refused sends ------------------------------------------------------------------

/// A real executor on a proxy the test swaps, connected unless told.
class ProxyExecutor : public ConnectPluginExecutor {
public:
    // Sets the connected flag even for a null proxy. That way the missing proxy is the only reason
    // left for a refusal.
    void use(std::shared_ptr<IUnitProxy> proxy)
    {
        setProxy(std::move(proxy));
        connected_.store(true);
    }
    void setConnected(bool on) { connected_.store(on); }
};

enum class Refusal { NoProxy, ProxyThrows, ProxyRefuses, NotConnected };

struct RefusalCase {
    const char* name;
    Refusal refusal;
};

class RefusedSends : public testing::TestWithParam<RefusalCase> {
protected:
    void refuse(Refusal refusal)
    {
        executor.use(refusal == Refusal::NoProxy ? nullptr : proxy);
        proxy->throwOnSend = refusal == Refusal::ProxyThrows;
        proxy->accept = refusal != Refusal::ProxyRefuses;
        // Has to come after use(), which switches the connection on and would undo this for
        // NotConnected. In the other three cases the executor stays connected, so the refusal has
        // its cause in the proxy.
        executor.setConnected(refusal != Refusal::NotConnected);
    }
    void restore()
    {
        executor.use(proxy);
        proxy->throwOnSend = false;
        proxy->accept = true;
    }

    std::shared_ptr<vexo::test::RecordingProxy> proxy = std::make_shared<vexo::test::RecordingProxy>();
    ProxyExecutor executor;
};

TEST_P(RefusedSends, TheExecutorsFalseReachesTheEntryWhichRecordsNothingAndKeepsTheChange)
{
    auto container = productContainer(2, 3);
    ConnectPluginMasterEntry entry(nullptr, false, false);
    entry.setReady(true);
    const std::uint16_t before = container->getUnitValue(1);
    const vexo::test::LogCapture log;
    refuse(GetParam().refusal);

    // Asked directly, the executor says false. Through the entry the same failure reads
    // differently: processParamChange reports true although nothing was delivered, while
    // processExternalParam passes the false on.
    EXPECT_FALSE(executor.paramChange(ParamChangeBean(1, std::uint8_t{20}), 250, false));
    EXPECT_TRUE(entry.processParamChange(1, 0.2, &executor, container.get(), 250, 1, true));
    EXPECT_TRUE(entry.processParamChange(1, 0.3, &executor, container.get(), 250, 1, true));
    EXPECT_FALSE(entry.processExternalParam(2001, 0.4, &executor, 250, container.get()));
    EXPECT_EQ(container->getUnitValue(1), before) << "a refused value is not the unit's";
    EXPECT_EQ(container->getUnitValue(2001), before);
    EXPECT_EQ(vexo::test::LogCapture::count(log.lines(), 2, "Unit link refused PARAM"), 1u)
        << "one line for a run of refusals";
    // Id 1 was refused twice but is kept once, and the ids come out in ascending order.
    EXPECT_EQ(entry.takeRefusedParams(&executor), (std::vector<std::uint32_t>{1, 2001}));
    EXPECT_TRUE(entry.takeRefusedParams(&executor).empty()) << "each taken once";

    // The link is back: the same value now goes, and counts as sent.
    restore();
    // Had the refused 0.3 been stored as 30, the container would have claimed a value the unit
    // never received. Now the send succeeds, the unit value becomes 30, and nothing is left to
    // take.
    EXPECT_TRUE(entry.processParamChange(1, 0.3, &executor, container.get(), 250, 1, true));
    EXPECT_EQ(container->getUnitValue(1), 30);
    EXPECT_TRUE(entry.takeRefusedParams(&executor).empty());
    // Ends the test here if nothing was sent, because back() on an empty list is undefined.
    ASSERT_FALSE(proxy->calls().empty());
    EXPECT_EQ(proxy->calls().back(), (vexo::test::RecordingProxy::Call{"sendParam", {1, 30}, 250, 1}));
}

INSTANTIATE_TEST_SUITE_P(MasterEntry, RefusedSends,
                         testing::Values(RefusalCase{"NoProxy", Refusal::NoProxy},
                                         RefusalCase{"ProxyThrows", Refusal::ProxyThrows},
                                         RefusalCase{"ProxyRefuses", Refusal::ProxyRefuses},
                                         RefusalCase{"NotConnected", Refusal::NotConnected}),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(RefusedSends, AStereoChangeRefusedByOneSideIsKeptForThatSideOnly)
{
    auto container = productContainer(2, 3);
    ConnectPluginMasterEntry entry(nullptr, false, false);
    entry.setReady(true);
    auto proxy = std::make_shared<vexo::test::RecordingProxy>();
    ProxyExecutor left, right;
    // Both sides share one proxy, so the connected flag of the right executor is the sole
    // difference between them.
    left.use(proxy);
    right.use(proxy);
    right.setConnected(false);
    // Channel 2's parameter 1 goes to the right unit only.
    EXPECT_TRUE(entry.processParamChangeStereo(2001, 0.5, &left, &right, container.get(), true));
    EXPECT_TRUE(entry.processParamChangeStereo(1, 0.5, &left, &right, container.get(), true));
    // The left side accepted 50, so it counts as the unit's value; the right side refused and its
    // old value stays, although both calls returned true. Refused ids are kept per executor, which
    // lets each link be caught up on its own.
    EXPECT_EQ(container->getUnitValue(1), 50);
    EXPECT_NE(container->getUnitValue(2001), 50);
    EXPECT_TRUE(entry.takeRefusedParams(&left).empty());
    EXPECT_EQ(entry.takeRefusedParams(&right), (std::vector<std::uint32_t>{2001}));
}

// Unit state write ---------------------------------------------------------------

struct WriteCase {
    const char* name;
    std::uint32_t unitParams;
    std::uint32_t configsInUse;
    std::uint32_t channel;
    /// The configuration order of each write.
    std::vector<std::vector<int>> writes;
    bool modesAndBits; ///< 129 and 130 follow the submodes
};

class UnitStateWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(UnitStateWrite, SplitsConfigurationsByListLength)
{
    const WriteCase& c = GetParam();
    auto container = productContainer(2, c.unitParams);
    container->setConfigCountSetting(c.configsInUse);
    RecordingMaster master;
    master.state = 0;
    ConnectPluginMasterEntry entry(nullptr, false, true);
    entry.writeUnitState(container.get(), &master, c.channel, 250, false);

    std::vector<std::vector<int>> writes;
    std::vector<std::string> rest;
    for (const auto& call : master.calls) {
        if (call.op != "writeParams") {
            rest.push_back(call.op);
            continue;
        }
        std::vector<int> configurations;
        std::size_t records = 0;
        // Skips setup and virtual id at 0 and 1. A negative entry starts a configuration, -3
        // meaning number 2; anything else opens a triple, and adding 2 on top of the loop's own
        // step moves past it. The reading stays aligned because a mark stands only between whole
        // triples.
        for (std::size_t i = 2; i < call.args.size(); ++i) {
            if (call.args[i] < 0) {
                configurations.push_back(-1 - call.args[i]);
                continue;
            }
            ++records;
            i += 2;
        }
        // Holds for a split write as well: each configuration named must bring its whole list, and
        // records of the other channel must not be among them.
        EXPECT_EQ(records, configurations.size() * c.unitParams);
        writes.push_back(configurations);
    }
    EXPECT_EQ(writes, c.writes);
    // Collected apart from the writes, so this checks the order among the mode and bit calls but
    // not their place relative to the writes.
    std::vector<std::string> expected{"unitModeStatus", "unitModeSet"};
    if (c.modesAndBits)
        expected.insert(expected.end(), {"unitModeSet", "paramsChange"});
    EXPECT_EQ(rest, expected);
}

// Writes of up to 60 records (two times 30) stay together in these cases, while 72 (three times
// 24) and 80 (two times 40) are split. A split goes from the highest configuration down, so {2},
// {0, 1} sends the third list alone and the first two after it, and configuration 0 is in the
// final write. Channel 1, used by the 30-parameter case and by OneInUse, gets no calls for 129 and
// 130.
INSTANTIATE_TEST_SUITE_P(
    MasterEntry, UnitStateWrite,
    testing::Values(WriteCase{"TwelveParametersOneWrite", 12, 3, 0, {{0, 1, 2}}, true},
                    WriteCase{"EighteenParametersOneWrite", 18, 3, 0, {{0, 1, 2}}, true},
                    WriteCase{"TwentyFourParametersLastFirst", 24, 3, 0, {{2}, {0, 1}}, true},
                    WriteCase{"ThirtyParametersLastFirst", 30, 3, 1, {{2}, {0, 1}}, false},
                    WriteCase{"FortyParametersTwoInUse", 40, 2, 0, {{1}, {0}}, true},
                    WriteCase{"FortyParametersThreeInUse", 40, 3, 0, {{2}, {1}, {0}}, true},
                    WriteCase{"OneInUse", 40, 1, 1, {{0}}, false}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(MasterEntry, UnitStateCarriesSubmodesPerConfigurationAndNothingWhileInactive)
{
    auto container = productContainer(1, 2);
    container->setConfigValue(0, 121, normalizedOf(*container, 121, 1));
    container->setConfigValue(1, 121, normalizedOf(*container, 121, 2));
    container->setConfigValue(2, 121, normalizedOf(*container, 121, 3));
    container->setParameterValue(129, normalizedOf(*container, 129, 6));
    RecordingMaster master;
    ConnectPluginMasterEntry entry(nullptr, false, true);
    entry.writeUnitState(container.get(), &master, 0, 250, true);
    EXPECT_TRUE(master.calls.empty()); // state 5: not active

    master.state = 0;
    entry.writeUnitState(container.get(), &master, 0, 250, true);
    // Guards the indexing that follows. calls[0] is not compared: it is the parameter write, as
    // two parameters in three configurations fit into one.
    ASSERT_GE(master.calls.size(), 4u);
    // Three flags come first, then the submodes 1, 2 and 3. Next, the current configuration is 0,
    // so mode 1 is set with that configuration's submode 1, and 129 follows as mode 6 with submode
    // 0.
    EXPECT_EQ(master.calls[1], (MasterCall{"unitModeStatus", {1, 1, 1, 1, 2, 3}}));
    EXPECT_EQ(master.calls[2], (MasterCall{"unitModeSet", {1, 1}}));
    EXPECT_EQ(master.calls[3], (MasterCall{"unitModeSet", {6, 0}}));
}

// Pair end ---------------------------------------------------------------------

TEST(PairEnd, FourteenBytesToTheMastersUnitOnly)
{
    OneUnitManager manager;
    ConnectPluginMasterEntry entry(&manager, false, false);
    RecordingMaster master;
    entry.sendPairEnd(0, &master); // not connected: the manager has no proxy for 65530
    EXPECT_TRUE(manager.proxy->calls().empty());

    master.connectionId = manager.unitId;
    entry.sendPairEnd(249, &master);
    entry.sendPairEnd(1, &master);
    const auto calls = manager.proxy->calls();
    ASSERT_EQ(calls.size(), 2u);
    // Bytes 4 to 7 hold the unit id with the lowest byte first: 2002 is 0x07D2, hence D2 07 00 00.
    // The last byte is the virtual id, 249 or 0xF9, and the only one that changes when virtual id
    // 1 is sent.
    const std::vector<std::uint8_t> expected{2, 8, 1, 0, 0xD2, 0x07, 0, 0, 0xFC, 0xFF, 0, 0, 0, 0xF9};
    EXPECT_EQ(calls[0].bytes, expected);
    auto second = expected;
    second.back() = 1;
    EXPECT_EQ(calls[1].bytes, second);

    ConnectPluginMasterEntry none(nullptr, false, false);
    none.sendPairEnd(1, &master); // no connection manager: nothing, no crash
    EXPECT_EQ(manager.proxy->calls().size(), 2u);
}

} // namespace

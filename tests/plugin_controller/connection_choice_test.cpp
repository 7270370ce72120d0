// The editor's choice of a unit and what the unit reports about its modes:
// the list of connectable units, a choice as edits of the hidden connection
// parameters, unit modes, channel links and the CEXT client mode.
#include "connection_fixture.h"

#include <plugin_model/parameters_state.h>
#include <runtime/iconnection_manager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace {

using namespace vexo::test;
using Strings = std::vector<std::string>;

/// A connection manager that lists the units a test describes.
class UnitsManager : public JOX::IConnectionManager {
public:
    std::vector<JOX::ConnectionEntry> units;
    // Vendor, hardware type and hardware version of the latest query, joined by spaces. It is
    // noted before a scripted throw, so a failing query leaves its trace too.
    std::string lastQuery;
    bool throwAfterList = false;

    bool setup(std::uint32_t, std::uint32_t, const char*, std::uint32_t) override { return true; }
    bool start() override { return true; }
    void release() override {}
    int getConnectionType() const override { return JOX::ConnectionType::Direct; }
    // Hands out a fresh copy of `units` on each call, so a test can replace the list between two
    // queries without touching an array given out earlier. A scripted throw leaves `out` and
    // `count` as the caller passed them.
    void getConnectedUnits(std::shared_ptr<JOX::ConnectionEntry[]>& out, std::uint32_t vendor, std::uint16_t hwType,
                           std::uint16_t hwVersion, std::uint16_t& count) override
    {
        lastQuery = std::to_string(vendor) + " " + std::to_string(hwType) + " " + std::to_string(hwVersion);
        if (throwAfterList)
            throw std::runtime_error("list gone");
        count = static_cast<std::uint16_t>(units.size());
        // `shared_ptr<T[]>` releases with `delete[]`, which matches this array form of `new`. With
        // no units the array has length zero and the copy below does nothing.
        out.reset(new JOX::ConnectionEntry[units.size()]);
        std::copy(units.begin(), units.end(), out.get());
    }
    void getIncompatibleUnits(std::shared_ptr<JOX::ConnectionEntry[]>&, std::uint16_t& count, std::uint16_t) override
    {
        count = 0;
    }
    bool getConnectionEntry(std::shared_ptr<JOX::ConnectionEntry>&, std::uint32_t) override { return false; }
    bool getProxy(std::shared_ptr<JOX::IUnitProxy>&, std::uint32_t) override { return false; }
    bool getElement(std::shared_ptr<JOX::IUnitElement>&, std::uint32_t) override { return false; }
    void addUpdateListener(JOX::IUpdateListener*) override {}
    void removeUpdateListener(JOX::IUpdateListener*) override {}
    bool applyConnectionSettings() override { return true; }
};

// The parent decides the group a unit is expected in: its own id (77, 3000) or `noElementId` puts
// it under "USB/Ethernet", parent 12 under that parent's name.
JOX::ConnectionEntry unit(std::uint32_t id, std::uint8_t slot, std::uint32_t parent, std::uint8_t channels = 0,
                          std::uint16_t hwType = 24)
{
    JOX::ConnectionEntry e;
    e.setElementId(id);
    e.setSlot(slot);
    e.setParentId(parent);
    e.setChannelCount(channels);
    e.setHWType(hwType);
    return e;
}

class ConnectionChoiceTest : public ConnectionFixture {
protected:
    // Reads the stored normalized value and converts it back with the parameter's own
    // configuration, so a test can compare plain ids and slots. The check is an EXPECT because a
    // fatal assertion cannot return from a function with a result.
    double plain(std::uint32_t id)
    {
        JOX::DefaultParameterConfig d;
        EXPECT_TRUE(host->getParamContainer()->getParameterConfig(id, d));
        return JOX::normalizedToPlain(d, host->getParamContainer()->getParameterValue(id), true, false);
    }
    // Keeps the calls that start with one of the prefixes, in their recorded order. The prefixes
    // carry a trailing space where a longer word or number must not match.
    Strings only(const Strings& calls, const std::vector<std::string>& prefixes)
    {
        Strings out;
        for (const auto& c : calls)
            for (const auto& p : prefixes)
                if (c.rfind(p, 0) == 0) {
                    // Leaving the inner loop here keeps a call that matches two prefixes from
                    // being listed twice.
                    out.push_back(c);
                    break;
                }
        return out;
    }

    // The host gets only the address of this manager. `TearDown` destroys the host before the
    // fixture's members go, so the pointer does not outlive its target.
    UnitsManager units;
};

using Names = std::map<std::string, std::vector<std::tuple<std::string, std::uint32_t, int, int, bool>>>;

// Reduces each entry to name, element id, vid, slot and availability, so that a whole list
// compares in one expectation and prints readably when it differs.
Names names(const std::map<std::string, std::vector<JOX::PluginConnectionInfo>>& list)
{
    Names out;
    for (const auto& [key, entries] : list)
        for (const auto& e : entries)
            out[key].emplace_back(e.name, e.elementId, e.vid, e.slot, e.available);
    return out;
}

TEST_F(ConnectionChoiceTest, TheUnitListNamesPlacesAndChannels)
{
    start(JOX::PluginType::Mono);
    EXPECT_TRUE(host->getAvailableConnections(24, false).empty()) << "no connection manager";
    host->_connectionManager = &units;

    // Paired on channel 1 only. That is enough to make the unit unavailable as a whole in the
    // first list, while the per-channel list still offers its left channel.
    auto paired = unit(4000, 4, 12, 2);
    paired.setUnitPaired(true, 1);
    auto wide = unit(4100, 8, 12, 2);
    // The extra word of 2 makes the unit span two slots: placed in slot 8, it is named "Slot:8-9"
    // while its slot field stays 8.
    wide.setExtraWord(2);
    auto busy = unit(3000, 252, 3000);
    busy.setUnitPaired(true, 250);
    units.units = {unit(1234, 3, 12), unit(77, 254, 77), busy, paired, wide, unit(5000, 6, 12, 4),
                   unit(6000, 2, JOX::noElementId)};

    // The third column is the vid a choice would address: 249 for the units with two or four
    // channels, 250 for those that report none. Within a group the entries keep the order in which
    // the manager listed them.
    EXPECT_EQ(names(host->getAvailableConnections(24, false)),
              (Names{{"_VORDA:12",
                      {{"Slot:3/ID:1234", 1234, 250, 3, true},
                       {"Slot:4/ID:4000", 4000, 249, 4, false},
                       {"Slot:8-9/ID:4100", 4100, 249, 8, true},
                       {"Slot:6/ID:5000", 5000, 249, 6, true}}},
                     {"USB/Ethernet",
                      {{"USB Direct/ID:77", 77, 250, 254, true},
                       {"Ethernet/ID:3000", 3000, 250, 252, false},
                       {"Slot:2/ID:6000", 6000, 250, 2, true}}}}));
    EXPECT_EQ(units.lastQuery, "1 24 1");

    // Per channel: a unit with two virtual channels is offered channel by
    // channel (each free only while its channel is not paired); wider units
    // are not offered.
    units.units = {paired, unit(78, 254, 78, 2), unit(5000, 6, 12, 4), unit(1234, 3, 12)};
    // The two channels of the unit in slot 4 are named after slots 4 and 5, but both entries keep
    // slot 4 and differ in the vid, 0 and 1. The unit without channels is still offered whole with
    // vid 250, and the four-channel unit 5000 drops out.
    EXPECT_EQ(names(host->getAvailableConnections(24, true)),
              (Names{{"_VORDA:12",
                      {{"Slot:4/ID:4000/Left", 4000, 0, 4, true},
                       {"Slot:5/ID:4000/Right", 4000, 1, 4, false},
                       {"Slot:3/ID:1234", 1234, 250, 3, true}}},
                     {"USB/Ethernet", {{"USB Direct/ID:78/Left", 78, 0, 254, true}, {"USB Direct/ID:78/Right", 78, 1, 254, true}}}}));

    // Two-slot hardware types.
    units.units = {unit(1234, 3, 12, 0, 5), unit(1235, 7, 12, 0, 13)};
    // Types 5 and 13 take two slots by type alone, without an extra word: slot 3 becomes
    // "Slot:3-4" and slot 7 becomes "Slot:7-8".
    EXPECT_EQ(names(host->getAvailableConnections(5, false))["_VORDA:12"],
              (std::vector<std::tuple<std::string, std::uint32_t, int, int, bool>>{
                  {"Slot:3-4/ID:1234", 1234, 250, 3, true}, {"Slot:7-8/ID:1235", 1235, 250, 7, true}}));

    // The manager's exception must end inside the controller: the caller gets an empty list and
    // the message goes to the log.
    units.throwAfterList = true;
    EXPECT_TRUE(host->getAvailableConnections(24, false).empty());
    EXPECT_TRUE(log.has(1, "Exception e: list gone"));
    host->_connectionManager = nullptr;
}

TEST_F(ConnectionChoiceTest, AChoiceIsAnEditOfTheChannelsConnectionParameters)
{
    struct Case {
        const char* name;
        int pluginType;
        std::uint8_t channel;
        std::uint32_t idParam, slotParam;
    };
    // Channel 1 has its own parameters (108, 109) only when the instance has two units. A
    // single-unit stereo instance maps channel 1 to the first pair, 101 and 102, since both
    // channels share that unit.
    const std::vector<Case> cases = {
        {"second unit of a stereo pair", JOX::PluginType::Stereo, 1, 108, 109},
        {"first unit of a stereo pair", JOX::PluginType::Stereo, 0, 101, 102},
        {"single-unit stereo", JOX::PluginType::StereoSingle, 1, 101, 102},
        {"mono", JOX::PluginType::Mono, 0, 101, 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.pluginType);
        // `tick` empties the record when it begins, not when it ends, so the calls of the last run
        // in `start` are still there and would mix with those of the choice.
        host->calls.clear();
        host->selectConnection(2002, c.channel, 3);
        const std::string id = std::to_string(c.idParam);
        const std::string slot = std::to_string(c.slotParam);
        // The edit of the id is closed before the edit of the slot opens, and the id goes first.
        // Each value lies between its own begin and end.
        EXPECT_EQ(only(host->calls, {"begin ", "human ", "end "}),
                  (Strings{"begin " + id, "human " + id + " 2002", "end " + id, "begin " + slot, "human " + slot + " 3",
                           "end " + slot}));
        // No tick has run since the choice, so the values must already be in the container.
        EXPECT_DOUBLE_EQ(plain(c.idParam), 2002);
        EXPECT_DOUBLE_EQ(plain(c.slotParam), 3);
        // Releases this instance and the timer backend before the next `start`. After the last
        // case the product is gone, so the framework's own `TearDown` call returns early.
        TearDown();
    }
}

TEST_F(ConnectionChoiceTest, AUnitModeReportIsStoredAtOnceOnlyInMirrorMode)
{
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirror" : "normal");
        start(JOX::PluginType::Mono);
        host->setMirrorMode(mirror);
        const double before = host->getParamContainer()->getParameterValue(121);
        // The report comes from a second thread, as the unit link delivers it. Joining at once
        // makes the reads below well ordered.
        std::thread link([&] { host->unitModeChanged(2002, 250, 1, 3); });
        link.join();
        EXPECT_TRUE(log.has(3, "Unit mode changed (unitMode: 1/subMode: 3), for ID: 2002, VID: 250"));
        // Mode 1 with sub mode 3 is expected as the normalized value 0.3. In mirror mode it is
        // stored before any tick; otherwise the old value stays until the queue runs.
        EXPECT_DOUBLE_EQ(host->getParamContainer()->getParameterValue(121), mirror ? 0.3 : before);
        // In mirror mode the queued record only updates the editor ("gui"), as the value is stored
        // already. In normal mode it is the full parameter entry, which also stores the value.
        const Strings calls = tick();
        if (mirror)
            EXPECT_EQ(only(calls, {"gui ", "entry "}), (Strings{"gui 121 0.3 1"}));
        else
            EXPECT_EQ(only(calls, {"gui ", "entry "}), (Strings{"entry 121 0.3 0 1 0"}));
        EXPECT_DOUBLE_EQ(host->getParamContainer()->getParameterValue(121), 0.3);
        TearDown();
    }
}

TEST_F(ConnectionChoiceTest, ChannelLinksReachTheUnitsOutsideMirrorMode)
{
    ProductOptions options;
    // Without an embedded linker `getParamLinker()` would have no selection to check below.
    options.linker = ProductOptions::Linker::Embedded;
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirror" : "normal");
        start(JOX::PluginType::Stereo, options);
        host->setChannelLink(1, 0);
        EXPECT_TRUE(product->masters.take().empty()) << "nothing without the editor's notify manager";
        host->_notifyManager = &notify;
        // Switching mirror mode on sends pair information to the masters, so their log is emptied
        // afterwards and holds just the events of the link.
        host->setMirrorMode(mirror);
        (void)product->masters.take();
        host->setChannelLink(1, 0);
        // The linker's selection changes in both modes; mirror mode holds back only the events to
        // the units.
        ASSERT_TRUE(host->getParamLinker()->getChannelSelection(1));
        const Strings events = product->masters.take();
        if (mirror) {
            EXPECT_TRUE(events.empty());
        } else {
            // Channel 0 not selected (7), channel 1 selected (6), to each unit.
            ASSERT_FALSE(events.empty());
            EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const std::string& e) { return e.ends_with(" 7 250"); }));
            EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const std::string& e) { return e.ends_with(" 6 250"); }));
        }
        TearDown();
    }
}

TEST_F(ConnectionChoiceTest, TheClientModeSwitchesRelativeLinkingAndRecordsTheMode)
{
    // The default options give no parameter linker. The switch must then log the request and the
    // error and return without writing.
    start(JOX::PluginType::Stereo);
    (void)host->setCEXTClientMode(true);
    EXPECT_TRUE(log.has(3, "CEXT client mode state changed: 1"));
    EXPECT_TRUE(log.has(2, "Can't set CEXT client mode state as param linker is NULL!"));
    TearDown();

    ProductOptions options;
    options.linker = ProductOptions::Linker::Embedded;
    start(JOX::PluginType::Stereo, options);
    // A scripted master starts at state 5, no connection. Both are made active here so that the
    // switch has units to write to.
    master(0).state = 0;
    master(1).state = 0;
    // With virtual channel 249 each master is written under its own channel: vid 0 on master 0 and
    // vid 1 on master 1.
    host->_virtualChannel = 249;
    (void)host->setCEXTClientMode(true);
    const Strings writes = product->masters.take();
    EXPECT_TRUE(std::find(writes.begin(), writes.end(), "master 0: write state 0 setups 3 vid 0") != writes.end());
    EXPECT_TRUE(std::find(writes.begin(), writes.end(), "master 1: write state 0 setups 3 vid 1") != writes.end());
    host->_virtualChannel = 250;
    (void)host->setCEXTClientMode(false);
    EXPECT_TRUE(product->masters.take().empty()) << "switching off re-configures nothing";
    // The queued request runs the switch on the main thread.
    host->requestCEXTClientMode(true);
    EXPECT_EQ(only(tick(), {"cext"}), (Strings{"cext 1"}));
}

TEST_F(ConnectionChoiceTest, LinkThreadReportsWhileTheMainThreadSwitchesModes)
{
    // What the link threads read of the controller (mirror mode, virtual
    // channel, the DAW-awareness flags) changes under them; every report
    // still queues exactly one record.
    start(JOX::PluginType::Stereo);
    // `dawAware` is a plain optional, so it is set before the thread starts and left alone until
    // the join. `unitId` is atomic.
    master(0).unitId = 2002;
    master(0).dawAware = true;
    auto state = std::make_shared<JOX::ParametersState>();
    state->setByteParam(0, 1, 36);
    constexpr int reports = 200;
    std::thread link([&] {
        for (int i = 0; i < reports; ++i) {
            host->unitModeChanged(2002, 250, 1, static_cast<std::uint8_t>(i % 10));
            host->parametersStatePushed(2002, 250, state);
            host->dawAwarenessChanged(2002, {{0, 1}}, "link");
        }
    });
    // The moduli differ, so the mirror flag and the awareness flag run through different
    // combinations while reports arrive.
    for (int i = 0; i < reports; ++i) {
        host->setMirrorMode(i % 2 == 0);
        host->_virtualChannel = i % 2 == 0 ? 249 : 250;
        (void)host->setDawAwareness(0, i % 3 == 0, "main");
        (void)host->isDawAwareForVid(250);
    }
    link.join();
    host->setMirrorMode(false);
    const Strings calls = tick();
    std::size_t modes = 0, syncs = 0;
    for (const auto& c : calls) {
        // A report becomes a "gui" or an "entry" record depending on the mode, which flips
        // meanwhile, so both kinds count. The space after 121 keeps longer ids out.
        modes += c.rfind("gui 121 ", 0) == 0 || c.rfind("entry 121 ", 0) == 0 ? 1 : 0;
        syncs += c == "unitSync 0 250" ? 1 : 0;
    }
    // Equality, not a lower bound: a lost, merged or doubled report fails the test.
    EXPECT_EQ(modes, static_cast<std::size_t>(reports));
    EXPECT_EQ(syncs, static_cast<std::size_t>(reports));
}

} // namespace

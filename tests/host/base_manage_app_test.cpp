// The manage application behind the device-management window, driven as
// the window drives it, over the plug-in manager with the test plug-in of
// three modes and a chassis with two units simulated in this process.
#include "hosted_units.h"

#include <host/base_manage_app.h>
#include <host/plugin_provider.h>

#include <core/connection/connection_entry.h>
#include <plugin_model/iparam_container.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <filesystem>

namespace {

using namespace vexo::test::host;
using JOX::ManageDeviceRow;

/// The page's share answered by the test: the window's actions are counted.
class TestManageApp : public JOX::BaseManageApp {
public:
    // Neither argument is owned: the plug-in manager must outlive this object. `connections` may
    // be null, as in the test that only works on sessions.
    TestManageApp(JOX::VST3PluginManager& plugins, JOX::IConnectionManager* connections)
        : plugins_(plugins), connections_(connections)
    {
    }
    JOX::IPluginManagerBase* getPluginManager() override { return &plugins_; }
    JOX::IConnectionManager* getConnectionManager() override { return connections_; }
    void requestRefresh() override {}
    void saveSession() override { ++saves; }
    void saveSessionAs() override {}
    void refreshView() override {}
    void refreshWorkspace() override {}
    void openMidiMapping() override {}
    void DetachWindow(std::uint32_t) override {}
    void closeDetachedWindow(std::uint32_t) override {}
    void openMidiMappingFor(std::uint32_t) override {}
    void reservedHook() override {}
    bool hasMidiMapping(std::uint32_t) override { return false; }
    void changeMidiElementId(std::uint32_t, std::uint32_t) override {}
    // Returning true reports the close as done; the count tells a test whether the application got
    // this far.
    bool completeClose(bool) override
    {
        ++closes;
        return true;
    }
    void continuePendingAction() override { ++actions; }
    // Each request is appended, so a test reads the latest with back() and must have caused at
    // least one first.
    void showPluginForDevice(std::uint32_t id, std::uint8_t channel) override { shown.emplace_back(id, channel); }
    void onSelectedDeviceRemoved() override { ++removedSelections; }

    int saves = 0;
    int closes = 0;
    int actions = 0;
    int removedSelections = 0;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> shown;

private:
    JOX::VST3PluginManager& plugins_;
    JOX::IConnectionManager* connections_;
};

// Puts a TestManageApp over the manager and the simulated units of the base fixture, with the test
// plug-in in place of vtCrestor. Each test starts with an open session and with the connected
// devices already added.
class ManageApp : public HostedUnits {
protected:
    ManageApp() : HostedUnits(kModesBundle) {}
    void SetUp() override
    {
        HostedUnits::SetUp();
        // An ASSERT that fails in the base SetUp leaves only that function, so without this check
        // the set-up would go on with a runtime that may be null.
        if (HasFatalFailure())
            return;
        app = std::make_unique<TestManageApp>(manager, connections);
        // The base fixture gave the manager its own session; from here on the manager works on the
        // application's session, the one these tests inspect. It is created at the same path.
        manager.setSessionManager(&app->session());
        ASSERT_TRUE(app->session().createSession(sessionPath(), true));
        app->setSessionOpen(true);
        app->addConnectedDevices();
    }
    void TearDown() override
    {
        // The devices go while the application still exists, because the manager was given the
        // address of a session that lives inside it.
        manager.removeAllDevices();
        app.reset();
        HostedUnits::TearDown();
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const ManageDeviceRow& row : app->getDevices())
            out.push_back(row.name);
        return out;
    }
    std::unique_ptr<TestManageApp> app;
};

// The expected order is the chassis first and then its modules by slot. Every later test that
// indexes the rows relies on it.
TEST_F(ManageApp, AutoAddListsTheChassisAndItsUnits)
{
    EXPECT_EQ(app->workspaceDevices(), (std::set<std::uint32_t>{kChassis, kLeft, kRight}));
    const auto rows = app->getDevices();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].elementId, kChassis);
    EXPECT_TRUE(rows[0].isChassis);
    EXPECT_FALSE(rows[0].inChassis) << "a chassis is its own parent, not a module of itself";
    EXPECT_FALSE(rows[0].hasPlugin) << "no plug-in stands for a chassis";
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(rows[i].elementId, i == 1 ? kLeft : kRight);
        EXPECT_TRUE(rows[i].inChassis);
        EXPECT_TRUE(rows[i].hasPlugin);
        // The simulated units sit in slots 0 and 1, so row 1 has slot 0 and row 2 has slot 1.
        // Channel 255 marks a row for the whole unit, where a dual mono row has 0 or 1.
        EXPECT_EQ(rows[i].slot, i - 1);
        EXPECT_EQ(rows[i].channel, 255);
        EXPECT_FALSE(rows[i].offline);
    }
    EXPECT_TRUE(app->getAvailableDevices().empty()) << "everything is listed";
}

// The row count follows the mode: three rows at first, two when the pair is linked, and four when
// the left unit is split (chassis, left unit L, left unit R, right unit).
TEST_F(ManageApp, LinkedPairsShowOnceAndDualMonoUnitsTwice)
{
    const std::string unitName = app->getDevices()[1].name;
    // Linking and unlinking are done on the manager directly, so the rows must follow the
    // manager's state without the application being told.
    ASSERT_TRUE(manager.linkStereoPair(connections, kLeft, kLeft, kRight));
    auto rows = app->getDevices();
    ASSERT_EQ(rows.size(), 2u) << "the pair on its lower id";
    EXPECT_TRUE(rows[1].linked);
    EXPECT_EQ(rows[1].partnerId, kRight);
    EXPECT_EQ(rows[1].name, unitName + " 2001/2002");
    ASSERT_TRUE(manager.unlinkStereoPair(connections, kLeft));

    manager.switchToDualMono(kLeft, kCrestorType, 1);
    rows = app->getDevices();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].name, unitName + " L");
    EXPECT_EQ(rows[1].channel, 0);
    EXPECT_EQ(rows[2].name, unitName + " R");
    EXPECT_EQ(rows[2].channel, 1);
    // Both halves have the same unit id, so the channel has to travel with the selection for the
    // page to know which half to show.
    app->selectDevice(kLeft, 1);
    EXPECT_EQ(app->getSelectedDeviceId(), kLeft);
    EXPECT_EQ(app->shown.back(), (std::pair<std::uint32_t, std::uint8_t>{kLeft, 1}));
}

// Deletes through the chassis while one of its modules is selected, then adds the chassis back.
TEST_F(ManageApp, DeletingAChassisTakesItsModulesAndTheSelection)
{
    // The selected unit is not the one deleted below. The selection has to be cleared because its
    // chassis goes, and the page is told once, not once per module.
    app->selectWholeDevice(kRight);
    app->deviceAction(kChassis, "delete");
    EXPECT_TRUE(app->workspaceDevices().empty());
    EXPECT_FALSE(manager.hasDevice(kLeft));
    EXPECT_FALSE(manager.hasDevice(kRight));
    EXPECT_EQ(app->getSelectedDeviceId(), JOX::BaseManageApp::noDevice);
    EXPECT_EQ(app->removedSelections, 1);
    EXPECT_TRUE(app->session().elements().empty()) << "their states leave the session";
    // The deleted units are still connected, so all three come back as available, the chassis
    // first.
    const auto available = app->getAvailableDevices();
    ASSERT_EQ(available.size(), 3u);
    EXPECT_TRUE(available[0].isChassis);
    EXPECT_FALSE(available[0].inChassis) << "a chassis is its own parent, not a module of itself";
    EXPECT_TRUE(available[1].inChassis);

    // Only the chassis is named here, yet both modules must return with it.
    app->addDevice(kChassis, false, true);
    EXPECT_EQ(app->workspaceDevices(), (std::set<std::uint32_t>{kChassis, kLeft, kRight}));
    EXPECT_TRUE(manager.hasDevice(kLeft));
    app->deviceAction(kLeft, "explode");
    EXPECT_TRUE(manager.hasDevice(kLeft)) << "an unknown action changes nothing";
}

TEST_F(ManageApp, TheSessionIsModifiedByItsSwitchesAndSelectionAndSavedClean)
{
    // States and geometry are stored before the save so that the file matches what is live;
    // otherwise the first check could find a difference the test did not make.
    manager.storeSessionStates(connections);
    app->storeSessionGeometry(1, 2, 300, 400);
    ASSERT_TRUE(app->session().saveSession());
    EXPECT_FALSE(app->isSessionModified());
    app->setAutoShow(false);
    EXPECT_TRUE(app->isSessionModified());
    // The switch is back at its saved value, so the change found below can only come from the
    // selection.
    app->setAutoShow(true);
    app->selectWholeDevice(kLeft);
    EXPECT_TRUE(app->isSessionModified()) << "another selection than stored";
    // The numbers are the same as before, so what clears the modified state is the selection being
    // stored by this call as well.
    app->storeSessionGeometry(1, 2, 300, 400);
    EXPECT_FALSE(app->isSessionModified());
    app->setMirrorMode(true);
    app->setAutoAdd(false);
    EXPECT_FALSE(app->isSessionModified()) << "a mirror session never asks to be saved";
    // Both switches return to their former values before the session is closed, so that the checks
    // after closing don't depend on mirror mode.
    app->setMirrorMode(false);
    app->setAutoAdd(true);

    // Closing must empty the list and also drop the plug-ins from the manager, which is why the
    // provider count is checked and not only the rows.
    app->closeSession();
    EXPECT_FALSE(app->isSessionModified());
    EXPECT_TRUE(app->workspaceDevices().empty());
    EXPECT_EQ(manager.providerCount(), 0u);
    EXPECT_EQ(app->getSessionName(), "No Workspace");
}

TEST_F(ManageApp, AMirrorAtRestRestoresAndLogsNothingEachSecond)
{
    vexo::test::LogCapture log;
    app->setMirrorMode(true);
    JOX::IParamContainer* left = manager.getParameterAccess(kLeft);
    ASSERT_NE(left, nullptr);
    constexpr std::uint32_t guiScale = 133;
    // Records the current settings as the ones to restore. Nothing changes them before the loop,
    // so each of the three refreshes should find nothing to do.
    app->storeMirrorGuiState();
    const double stored = left->getParameterValue(guiScale);
    const std::string told = "Restored mirror GUI settings for device " + std::to_string(kLeft);
    for (int second = 0; second < 3; ++second)
        app->refreshMirrorState();
    EXPECT_FALSE(log.has(3, told)) << "settings that did not change were set and told again";

    // A stored setting the plug-in no longer shows is set back, once.
    left->setParameterValue(guiScale, stored > 0.5 ? 0.0 : 1.0);
    // The value just set is the far end of the range, for example 1.0 for a stored 0.2 or 0.0 for
    // a stored 0.8, so it always differs from the stored one and the restore has work to do.
    app->restoreAllMirrorGuiState();
    EXPECT_DOUBLE_EQ(left->getParameterValue(guiScale), stored);
    // The capture covers the whole test, so a count of one also confirms that the refreshes above
    // logged no restore.
    EXPECT_EQ(vexo::test::LogCapture::count(log.lines(), 3, told), 1u);
    app->setMirrorMode(false);
}

TEST_F(ManageApp, LinkRequestsPutTheLowerSlotLeftAndUnlinkClears)
{
    EXPECT_TRUE(app->getLinkCandidates(kLeft).empty()) << "vtCrestor units are not linked by the window";
    app->selectWholeDevice(kRight);
    // The request comes from the right unit and names the left one second. The source stays the
    // unit that asked, while the sides are decided by slot.
    app->linkStereoPair(kRight, kLeft);
    EXPECT_EQ(app->getLinkSourceId(), kRight);
    EXPECT_EQ(app->getSelectedDeviceId(), JOX::BaseManageApp::noDevice);
    auto* stereo = manager.findFirstProvider(kLeft);
    // A linked pair shares one provider, so equal pointers for both ids mean linked and different
    // ones mean separate.
    ASSERT_EQ(stereo, manager.findFirstProvider(kRight));
    EXPECT_EQ(stereo->leftId(), kLeft) << "slot 0 is the left unit, whichever was asked from";
    EXPECT_EQ(stereo->rightId(), kRight);

    // Unlinking is asked through the right unit's id and must free the left unit too, which the
    // layout check on the left confirms.
    app->unlinkStereoPair(kRight);
    EXPECT_EQ(app->getLinkSourceId(), JOX::BaseManageApp::noDevice);
    EXPECT_NE(manager.findFirstProvider(kLeft), manager.findFirstProvider(kRight));
    EXPECT_EQ(manager.getDeviceLayout(kLeft), 0);
}

// Needs no runtime: each case is a bare connection entry. With two channels the result is true
// when exactly one half is paired; both or neither gives false, and so does a unit with a single
// channel even when it is paired.
TEST(ManageAppUnits, DualMonoMeansExactlyOneHalfPaired)
{
    struct Case {
        std::uint8_t channels;
        bool left;
        bool right;
        bool dual;
    };
    for (const Case& c : {Case{2, true, false, true}, Case{2, false, true, true}, Case{2, true, true, false},
                          Case{2, false, false, false}, Case{1, true, false, false}}) {
        JOX::ConnectionEntry unit;
        unit.setChannelCount(c.channels);
        // The second argument is the half: 0 for left, 1 for right.
        unit.setUnitPaired(c.left, 0);
        unit.setUnitPaired(c.right, 1);
        EXPECT_EQ(JOX::isDualMonoUnit(unit), c.dual)
            << int{c.channels} << " channels, paired " << c.left << "/" << c.right;
    }
}

// Runs without units or a runtime, on a null connection manager, so only session names, the save
// prompts and the history are exercised.
TEST(ManageAppSessions, NamesSaveProtocolAndDeletion)
{
    JOX::VST3PluginManager plugins;
    TestManageApp app(plugins, nullptr);
    struct Case {
        const char* path;
        const char* name;
    };
    // The folder has to exist before the saves below. The cases show that only the last extension
    // is cut, that a name which is nothing but the extension becomes empty, and that a name
    // without one stays whole.
    std::filesystem::create_directories(vexo::test::dataFolder() + "s");
    // A backslash also ends a folder name (a path written on another system).
    for (const Case& c : {Case{"Drums.take.joxp", "Drums.take"}, Case{"w\\Mix.joxp", "Mix"}, Case{".joxp", ""},
                          Case{"plain", "plain"}}) {
        ASSERT_TRUE(app.session().saveSessionAs(vexo::test::dataFolder() + "s/" + c.path)) << c.path;
        EXPECT_EQ(app.getSessionName(), c.name) << c.path;
    }
    app.setMirrorMode(true);
    EXPECT_EQ(app.getSessionName(), "Mirror Session");
    app.setMirrorMode(false);

    // Declining goes on with the pending close without saving; confirming saves first and then
    // goes on with the pending action. Each answer also uses up what was pending, or the close
    // would be counted again at the confirm.
    app.setPendingClose(true);
    app.onSaveDeclined();
    EXPECT_EQ(app.saves, 0);
    EXPECT_EQ(app.closes, 1);
    app.setPendingAction(true);
    app.onSaveConfirmed();
    EXPECT_EQ(app.saves, 1);
    EXPECT_EQ(app.actions, 1);
    // Both are set so that one cancel has to clear both; the decline after it would otherwise
    // raise the counts to 2.
    app.setPendingClose(true);
    app.setPendingAction(true);
    app.onSaveCancelled();
    app.onSaveDeclined();
    EXPECT_EQ(app.closes, 1) << "cancelled: nothing pending";
    EXPECT_EQ(app.actions, 1);

    const std::string folder = vexo::test::dataFolder();
    app.history().init(folder + "history.config", 30);
    vexo::test::writeDataFile("old.joxp", "x");
    vexo::test::writeDataFile("Loud.JOXP", "x");
    // A history line may name any file: only session files are listed, and
    // DELETE moves nothing else to the trash.
    vexo::test::writeDataFile("config/notes.txt", "private");
    std::filesystem::create_directories(folder + "folder.joxp");
    // Added from oldest to newest, while the recent list is expected newest first: old.joxp, then
    // Loud.JOXP, whose upper-case extension counts as well.
    for (const std::string name : {"gone.joxp", "config/notes.txt", "folder.joxp", "Loud.JOXP", "old.joxp"})
        ASSERT_TRUE(app.history().add(folder + name));
    EXPECT_EQ(app.getRecentSessions(), (std::vector<std::string>{folder + "old.joxp", folder + "Loud.JOXP"}))
        << "missing files, other files and folders are left out";
    app.deleteSession(app.session().getSessionPath());
    EXPECT_TRUE(std::filesystem::exists(app.session().getSessionPath())) << "the open session is never deleted";
    app.deleteSession(folder + "gone.joxp");
    for (const char* other : {"config/notes.txt", "folder.joxp"}) {
        app.deleteSession(folder + other);
        EXPECT_TRUE(std::filesystem::exists(folder + other)) << other << " is no session file";
    }
    // The refused files stay on disk, but their lines have left the history, as has the one for
    // the missing file.
    EXPECT_EQ(app.history().getEntries(), (std::vector<std::string>{folder + "old.joxp", folder + "Loud.JOXP"}));
}

} // namespace

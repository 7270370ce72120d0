// The frame creates the windows only VexoManager has through the
// registration its program hands it, and runs their commands through it;
// a command whose window nobody registered is an unknown id. The windows
// here are recording stand-ins; the real ones are tested with the frame in
// tests/manager_pages.
#include "modal_script.h"

#include <manager_ui/event_ids.h>
#include <manager_ui/joxsa.h>
#include <manager_ui/manager_windows.h>

#include <bridge/ui_loop_timers.h>
#include <manager_core/start_choice.h>
#include <recording_windows.h>
#include <runtime/iconnection_manager_ext.h>
#include <runtime/runtime_options.h>
#include <runtime/vexo_context_ext.h>
#include <test_support_wx/wx_testing.h>

#include <wx/app.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace JOX;
using Calls = std::vector<std::string>;

// A real panel, so the frame can own, show and hide it, that writes a short text into the
// fixture's list for each request. The list is held by reference and must outlive the page, which
// is why the fixture destroys the frame before its own members go.
class RecordingConfigPage : public wxPanel, public IDeviceConfigPage {
public:
    RecordingConfigPage(wxWindow* parent, Calls& calls) : wxPanel(parent), calls_(calls) {}

    wxWindow* pageWindow() override { return this; }
    // Reports success through the result of note(), so the frame goes on as with a page that was
    // built.
    bool Create() override { return note("build"); }
    void setManageApp(IManageApp* app) override { note(app != nullptr ? "manage app" : "no manage app"); }
    void resetRefreshClock() override { note("refresh clock"); }
    void showAdminParts(bool admin) override { note(admin ? "admin parts shown" : "admin parts hidden"); }
    void layoutProperties() override { note("properties laid out"); }
    void updateDeviceList(bool keep) override { note(keep ? "list, properties kept" : "list"); }
    void RefreshProperties(int row) override { note("properties of row " + std::to_string(row)); }
    void ApplyConfigExt() override { note("apply"); }
    void onNetworkFieldChanged(wxCommandEvent&) override { note("network field"); }
    void onCommunicationModeChanged(wxCommandEvent&) override { note("communication mode"); }
    void onDhcpSwitchChanged(wxCommandEvent&) override { note("dhcp switch"); }
    void endCalibrationOnQuit() override { note("calibration ended"); }

private:
    // Returning true lets Create() record its call and report success in one expression; the other
    // callers ignore the result.
    bool note(const std::string& call)
    {
        calls_.push_back(call);
        return true;
    }
    Calls& calls_;
};

// Stands in for the settings page and shares the call list with the configuration page, so one
// comparison covers the order of calls across both.
class RecordingSettingsPage : public wxPanel, public ISettingsPage {
public:
    RecordingSettingsPage(wxWindow* parent, Calls& calls, const bool& admin)
        : wxPanel(parent), calls_(calls), admin_(admin)
    {
    }

    wxWindow* pageWindow() override { return this; }
    void create() override { calls_.push_back("settings built"); }
    void loadValues(bool withCheckBoxes) override
    {
        calls_.push_back(withCheckBoxes ? "all values loaded" : "values loaded");
    }
    // Records the question and answers false.
    bool warnIfSettingsCannotBeStored() override
    {
        calls_.push_back("storage checked");
        return false;
    }
    bool adminMode() const override { return admin_; }

private:
    Calls& calls_;
    // A reference to the fixture's flag and not a copy: a test can switch the admin mode while the
    // page exists, and the next adminMode() call returns the new value.
    const bool& admin_;
};

class FrameRegistrationTest : public testing::Test {
protected:
    FrameRegistrationTest() { vexo::test::resetWindowLibrary(); }
    void TearDown() override { destroyFrame(); }

    /// Every window of the registration, each noting what the frame asks of it.
    ManagerWindows recordingWindows()
    {
        // The callbacks capture the fixture and read frame_ when they are called, not when they
        // are made. That matters because the registration is built before the frame exists.
        ManagerWindows windows;
        windows.configPage = [this](const DeviceConfigPageRequest& request) -> IDeviceConfigPage* {
            configRequest = request;
            // The page is a child of the requesting frame, so wxWidgets deletes it with the frame
            // and nobody deletes it here.
            return new RecordingConfigPage(request.frame, calls);
        };
        windows.settingsPage = [this](const SettingsPageRequest& request) -> ISettingsPage* {
            settingsRequest = request;
            return new RecordingSettingsPage(request.frame, calls, settingsAdmin);
        };
        windows.firmwareUpgrade = [this](const FirmwareUpgradeRequest& request) {
            // Requests are appended in order, so a test can tell the first upgrade from a later
            // one by its index.
            upgrades.push_back(request);
            calls.push_back("firmware upgrade");
        };
        windows.softwareUpdate = [this](wxWindow* parent) {
            // A wrong parent changes the recorded text, so the plain comparison of call lists also
            // checks who owns the window.
            calls.push_back(parent == frame_ ? "software update over the frame" : "software update elsewhere");
        };
        windows.support = [this](const SupportRequest& request) {
            const bool asked = request.parent == frame_ && request.manager == frame_->connectionManager();
            calls.push_back(asked ? "support over the frame" : "support elsewhere");
        };
        return windows;
    }

    // Builds the frame on a simulated single unit, with everything it would take from its
    // surroundings passed in. adminLevel 0 is a plain start, 1 sets the admin switch and 2 the
    // hidden admin switch; the same number also goes to the frame itself. The previous frame must
    // be destroyed first, because frame_ is overwritten.
    JOXSA* makeFrame(ManagerWindows windows, int startMode = 0, int adminLevel = 0)
    {
        RuntimeOptions options;
        options.mode = RuntimeOptions::Mode::Direct;
        options.scenarioText = "unit id=2002 type=24 slot=254 firmware=19.0.5973 status=1\n";
        // The runtime is configured before the frame is constructed, so the frame finds the
        // simulated unit and not a real connection.
        EXPECT_TRUE(VexoContextExt::configure(options));
        FrameEnvironment environment;
        environment.screenHeight = 1024;
        environment.timerMs = 20;
        environment.updateOptions = [] {
            UpdateCheckOptions o = UpdateCheckOptions::fromSettings();
            o.site.clear(); // no network
            return o;
        };
        environment.windows = std::move(windows);
        StartSwitches switches;
        switches.admin = adminLevel == 1;
        switches.hiddenAdmin = adminLevel == 2;
        const StartChoice choice = chooseStart(switches, false, "19.0.5973");
        frame_ = new JOXSA(wxString::FromUTF8(choice.title), startMode, adminLevel, {}, std::move(environment));
        frame_->Show();
        return frame_;
    }

    // Does nothing without a frame, so a test may call it itself and TearDown() can call it again.
    void destroyFrame()
    {
        if (frame_ == nullptr)
            return;
        // The timer is stopped first so that no tick reaches a frame already waiting for its
        // deletion.
        frame_->timer().Stop();
        frame_->Destroy();
        frame_ = nullptr;
        wxTheApp->ProcessIdle(); // deletes the frame
    }

    /// Sends `type` with `id` (and `value`) to the frame; the calls it made
    /// and the dialogs it entered, every dialog answered with Cancel.
    Calls send(wxEventType type, int id, int value = 0)
    {
        // Calls made before this event, for example while the frame was built, are dropped so that
        // the result belongs to this command alone.
        calls.clear();
        // The script must live across ProcessEvent(): it answers the dialogs that would otherwise
        // wait for a user.
        vexo::test::ModalScript script([](wxDialog*) { return wxID_CANCEL; });
        wxCommandEvent event(type, id);
        event.SetInt(value);
        event.SetEventObject(frame_);
        frame_->GetEventHandler()->ProcessEvent(event);
        // Dialogs are appended after the recorded calls, whatever the real order was. The
        // installation step thus lists "firmware upgrade" before its two dialogs, which says
        // nothing about which came first.
        Calls seen = calls;
        for (const std::string& dialog : script.entered())
            seen.push_back("dialog " + dialog);
        return seen;
    }

    std::unique_ptr<UiLoopTimers> timers_ = std::make_unique<UiLoopTimers>();
    JOXSA* frame_ = nullptr;
    Calls calls;
    // Optional, so that a page that was never requested differs from one requested with default
    // values.
    std::optional<DeviceConfigPageRequest> configRequest;
    std::optional<SettingsPageRequest> settingsRequest;
    std::vector<FirmwareUpgradeRequest> upgrades;
    bool settingsAdmin = false;
};

TEST_F(FrameRegistrationTest, PagesAreRequestedWithTheStartModeAndAdminLevel)
{
    struct Case {
        const char* name;
        int startMode;
        int adminLevel;
        bool admin;
        bool hidden;
        bool firmwarePrompt;
    };
    // Hidden admin counts as admin too, so level 2 expects both flags. The firmware prompt is
    // ruled out by the start mode of the firmware tool; the plain admin start still allows it.
    const Case cases[] = {
        {"plain start", StartMode::Normal, 0, false, false, true},
        {"admin", StartMode::Normal, 1, true, false, true},
        {"firmware tool in hidden admin", StartMode::FirmwareUpgrade, 2, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared on each pass, otherwise a request left from the previous frame could satisfy the
        // checks of this one.
        configRequest.reset();
        settingsRequest.reset();
        calls.clear();
        makeFrame(recordingWindows(), c.startMode, c.adminLevel);
        ASSERT_TRUE(configRequest.has_value());
        ASSERT_TRUE(settingsRequest.has_value());
        EXPECT_EQ(configRequest->frame, frame_);
        EXPECT_EQ(configRequest->manager, frame_->connectionManager());
        EXPECT_EQ(configRequest->adminMode, c.admin);
        EXPECT_EQ(configRequest->hiddenAdmin, c.hidden);
        EXPECT_EQ(configRequest->firmwarePromptAllowed, c.firmwarePrompt);
        EXPECT_EQ(settingsRequest->frame, frame_);
        EXPECT_EQ(settingsRequest->manager, frame_->connectionManager());
        EXPECT_EQ(settingsRequest->adminMode, c.admin);
        EXPECT_EQ(settingsRequest->hiddenAdmin, c.hidden);
        // The callback has to be set, since the settings page would call it; it is not called
        // here.
        EXPECT_TRUE(static_cast<bool>(settingsRequest->mirrorChanged));
        // Built only when first shown; told of the workspace page at once.
        EXPECT_EQ(calls, Calls{"manage app"});
        ASSERT_NE(frame_->configPage(), nullptr);
        ASSERT_NE(frame_->settingsPage(), nullptr);
        EXPECT_FALSE(frame_->configPage()->IsShown());
        EXPECT_FALSE(frame_->settingsPage()->IsShown());
        EXPECT_EQ(frame_->configPage()->GetParent(), frame_);
        // The frame goes inside the loop, before the next makeFrame() replaces the pointer. The
        // last recorded call is then the one made during its destruction.
        destroyFrame();
        EXPECT_EQ(calls.back(), "calibration ended") << "the frame ends a calibration as it goes";
    }
}

TEST_F(FrameRegistrationTest, CommandsAndForwardedEventsReachTheRegisteredWindows)
{
    makeFrame(recordingWindows());
    struct Step {
        const char* name;
        wxEventType type;
        int id;
        int value;
        int pageState;
        Calls calls;
    };
    // The steps run on one frame and build on each other: "build" and "settings built" are
    // expected on the first visit and absent on the second. Moving or removing a step changes what
    // later ones must expect.
    const Step steps[] = {
        {"configuration page, first time", wxEVT_BUTTON, Ids::ConfigPage, 0, 1,
         {"build", "admin parts hidden", "list, properties kept", "properties laid out"}},
        {"a device row", wxEVT_LISTBOX, Ids::DeviceList, 2, 1, {"properties of row 2"}},
        {"a network field", wxEVT_TEXT, Ids::NetworkFieldB, 0, 1, {"network field"}},
        {"the DHCP switch", wxEVT_CHOICE, Ids::DhcpSwitch, 0, 1, {"dhcp switch"}},
        {"the communication mode", wxEVT_CHOICE, Ids::CommunicationMode, 0, 1, {"communication mode"}},
        {"CANCEL", wxEVT_BUTTON, Ids::ConfigCancel, 0, 1, {"list"}},
        {"APPLY", wxEVT_BUTTON, Ids::ConfigApply, 0, 1, {"apply"}},
        {"back", wxEVT_BUTTON, Ids::BackFromConfig, 0, 0, {}},
        {"settings page", wxEVT_BUTTON, Ids::SettingsPage, 0, 2, {"settings built", "values loaded", "storage checked"}},
        {"settings page again", wxEVT_BUTTON, Ids::SettingsPage, 0, 2, {"values loaded", "storage checked"}},
        {"firmware upgrade", wxEVT_BUTTON, Ids::FirmwareUpgrade, 0, 3, {"firmware upgrade"}},
        {"support", wxEVT_BUTTON, Ids::Support, 0, 7, {"support over the frame"}},
        {"installation", wxEVT_BUTTON, Ids::Install, 0, 7,
         {"firmware upgrade", "dialog JOXSAPluginSelector", "dialog SequenceDialog"}},
        {"configuration page, built once", wxEVT_BUTTON, Ids::ConfigPage, 0, 1,
         {"admin parts hidden", "list, properties kept", "properties laid out"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The calls are compared as a whole list, so an extra call or a changed order fails like a
        // missing one.
        EXPECT_EQ(send(step.type, step.id, step.value), step.calls);
        EXPECT_EQ(frame_->pageState(), step.pageState);
    }
    // One request comes from the firmware step and one from the installation step; the count is
    // checked before the indexed access below.
    ASSERT_EQ(upgrades.size(), 2u);
    EXPECT_EQ(upgrades[0].mode, 0) << "the upgrade of its own";
    EXPECT_EQ(upgrades[1].mode, 1) << "the installation's last step";
    for (const FirmwareUpgradeRequest& upgrade : upgrades) {
        EXPECT_EQ(upgrade.parent, frame_);
        EXPECT_EQ(upgrade.manager, frame_->connectionManager());
        EXPECT_FALSE(upgrade.adminMode);
    }
    EXPECT_TRUE(frame_->configPage()->IsShown());

    // Every command takes the admin mode from the settings page's switch.
    settingsAdmin = true;
    EXPECT_EQ(send(wxEVT_BUTTON, Ids::ConfigPage),
              (Calls{"admin parts shown", "list, properties kept", "properties laid out"}));
    EXPECT_TRUE(frame_->adminMode());
    EXPECT_EQ(send(wxEVT_BUTTON, Ids::FirmwareUpgrade), Calls{"firmware upgrade"});
    EXPECT_TRUE(upgrades.back().adminMode);

    // The alert action is called directly and not through send(), so the list has to be emptied by
    // hand.
    calls.clear();
    frame_->onStarterAlertAction("new-version", "download");
    EXPECT_EQ(calls, Calls{"software update over the frame"});
}

// A manager frame without the registration (what VexoHost's main hands its
// frame) treats the commands of those windows as unknown ids: the start
// page shows and no dialog opens; its own pages and dialogs still work.
TEST_F(FrameRegistrationTest, CommandsOfWindowsNobodyRegisteredAreUnknownIds)
{
    // An empty registration: none of the window callbacks is set, and the page pointers below stay
    // null.
    makeFrame({});
    EXPECT_EQ(frame_->configPage(), nullptr);
    EXPECT_EQ(frame_->settingsPage(), nullptr);
    EXPECT_EQ(frame_->deviceConfigPage(), nullptr);
    struct Step {
        const char* name;
        int id;
        int pageState;
        Calls calls;
    };
    // The controller page is opened first and again in between, so the frame leaves state 5 for
    // state 0. Without that, a command that did nothing at all would look the same as one that
    // falls back to the start page.
    const Step steps[] = {
        {"controller page", Ids::ControllerPage, 5, {}},
        {"configuration page", Ids::ConfigPage, 0, {}},
        {"controller page again", Ids::ControllerPage, 5, {}},
        {"firmware upgrade", Ids::FirmwareUpgrade, 0, {}},
        {"settings page", Ids::SettingsPage, 0, {}},
        {"support", Ids::Support, 0, {}},
        {"installation", Ids::Install, 0, {}},
        {"plug-in selector", Ids::PluginSelector, 6, {"dialog JOXSAPluginSelector"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(send(wxEVT_BUTTON, step.id), step.calls);
        EXPECT_EQ(frame_->pageState(), step.pageState);
        // Page state 6, the plug-in selector, still shows the start page behind its dialog; state
        // 5 alone replaces it with the controller page.
        EXPECT_TRUE(frame_->startPageContainer()->IsShown() || step.pageState == 5);
        EXPECT_EQ(frame_->controllerContainer()->IsShown(), step.pageState == 5);
    }
    // The configuration page's controls have no page to reach: nothing happens.
    EXPECT_EQ(send(wxEVT_BUTTON, Ids::ConfigApply), Calls{});
    // The page state is 6 from the last step of the table, so an unchanged 6 shows that this
    // action did not move the frame.
    frame_->onStarterAlertAction("new-version", "download");
    EXPECT_EQ(frame_->pageState(), 6) << "no dialog, no page change";
}

} // namespace

// The main frame: its size rule on two screen heights, its start modes, its
// commands and its stand-in pages, the recent sessions, and the separate
// host program of the manager command.
#include "frame_fixture.h"
#include "child_program.h"
#include "../../src/manager/ui/src/native_window_p.h"
#include <manager_ui/manage_page.h>

#include <manager_pages/device_page/device_list_panel.h>
#include <manager_pages/device_page/joxsa_config_panel.h>
#include "../../src/manager/pages/src/device_page/property_data_p.h"
#include <manager_ui/event_ids.h>
#include <manager_pages/joxsa_upgrade.h>
#include <manager_ui/plugin_selector.h>
#include <bridge/controller_bridge.h>
#include <bridge/hui_config_controller.h>
#include <bridge/hui_keys.h>
#include <bridge/manage_bridge.h>
#include <bridge/starter_bridge.h>
#include <manager_ui/controls/jox_custom_dropdown.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_pages/joxsa_settings.h>
#include <manager_ui/sequence_dialog.h>

#include <manager_core/start_choice.h>

#include <core/file/config_reader.h>
#include <host/session_manager.h>

#include <test_support/temp_data_folder.h>
#include <test_support_wx/wx_testing.h>

#include <gmock/gmock.h>

#include <wx/stattext.h>

#include <csignal>
#include <functional>
#include <filesystem>
#include <fstream>

namespace {

using namespace JOX;
using vexo::test::FrameTest;
namespace fs = std::filesystem;

// Gives the size rule its own suite name; the fixture is otherwise unchanged.
class FrameSizeTest : public FrameTest {};

// Builds one frame per row and pushes its size below and above the minimum. The same size is
// expected as the start size and as the minimum, so a request can enlarge the frame but not shrink
// it.
TEST_F(FrameSizeTest, SizeAndMinimumFollowScreenHeightAndAdminLevel)
{
    struct Case {
        const char* name;
        int screen;
        int admin;
        wxSize size;
    };
    // Without admin mode the height follows the screen: 950 on 1024, 880 on 900. Both admin rows
    // expect 1180 by 1010, even on the 900 high screen, where the frame is then taller than the
    // screen.
    const Case cases[] = {
        {"screen1024", 1024, 0, {1130, 950}},
        {"screen900", 900, 0, {1130, 880}},
        {"adminOn900", 900, 1, {1180, 1010}},
        {"hiddenAdminOn1024", 1024, 2, {1180, 1010}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFrame(0, c.admin, {}, vexo::test::plainScenario, Flavour::Manager, c.screen);
        EXPECT_EQ(frame_->GetSize(), c.size);
        EXPECT_EQ(frame_->minimumSizeDip(), c.size); // the display's scale is 1 here
        EXPECT_EQ(frame_->adminMode(), c.admin != 0);
        EXPECT_EQ(frame_->hiddenAdmin(), c.admin == 2);
        // Smaller than the minimum in both directions, so both are raised back to the expected
        // size.
        frame_->SetSize(800, 600);
        EXPECT_EQ(frame_->GetSize(), c.size);
        // With this flag wxWidgets takes -1 as a real coordinate or size instead of "keep the
        // present one", so the minimum has to catch this request as well.
        frame_->SetSize(wxDefaultCoord, wxDefaultCoord, -1, -1, wxSIZE_ALLOW_MINUS_ONE);
        EXPECT_EQ(frame_->GetSize(), c.size);
        // Above the minimum the request is taken as it is: the first row asks for 1230 by 970 and
        // gets it.
        frame_->SetSize(c.size.x + 100, c.size.y + 20);
        EXPECT_EQ(frame_->GetSize(), wxSize(c.size.x + 100, c.size.y + 20));
        // The next row configures the runtime again and overwrites frame_, so this frame has to go
        // first.
        destroyFrame();
    }
}

// Each row builds a frame with a start mode and a path, then compares the page state with the
// session the manager page holds. Page state 4 goes with an open session, page state 0 with none.
TEST_F(FrameTest, StartModesOpenTheirPageOrCommand)
{
    const std::string workspace = vexo::test::dataFolder() + "studio.joxp";
    {
        // The block ends this manager before a frame opens the same file; only the file on disk is
        // passed on.
        SessionManager file;
        ASSERT_TRUE(file.createSession(workspace, true));
    }
    struct Case {
        const char* name;
        int mode;
        std::string path;
        int pageState;
        const char* session; // the open session's name; empty: none open
    };
    // A path alone is enough to open a workspace in mode 0, and the session is named after the
    // file without its extension: studio.joxp gives "studio". Mode 3 opens its session without a
    // path, while mode 2 without one stays on the start page.
    const Case cases[] = {
        {"normal", 0, "", 0, ""},
        {"mirror", 3, "", 4, "Mirror Session"},
        {"workspaceOnCommandLine", 0, workspace, 4, "studio"},
        {"newWorkspaceIsCreated", 0, vexo::test::dataFolder() + "new.joxp", 4, "new"},
        {"openWorkspaceModeWithoutPath", 2, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFrame(c.mode, 0, c.path);
        EXPECT_EQ(frame_->pageState(), c.pageState);
        EXPECT_EQ(frame_->managerPage()->isSessionOpen(), *c.session != '\0');
        if (*c.session != '\0') {
            EXPECT_EQ(frame_->managerPage()->getSessionName(), c.session);
        }
        // The page state alone does not prove that a window came up, so the container, its host
        // and the host's window holder are checked one after the other.
        if (c.pageState == 4) {
            EXPECT_TRUE(frame_->manageContainer()->IsShown());
            EXPECT_TRUE(frame_->manageHost()->isAttached());
            EXPECT_TRUE(frame_->manageHost()->holder().isAttached()) << "the manage window is up";
        }
        destroyFrame();
    }
    // Loaded by a separate manager once the frames are gone, so the check rests on what the frame
    // left on disk.
    SessionManager created;
    EXPECT_TRUE(created.loadSession(vexo::test::dataFolder() + "new.joxp")) << "a session file, not an empty one";
}

/// QUIT's visibility, the page count and the texts of the first page, in
/// order (UTF-8).
std::vector<std::string> describe(SequenceDialog* dialog)
{
    // The two summary entries come first, so the expected list in the test below starts with them,
    // before any text.
    std::vector<std::string> texts{dialog->quitButton()->IsShown() ? "quit shown" : "quit hidden",
                                   "pages " + std::to_string(dialog->pageCount())};
    // A std::function, because the lambda has to call itself. The walk is depth first: a text is
    // added before the texts nested below it, and siblings follow in the order of the child list.
    std::function<void(wxWindow*)> walk = [&](wxWindow* window) {
        for (wxWindow* child : window->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child)) {
                // Converted to UTF-8 so that the icon character can be compared as bytes with the
                // literal in the expected list.
                const std::string label = text->GetLabel().utf8_string();
                texts.push_back(label);
            }
            walk(child);
        }
    };
    walk(dialog->page(0));
    return texts;
}

// Install mode has to lead through three dialogs in a fixed order, each answered with OK: the
// plugin selector, the connect page and the firmware dialog. The callbacks only record what they
// see; the checks follow once the sequence is over.
TEST_F(FrameTest, InstallModeRunsSelectorConnectPageAndFirmwareDialogFromTheQueue)
{
    std::vector<std::string> connectPage;
    bool selectorShown = false;
    std::string selectorConfirm;
    // Starts as true, the opposite of what is expected, so that a callback that did not run cannot
    // pass the check.
    bool selectorQuitShown = true;
    bool upgradeShown = false;
    // The install command is queued: the frame is built and shown first.
    wxTEST_DIALOG(makeFrame(StartMode::Install); EXPECT_EQ(frame_->pageState(), 0); EXPECT_FALSE(selectorShown);
                  vexo::test::pumpUntil([&] { return upgradeShown; }, std::chrono::seconds(10)),
                  ExpectDialog<JOXSAPluginSelector>(wxID_OK,
                                                    [&](JOXSAPluginSelector* d) {
                                                        // The first statement inside wxTEST_DIALOG expects
                                                        // this flag to be still false after makeFrame, which
                                                        // shows that the dialog comes from the queue and not
                                                        // from the constructor.
                                                        selectorShown = true;
                                                        selectorConfirm = d->confirmButton()->labelText().ToStdString();
                                                        selectorQuitShown = d->quitButton()->IsShown();
                                                    }),
                  ExpectDialog<SequenceDialog>(wxID_OK, [&](SequenceDialog* d) { connectPage = describe(d); }),
                  ExpectDialog<JOXSAUpgrade>(wxID_OK, [&](JOXSAUpgrade*) { upgradeShown = true; }));
    // The result of pumpUntil is not looked at inside the macro; a wait that ran out after ten
    // seconds shows up here.
    EXPECT_TRUE(upgradeShown);
    // The selector as a step of the installation: NEXT, no QUIT.
    EXPECT_TRUE(selectorShown);
    // The same dialog class reads "APPLY" when it is opened from the start page's card, so the
    // label tells the two uses apart.
    EXPECT_EQ(selectorConfirm, "NEXT");
    EXPECT_FALSE(selectorQuitShown);
    // One icon page without an executor, QUIT hidden, the eight lines in order.
    const std::vector<std::string> expected = {
        "quit hidden", "pages 1", "\xee\xa8\xbb", "CONNECT YOUR HARDWARE",
        "Please ensure that all your hardware is connected.", "The next step will trigger a firmware upgrade,",
        "which is mandatory for Lorvenix units to work correctly.", "",
        "Units need to be connected via USB or Ethernet (if previously configured).", "",
        "If anything goes wrong after this point, do not worry.",
        "Visit our FAQ section for a factory reset: https://lorvenix.example/support/faq"};
    // Compared as a whole, so a missing, added or reordered text fails, and the empty labels
    // between the paragraphs count as well.
    EXPECT_EQ(connectPage, expected);
}

// Three parts on one admin frame: the pages switch with their commands, a unit selection reaches
// the configuration page only while it is open, and switching admin mode off takes effect with the
// next command.
TEST_F(FrameTest, PagesSwitchWithTheirCommands)
{
    vexo::test::writeDataFile("config/joxconfig_user.xml", "<?xml version=\"1.0\"?><jox-config/>");
    makeFrame(0, 1);
    // Opening the settings page reads its fields from the configuration again.
    ASSERT_TRUE(ConfigReader::getInstance()->setValue("network/endpoint", "10.1.2.3", ConfigSource::User));
    struct Step {
        int id;
        int value;
        int pageState;
        // Called after the command has run, so the window is looked up at that moment and not when
        // the table is made.
        wxWindow* (*shown)(JOXSA*);
    };
    // Every page is followed by its own back command, so each one is entered from the start page
    // and page state 0.
    const Step steps[] = {
        {Ids::ConfigPage, 0, 1, [](JOXSA* f) -> wxWindow* { return f->configPage(); }},
        {Ids::BackFromConfig, 0, 0, [](JOXSA* f) -> wxWindow* { return f->startPageContainer(); }},
        {Ids::SettingsPage, 0, 2, [](JOXSA* f) -> wxWindow* { return f->settingsPage(); }},
        {Ids::BackFromSettings, 0, 0, [](JOXSA* f) -> wxWindow* { return f->startPageContainer(); }},
        {Ids::ControllerPage, 0, 5, [](JOXSA* f) -> wxWindow* { return f->controllerContainer(); }},
        {Ids::BackFromController, 0, 0, [](JOXSA* f) -> wxWindow* { return f->startPageContainer(); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id);
        command(s.id, s.value);
        EXPECT_EQ(frame_->pageState(), s.pageState);
        EXPECT_TRUE(s.shown(frame_)->IsShown());
    }
    // The frame was built with admin level 1, which has to reach both the page's element and the
    // data behind it.
    EXPECT_TRUE(configPanel()->adminOnlyElement()->IsShown());
    EXPECT_TRUE(configPanel()->propertyData()->adminMode());
    EXPECT_EQ(settingsPanel()->field(JOXSASettings::Field::StaticIp)->GetValue(), "10.1.2.3");
    EXPECT_EQ(windows().controllerValues.protocols, (std::vector<std::string>{"HUI", "Mackie Control"}));
    // The steps send the back command directly, without the window's own hook, so leaving the
    // controller page once saves once. A click on BACK in the window saves twice, as
    // ControllerHooksDriveTheConfigurationAndTheWindow shows.
    EXPECT_EQ(frame_->controllerConfig()->saves(), 1);

    // A unit-list selection that climbs to the frame reaches the
    // configuration page only while that page is open.
    auto selectRow = [&](int row) {
        // Sent to the frame's handler without touching the list control, so it is the frame's
        // routing that decides whether the page hears of it.
        wxCommandEvent selection(wxEVT_LISTBOX, Ids::DeviceList);
        selection.SetInt(row);
        frame_->GetEventHandler()->ProcessEvent(selection);
    };
    command(Ids::ConfigPage);
    int unitRow = -1;
    // The row of unit 2002 is searched for instead of assumed. The loop ends at the first match;
    // without one unitRow stays -1 and the assertion below stops the test.
    for (unsigned row = 0; row < 16 && unitRow < 0; ++row)
        if (configPanel()->deviceList()->getElementIdAt(row) == 2002)
            unitRow = static_cast<int>(row);
    ASSERT_GE(unitRow, 0);
    command(Ids::BackFromConfig);
    // Read after the page was left, so that workers started by opening it do not count. An
    // unchanged number then means that the selection did not get through.
    int started = configPanel()->workersStarted();
    selectRow(unitRow);
    EXPECT_EQ(configPanel()->workersStarted(), started) << "the closed page showed a unit";
    command(Ids::ConfigPage);
    // Read again, because opening the page may start workers of its own; the growth checked below
    // has to come from the selection.
    started = configPanel()->workersStarted();
    selectRow(unitRow);
    EXPECT_GT(configPanel()->workersStarted(), started);
    EXPECT_TRUE(configPanel()->unitLabelText().EndsWith("/ 2002")) << configPanel()->unitLabelText();
    command(Ids::BackFromConfig);

    // The settings page can take the admin mode away; the next command follows.
    settingsPanel()->switchAdminMode(false);
    command(Ids::ConfigPage);
    EXPECT_FALSE(frame_->adminMode());
    EXPECT_FALSE(configPanel()->adminOnlyElement()->IsShown());
    EXPECT_FALSE(configPanel()->propertyData()->adminMode());
}

// The configuration and settings pages cost more to build than the rest of
// the start: they are built when first shown, and the configuration page's
// timer runs only while it is shown (a hidden page's ticks only wake the
// idle loop).
TEST_F(FrameTest, TheConfigurationAndSettingsPagesAreBuiltWhenFirstShown)
{
    // Built here with the default arguments, so the frame stays on the start page and neither of
    // the two pages has been shown.
    makeFrame();
    // Gives the timers and idle handlers time to run, about five ticks of the frame's 20 ms timer.
    // Without it the null checks below would not notice a page that is built shortly after the
    // start.
    vexo::test::pumpFor(std::chrono::milliseconds(100));
    // The page object exists from the start; its contents do not. This is why the test looks at
    // the unit list inside the page, which stays null until the page is first shown.
    ASSERT_NE(frame_->configPage(), nullptr);
    EXPECT_EQ(configPanel()->deviceList(), nullptr) << "built before it was shown";
    EXPECT_FALSE(configPanel()->pageTimerRunning());
    ASSERT_NE(frame_->settingsPage(), nullptr);
    EXPECT_EQ(settingsPanel()->box(JOXSASettings::Box::Usb), nullptr) << "settings built before shown";

    struct Step {
        int id;
        bool timerRuns;
    };
    // The page is left in two ways, by its back command and by going straight to the controller
    // page. The timer has to stop in both, and to start again on the second visit.
    for (const Step& s : {Step{Ids::ConfigPage, true}, Step{Ids::BackFromConfig, false}, Step{Ids::SettingsPage, false},
                          Step{Ids::ConfigPage, true}, Step{Ids::ControllerPage, false}}) {
        SCOPED_TRACE(s.id);
        command(s.id);
        // Holds after every step, so the contents are kept while the page is hidden.
        ASSERT_NE(configPanel()->deviceList(), nullptr);
        EXPECT_EQ(configPanel()->pageTimerRunning(), s.timerRuns);
    }
    ASSERT_NE(settingsPanel()->box(JOXSASettings::Box::Usb), nullptr);
    // Shown again, the page lists what changed while it was hidden.
    command(Ids::ConfigPage);
    // The three rows are the units of plainScenario: 1000, 1001 and 2002.
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return configPanel()->deviceList()->list()->rows().size() == 3; }))
        << configPanel()->deviceList()->list()->rows().size();
}

TEST_F(FrameTest, ManagerCommandWithoutSessionShowsTheWorkspaceSetup)
{
    makeFrame();
    // The window attaches only after the frame's first paint. With it in place, the view set by
    // the command can be checked right away, without another wait.
    ASSERT_TRUE(vexo::test::pumpUntil([this] { return frame_->starterHost()->holder().isAttached(); }));
    command(Ids::Manager);
    EXPECT_EQ(frame_->pageState(), 0);
    EXPECT_EQ(windows().starterValues.activeView, "workspace-setup");
}

// The integer sent with the back command decides: 0 asks first when the session is modified, 1
// closes it without asking. The page state therefore goes from 4 to 4 and then to 0.
TEST_F(FrameTest, BackFromAModifiedWorkspaceAsksFirstThenCloses)
{
    const std::string workspace = vexo::test::dataFolder() + "studio.joxp";
    makeFrame(0, 0, workspace);
    ASSERT_EQ(frame_->pageState(), 4);
    frame_->managerPage()->setAutoAdd(false);
    ASSERT_TRUE(frame_->managerPage()->isSessionModified()) << "a switch other than the session's";
    command(Ids::BackFromConfig, 0);
    EXPECT_EQ(frame_->pageState(), 4);
    // Exactly one request is expected, and it carries the session name taken from studio.joxp.
    EXPECT_THAT(windows().entries("manage", "showSaveConfirmation"),
                ::testing::ElementsAre("showSaveConfirmation studio"));
    EXPECT_TRUE(frame_->managerPage()->isSessionOpen());
    command(Ids::BackFromConfig, 1);
    EXPECT_EQ(frame_->pageState(), 0);
    EXPECT_FALSE(frame_->managerPage()->isSessionOpen());
    EXPECT_TRUE(vexo::test::pumpUntil([this] { return windows().starterValues.activeView == "workspace-setup"; }));
}

// The same modified session as in the test above, but left by closing the frame instead of going
// back.
TEST_F(FrameTest, ClosingWithAModifiedWorkspaceIsVetoedWithTheSaveConfirmation)
{
    const std::string workspace = vexo::test::dataFolder() + "studio.joxp";
    makeFrame(0, 0, workspace);
    frame_->managerPage()->setAutoAdd(false);
    // Without force the close handler may veto, and Close then returns false. The frame stays
    // alive, and TearDown can still remove it, because Destroy sends no close event that could be
    // vetoed.
    EXPECT_FALSE(frame_->Close(false));
    EXPECT_TRUE(frame_->managerPage()->pendingClose());
    EXPECT_TRUE(frame_->managerPage()->isSessionOpen());
    EXPECT_FALSE(fs::exists(vexo::test::dataFolder() + "config/window_prefs.dat")) << "nothing saved yet";
}

TEST_F(FrameTest, RecentSessionsNewestFirstWithoutMissingFiles)
{
    const std::string a = vexo::test::dataFolder() + "studio_a.joxp";
    const std::string b = vexo::test::dataFolder() + "studio_b.joxp";
    const std::string c = vexo::test::dataFolder() + "studio_c.joxp";
    // Only a and b are created. The path c goes into the history without a file behind it and has
    // to be left out of the list.
    std::ofstream(a) << "";
    std::ofstream(b) << "";
    const auto now = fs::file_time_type::clock::now();
    // The file times are set explicitly, 47 hours apart, so that the order does not hang on how
    // fast the two files were written.
    fs::last_write_time(a, now - std::chrono::hours(48));
    fs::last_write_time(b, now - std::chrono::hours(1));
    fs::create_directories(vexo::test::dataFolder() + "config");
    makeFrame();
    ASSERT_TRUE(vexo::test::pumpUntil([this] { return frame_->starterHost()->holder().isAttached(); }));
    for (const std::string& path : {a, c, b})
        ASSERT_TRUE(frame_->managerPage()->history().add(path));
    frame_->refreshRecentSessions();
    const auto& sessions = windows().starterValues.recentSessions;
    // An assertion, because the lines below index both entries.
    ASSERT_EQ(sessions.size(), 2u) << "a session file that is gone is not offered";
    EXPECT_EQ(sessions[0].name, "studio_b");
    EXPECT_EQ(sessions[1].name, "studio_a");
    EXPECT_EQ(sessions[0].lastModified.size(), 19u);
}

// The card names arrive through the interface the window calls, and the frame answers them as it
// does its button commands: "settings" leads to page state 2, "plugins" to 6 with the selector
// open.
TEST_F(FrameTest, CardsOfTheStartPageBecomeFrameCommands)
{
    makeFrame();
    starterWindowApp().onCardClicked("settings");
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return frame_->pageState() == 2; }));
    std::string confirm;
    // The pump has to stay inside the macro: the dialog opens from the event loop, and the
    // expectation answers it only while this statement runs.
    wxTEST_DIALOG(starterWindowApp().onCardClicked("plugins");
                  vexo::test::pumpUntil([&] { return frame_->pageState() == 6; }),
                  ExpectDialog<JOXSAPluginSelector>(
                      wxID_OK, [&](JOXSAPluginSelector* d) { confirm = d->confirmButton()->labelText().ToStdString(); }));
    EXPECT_EQ(confirm, "APPLY") << "the settings' selector";
}

TEST_F(FrameTest, ManagerInItsOwnWindowRaisesTheRunningHostOrStartsIt)
{
    // Turns the separate window on and names the host program to start. This and the environment
    // variable below come before the frame and the command, and the started program inherits the
    // variable.
    vexo::test::writeDataFile("config/joxconfig_user.xml",
                              "<?xml version=\"1.0\"?><jox-config><core><manage-external-window>1</manage-external-"
                              "window><host-program>" +
                                  vexo::test::ChildProgram::binary("VexoHost") +
                                  "</host-program></core></jox-config>");
    ::setenv("VEXO_RUNTIME_MODE", "direct", 1);
    makeFrame();
    command(Ids::Manager);
    unsigned long host = 0;
    // The search gives 0 while there is no such window; the assignment inside the condition keeps
    // the id once it is found. The wait is long because a whole program has to start.
    ASSERT_TRUE(vexo::test::pumpUntil(
        [&] { return (host = X11Windows::findTopLevelByTitlePrefix("Lorvenix VexoHost")) != 0; },
        std::chrono::seconds(30)));
    const long pid = X11Windows::windowProcessId(host);
    // Guards the kill at the end: a process id of 0 or below would signal a whole process group,
    // the test's own included.
    ASSERT_GT(pid, 0);
    // A second command finds the running host and starts no other.
    command(Ids::Manager);
    // A second host would need time to show its window, so the search is repeated only after a
    // pause.
    vexo::test::pumpFor(std::chrono::milliseconds(500));
    EXPECT_EQ(X11Windows::findTopLevelByTitlePrefix("Lorvenix VexoHost"), host);
    // The manager command opened no page in this frame; it stays on the start page while the host
    // shows the workspace.
    EXPECT_EQ(frame_->pageState(), 0);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
}

} // namespace

namespace {

using namespace JOX;
using vexo::test::FrameTest;

// Calls the hooks one after the other and follows each through to the configuration or to the
// values recorded for the window. The window is told from the event loop, so its values are waited
// for, while the configuration is read directly.
TEST_F(FrameTest, ControllerHooksDriveTheConfigurationAndTheWindow)
{
    vexo::test::writeDataFile("config/joxconfig_user.xml", "<?xml version=\"1.0\"?><jox-config/>");
    makeFrame();
    command(Ids::ControllerPage);
    ASSERT_TRUE(vexo::test::pumpUntil([] { return vexo::test::windowLibrary().controllerApp != nullptr; }));
    // The callbacks come from the window, as a click in it would send them.
    IControllerApp* app = vexo::test::windowLibrary().controllerApp;
    EXPECT_EQ(app, frame_->controllerApp());
    const vexo::test::ControllerValues& window = windows().controllerValues;
    HUIConfigController* config = frame_->controllerConfig();
    EXPECT_EQ(window.mode, 0) << "the page sends the stored values when it is shown";

    // The window and the configuration differ for a while: 7 is echoed to the window, the
    // configuration holds 1, and the window shows 1 after the refresh that follows the added
    // mappings.
    app->onModeSelected(7);
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return window.mode == 7; }));
    EXPECT_EQ(config->mode(), 1); // the configuration keeps its clamped value
    app->onAddMapping();
    app->onAddMapping();
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return window.entries.size() == 2; }));
    EXPECT_EQ(window.mode, 1); // the full refresh shows the stored mode
    app->onToggleMappingEnabled(0);
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return !window.entries[0].enabled; }));
    // Index 1 is the second of the two rows added above, so the row that was toggled is the one
    // that stays.
    app->onRemoveMapping(1);
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return window.entries.size() == 1; }));

    // A learn ends on the learn thread when the server has learnt the key;
    // the window leaves learn mode on the UI thread.
    app->onLearnDawToggleKey();
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return window.learnActive; }));
    EXPECT_EQ(window.learnPrompt, "TOGGLE DAW");
    // The test plays the server's part here. The key is stored before the learn flag is cleared,
    // because the cleared flag ends the learn and the key has to be in place by then.
    ASSERT_TRUE(ConfigReader::getInstance()->setValue(HuiKeys::dawToggle, "37184", ConfigSource::User));
    ASSERT_TRUE(ConfigReader::getInstance()->setValue(HuiKeys::midiLearn, "0", ConfigSource::User));
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return !window.learnActive; }));
    // The stored number is shown as its two bytes in hexadecimal: 37184 is 145 * 256 + 64, which
    // gives 91 and 40.
    EXPECT_EQ(config->getDawToggleKeyText(), "91 40");
    app->onLearnTrimToggleKey();
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return window.learnActive; }));
    // Ends the learn without a key having been stored, so the window leaves learn mode and the
    // text stays "OFF".
    app->onCancelMidiLearn();
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return !window.learnActive; }));
    EXPECT_EQ(config->getTrimToggleKeyText(), "OFF");

    // BACK saves twice: the hook, then command 6050.
    const int saved = config->saves();
    app->onBack();
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return frame_->pageState() == 0; }));
    // Counted from the number read just before, since the mapping edits above can have saved as
    // well.
    EXPECT_EQ(config->saves(), saved + 2);
}

// The three hooks the test above leaves out, and which edits reach the
// controller file: field changes and removals write it, toggling does not.
TEST_F(FrameTest, ControllerFieldEditsAndKeyClearsReachTheFileAndTheWindow)
{
    vexo::test::writeDataFile("config/joxconfig_user.xml", "<?xml version=\"1.0\"?><jox-config/>");
    // One mapping per line, its five fields joined by "|,|" in the order of the edits table below:
    // input, output, from the DAW, to the DAW, protocol.
    vexo::test::writeDataFile("config/joxsa_hui.config", "In A|,|Out A|,|From A|,|To A|,|HUI\n");
    makeFrame();
    // Both keys are set before the controller page is opened, so that showing the page sends them
    // to the window. The trim key is one higher than the other and reads "91 41".
    ASSERT_TRUE(ConfigReader::getInstance()->setValue(HuiKeys::dawToggle, "37184", ConfigSource::User));
    ASSERT_TRUE(ConfigReader::getInstance()->setValue(HuiKeys::trimToggle, "37185", ConfigSource::User));
    command(Ids::ControllerPage);
    ASSERT_TRUE(vexo::test::pumpUntil([] { return vexo::test::windowLibrary().controllerApp != nullptr; }));
    IControllerApp* app = vexo::test::windowLibrary().controllerApp;
    const vexo::test::ControllerValues& window = windows().controllerValues;
    const std::string file = vexo::test::dataFolder() + "config/joxsa_hui.config";
    // Looks for one exact line anywhere in the journal, so it tells that a call was made but not
    // when. A check for a new call needs the journal cleared first.
    auto journalHas = [](const std::string& line) {
        const auto& journal = vexo::test::windowLibrary().journal;
        return std::find(journal.begin(), journal.end(), line) != journal.end();
    };
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return window.entries.size() == 1; }));
    EXPECT_TRUE(journalHas("controller:setDawToggleKey 91 40"));

    app->onToggleMappingEnabled(0);
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return window.entries[0].enabled; }));
    EXPECT_EQ(vexo::test::readTextFile(file), "In A|,|Out A|,|From A|,|To A|,|HUI\n") << "the flag is not stored";

    struct Edit {
        const char* key;
        const char* value;
        // A pointer to the entry's member, so that one loop can check a different field for every
        // edit.
        std::string IJOXControllerWindow::MappingEntry::*shown;
    };
    const Edit edits[] = {
        {"midiIn", "In B", &IJOXControllerWindow::MappingEntry::midiIn},
        {"midiOut", "Out B", &IJOXControllerWindow::MappingEntry::midiOut},
        {"fromDaw", "From B", &IJOXControllerWindow::MappingEntry::fromDaw},
        {"toDaw", "To B", &IJOXControllerWindow::MappingEntry::toDaw},
        {"protocol", "Mackie Control", &IJOXControllerWindow::MappingEntry::protocol},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.key);
        app->onMappingFieldChanged(0, edit.key, edit.value);
        // Waited for before the next edit is sent, so that a failure is reported under the key
        // that caused it.
        EXPECT_TRUE(vexo::test::pumpUntil([&] { return window.entries[0].*edit.shown == edit.value; }));
    }
    // Neither call may change anything: the first names a field that does not exist, the second
    // row 4 while there is only row 0.
    app->onMappingFieldChanged(0, "unknown", "ignored");
    app->onMappingFieldChanged(4, "midiIn", "no such row");
    // There is no event to wait for when nothing should happen, so a fixed pause gives a wrong
    // update time to arrive.
    vexo::test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(vexo::test::readTextFile(file), "In B|,|Out B|,|From B|,|To B|,|Mackie Control\n");
    ASSERT_EQ(window.entries.size(), 1u);

    // Emptied so that an "OFF" line found below comes from the clearing and not from an earlier
    // refresh.
    vexo::test::windowLibrary().journal.clear();
    app->onClearDawToggleKey();
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return journalHas("controller:setDawToggleKey OFF"); }));
    // Clearing one key has to leave the other alone.
    EXPECT_EQ(frame_->controllerConfig()->getTrimToggleKeyText(), "91 41");
    app->onClearTrimToggleKey();
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return journalHas("controller:setTrimToggleKey OFF"); }));
    // Starts at 1 so that the first 0 below has to come from the configuration. A cleared key is
    // still there to be read, with the value 0.
    std::uint16_t stored = 1;
    EXPECT_TRUE(readUserConfigU16(stored, HuiKeys::dawToggle));
    EXPECT_EQ(stored, 0);
    EXPECT_TRUE(readUserConfigU16(stored, HuiKeys::trimToggle));
    EXPECT_EQ(stored, 0);

    app->onRemoveMapping(0);
    ASSERT_TRUE(vexo::test::pumpUntil([&] { return window.entries.empty(); }));
    // Removing the last mapping writes the file as well and leaves it without any line.
    EXPECT_EQ(vexo::test::readTextFile(file), "");
}

} // namespace

namespace {

using vexo::test::FrameTest;

// Which library window a page of the frame shows; the others are hidden.
enum class Shown { Starter, Controller, Manage };

// One step of the walk: the command sent with its integer, and the window that has to be the
// refreshing one afterwards.
struct PageStep {
    const char* name;
    int command; ///< 0: none, the page the frame starts on
    int value;
    Shown shown;
};

// Walking the pages: the window of the page shown keeps its refresh timers,
// every other page's window (attached before or not) has none, and a page
// shown again refreshes its window at once.
TEST_F(FrameTest, OnlyTheShownPagesWindowKeepsItsTimers)
{
    const std::string workspace = vexo::test::dataFolder() + "studio.joxp";
    makeFrame(0, 0, workspace);
    ASSERT_EQ(frame_->pageState(), 4);
    // Makes the session modified, which is why the first back command below carries 1: with 0 it
    // would ask and stay on the workspace.
    frame_->managerPage()->setAutoAdd(false);
    const auto holders = [this](Shown kind) -> const JOX::LibraryWindowHolder& {
        switch (kind) {
        case Shown::Starter:
            return frame_->starterHost()->holder();
        case Shown::Controller:
            return frame_->controllerHost()->holder();
        case Shown::Manage:
            // Leaves the switch for the return below it, so that every path through the lambda
            // returns a holder.
            break;
        }
        return frame_->manageHost()->holder();
    };
    // The controller page comes twice: first with a window that is yet to attach, then with one
    // whose timers were stopped when its page was left.
    const PageStep steps[] = {
        {"the workspace", 0, 0, Shown::Manage},
        {"back to the start page", JOX::Ids::BackFromConfig, 1, Shown::Starter},
        {"the controller page", JOX::Ids::ControllerPage, 0, Shown::Controller},
        {"back from the controller", JOX::Ids::BackFromController, 0, Shown::Starter},
        {"the controller page again", JOX::Ids::ControllerPage, 0, Shown::Controller},
    };
    for (const PageStep& step : steps) {
        SCOPED_TRACE(step.name);
        // Read before the command, so that a refresh made while the page is being shown already
        // counts.
        const int ticksBefore = windows().starter.refreshTicks;
        if (step.command != 0)
            command(step.command, step.value);
        const JOX::LibraryWindowHolder& shown = holders(step.shown);
        // A window may attach only after its page is painted, so the loop has to run before the
        // timers can be expected.
        ASSERT_TRUE(vexo::test::pumpUntil([&] { return shown.isAttached() && shown.refreshing(); }));
        for (Shown other : {Shown::Starter, Shown::Controller, Shown::Manage}) {
            if (other == step.shown)
                continue;
            // Checked without a wait: once the shown window refreshes, the others have to be quiet
            // already.
            EXPECT_FALSE(holders(other).refreshing()) << static_cast<int>(other);
            EXPECT_FALSE(holders(other).secondTimerRunning()) << static_cast<int>(other);
        }
        // The ticks are recorded for the starter window, so its two steps also show that a refresh
        // really ran and not only that a timer is on.
        if (step.shown == Shown::Starter) {
            EXPECT_TRUE(vexo::test::pumpUntil([&] { return windows().starter.refreshTicks > ticksBefore; }))
                << "shown again: refreshed";
        }
    }
}

} // namespace

// The starter's host, holder and app over the recording window library in a
// shown frame: kept values, deferred and retried attach, the refresh timer,
// host mode, and the deferral of the window's callbacks.
#include "bridge_fixture.h"

#include <bridge/starter_bridge.h>
#include <core/file/boot_log.h>
#include <timer/jox_timer.h>

#include <wx/event.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace vexo::test {
namespace {

// Puts the host into the frame without a factory, so each test decides when one arrives and which
// condition for attaching is still unmet.
class StarterBridge : public BridgeFixture {
protected:
    StarterBridge() : app(frame, JOX::DefaultStarterApp::standardCards())
    {
        // The frame owns the host as its child window, so nothing here deletes it.
        host = new JOX::SlintStarterHost(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // The host is the sizer's only item and expands, so its size follows the frame's client
        // area.
        sizer->Add(host, 1, wxEXPAND);
        frame->SetSizer(sizer);
        host->setStarterApp(&app);
    }

    bool attach()
    {
        return showAndWait([this] { return host->isAttached(); });
    }

    JOX::DefaultStarterApp app;
    JOX::SlintStarterHost* host = nullptr;
};

TEST_F(StarterBridge, ValuesSetBeforeAttachReachTheWindowOnceInTheirOrderBeforeTheFirstRefresh)
{
    // The frame is not shown yet, so having a factory alone does not attach, and the values below
    // have to be kept.
    host->setFactory(&createStarterWindow);
    JOX::DefaultSlintStarter& starter = host->holder();
    starter.setRecentSessions({{"/s/a.joxp", "a", ""}, {"/s/b.joxp", "b", ""}});
    starter.setShowMirror(true);
    starter.setHostMode(true);
    starter.setAlerts({true, true, "2.0", "At least one unit is in bootloader state"});
    starter.setVersion("v1.2");
    // Only the last value of a setter is kept: DIRECT never reaches the window.
    starter.setConnectionType("DIRECT");
    starter.setConnectionType("SERVICE");
    // This is an action and not a value, so without a window it is dropped and not replayed, as
    // checked further down.
    starter.resetWorkspaceSetupDefaults();
    // Set last but sent first after the geometry: the replay follows the holder's own order, not
    // that of the calls.
    host->setActiveView("workspace-setup");

    ASSERT_TRUE(attach());
    const std::vector<std::string> calls = windows().entries("starter");
    ASSERT_GE(calls.size(), 11u);
    EXPECT_EQ(calls[0], "registerStarterApp set");
    EXPECT_EQ(calls[1], "registerStarterApp set"); // again by create, as the contract's order wants
    EXPECT_THAT(calls[2], ::testing::StartsWith("initializeWindow parent "));
    EXPECT_THAT(std::vector<std::string>(calls.begin() + 3, calls.begin() + 12),
                ElementsAre(::testing::StartsWith("setGeometry 0,0 "), "setActiveView workspace-setup",
                            "setConnectionType SERVICE", "setVersion v1.2", "setAlerts fw new 2.0", "setHostMode true",
                            "setShowMirror true", "setRecentSessions /s/a.joxp,/s/b.joxp", "refreshGUI true"));
    EXPECT_THAT(windows().entries("starter", "resetWorkspaceSetupDefaults"), IsEmpty());
    // The holder passes host mode on to the app as well, which needs it to decide about close
    // requests.
    EXPECT_TRUE(app.hostMode());
    EXPECT_TRUE(log.has(3, "Slint Starter UI is ATTACHED"));

    // A new window after a close event gets only what is still kept: the
    // texts, alerts and sessions went with the first attach.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, host->GetId());
    // An event built by hand has no sender until one is set.
    close.SetEventObject(host);
    host->GetEventHandler()->ProcessEvent(close);
    EXPECT_FALSE(host->isAttached());
    // Cleared so that the checks below see only what the second attach sends.
    windows().journal.clear();
    host->attachSlint();
    ASSERT_TRUE(host->isAttached());
    // The second attach makes a new window instead of reusing the closed one.
    EXPECT_EQ(windows().starter.factoryCalls, 2);
    EXPECT_THAT(windows().entries("starter", "set"),
                ElementsAre(::testing::StartsWith("setGeometry"), "setHostMode true", "setShowMirror true"));
}

TEST_F(StarterBridge, AttachWaitsForANativeHandleAndIsRetriedAfterAMissingFactoryOrWindow)
{
    // Neither a factory nor a native handle is there yet; the missing factory is what gets
    // reported, and only for the first of the two calls.
    host->attachSlint();
    host->attachSlint();
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, "SlintStarterHost: no factory provided - cannot attach Slint."),
              1u)
        << "said once, however often the panel asks";
    host->setFactory(&createStarterWindow);
    host->attachSlint(); // the frame was never shown: no X11 window yet
    EXPECT_TRUE(log.has(3, "SlintStarterHost::attachSlint deferred - no native handle yet."));
    // The handle is checked before the factory is called, so a deferred attach costs no window.
    EXPECT_EQ(windows().starter.factoryCalls, 0);

    // The first factory call returns null and the second a window, so attach() succeeds only if
    // the host tries again by itself. That makes two calls in all.
    windows().starter.nullResults = 1;
    ASSERT_TRUE(attach());
    EXPECT_TRUE(log.has(1, "SlintStarterHost: factory returned null starter window."));
    EXPECT_EQ(windows().starter.factoryCalls, 2);
    EXPECT_NE(windows().starter.lastParent, nullptr);
    // The window must be embedded in the host's own native window, not in the frame's.
    EXPECT_EQ(windows().starter.lastParent, host->nativeHandle());

    // The boot log shows both factory calls and one successful attach.
    std::ifstream file(JOX::bootLogPath());
    std::stringstream text;
    text << file.rdbuf();
    // Counts how often the text occurs in the whole boot log, moving on one character after each
    // hit.
    const auto count = [&text](const std::string& line) {
        std::size_t found = 0;
        for (std::size_t at = text.str().find(line); at != std::string::npos; at = text.str().find(line, at + 1))
            ++found;
        return found;
    };
    // Two factory calls, the null one and the good one, but one line for each later step: a null
    // result stops before create. The deferred attempts never reach the first line.
    EXPECT_EQ(count("[SLINT] StarterHost::attachSlint factory (vxm_view)..."), 2u);
    EXPECT_EQ(count("[SLINT] StarterHost::attachSlint factory OK"), 1u);
    EXPECT_EQ(count("[SLINT] StarterHost::attachSlint create..."), 1u);
    EXPECT_EQ(count("[SLINT] StarterHost::attachSlint OK"), 1u);
}

// The window's create may wait for its renderer: a panel that has its
// native window but was never painted keeps the window back until right
// after its first paint, so the frame's first picture does not wait.
TEST_F(StarterBridge, AttachWaitsUntilRightAfterThePanelsFirstPaint)
{
    host->setFactory(&createStarterWindow);
    // Gives the panel its native handle without showing it, so the missing paint is the only thing
    // that still holds the attach back.
    ASSERT_TRUE(host->realizeNativeWindow());
    wxSizeEvent size(wxSize(320, 240), host->GetId());
    size.SetEventObject(host);
    // Handled at once and not queued, so the next check already sees its effect.
    host->GetEventHandler()->ProcessEvent(size);
    EXPECT_FALSE(host->isAttached()) << "a size event before the first paint";
    EXPECT_EQ(windows().starter.factoryCalls, 0);

    int paints = 0;
    bool attachedAtTheFirstPaint = false;
    // wx asks the handler bound last first, so this one sees the state before the host handles the
    // paint itself. Skip() then lets the event go on to the host.
    host->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        if (paints++ == 0)
            attachedAtTheFirstPaint = host->isAttached();
        event.Skip();
    });
    ASSERT_TRUE(attach());
    EXPECT_GE(paints, 1);
    // The flag keeps the state during the first paint only; by now the host is attached, so the
    // attach must have come after it.
    EXPECT_FALSE(attachedAtTheFirstPaint) << "the first paint waited for the window";
    EXPECT_EQ(windows().starter.factoryCalls, 1);
}

/// Idle events only for the windows that ask for them, as the manager's
/// frame sets it, while it lives.
struct IdleForMarkedWindowsOnly {
    // The member below is initialised before this body runs, so it still reads the old mode, which
    // the destructor puts back.
    IdleForMarkedWindowsOnly() { wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED); }
    ~IdleForMarkedWindowsOnly() { wxIdleEvent::SetMode(before); }
    wxIdleMode before = wxIdleEvent::GetMode();
};

// A panel whose factory arrives after its size and show events attaches at
// the next idle event, also in a program that sends idle events only to
// the windows that ask for them.
TEST_F(StarterBridge, AFactoryArrivingAfterTheShowIsTakenAtIdleAlsoWhenOnlyMarkedWindowsGetIdle)
{
    // Made before the frame is shown, so the restricted mode holds for the whole life of the shown
    // window.
    IdleForMarkedWindowsOnly mode;
    frame->Show();
    // Waits until the panel is visible and has its handle, so that the events which could have
    // attached it are past when the factory comes.
    ASSERT_TRUE(waitFor([this] { return host->IsShownOnScreen() && host->nativeHandle() != nullptr; }));
    ASSERT_FALSE(host->isAttached());
    host->setFactory(&createStarterWindow);
    EXPECT_TRUE(waitFor([this] { return host->isAttached(); })) << "no idle event reached the host";
}

TEST_F(StarterBridge, TheRefreshTimerTicksWhileAttachedAndStopsOnDestroy)
{
    host->setFactory(&createStarterWindow);
    ASSERT_TRUE(attach());
    // Ticks are calls of refreshGUI(false), which the recording window counts instead of
    // journaling. Three of them show that the timer repeats.
    ASSERT_TRUE(waitFor([this] { return windows().starter.refreshTicks >= 3; }));
    EXPECT_TRUE(host->holder().refreshing());
    EXPECT_FALSE(host->holder().secondTimerRunning()); // the window asks for no periodic work

    host->holder().destroy();
    EXPECT_FALSE(host->holder().refreshing());
    // Destroying must leave no timer interval behind, or it would go on ticking for a destroyed
    // window.
    EXPECT_EQ(JOX::JOXTimer::activeIntervals(false), 0u);
    EXPECT_THAT(windows().entries("starter", "destroyWindow"), ElementsAre("destroyWindow"));
    // The window object stays until the holder goes.
    EXPECT_EQ(windows().liveWindows, 1);
}

TEST_F(StarterBridge, AWindowThatRefusesIsNotAskedAgainAndTheSettersKeepTheirValues)
{
    host->setFactory(&createStarterWindow);
    windows().starter.refuseInit = true;
    // attach() succeeds although the window refused: the host regards its one attempt as made,
    // which keeps it from asking again.
    ASSERT_TRUE(attach());
    EXPECT_TRUE(log.has(1, "Starter window initializeWindow() failed."));
    EXPECT_FALSE(host->holder().isAttached());
    // The refused window takes no setters, so the holder keeps the value for a later create.
    host->holder().setVersion("v9");
    // A new size, a new layout and a direct attach call are all chances to try again; the factory
    // count must stay at 1.
    frame->SetSize(wxSize(700, 500));
    frame->Layout();
    host->attachSlint();
    EXPECT_EQ(windows().starter.factoryCalls, 1);
    EXPECT_THAT(windows().entries("starter", "resizeWindow"), IsEmpty());

    // A DPI change still reaches the window that failed.
    wxDPIChangedEvent dpi(wxSize(96, 96), wxSize(192, 192));
    dpi.SetEventObject(host);
    host->GetEventHandler()->ProcessEvent(dpi);
    EXPECT_EQ(windows().entries("starter", "setScaleFactor").size(), 1u);

    // The kept version is sent once a later create succeeds.
    windows().starter.refuseInit = false;
    // Zero for width, height and scale selects the defaults, journaled below as 1200x800 at scale
    // 1.
    host->holder().create(host->nativeHandle(), 0, 0, 0);
    EXPECT_THAT(windows().entries("starter", "setVersion"), ElementsAre("setVersion v9"));
    EXPECT_THAT(windows().entries("starter", "initializeWindow").back(), ::testing::EndsWith(" 1200x800 @1"));
}

TEST_F(StarterBridge, SizeEventsResizeTheAttachedWindowToThePanel)
{
    host->setFactory(&createStarterWindow);
    ASSERT_TRUE(attach());
    // The client size is set because the host fills exactly that area; the frame's outer size
    // would include its borders.
    frame->SetClientSize(wxSize(500, 300));
    ASSERT_TRUE(waitFor([this] { return !windows().entries("starter", "resizeWindow 500x300").empty(); }));
    // The holder remembers the new size besides passing it on to the window.
    EXPECT_FLOAT_EQ(host->holder().width(), 500.0f);
    EXPECT_FLOAT_EQ(host->holder().height(), 300.0f);
}

TEST_F(StarterBridge, HostModeBeforeAttachIsReplayedOnlyWhenTrue)
{
    // The cases use a holder of their own without a host, so the value is set while there is
    // surely no window.
    struct Case {
        const char* name;
        bool hostMode;
        bool withApp;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"true with app", true, true, {"setHostMode true"}},
        {"false with app", false, true, {}},
        {"true without app", true, false, {"setHostMode true"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The journal is shared by all cases, and an earlier entry would count for the next one.
        resetWindowLibrary();
        // Declared before the holder, so it is destroyed after the holder that points to it.
        JOX::DefaultStarterApp localApp(frame, {});
        JOX::DefaultSlintStarter starter;
        if (c.withApp)
            starter.setApp(&localApp);
        // No window is set yet, so the value can only be kept; the app, if there is one, learns it
        // at once.
        starter.setHostMode(c.hostMode);
        EXPECT_EQ(starter.hostMode(), c.hostMode);
        EXPECT_EQ(localApp.hostMode(), c.withApp && c.hostMode);
        starter.setWindow(createStarterWindow());
        frame->Show();
        ASSERT_TRUE(waitFor([this] { return host->nativeHandle() != nullptr; }));
        // The fixture's host only lends its native handle as parent; it has no factory and makes
        // no window itself.
        starter.create(host->nativeHandle(), 100, 100, 1);
        // A kept false is not sent, so that case expects an empty list.
        EXPECT_EQ(windows().entries("starter", "setHostMode"), c.sent);
        starter.destroy();
    }
}

TEST_F(StarterBridge, CardClicksBecomeFrameCommandsAfterTheCallbackReturns)
{
    app.onCardClicked("manager");
    // Ids are compared with their case, so this one matches no card: it is logged and makes no
    // command.
    app.onCardClicked("Manager");
    app.onCardClicked("support");
    EXPECT_THAT(frame->commands, IsEmpty()); // nothing inside the window's call
    // Three clicks but two commands, in the order of the clicks.
    ASSERT_TRUE(waitFor([this] { return frame->commands.size() == 2; }));
    EXPECT_THAT(frame->commands, ElementsAre(6004, 6007));
    EXPECT_TRUE(log.has(3, "DefaultStarterApp: unknown card id 'Manager' - ignoring."));

    // Without a frame there is nowhere to send a command, so the click ends in an error line.
    JOX::DefaultStarterApp orphan(nullptr, JOX::DefaultStarterApp::standardCards());
    orphan.onCardClicked("config");
    EXPECT_TRUE(log.has(1, "DefaultStarterApp::onCardClicked with null frame (id: config)"));
}

TEST_F(StarterBridge, HooksRunDeferredWithTheHookAndArgumentsOfTheirCallback)
{
    std::vector<std::string> ran;
    // The flags are written as letters, a capital for true: true, false, true gives "DaC".
    app.createWorkspaceHook = [&](const std::string& name, bool d, bool a, bool c) {
        ran.push_back("create " + name + (d ? " D" : " d") + (a ? "A" : "a") + (c ? "C" : "c"));
    };
    app.alertActionHook = [&](const std::string& kind, const std::string& action) {
        ran.push_back("alert " + kind + " " + action);
    };
    app.openRecentSessionHook = [&](const std::string& path) { ran.push_back("first " + path); };
    {
        // The name changes and goes out of scope before the hook runs. The expected "Live set"
        // proves that the callback queued a copy.
        std::string name = "Live set";
        app.onCreateWorkspace(name, true, false, true);
        name = "changed";
    }
    app.onOpenRecentSession("/s/a.joxp");
    // Replaced after the click but before the queue runs. The click still reaches the first hook,
    // so the hook is taken at the time of the callback.
    app.openRecentSessionHook = [&](const std::string& path) { ran.push_back("second " + path); };
    app.onAlertAction("firmware", "upgrade");
    app.onOpenWorkspace(); // empty hook: queued, does nothing
    // Adds nothing to the list, which is why three entries are expected from five calls.
    app.onNavClicked("applications");
    EXPECT_THAT(ran, IsEmpty());
    ASSERT_TRUE(waitFor([&] { return ran.size() == 3; }));
    EXPECT_THAT(ran, ElementsAre("create Live set DaC", "first /s/a.joxp", "alert firmware upgrade"));
}

TEST_F(StarterBridge, TheCloseRequestClosesTheFrameOnlyInHostMode)
{
    // Host mode is still off here, so this request must have no effect even once the queue runs.
    app.onCloseRequested();
    host->holder().setHostMode(true);
    app.onCloseRequested();
    ASSERT_TRUE(waitFor([this] { return frame->closeRequests == 1; }));
    // Gives a wrongly queued second request the chance to arrive before the count is checked
    // again.
    frame->Show();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(frame->closeRequests, 1);
}

TEST_F(StarterBridge, ACallbackQueuedOnAWindowThatIsGoneNeverRuns)
{
    // A panel of its own serves as the app's target, so it can go while the frame lives on.
    auto* target = new wxPanel(frame);
    JOX::DefaultStarterApp panelApp(target, {});
    int runs = 0;
    panelApp.openWorkspaceHook = [&runs] { ++runs; };
    panelApp.onOpenWorkspace();
    // A child window is deleted at once, and its pending events go with it.
    target->Destroy();
    // The two hooks add different amounts: 10 means that only this one ran, 11 that the dead
    // panel's hook ran too.
    app.startMirrorHook = [&runs] { runs += 10; };
    // Queued last, so once it has run, the turn of the first callback is over.
    app.onStartMirrorSession(); // queued after it, on the frame
    ASSERT_TRUE(waitFor([&] { return runs != 0; }));
    EXPECT_EQ(runs, 10);
}

// A link the window could not open is said to the user, over the frame,
// with what to do and the link itself.
TEST_F(StarterBridge, ALinkNotOpenedIsSaidInAMessageOverTheFrame)
{
    struct Case {
        const char* name;
        bool refused;
        const char* says;
    };
    for (const Case& c : {Case{"no opener", false, "no program to open links (xdg-open) could be started"},
                          Case{"refused", true, "only http, https and mailto links are"}}) {
        SCOPED_TRACE(c.name);
        // The message is deferred like the other callbacks, so the pending events have to be
        // processed inside the macro, where the expected dialog is answered.
        wxTEST_DIALOG(
            {
                app.onLinkNotOpened("https://lorvenix.example/faq", c.refused);
                wxTheApp->ProcessPendingEvents();
            },
            ExpectDialog<wxMessageDialog>(wxID_OK, [&](wxMessageDialog* box) {
                EXPECT_THAT(box->GetMessage().utf8_string(), ::testing::HasSubstr(c.says));
                EXPECT_THAT(box->GetMessage().utf8_string(), ::testing::HasSubstr("https://lorvenix.example/faq"));
            }));
    }
}

} // namespace
} // namespace vexo::test

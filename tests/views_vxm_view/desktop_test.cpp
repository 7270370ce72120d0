// The programs' frame on a desktop, on the bare server and under a
// reparenting window manager: its start page is part of the frame (one
// top-level window, moving with it), a page shown again is drawn whole, a
// click in a text field gives it the keys, and a window whose interpreter
// dies comes back. The frame is built as VexoManager and VexoHost build it,
// with the real windows of libvxm_view.so; what is checked is what a user
// sees on the screen.
#include "program_frame.h"
#include "x_desktop.h"
#include "x_parent.h"

#include <views_vxm_view/starter_view.h>

#include <manager_ui/event_ids.h>
#include <manager_ui/joxsa.h>

#include <bridge/controller_bridge.h>
#include <bridge/starter_bridge.h>
#include <bridge/ui_loop_timers.h>

#include <os/child_process.h>

#include <test_support/log_capture.h>
#include <test_support_wx/wx_testing.h>

#include <slint/bridge_client.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace vexo::test {
namespace {

/// The pixels of a window: the same picture twice, 250 ms apart, with more
/// than a plain background in it.
constexpr std::size_t drawnColours = 20;

void runXdotool(std::vector<std::string> arguments)
{
    auto child = vexo::os::ChildProcess::spawn({"xdotool", std::move(arguments), std::nullopt, true});
    if (child.started())
        (void)child.wait();
}

class DesktopWindows : public ::testing::Test {
protected:
    void TearDown() override { destroyProgramFrame(frame_); }

    /// The frame with its start page shown and drawn: the view, or null.
    StarterView* startFrame(JOX::Flavour flavour)
    {
        // The pointer rests off the frame (the server puts it at the
        // screen's centre, over a card that then shows its hover look).
        runXdotool({"mousemove", "1279", "1023"});
        frame_ = makeProgramFrame(flavour);
        if (frame_ == nullptr)
            return nullptr;
        JOX::SlintStarterHost* host = frame_->starterHost();
        if (!pumpUntil([&] { return host->isAttached(); }, std::chrono::seconds(30)))
            return nullptr;
        auto* view = dynamic_cast<StarterView*>(host->holder().window().get());
        if (view == nullptr || !pumpUntil([&] { return view->getHWND() != nullptr; }, std::chrono::seconds(30)))
            return nullptr;
        return view;
    }
    JOX::JOXSA& frame() { return *frame_; }

    /// What the start page's panel shows now, of the part on the screen.
    XPicture panelPicture()
    {
        wxWindow* panel = frame_->starterHost();
        const wxRect onScreen =
            wxRect(panel->GetScreenPosition(), panel->GetClientSize()).Intersect(wxRect(wxGetDisplaySize()));
        return xPicture(onScreen.x, onScreen.y, onScreen.width, onScreen.height);
    }
    /// The panel's picture once the window in it is drawn and at rest.
    XPicture settledPanelPicture()
    {
        XPicture last;
        XPicture now;
        pumpUntil(
            [&] {
                last = now;
                pumpFor(std::chrono::milliseconds(250));
                now = panelPicture();
                return now.colours() > drawnColours && now.differences(last) == 0;
            },
            std::chrono::seconds(30));
        return now;
    }
    /// Once the panel shows `expected` again: "" (else how many pixels
    /// still differ, and the first of them).
    std::string differencesOnceShown(const XPicture& expected, std::chrono::seconds deadline = std::chrono::seconds(10))
    {
        XPicture now;
        if (pumpUntil([&] { return (now = panelPicture()).differences(expected) == 0; }, deadline))
            return {};
        return std::to_string(now.differences(expected)) + " pixels, the first at " + now.firstDifference(expected);
    }
    unsigned long panelWindow() const
    {
        return reinterpret_cast<unsigned long>(frame_->starterHost()->nativeHandle());
    }
    /// The top-level windows of this program and of its interpreter
    /// processes, as a window manager (or the bare server) sees them.
    std::size_t topLevelWindows(int interpreter)
    {
        return xTopLevelsOf(static_cast<int>(::getpid())) + xTopLevelsOf(interpreter);
    }
    void postCommand(int id)
    {
        wxCommandEvent command(wxEVT_BUTTON, id);
        frame_->onCommand(command);
    }
    /// The screen point of the SETTINGS card of the applications page: third
    /// column, first row, right of the 264 px navigation and below the 48 px
    /// header.
    wxPoint settingsCard()
    {
        const wxPoint at = frame_->starterHost()->GetScreenPosition();
        const wxSize size = frame_->starterHost()->GetClientSize();
        const double cardWidth = (size.x - 264 - 104) / 3.0;
        const double cardHeight = (size.y - 48 - 202) / 3.0;
        return {at.x + 264 + static_cast<int>(32 + 2 * (cardWidth + 20) + cardWidth / 2),
                at.y + 48 + static_cast<int>(130 + cardHeight / 2)};
    }
    bool windowShows(StarterView& view, const char* name, const slint::Json& expected)
    {
        return pumpUntil([&] { return view.root()->fetch(name).dump() == expected.dump(); },
                         std::chrono::seconds(20));
    }

    LogCapture log_;
    std::unique_ptr<JOX::UiLoopTimers> timers_ = std::make_unique<JOX::UiLoopTimers>();
    JOX::JOXSA* frame_ = nullptr;
};

struct FlavourCase {
    const char* name;
    JOX::Flavour flavour;
};

class EveryProgram : public DesktopWindows, public ::testing::WithParamInterface<FlavourCase> {};

// One window per program for the window manager: the start page is not a
// top-level of its own (no frame, taskbar entry or place of its own).
TEST_P(EveryProgram, HasOneTopLevelWindow)
{
    StarterView* view = startFrame(GetParam().flavour);
    ASSERT_NE(view, nullptr) << "the start page never showed";
    ASSERT_GT(settledPanelPicture().colours(), drawnColours) << "the start page was never drawn in the frame";
    const int interpreter = view->root()->bridgePid();
    EXPECT_TRUE(pumpUntil([&] { return topLevelWindows(interpreter) == 1; }, std::chrono::seconds(10)))
        << topLevelWindows(interpreter) << " top-level windows";
    EXPECT_EQ(xTopLevelsOf(interpreter), 0u) << "the interpreter's window is a top-level";
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryProgram,
                         ::testing::Values(FlavourCase{"VexoManager", JOX::Flavour::Manager},
                                           FlavourCase{"VexoHost", JOX::Flavour::Host}),
                         [](const ::testing::TestParamInfo<FlavourCase>& info) { return info.param.name; });

TEST_F(DesktopWindows, TheStartPageStaysInsideTheFrameWhenTheFrameMoves)
{
    ASSERT_NE(startFrame(JOX::Flavour::Manager), nullptr);
    const XPicture shown = settledPanelPicture();
    ASSERT_GT(shown.colours(), drawnColours) << "the start page was never drawn in the frame";
    const wxPoint before = frame().starterHost()->GetScreenPosition();
    frame().Move(frame().GetPosition() + wxPoint(100, 30));
    ASSERT_TRUE(pumpUntil([&] { return frame().starterHost()->GetScreenPosition() != before; }))
        << "the frame did not move";
    EXPECT_EQ(differencesOnceShown(shown), "") << "pixels of the moved frame's panel that are not the start page's";
}

struct ShownAgainCase {
    const char* name;
    /// Hides the start page (or the frame) and shows it again.
    std::function<void(DesktopWindows&, JOX::JOXSA&)> hideAndShow;
};

// The server keeps no pixels of a window that is not shown: whatever shows
// it again, its whole picture must come back at once.
TEST_F(DesktopWindows, AStartPageShownAgainIsDrawnWhole)
{
    ASSERT_NE(startFrame(JOX::Flavour::Manager), nullptr);
    const XPicture fresh = settledPanelPicture();
    ASSERT_GT(fresh.colours(), drawnColours) << "the start page was never drawn in the frame";
    const ShownAgainCase cases[] = {
        {"BACK from the controller page",
         [this](DesktopWindows&, JOX::JOXSA& f) {
             postCommand(JOX::Ids::ControllerPage);
             ASSERT_TRUE(pumpUntil([&] { return f.controllerHost()->isAttached() && !f.starterHost()->IsShownOnScreen(); }));
             pumpFor(std::chrono::milliseconds(500));
             postCommand(JOX::Ids::BackFromController);
         }},
        {"minimised and restored",
         [this](DesktopWindows&, JOX::JOXSA&) {
             const unsigned long top = xTopLevelOf(panelWindow());
             xMinimise(top);
             ASSERT_TRUE(pumpUntil([&] { return !xViewable(top); })) << "not minimised";
             pumpFor(std::chrono::milliseconds(300));
             xRestore(top);
             ASSERT_TRUE(pumpUntil([&] { return xViewable(top); })) << "not restored";
         }},
        {"a window over it closed",
         [](DesktopWindows&, JOX::JOXSA& f) {
             auto* cover = new wxFrame(&f, wxID_ANY, "cover", f.starterHost()->GetScreenPosition() + wxPoint(100, 100),
                                       wxSize(500, 400), wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT);
             cover->SetBackgroundColour(*wxWHITE);
             cover->Show();
             pumpFor(std::chrono::milliseconds(500));
             cover->Destroy();
         }},
    };
    for (const ShownAgainCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.hideAndShow(*this, frame());
        if (HasFatalFailure())
            return;
        EXPECT_EQ(differencesOnceShown(fresh), "") << "pixels that are not the freshly shown page's";
    }
}

/// The name the create panel hands on.
struct CreatedName : JOX::IStarterApp {
    void onCardClicked(const std::string&) override {}
    void onCreateWorkspace(const std::string& entered, bool, bool, bool) override { name = entered; }
    std::string name;
};

// The workspace setup of VexoHost opens with its name field: a click in it
// must give it the keys a user types next (the window manager gives the
// keyboard to the frame only).
TEST_F(DesktopWindows, KeysTypedAfterAClickLandInTheTextField)
{
    StarterView* view = startFrame(JOX::Flavour::Host);
    ASSERT_NE(view, nullptr);
    ASSERT_GT(settledPanelPicture().colours(), drawnColours);
    const auto hwnd = reinterpret_cast<unsigned long>(view->getHWND());
    const wxPoint at = frame().starterHost()->GetScreenPosition();
    const wxSize size = frame().starterHost()->GetClientSize();
    // The NAME field of the create panel, "Untitled" at first: centred
    // across the page, 40 px tall from 429 px below the page's top (the
    // header, the panel's title, text and three option rows above it).
    heldClick(at.x + size.x / 2, at.y + 449);
    EXPECT_TRUE(pumpUntil([&] { return xFocusWindow() == hwnd; }, std::chrono::seconds(5)))
        << "the keyboard stayed with window " << std::hex << xFocusWindow();
    runXdotool({"key", "End"});
    runXdotool({"type", "--delay", "30", "abc"});
    runXdotool({"key", "BackSpace"});
    // CREATE WORKSPACE, below the field, hands on what the field holds.
    CreatedName created;
    frame().starterHost()->setStarterApp(&created);
    heldClick(at.x + size.x / 2, at.y + 522);
    EXPECT_TRUE(pumpUntil([&] { return !created.name.empty(); })) << "CREATE WORKSPACE was not pressed";
    EXPECT_EQ(created.name, "Untitledab") << "the keys did not land in the field";
}

// A window whose interpreter is killed comes back by itself with what its
// holder kept, and the page works as before: its cards lead on.
TEST_F(DesktopWindows, AKilledInterpreterComesBackWithItsStateAndItsWayOn)
{
    StarterView* view = startFrame(JOX::Flavour::Manager);
    ASSERT_NE(view, nullptr);
    // What the holder was told (the frame sets the version once).
    frame().starterHost()->holder().setVersion("v99.1.2");
    ASSERT_TRUE(windowShows(*view, "version", slint::Json("v99.1.2")));
    const XPicture fresh = settledPanelPicture();
    const int killed = view->root()->bridgePid();
    ASSERT_GT(killed, 0);
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    EXPECT_TRUE(pumpUntil(
        [&] {
            const int now = view->root()->bridgePid();
            return now > 0 && now != killed;
        },
        std::chrono::seconds(5)))
        << "no new interpreter";
    EXPECT_EQ(differencesOnceShown(fresh), "") << "the page did not come back as it was";
    EXPECT_TRUE(windowShows(*view, "version", slint::Json("v99.1.2")));
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(killed))) << "the killed process was not reaped";
    const wxPoint card = settingsCard();
    const auto settingsShown = [&] { return frame().settingsPage() != nullptr && frame().settingsPage()->IsShown(); };
    for (int press = 0; press < 3 && !settingsShown(); ++press) {
        heldClick(card.x, card.y);
        pumpUntil(settingsShown, std::chrono::seconds(4));
    }
    EXPECT_TRUE(settingsShown()) << "the restarted page's SETTINGS card leads nowhere";
}


// Killed again and again, the window stays down after its restarts: the
// panel says so (drawn by the frame itself) and TRY AGAIN brings it back.
TEST_F(DesktopWindows, AnInterpreterThatKeepsDyingLeavesAMessageAndTryAgainBringsItBack)
{
    StarterView* view = startFrame(JOX::Flavour::Manager);
    ASSERT_NE(view, nullptr);
    const XPicture fresh = settledPanelPicture();
    JOX::SlintStarterHost& host = *frame().starterHost();
    for (int kill = 0; kill < 4 && host.shownMessage().empty(); ++kill) {
        const int pid = view->root()->bridgePid();
        ASSERT_GT(pid, 0) << "no interpreter to kill";
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        pumpUntil([&] { return view->root()->bridgePid() != pid; }, std::chrono::seconds(5));
    }
    ASSERT_TRUE(pumpUntil([&] { return !host.shownMessage().empty(); }, std::chrono::seconds(5)));
    EXPECT_THAT(host.shownMessage(), ::testing::HasSubstr("stopped (killed by signal 9)"));
    EXPECT_GT(settledPanelPicture().differences(fresh), 0u) << "the panel still shows the page";
    host.tryAgain();
    EXPECT_EQ(differencesOnceShown(fresh), "") << "TRY AGAIN did not bring the page back";
    EXPECT_EQ(host.shownMessage(), "");
}

struct StartCase {
    const char* name;
    const char* variable;
    std::function<std::string()> value;
    const char* says;
};

/// A share folder like the build's, whose start page markup does not
/// compile.
std::string brokenShare()
{
    namespace fs = std::filesystem;
    const fs::path share = slint::findShareFolder();
    const fs::path copy = fs::path(std::getenv("VEXO_DATA_DIR")) / "broken-share";
    fs::create_directories(copy);
    for (const char* item : {"bridge.mjs", "node_modules", "package.json", "fonts", "fleet_view"})
        fs::create_symlink(fs::canonical(share / item), copy / item);
    fs::copy(fs::canonical(share / "vxm_view"), copy / "vxm_view", fs::copy_options::recursive);
    std::ofstream(copy / "vxm_view" / "starter" / "starter_app.slint", std::ios::app) << "\nthis is not markup {\n";
    return copy.string();
}

class StartProblems : public DesktopWindows, public ::testing::WithParamInterface<StartCase> {};

// A start page that cannot be shown says why on the frame's panel, once in
// the log, instead of an empty frame.
TEST_P(StartProblems, AreSaidOnThePanelAndOnceInTheLog)
{
    const StartCase& c = GetParam();
    ::setenv(c.variable, c.value().c_str(), 1);
    frame_ = makeProgramFrame(JOX::Flavour::Manager);
    ASSERT_NE(frame_, nullptr);
    JOX::SlintStarterHost& host = *frame().starterHost();
    ASSERT_TRUE(pumpUntil([&] { return !host.shownMessage().empty(); }, std::chrono::seconds(30)))
        << "the panel says nothing";
    EXPECT_THAT(host.shownMessage(), ::testing::HasSubstr(c.says));
    EXPECT_GT(settledPanelPicture().colours(), 2u) << "no message to be seen";
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(LogCapture::count(log_.lines(), 1, "start page: " + host.shownMessage()), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, StartProblems,
    ::testing::Values(StartCase{"NodeMissing", "VEXO_NODE", [] { return std::string("/nonexistent/node"); },
                                "node, the program that draws its window, was not found"},
                      StartCase{"MarkupBroken", "VEXO_SLINT_SHARE", brokenShare, "does not compile"},
                      StartCase{"WindowsOff", "VEXO_SLINT_BRIDGE", [] { return std::string("0"); },
                                "Windows are off"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

} // namespace
} // namespace vexo::test

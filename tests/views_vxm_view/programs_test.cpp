// The starter window in the programs' frame, end to end: the frame built as
// VexoManager and VexoHost build it, its start page embedding the real
// window of libvxm_view.so through the window bridge, units simulated in
// this process, input as a user gives it.
#include "program_frame.h"
#include "x_parent.h"

#include <views_vxm_view/starter_view.h>

#include <manager_ui/joxsa.h>
#include <manager_pages/joxsa_settings.h>

#include <bridge/starter_bridge.h>
#include <bridge/ui_loop_timers.h>

#include <test_support_wx/wx_testing.h>

#include <wx/app.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexo::test {
namespace {

using JOX::views::StarterApp;

class StarterInFrame : public ::testing::Test {
protected:
    void TearDown() override
    {
        destroyProgramFrame(frame_);
    }

    JOX::JOXSA* makeFrame(JOX::Flavour flavour)
    {
        frame_ = makeProgramFrame(flavour);
        return frame_;
    }

    /// The view the start page's host attached, once it is on screen.
    StarterView* shownStarter()
    {
        JOX::SlintStarterHost* host = frame_->starterHost();
        if (!pumpUntil([&] { return host->isAttached(); }, std::chrono::seconds(30)))
            return nullptr;
        auto* view = dynamic_cast<StarterView*>(host->holder().window().get());
        if (view == nullptr)
            return nullptr;
        const bool shown = pumpUntil(
            [&] {
                const auto hwnd = reinterpret_cast<unsigned long>(view->getHWND());
                return hwnd != 0 && xWindowState(hwnd).viewable;
            },
            std::chrono::seconds(30));
        return shown ? view : nullptr;
    }

    /// The screen point `at` gives for the starter window once the window
    /// covers its panel exactly and is the one a click at that point
    /// reaches: the window is laid over the panel, resized and raised after
    /// it is mapped, and other views' windows are made beside it. Nullopt
    /// when that never happens.
    std::optional<wxPoint> pointOnSettledWindow(StarterView& view,
                                                const std::function<wxPoint(const XWindowState&)>& at)
    {
        const auto hwnd = reinterpret_cast<unsigned long>(view.getHWND());
        wxWindow* panel = frame_->starterHost();
        std::optional<wxPoint> point;
        XWindowState last;
        const bool settled = pumpUntil(
            [&] {
                last = xWindowState(hwnd);
                const wxPoint place = panel->GetScreenPosition();
                const wxSize size = panel->GetClientSize();
                if (last.x != place.x || last.y != place.y || last.width != size.x || last.height != size.y)
                    return false;
                const wxPoint p = at(last);
                if (xWindowAt(p.x, p.y) != hwnd)
                    return false;
                point = p;
                return true;
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(settled) << "window " << last.width << "x" << last.height << " at " << last.x << "," << last.y
                             << ", panel " << panel->GetClientSize().x << "x" << panel->GetClientSize().y << " at "
                             << panel->GetScreenPosition().x << "," << panel->GetScreenPosition().y;
        return settled ? point : std::nullopt;
    }

    /// The window's own value of a root property, once it equals `expected`.
    bool windowShows(StarterView& view, const char* name, const slint::Json& expected)
    {
        return pumpUntil([&] { return view.root()->fetch(name).dump() == expected.dump(); },
                         std::chrono::seconds(20));
    }

    std::unique_ptr<JOX::UiLoopTimers> timers_ = std::make_unique<JOX::UiLoopTimers>();
    JOX::JOXSA* frame_ = nullptr;
};

TEST_F(StarterInFrame, ManagerStartPageShowsTheRealWindowOverItsPanel)
{
    makeFrame(JOX::Flavour::Manager);
    StarterView* view = shownStarter();
    ASSERT_NE(view, nullptr) << "the start page never showed the starter window of libvxm_view.so";
    const XWindowState window = xWindowState(reinterpret_cast<unsigned long>(view->getHWND()));
    const wxPoint panel = frame_->startPageContainer()->GetScreenPosition();
    EXPECT_TRUE(pumpUntil([&] {
        const XWindowState now = xWindowState(reinterpret_cast<unsigned long>(view->getHWND()));
        return now.x == panel.x && now.y == panel.y;
    })) << "window at " << window.x << "," << window.y << ", panel at " << panel.x << "," << panel.y;
    EXPECT_TRUE(windowShows(*view, "active-view", slint::Json("applications")));
    EXPECT_TRUE(windowShows(*view, "host-mode", slint::Json(false)));
}

TEST_F(StarterInFrame, TickShowsTheConnectionTypeAndANewListShowsItsRows)
{
    makeFrame(JOX::Flavour::Manager);
    StarterView* view = shownStarter();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(windowShows(*view, "connection-type", slint::Json("DIRECT")));

    frame_->starterHost()->holder().setRecentSessions(
        {{"/home/user/a.joxp", "a", "2026-12-01 10:00:00"}, {"/home/user/b.joxp", "b", ""}});
    EXPECT_TRUE(windowShows(*view, "recent-session-count", slint::Json(2)));
    const slint::Json rows = view->root()->fetch("recent-sessions");
    ASSERT_EQ(rows.asArray().size(), 2u) << rows.dump();
    const slint::Json* name = rows.asArray()[0].find("name");
    const slint::Json* path = rows.asArray()[1].find("path");
    ASSERT_TRUE(name != nullptr && path != nullptr) << rows.dump();
    EXPECT_EQ(name->asString(), "a");
    EXPECT_EQ(path->asString(), "/home/user/b.joxp");
}

// At rest the start page's refresh sleeps (its window has nothing to do
// between changes); a value set meanwhile still reaches the window, and a
// new size wakes the refresh, which sleeps again once the window has
// nothing left to do.
TEST_F(StarterInFrame, AtRestTheRefreshSleepsAndChangesStillReachTheWindow)
{
    makeFrame(JOX::Flavour::Manager);
    StarterView* view = shownStarter();
    ASSERT_NE(view, nullptr);
    JOX::DefaultSlintStarter& holder = frame_->starterHost()->holder();
    ASSERT_TRUE(pumpUntil([&] { return holder.refreshAsleep(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(windowShows(*view, "connection-type", slint::Json("DIRECT")));

    holder.setConnectionType("NETWORK");
    EXPECT_TRUE(windowShows(*view, "connection-type", slint::Json("NETWORK")));

    // What the host does on a size event: the window's adapter gets a
    // repaint pending, which wakes the holder's refresh at once.
    const wxSize size = frame_->starterHost()->GetClientSize();
    view->resizeWindow(size.x, size.y);
    EXPECT_FALSE(holder.refreshAsleep()) << "a new size did not wake the refresh";
    EXPECT_TRUE(pumpUntil([&] { return holder.refreshAsleep(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(view->hasRefreshWork());
}

TEST_F(StarterInFrame, ClickOnTheSettingsCardOpensTheSettingsPage)
{
    makeFrame(JOX::Flavour::Manager);
    StarterView* view = shownStarter();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(windowShows(*view, "active-view", slint::Json("applications")));
    // The SETTINGS card: third column, first row of the applications page,
    // right of the 264 px navigation and below the 48 px header.
    double cardHeight = 0;
    const auto card = pointOnSettledWindow(*view, [&](const XWindowState& window) {
        const double cardWidth = (window.width - 264 - 104) / 3.0;
        cardHeight = (window.height - 48 - 202) / 3.0;
        return wxPoint(window.x + 264 + static_cast<int>(32 + 2 * (cardWidth + 20) + cardWidth / 2),
                       window.y + 48 + static_cast<int>(130 + cardHeight / 2));
    });
    ASSERT_TRUE(card.has_value());
    ASSERT_GT(cardHeight, 20.0);
    // A press can reach the interpreter before its fresh window takes input
    // (seen under load); the card is then pressed again, as a user would.
    const auto settingsShown = [&] { return frame_->settingsPage() != nullptr && frame_->settingsPage()->IsShown(); };
    for (int press = 0; press < 5 && !settingsShown(); ++press) {
        heldClick(card->x, card->y);
        pumpUntil(settingsShown, std::chrono::seconds(4));
    }
    EXPECT_TRUE(settingsShown())
        << "clicked at " << card->x << "," << card->y << "; the window shows "
        << view->root()->fetch("active-view").dump();
}

TEST_F(StarterInFrame, HostOpensOnWorkspaceSetupInHostModeAndCloseEndsIt)
{
    makeFrame(JOX::Flavour::Host);
    StarterView* view = shownStarter();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(windowShows(*view, "host-mode", slint::Json(true)));
    EXPECT_TRUE(windowShows(*view, "active-view", slint::Json("workspace-setup")));
    pumpFor(std::chrono::milliseconds(800));
    const XWindowState window = xWindowState(reinterpret_cast<unsigned long>(view->getHWND()));
    // CLOSE: the footer's left button, 100 x 36 at 16 px from the left,
    // centred in the 56 px footer at the window's bottom.
    bool destroyed = false;
    frame_->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == frame_)
            destroyed = true;
        event.Skip();
    });
    heldClick(window.x + 16 + 50, window.y + window.height - 28);
    EXPECT_TRUE(pumpUntil([&] {
        wxTheApp->ProcessIdle();
        return destroyed;
    }, std::chrono::seconds(20))) << "CLOSE did not end the host";
    if (destroyed)
        frame_ = nullptr;
}

} // namespace
} // namespace vexo::test

// The starter view with real windows: frame_view's adapters over a panel on
// the test's Xvfb and the markup run by the interpreter.
#include "x_parent.h"

#include <views_vxm_view/starter_view.h>
#include <views_vxm_view/session_entry.h>

#include <frame_view/app_view.h>
#include <frame_view/builtin_event_loop.h>
#include <frame_view/window_adapter.h>

#include <test_support_slint/slint_contract.h>
#include <test_support_slint/slint_screen.h>

#include <gtest/gtest.h>

#include <map>

namespace vexo::test {
namespace {

using JOX::views::SessionEntry;
using JOX::views::StarterApp;
using JOX::views::WorkspaceSetup;

// Runs views against a real X parent window. The views are locals of the tests, so they are gone
// before this fixture is torn down.
class StarterWindowTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the loop's address is good. It is set
    // before a test creates its first view.
    StarterWindowTest() { WindowAdapterFactory::setEventLoop(&loop); }
    ~StarterWindowTest() override
    {
        // Windows are hidden first, then the platform goes, and the loop is cleared last, so
        // nothing is left using a loop that was taken away. The members still exist while this
        // body runs.
        slint::ComponentBase::hide_all_windows();
        AppView::unregisterSlintPlatform();
        WindowAdapterFactory::setEventLoop(nullptr);
    }
    // The program's UI loop as the tests run it: the built-in loop.
    JOX::BuiltinEventLoop loop;
    SlintScreen screen;
    XParent parent{40, 40, 640, 480};
};

TEST_F(StarterWindowTest, SecondInitializeWindowLeavesOneWindow)
{
    StarterView view;
    ASSERT_TRUE(view.initializeWindow(parent.handle(), 640, 480, 1.0f));
    view.setGeometry(0, 0, 640, 480);
    // The windows are found by the process that owns them. A second initializeWindow starts
    // another process, so the two pids tell the old window from the new one.
    const int first = view.root()->bridgePid();
    ASSERT_TRUE(pumpUntil([&] { return screen.windowsOf(first).size() == 1; })) << "first window never shown";

    ASSERT_TRUE(view.initializeWindow(parent.handle(), 640, 480, 1.0f));
    view.setGeometry(0, 0, 640, 480);
    const int second = view.root()->bridgePid();
    ASSERT_NE(first, second);
    // Both conditions are polled together, since the new window may appear before the old one has
    // left the screen.
    EXPECT_TRUE(pumpUntil([&] { return screen.windowsOf(second).size() == 1 && screen.windowsOf(first).empty(); }))
        << "the first window is still on screen";
    // The handle can arrive after the window is on screen, so it is waited for before the
    // comparison.
    EXPECT_TRUE(pumpUntil([&] { return view.getHWND() != nullptr; }));
    EXPECT_EQ(reinterpret_cast<unsigned long>(view.getHWND()), screen.windowsOf(second).at(0));
    view.destroyWindow();
    EXPECT_TRUE(pumpUntil([&] { return screen.windowsOf(second).empty(); }));
}

struct InitialValue {
    const char* name;
    slint::Json value;
};

TEST_F(StarterWindowTest, FreshWindowStartsOnTheApplicationsPageWithNothingSet)
{
    StarterView view;
    ASSERT_TRUE(view.initializeWindow(parent.handle(), 640, 480, 1.0f));
    StarterApp& root = *view.root();
    const InitialValue expected[] = {
        {"active-view", slint::Json("applications")},
        {"connection-type", slint::Json("none")},
        {"version", slint::Json("")},
        {"host-mode", slint::Json(false)},
        {"show-mirror", slint::Json(false)},
        {"update-alert-visible", slint::Json(false)},
        {"firmware-alert-visible", slint::Json(false)},
        {"new-version", slint::Json("")},
        {"firmware-alert-text", slint::Json("")},
        {"recent-session-count", slint::Json(0)},
        {"workspace-name", slint::Json("Untitled")},
        {"workspace-option-a", slint::Json(true)},
        {"workspace-option-b", slint::Json(true)},
        {"workspace-option-c", slint::Json(true)},
    };
    // Compared as JSON text, which keeps types apart: the number 0 and false give different texts.
    for (const InitialValue& item : expected)
        EXPECT_EQ(root.fetch(item.name).dump(), item.value.dump()) << item.name;
    // The view filled the six card links at once.
    EXPECT_EQ(root.fetch("getting-started-links").asArray().size(), 6u);
}

TEST_F(StarterWindowTest, StandInClassesMatchTheirMarkup)
{
    const StructFields structs{{"SessionEntry", fieldsOf<SessionEntry>()}};
    // No view is made here to set up the platform, so the test does it before it creates a
    // component.
    AppView::initializeSlint();
    auto starter = StarterApp::create();
    // Without the interpreter there is no markup to compare with, so the test stops here.
    ASSERT_TRUE(starter->bridged());
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // differences themselves.
    EXPECT_EQ(contractDifferences(*starter, structs), std::vector<std::string>{});
    auto setup = WorkspaceSetup::create();
    ASSERT_TRUE(setup->bridged());
    EXPECT_EQ(contractDifferences(*setup, structs), std::vector<std::string>{});
}

} // namespace
} // namespace vexo::test

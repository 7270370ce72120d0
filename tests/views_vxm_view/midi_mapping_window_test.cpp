// The MIDI mapping view with a real window: frame_view's adapter over a
// panel on the test's Xvfb and the markup run by the interpreter.
#include "x_parent.h"

#include <views_vxm_view/midi_mapping_view.h>
#include <views_vxm_view/session_entry.h>

#include <frame_view/app_view.h>
#include <frame_view/builtin_event_loop.h>
#include <frame_view/window_adapter.h>

#include <test_support_slint/slint_contract.h>
#include <test_support_slint/slint_screen.h>

#include <gtest/gtest.h>


namespace vexo::test {
namespace {

using JOX::views::MidiMappingApp;

// Gives each test its own event loop, screen and parent window, and takes the process-wide Slint
// state down again afterwards so that the next test starts anew.
class MidiMappingWindowTest : public ::testing::Test {
protected:
    // The members are already built when the constructor body runs, so the factory receives the
    // address of a live loop.
    MidiMappingWindowTest() { WindowAdapterFactory::setEventLoop(&loop); }
    ~MidiMappingWindowTest() override
    {
        // Windows are hidden while the platform is still registered. The loop pointer is cleared
        // here because the member it points to is destroyed as soon as this body ends.
        slint::ComponentBase::hide_all_windows();
        AppView::unregisterSlintPlatform();
        WindowAdapterFactory::setEventLoop(nullptr);
    }
    // The program's UI loop as the tests run it: the built-in loop.
    JOX::BuiltinEventLoop loop;
    SlintScreen screen;
    XParent parent{40, 40, 600, 500};
};

// Compares the C++ class with the interpreted markup, including the fields of both row structs.
// The result is a list of differences, so a failure prints what disagrees.
TEST_F(MidiMappingWindowTest, StandInClassMatchesItsMarkup)
{
    AppView::initializeSlint();
    auto root = MidiMappingApp::create();
    ASSERT_TRUE(root->bridged());
    const StructFields structs{{"SessionEntry", fieldsOf<JOX::views::SessionEntry>()},
                               {"MidiMappingRow", fieldsOf<JOX::views::MidiMappingRow>()}};
    EXPECT_EQ(contractDifferences(*root, structs), std::vector<std::string>{});
}

struct MappingInitialValue {
    const char* name;
    slint::Json value;
};

TEST_F(MidiMappingWindowTest, FreshWindowIsInParameterModeWithNothingSet)
{
    MidiMappingView view;
    ASSERT_TRUE(view.initializeWindow(parent.handle(), 600, 500, 1.0f));
    MidiMappingApp& root = *view.root();
    const MappingInitialValue expected[] = {
        {"header-title", slint::Json("MIDI MAPPING")},
        {"mode", slint::Json(0)},
        {"mapping-count", slint::Json(0)},
        {"recent-session-count", slint::Json(0)},
        {"workspace-popup-open", slint::Json(false)},
    };
    // Values are compared as JSON text, which keeps false apart from 0. The streamed name tells
    // which property failed.
    for (const MappingInitialValue& item : expected)
        EXPECT_EQ(root.fetch(item.name).dump(), item.value.dump()) << item.name;
    // This property belongs to the ManageTheme global and not to the root, hence the second
    // argument.
    EXPECT_EQ(root.fetch("dark-plugin", "ManageTheme").dump(), slint::Json(false).dump());
}

TEST_F(MidiMappingWindowTest, PopupClosedByTheWindowCanBeOpenedAgain)
{
    MidiMappingView view;
    ASSERT_TRUE(view.initializeWindow(parent.handle(), 600, 500, 1.0f));
    view.setGeometry(0, 0, 600, 500);
    MidiMappingApp& root = *view.root();
    ASSERT_TRUE(pumpUntil([&] { return screen.windowsOf(root.bridgePid()).size() == 1; })) << "never shown";
    const unsigned long window = screen.windowsOf(root.bridgePid()).at(0);
    // Laid over the panel and drawn: only then does a click reach it.
    SlintScreen::Rect place;
    // Position and colour must both match: the parent sits at (40, 40), so the sampled pixel is
    // (45, 290). The lambda also leaves the final geometry in place for the clicks below.
    ASSERT_TRUE(pumpUntil([&] {
        place = screen.geometry(window);
        return place.x == 40 && place.y == 40 && screen.pixel(place.x + 5, place.y + 250) == 0x091421u;
    })) << "never drawn over the panel";
    // The popup's backdrop dims the window's left edge.
    const auto backdropShown = [&] { return screen.pixel(place.x + 5, place.y + 250) != 0x091421u; };

    view.setWorkspacePopupOpen(true);
    ASSERT_TRUE(pumpUntil(backdropShown)) << "the popup never opened";
    heldClick(place.x + 5, place.y + 250); // the backdrop closes it
    // Waits for the store and then for the screen. Without the second wait, the backdrop of the
    // first popup could satisfy the check for the second.
    ASSERT_TRUE(pumpUntil([&] { return !root.get_workspace_popup_open(); })) << "the store never heard of it";
    ASSERT_TRUE(pumpUntil([&] { return !backdropShown(); }));

    view.setWorkspacePopupOpen(true);
    EXPECT_TRUE(pumpUntil(backdropShown)) << "a second open was dropped";
    EXPECT_EQ(root.fetch("workspace-popup-open").dump(), slint::Json(true).dump());
}

} // namespace
} // namespace vexo::test

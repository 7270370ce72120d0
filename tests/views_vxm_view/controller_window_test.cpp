// The controller view with a real window: frame_view's adapter over a panel
// on the test's Xvfb, the markup run by the interpreter, and real clicks.
// What the host writes through the view shows on screen, and what the user
// does reaches the registered application.
#include "recording_controller_app.h"
#include "x_parent.h"

#include <views_vxm_view/controller_view.h>

#include <frame_view/app_view.h>
#include <frame_view/builtin_event_loop.h>
#include <frame_view/window_adapter.h>

#include <test_support_slint/slint_screen.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vexo::test {
namespace {

using ::testing::ElementsAre;
using Record = JOX::IJOXControllerWindow::MappingEntry;

// The panel's place on the screen and its size.
constexpr int panelX = 40;
constexpr int panelY = 40;
constexpr int panelWidth = 900;
constexpr int panelHeight = 700;
// Cards are min(850, width - 32) wide and centred.
constexpr int matrixLeft = panelX + 25;

constexpr std::uint32_t footer = 0x1e293b;
constexpr std::uint32_t page = 0x091421;
constexpr std::uint32_t folded = 0x212b39;
constexpr std::uint32_t expanded = 0x2b3544;

Record record(int number, bool enabled)
{
    return Record{"UNIT_0" + std::to_string(number), "Set port", "Set port", "Set port", "Set port", "HUI", enabled,
                  false};
}

class ControllerWindowTest : public ::testing::Test {
protected:
    ControllerWindowTest() { WindowAdapterFactory::setEventLoop(&loop); }
    ~ControllerWindowTest() override
    {
        slint::ComponentBase::hide_all_windows();
        AppView::unregisterSlintPlatform();
        WindowAdapterFactory::setEventLoop(nullptr);
    }

    /// Attaches the view in the panel and waits for its first frame.
    void attach()
    {
        view.registerControllerApp(&app);
        ASSERT_TRUE(view.initializeWindow(parent.handle(), panelWidth, panelHeight, 1.0f));
        view.setGeometry(0, 0, panelWidth, panelHeight);
        ASSERT_TRUE(pumpUntil([&] { return screen.pixel(panelX + panelWidth / 2, panelY + panelHeight - 4) == footer; }))
            << "the page never showed";
    }

    /// Screen rows where a card header begins (40 px runs of header colour
    /// just inside the matrix's left edge).
    std::vector<int> cardTops()
    {
        std::vector<int> tops;
        int start = -1;
        for (int y = panelY + 48; y < panelY + panelHeight - 56; ++y) {
            const auto p = screen.pixel(matrixLeft + 3, y);
            const bool header = p == folded || p == expanded;
            if (header && start < 0)
                start = y;
            if (!header && start >= 0) {
                if (y - start >= 36)
                    tops.push_back(start);
                start = -1;
            }
        }
        return tops;
    }

    bool calledLast(const std::string& call)
    {
        return pumpUntil([&] { return !app.calls.empty() && app.calls.back() == call; });
    }

    JOX::BuiltinEventLoop loop;
    SlintScreen screen;
    XParent parent{panelX, panelY, panelWidth, panelHeight};
    RecordingControllerApp app;
    ControllerView view;
};

TEST_F(ControllerWindowTest, ClicksReachTheApplicationThroughTheView)
{
    attach();
    view.setMidiPortsIn({"in A", "in B"});
    view.setMappingEntries({record(1, true)});
    std::vector<int> tops;
    ASSERT_TRUE(pumpUntil([&] { return (tops = cardTops()).size() == 1; }));

    heldClick(panelX + 780, panelY + 90); // the DAW integration card
    EXPECT_TRUE(calledLast("mode 1"));
    heldClick(matrixLeft + 60, tops[0] + 20); // the card's header
    EXPECT_TRUE(calledLast("toggle 0"));
    // The MIDI IN field, then its first option 2 px under it.
    heldClick(matrixLeft + 60, tops[0] + 82);
    heldClick(matrixLeft + 40, tops[0] + 67 + 32 + 16);
    EXPECT_TRUE(calledLast("field 0 midiIn in A"));
    heldClick(panelX + 56, panelY + panelHeight - 28); // BACK in the footer
    EXPECT_TRUE(calledLast("back"));
    EXPECT_THAT(app.calls, ElementsAre("mode 1", "toggle 0", "field 0 midiIn in A", "back"));
}

TEST_F(ControllerWindowTest, AnEntryFlippedThroughTheViewAnimatesItsCard)
{
    attach();
    view.setMappingEntries({record(1, false), record(2, false)});
    std::vector<int> tops;
    ASSERT_TRUE(pumpUntil([&] { return (tops = cardTops()).size() == 2 && tops[1] - tops[0] == 48; }));
    const int first = tops[0];

    // The next header moves from 48 to 118 below the first over 200 ms;
    // a new model would rebuild the cards at their end height at once.
    std::set<int> seen;
    auto between = [&] {
        for (int d : seen)
            if (d > 48 && d < 118)
                return true;
        return false;
    };
    for (int attempt = 0; attempt < 4 && !between(); ++attempt) {
        const bool enabled = attempt % 2 == 0;
        view.setMappingEntries({record(1, enabled), record(2, false)});
        const int end = enabled ? 118 : 48;
        ASSERT_TRUE(pumpUntil([&] {
            const auto now = cardTops();
            if (now.size() == 2 && now[0] == first)
                seen.insert(now[1] - first);
            return now.size() == 2 && now[1] - first == end;
        })) << "the card never reached its end height";
    }
    EXPECT_TRUE(between()) << "no frame between a folded and an expanded card";
}

TEST_F(ControllerWindowTest, TheLearnOverlayFollowsTheViewAndCancelReachesTheApplication)
{
    attach();
    const int groundX = panelX + 40;
    const int groundY = panelY + 300;
    ASSERT_EQ(screen.pixel(groundX, groundY), page);
    view.setMidiLearnActive(true, "TOGGLE DAW");
    ASSERT_TRUE(pumpUntil([&] { return screen.pixel(groundX, groundY) != page; })) << "no overlay";

    heldClick(panelX + 780, panelY + 90); // a mode card under the overlay
    // CANCEL: the raised run down the learn card's centre line.
    int cancelTop = -1;
    int cancelBottom = -1;
    for (int y = panelY + (panelHeight - 160) / 2; y < panelY + (panelHeight + 160) / 2; ++y) {
        if (screen.pixel(panelX + panelWidth / 2 - 50, y) == folded) {
            cancelTop = cancelTop < 0 ? y : cancelTop;
            cancelBottom = y;
        }
    }
    ASSERT_GT(cancelBottom - cancelTop, 20) << "CANCEL not found";
    heldClick(panelX + panelWidth / 2 - 50, (cancelTop + cancelBottom) / 2);
    EXPECT_TRUE(calledLast("cancel learn"));
    EXPECT_THAT(app.calls, ElementsAre("cancel learn")) << "the mode card took no click";

    view.setMidiLearnActive(false, "");
    EXPECT_TRUE(pumpUntil([&] { return screen.pixel(groundX, groundY) == page; })) << "overlay stayed";
}

} // namespace
} // namespace vexo::test

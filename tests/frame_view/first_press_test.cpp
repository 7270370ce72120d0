// A fresh window must take the very first press a user gives it once it is
// on screen, and a window must never be on screen where a user does not see
// its page. Each window is a new interpreter process attached the way the
// views attach theirs (shown, then laid over the panel) and is pressed
// exactly once (no second try).
//
// VEXO_FIRST_PRESS_ROUNDS raises the number of fresh windows for a stress
// run, e.g. pinned to one core with busy loops beside it:
//   VEXO_FIRST_PRESS_ROUNDS=200 ctest -R FirstPress --output-on-failure
#include "x_host_window.h"

#include <frame_view/app_view.h>
#include <frame_view/builtin_event_loop.h>
#include <frame_view/window_adapter.h>

#include <test_support_slint/slint_screen.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using vexo::test::pumpUntil;
using vexo::test::XHostWindow;

/// The stand-in class of roots/press_root.slint; it counts the clicks on
/// its target and notes where it saw presses beside it.
class PressRoot : public slint::ComponentBase {
public:
    static const std::vector<slint::ApiEntry>& apiTable()
    {
        static const std::vector<slint::ApiEntry> table{
            {"clicked", slint::ApiKind::Callback, "", slint::ApiDirection::NoDirection, {}, {}},
            {"pressed-elsewhere", slint::ApiKind::Callback, "", slint::ApiDirection::NoDirection, {"float", "float"}, {}},
        };
        return table;
    }
    static slint::ComponentHandle<PressRoot> create()
    {
        auto component = std::make_shared<PressRoot>();
        component->start();
        PressRoot* self = component.get();
        component->setHandler("clicked", [self](std::span<const slint::Value>) { ++self->clicks; });
        component->setHandler("pressed-elsewhere", [self](std::span<const slint::Value> a) {
            self->pressedBeside += " " + std::to_string(static_cast<int>(slint::argumentAs<float>(a, 0))) + "," +
                                   std::to_string(static_cast<int>(slint::argumentAs<float>(a, 1)));
        });
        return slint::ComponentHandle<PressRoot>(std::move(component));
    }
    PressRoot() : slint::ComponentBase({VEXO_FRAME_VIEW_TEST_ROOTS "/press_root.slint", "PressRoot", {}, apiTable()}) {}

    int clicks = 0;
    std::string pressedBeside;
};

int rounds()
{
    const char* text = std::getenv("VEXO_FIRST_PRESS_ROUNDS");
    const int asked = text != nullptr ? std::atoi(text) : 0;
    return asked > 0 ? asked : 3;
}

/// Waits for `condition` without running the UI loop, so that the adapters
/// cannot correct anything meanwhile: what holds then is what the
/// interpreter did by itself.
bool holdsWithoutTheLoop(const std::function<bool()>& condition, std::chrono::seconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string describe(const vexo::test::SlintScreen::Rect& r)
{
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) + "," +
           std::to_string(r.y);
}

class FirstPress : public testing::Test {
protected:
    void SetUp() override
    {
        WindowAdapterFactory::setEventLoop(&loop);
        AppView::initializeSlint();
    }
    void TearDown() override
    {
        slint::ComponentBase::hide_all_windows();
        AppView::unregisterSlintPlatform();
        WindowAdapterFactory::setEventLoop(nullptr);
    }

    /// A root attached over `parent` as the views attach theirs: shown,
    /// then placed at the parent's origin.
    slint::ComponentHandle<PressRoot> attach(void* parent)
    {
        WindowAdapterFactory::recordWindowAdapter(parent, width, height, 1.0f, nullptr);
        MyWindowAdapter* adapter = WindowAdapterFactory::get();
        auto root = PressRoot::create();
        EXPECT_TRUE(root->bridged());
        root->window().show();
        adapter->setWindowPos(0, 0, width, height);
        return root;
    }
    /// The process's mapped windows (their rectangles).
    std::vector<vexo::test::SlintScreen::Rect> mapped(PressRoot& root)
    {
        std::vector<vexo::test::SlintScreen::Rect> rects;
        for (const unsigned long window : screen.windowsOf(root.bridgePid()))
            rects.push_back(screen.geometry(window));
        return rects;
    }
    /// At the panel's place and size, or one row taller: a window the
    /// adapter has made the panel's child already may be in the middle of
    /// being drawn whole, which the process does with a size one pixel
    /// taller for a moment.
    static bool overThePanel(const vexo::test::SlintScreen::Rect& r)
    {
        return r.x == panelX && r.y == panelY && r.width == width && (r.height == height || r.height == height + 1);
    }
    /// Presses the target once and runs the UI loop until `root` counts the
    /// click.
    bool pressHeard(PressRoot& root)
    {
        const int before = root.clicks;
        vexo::test::heldClick(panelX + targetX, panelY + targetY);
        return pumpUntil([&] { return root.clicks > before; }, std::chrono::seconds(4));
    }

    static constexpr int hostX = 40;
    static constexpr int hostY = 40;
    static constexpr int panelX = hostX + XHostWindow::panelX;
    static constexpr int panelY = hostY + XHostWindow::panelY;
    static constexpr int width = 900;
    static constexpr int height = 600;
    // In the window: inside the root's 60 x 40 target at (200, 40).
    static constexpr int targetX = 230;
    static constexpr int targetY = 60;

    JOX::BuiltinEventLoop loop;
    vexo::test::SlintScreen screen;
    XHostWindow host{hostX, hostY, 1000, 700};
};

// The moment the process maps its window is the moment it is on screen for
// a user: the window must lie over its panel then, not at a default place
// to be moved there later, and a press given at once must reach it.
TEST_F(FirstPress, AFreshWindowIsMappedOverItsPanelAndHearsAPressGivenAtOnce)
{
    const int n = rounds();
    int misplaced = 0;
    int lost = 0;
    for (int round = 0; round < n; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto root = attach(host.panel());
        std::vector<vexo::test::SlintScreen::Rect> shown;
        ASSERT_TRUE(holdsWithoutTheLoop([&] { return (shown = mapped(*root)).size() == 1; }, std::chrono::seconds(30)))
            << "the window was never mapped";
        if (!overThePanel(shown[0])) {
            ++misplaced;
            ADD_FAILURE() << "mapped " << describe(shown[0]) << ", the panel is " << width << "x" << height << " at "
                          << panelX << "," << panelY;
        }
        if (!pressHeard(*root)) {
            ++lost;
            ADD_FAILURE() << "the first press was lost; the window saw presses at:" << root->pressedBeside;
        }
        root->window().hide();
    }
    std::printf("fresh windows: %d of %d mapped elsewhere, %d of %d first presses lost\n", misplaced, n, lost, n);
}

// A window over a page that is not shown (the programs make the windows of
// all their pages at start) must stay off the screen: mapped, it lies on
// top of the page that is shown and takes its presses. Once its page shows,
// it comes over it.
TEST_F(FirstPress, AWindowOverAHiddenPageStaysUnmappedUntilItsPageShows)
{
    auto shown = attach(host.panel());
    ASSERT_TRUE(pumpUntil([&] {
        const auto rects = mapped(*shown);
        return rects.size() == 1 && overThePanel(rects[0]);
    }));
    auto hidden = attach(host.otherPage());
    ASSERT_TRUE(hidden->sync()) << "the process never handled the show";
    EXPECT_TRUE(mapped(*hidden).empty()) << "a window over a hidden page was mapped";
    EXPECT_TRUE(pressHeard(*shown)) << "the press went past the window of the page that is shown";
    EXPECT_EQ(hidden->clicks, 0);
    EXPECT_EQ(hidden->pressedBeside, "");

    host.showOtherPage(true);
    EXPECT_TRUE(pumpUntil([&] {
        const auto rects = mapped(*hidden);
        return rects.size() == 1 && overThePanel(rects[0]) && mapped(*shown).empty();
    })) << "the page's window did not take its place";
    EXPECT_TRUE(pressHeard(*hidden));

    host.showOtherPage(false);
    EXPECT_TRUE(pumpUntil([&] { return mapped(*hidden).empty() && mapped(*shown).size() == 1; }));
    EXPECT_TRUE(pressHeard(*shown)) << "the first page's window did not come back";
}

} // namespace

// The window adapter: the interpreter's window made the child of a
// program's panel, drawn whole when shown again, given the keyboard on a
// click; the operations the views call on it, and the platform entries.
// Runs the real interpreter under Xvfb, on the bare server and under a
// window manager.
#include "adapter_root.h"
#include "x_host_window.h"

#include <frame_view/app_view.h>
#include <frame_view/builtin_event_loop.h>
#include <frame_view/window_adapter.h>

#include <test_support_slint/slint_screen.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using vexo::test::AdapterRoot;
using vexo::test::pumpUntil;
using vexo::test::XHostWindow;

class RecordingLog final : public JOX::IJOXWindowLog {
public:
    void logInfo(std::string message, int line, std::string file) override
    {
        lines.push_back(message);
        EXPECT_GT(line, 0);
        EXPECT_NE(file.find("window_adapter"), std::string::npos) << "the adapter's own source file";
    }
    void logTrace(std::string, int, std::string) override {}
    std::vector<std::string> lines;
};

class RecordingClock final : public IToolkitClock {
public:
    std::optional<std::chrono::milliseconds> untilNextTimer() override
    {
        ++asked;
        return due;
    }
    void updateTimersAndAnimations() override { ++updates; }
    std::optional<std::chrono::milliseconds> due;
    int asked = 0;
    int updates = 0;
};

class WindowAdapter : public testing::Test {
protected:
    void SetUp() override
    {
        WindowAdapterFactory::setEventLoop(&loop);
        AppView::initializeSlint();
        WindowAdapterFactory::recordWindowAdapter(host.panel(), 400, 300, 1.0f, &log);
        adapter = WindowAdapterFactory::get();
        ASSERT_NE(adapter, nullptr);
        adapter->setToolkitClock(&clock);
        root = AdapterRoot::create();
        ASSERT_TRUE(root->bridged());
        ASSERT_EQ(root->window().adapter(), adapter);
        adapter->setWindowPos(0, 0, 400, 300);
        root->window().show();
        // Under a window manager the window is its for a moment, until it
        // lets go of it.
        ASSERT_TRUE(pumpUntil([&] { return adapter->embedded(); })) << "the window was never embedded";
    }
    void TearDown() override
    {
        slint::ComponentBase::hide_all_windows();
        root = {};
        AppView::unregisterSlintPlatform();
        WindowAdapterFactory::setEventLoop(nullptr);
    }

    /// The window as the interpreter sees it, once it matches `wanted`.
    bool childSees(const std::function<bool(const slint::Json&)>& wanted)
    {
        return pumpUntil([&] { return wanted(root->fetch("@window")); });
    }
    /// Once the window lies at (x, y) of the panel with this size (the
    /// panel's place asked anew each time: a window manager moves it when
    /// it gets to it).
    bool inPanelAt(int x, int y, int width, int height)
    {
        return pumpUntil([&] {
            const auto r = screen.geometry(adapter->nativeWindow());
            return r.x == host.panelScreenX() + x && r.y == host.panelScreenY() + y && r.width == width &&
                   r.height == height;
        });
    }

    /// The background of roots/adapter_root.slint.
    static constexpr std::uint32_t rootColour = 0x2040a0;

    JOX::BuiltinEventLoop loop;
    RecordingLog log;
    RecordingClock clock;
    vexo::test::SlintScreen screen;
    XHostWindow host{60, 80, 700, 520};
    MyWindowAdapter* adapter = nullptr;
    slint::ComponentHandle<AdapterRoot> root;
};

// Part of the program's window for the server and any window manager: no
// top-level (nothing framed, nothing in a taskbar), at its place in the
// panel.
TEST_F(WindowAdapter, TheWindowBecomesThePanelsChildWithoutATopLevelOfItsOwn)
{
    EXPECT_TRUE(pumpUntil([&] { return host.holds(adapter->nativeWindow()); })) << "never the panel's child";
    EXPECT_TRUE(adapter->embedded());
    EXPECT_TRUE(inPanelAt(0, 0, 400, 300));
    EXPECT_TRUE(screen.topLevelsOf(root->bridgePid()).empty()) << "the interpreter still has a window of its own";
    adapter->setWindowPos(15, 25, 300, 200);
    EXPECT_TRUE(inPanelAt(15, 25, 300, 200));
}

// The parent may hold windows of the program's own (a top-level's client
// area, a page's control made native): the window stays above them.
TEST_F(WindowAdapter, TheWindowStaysAboveTheParentsOtherChildren)
{
    ASSERT_TRUE(pumpUntil([&] { return host.holds(adapter->nativeWindow()); }));
    host.coverPanel();
    EXPECT_TRUE(pumpUntil([&] { return host.topmostInPanel() == adapter->nativeWindow(); }))
        << "covered by " << std::hex << host.topmostInPanel();
    host.coverPanel(); // raised again
    EXPECT_TRUE(pumpUntil([&] { return host.topmostInPanel() == adapter->nativeWindow(); }));
}

struct RedrawCase {
    const char* name;
    bool pending;
    bool immediate;
    std::optional<std::chrono::milliseconds> due;
    unsigned invalidations;
    unsigned immediatePaints;
    int updates;
};

// requestRedraw as the views call it every 10 ms: a repaint only when one
// is pending or asked for; otherwise the toolkit's timers when one is due.
TEST_F(WindowAdapter, RequestRedrawRepaintsOnlyWhenAskedAndRunsDueTimers)
{
    using std::chrono::milliseconds;
    const RedrawCase cases[] = {
        {"nothing pending, no timer", false, false, std::nullopt, 0, 0, 0},
        {"nothing pending, timer due later", false, false, milliseconds(5), 0, 0, 0},
        {"nothing pending, timer due now", false, false, milliseconds(0), 0, 0, 1},
        {"pending", true, false, milliseconds(0), 1, 0, 0},
        {"immediate, nothing pending", false, true, std::nullopt, 1, 1, 0},
    };
    for (const RedrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned invalidations = adapter->invalidations();
        const unsigned paints = adapter->immediatePaints();
        clock.updates = 0;
        clock.due = c.due;
        if (c.pending)
            adapter->request_redraw();
        adapter->requestRedraw(c.immediate);
        EXPECT_EQ(adapter->invalidations() - invalidations, c.invalidations);
        EXPECT_EQ(adapter->immediatePaints() - paints, c.immediatePaints);
        EXPECT_EQ(clock.updates, c.updates);
        EXPECT_FALSE(adapter->redrawPending());
    }
}

struct WorkCase {
    const char* name;
    std::function<void(MyWindowAdapter&, IToolkitClock&)> give;
};

// With the interpreter's own clock and nothing pending the refresh has no
// work, so the holder may let its timer sleep; whatever gives it work calls
// the wake-up once (not again while the work is still there), and the next
// refresh takes the pending repaint away again.
TEST_F(WindowAdapter, RefreshWorkAppearsWithAPendingRepaintOrAClockOfItsOwnAndWakesOnce)
{
    const WorkCase cases[] = {
        {"resize", [](MyWindowAdapter& a, IToolkitClock&) { a.resize(320, 200); }},
        {"pending repaint", [](MyWindowAdapter& a, IToolkitClock&) { a.request_redraw(); }},
        {"second redraw", [](MyWindowAdapter& a, IToolkitClock&) { a.setSecondRedraw(true); }},
        {"a toolkit clock of its own", [](MyWindowAdapter& a, IToolkitClock& c) { a.setToolkitClock(&c); }},
    };
    int wakes = 0;
    adapter->setRefreshWakeup([&wakes] { ++wakes; });
    for (const WorkCase& c : cases) {
        SCOPED_TRACE(c.name);
        adapter->setToolkitClock(nullptr);
        adapter->setSecondRedraw(false);
        adapter->requestRedraw(false);
        ASSERT_FALSE(adapter->hasRefreshWork());
        wakes = 0;
        c.give(*adapter, clock);
        EXPECT_TRUE(adapter->hasRefreshWork());
        EXPECT_EQ(wakes, 1);
        adapter->request_redraw();
        EXPECT_EQ(wakes, 1) << "woken again while the work was still there";
    }
    adapter->setToolkitClock(nullptr);
    adapter->setSecondRedraw(false);
    adapter->requestRedraw(false);
    EXPECT_FALSE(adapter->hasRefreshWork()) << "the refresh took the repaint";

    adapter->setRefreshWakeup({});
    adapter->request_redraw(); // nobody to wake: nothing happens
    EXPECT_TRUE(adapter->hasRefreshWork());
}

// An immediate repaint must reach the interpreter's process: a frame it drew
// before its window was mapped is lost, and a program whose first values
// equal the markup's defaults would otherwise keep a black window.
TEST_F(WindowAdapter, AnImmediateRedrawReachesTheProcessAndAPendingOneDoesNot)
{
    const auto redrawsSeen = [&] {
        // find() points into the fetched value: it must outlive the look.
        const slint::Json window = root->fetch("@window");
        const slint::Json* redraws = window.find("redraws");
        return redraws == nullptr ? -1 : redraws->asInt();
    };
    const int before = redrawsSeen();
    ASSERT_GE(before, 0) << root->fetch("@window").dump();
    adapter->request_redraw();
    adapter->requestRedraw(false);
    EXPECT_EQ(redrawsSeen(), before);
    adapter->requestRedraw(true);
    EXPECT_TRUE(childSees([&](const slint::Json&) { return redrawsSeen() == before + 1; }))
        << root->fetch("@window").dump();

    root->window().hide();
    adapter->requestRedraw(true);
    EXPECT_EQ(redrawsSeen(), before + 1) << "a hidden window was asked to paint";
}

struct ResizeCase {
    const char* name;
    std::optional<float> scaleSet;
    std::uint32_t width;
    std::uint32_t height;
    const char* logged;
    int logicalWidth;
    int logicalHeight;
};

// resize: the log line, then the scale and the logical size (rounded half
// up) as the interpreter's window receives them.
TEST_F(WindowAdapter, ResizeLogsAndGivesTheToolkitTheScaleAndTheLogicalSize)
{
    const ResizeCase cases[] = {
        {"1000 x 500 at 2", 2.0f, 1000, 500, "Resize x: 1000, y: 500", 500, 250},
        {"1001 x 501 at 2", std::nullopt, 1001, 501, "Resize x: 1001, y: 501", 501, 251},
        {"300 x 150 at 1.5", 1.5f, 300, 150, "Resize x: 300, y: 150", 200, 100},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.scaleSet)
            adapter->setScaleFactor(*c.scaleSet);
        log.lines.clear();
        adapter->resize(c.width, c.height);
        EXPECT_EQ(log.lines, std::vector<std::string>{c.logged});
        EXPECT_TRUE(adapter->redrawPending());
        EXPECT_EQ(root->window().scale_factor(), adapter->scaleFactor());
        EXPECT_TRUE(childSees([&](const slint::Json& w) {
            const slint::Json* lw = w.find("logicalWidth");
            const slint::Json* lh = w.find("logicalHeight");
            return lw != nullptr && lh != nullptr && lw->asInt() == c.logicalWidth && lh->asInt() == c.logicalHeight;
        })) << root->fetch("@window").dump();
        adapter->requestRedraw(false);
    }
    // The scale the interpreter process runs with: its physical size over
    // its logical size.
    const slint::Json w = root->fetch("@window");
    EXPECT_FLOAT_EQ(static_cast<float>(w.find("width")->asNumber() / w.find("logicalWidth")->asNumber()), 1.5f);
}

TEST_F(WindowAdapter, WithoutLogDelegateOrBoundWindowResizeDoesTheRest)
{
    adapter->setLogDelegate(nullptr);
    adapter->setScaleFactor(2.0f);
    adapter->resize(600, 400);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(childSees([](const slint::Json& w) { return w.find("logicalWidth")->asInt() == 300; }));

    RecordingLog otherLog;
    WindowAdapterFactory::recordWindowAdapter(host.panel(), 100, 100, 1.0f, &otherLog);
    MyWindowAdapter* unbound = WindowAdapterFactory::get();
    unbound->resize(100, 50);
    EXPECT_EQ(otherLog.lines, std::vector<std::string>{"Resize x: 100, y: 50"});
    EXPECT_FALSE(unbound->redrawPending()) << "an adapter without a window skips the toolkit steps";
}

TEST_F(WindowAdapter, TheWindowMovesWithItsParentAndIsDrawnWholeWhenShownAgain)
{
    const unsigned long window = adapter->nativeWindow();
    const auto colourAt = [&](int x, int y) {
        return screen.pixel(host.panelScreenX() + x, host.panelScreenY() + y);
    };
    // The root's background everywhere: its whole picture.
    const auto drawnWhole = [&] {
        for (const auto& [x, y] : {std::pair{5, 5}, std::pair{390, 290}, std::pair{200, 150}})
            if (colourAt(x, y) != rootColour)
                return false;
        return true;
    };
    ASSERT_TRUE(pumpUntil(drawnWhole)) << std::hex << colourAt(5, 5);
    host.move(200, 150);
    EXPECT_TRUE(inPanelAt(0, 0, 400, 300));
    EXPECT_TRUE(pumpUntil(drawnWhole)) << "after a move: " << std::hex << colourAt(5, 5);

    // Hidden (as a minimised program is) and shown again: the server kept
    // none of its pixels.
    host.setMapped(false);
    EXPECT_TRUE(pumpUntil([&] { return screen.windowsOf(root->bridgePid()).empty(); }));
    host.setMapped(true);
    EXPECT_TRUE(pumpUntil([&] { return !screen.windowsOf(root->bridgePid()).empty(); }));
    EXPECT_TRUE(pumpUntil(drawnWhole)) << "shown again: " << std::hex << colourAt(5, 5);
    EXPECT_EQ(adapter->nativeWindow(), window);
    EXPECT_TRUE(host.holds(window));
}

// The window manager gives the keyboard to the program's top-level only: a
// click on the window gives it the keys, a click elsewhere in the program
// gives them back.
TEST_F(WindowAdapter, AClickGivesTheWindowTheKeyboardAndAClickBesideItGivesItBack)
{
    ASSERT_TRUE(pumpUntil([&] { return host.holds(adapter->nativeWindow()); }));
    const int x0 = host.panelScreenX();
    const int y0 = host.panelScreenY();
    vexo::test::heldClick(x0 + 100, y0 + 100);
    EXPECT_TRUE(pumpUntil([&] { return host.focus() == adapter->nativeWindow(); }, std::chrono::seconds(5)))
        << "the keyboard is at " << std::hex << host.focus();
    // The top-level's margin, left of the panel.
    vexo::test::heldClick(x0 - XHostWindow::panelX / 2, y0 + 100);
    EXPECT_TRUE(pumpUntil([&] { return host.focus() == host.topLevel(); }, std::chrono::seconds(5)))
        << "the keyboard is at " << std::hex << host.focus();
}

// The program cuts a hole into the window (where a plug-in's own window
// shows through): a click there reaches the window below, also after the
// interpreter restarted for a new scale.
TEST_F(WindowAdapter, AClickInAHoleReachesTheWindowBelowAlsoAfterARestart)
{
    const int x0 = host.panelScreenX();
    const int y0 = host.panelScreenY();
    ASSERT_TRUE(inPanelAt(0, 0, 400, 300));
    // Everything but the square (100, 100)-(200, 200).
    adapter->setShape({{0, 0, 400, 100}, {0, 200, 400, 100}, {0, 100, 100, 100}, {200, 100, 200, 100}});
    int clicked = 0;
    root->on_clicked([&] { ++clicked; });
    for (const char* stage : {"first process", "after a restart"}) {
        SCOPED_TRACE(stage);
        if (std::string(stage) == "after a restart") {
            const int before = root->bridgePid();
            adapter->setScaleFactor(2.0f);
            adapter->resize(400, 300);
            ASSERT_NE(root->bridgePid(), before);
            // The server may give the new process's window the old id.
            ASSERT_TRUE(pumpUntil([&] {
                const auto windows = screen.windowsOf(root->bridgePid());
                return adapter->nativeWindow() != 0 && windows.size() == 1 && windows[0] == adapter->nativeWindow();
            }));
            ASSERT_TRUE(inPanelAt(0, 0, 400, 300));
        }
        const int pressesBefore = host.panelPresses();
        const int clicksBefore = clicked;
        vexo::test::heldClick(x0 + 150, y0 + 150);
        EXPECT_TRUE(pumpUntil([&] { return host.panelPresses() == pressesBefore + 1; })) << "the hole";
        vexo::test::heldClick(x0 + 50, y0 + 50);
        EXPECT_TRUE(pumpUntil([&] { return clicked == clicksBefore + 1; })) << "outside the hole";
        EXPECT_EQ(host.panelPresses(), pressesBefore + 1);
    }
}

struct BackendCase {
    const char* name;
    const char* backend;
    bool accepted;
};

TEST(InitializeSlint, RefusesAnUnknownRenderingBackEnd)
{
    const BackendCase cases[] = {
        {"unset", nullptr, true},
        {"winit-skia", "winit-skia", true},
        {"femtovg", "winit-femtovg", true},
        {"skia software", "winit-skia-software", true},
        {"unknown", "vulkan-magic", false},
    };
    for (const BackendCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.backend != nullptr)
            setenv("SLINT_BACKEND", c.backend, 1);
        else
            unsetenv("SLINT_BACKEND");
        try {
            AppView::initializeSlint();
            AppView::initializeSlint(); // a second call is harmless
            EXPECT_TRUE(c.accepted);
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(c.accepted) << e.what();
            EXPECT_NE(std::string(e.what()).find("vulkan-magic"), std::string::npos) << e.what();
        }
        AppView::unregisterSlintPlatform();
    }
}

} // namespace

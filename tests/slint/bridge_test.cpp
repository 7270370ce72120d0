// The bridge under Xvfb: the test root shown by the interpreter process,
// driven through its stand-in class, checked by pixels and held clicks.
#include "test_root.h"

#include <test_support_slint/slint_screen.h>

#include <slint/bridge_client.h>
#include <slint/model.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using vexo::test::DeviceRow;
using vexo::test::heldClick;
using vexo::test::pumpUntil;
using vexo::test::TestRoot;

constexpr int left = 100;
constexpr int top = 100;
constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t red = 0xff0000;
constexpr std::uint32_t green = 0x00ff00;
constexpr std::uint32_t white = 0xffffff;

std::shared_ptr<slint::VectorModel<DeviceRow>> threeRows()
{
    return std::make_shared<slint::VectorModel<DeviceRow>>(std::vector<DeviceRow>{{1, "a"}, {2, "b"}, {3, "c"}});
}

/// Screen point of row `i` of the test root (rows from y 60, every 20 px).
int rowY(int i, float scale = 1.0f)
{
    return top + static_cast<int>((60 + i * 20 + 9) * scale);
}

class Bridge : public testing::Test {
protected:
    void SetUp() override
    {
        root = TestRoot::create();
        ASSERT_TRUE(root->bridged());
        root->window().set_screen_geometry({left, top, 240, 180});
        root->window().show();
        ASSERT_TRUE(waitForPixel(left + 200, top + 170, black)) << "the window never showed";
    }
    void TearDown() override { slint::ComponentBase::hide_all_windows(); }

    bool waitForPixel(int x, int y, std::uint32_t colour)
    {
        return pumpUntil([&] { return screen.pixel(x, y) == colour; });
    }

    vexo::test::RecordingPlatform platform;
    vexo::test::SlintScreen screen;
    slint::ComponentHandle<TestRoot> root;
};

TEST_F(Bridge, ASetShowsInPixels)
{
    root->set_swatch("#ff0000");
    EXPECT_TRUE(waitForPixel(left + 20, top + 20, red));
    root->set_palette_accent("#00ff00");
    EXPECT_TRUE(waitForPixel(left + 120, top + 20, green)) << "a global's property";
}

// The panel closes itself (the window writes show-panel) and raises
// panel-closed: the handler runs on the UI thread and already sees the
// window's write, and a later set of true is a change that reopens it.
TEST_F(Bridge, AHeldClickReachesTheHandlerOnTheUiThreadAfterTheWindowsWrite)
{
    root->set_show_panel(true);
    ASSERT_TRUE(waitForPixel(left + 60, top + 20, green));
    int calls = 0;
    bool panelShownAtCall = true;
    std::thread::id callThread;
    root->on_panel_closed([&] {
        ++calls;
        panelShownAtCall = root->get_show_panel();
        callThread = std::this_thread::get_id();
    });
    heldClick(left + 60, top + 20);
    ASSERT_TRUE(pumpUntil([&] { return calls == 1; }));
    EXPECT_FALSE(panelShownAtCall);
    EXPECT_EQ(callThread, std::this_thread::get_id());
    EXPECT_TRUE(waitForPixel(left + 60, top + 20, black));
    root->set_show_panel(true);
    EXPECT_TRUE(waitForPixel(left + 60, top + 20, green)) << "the set of the old value was dropped as equal";
}

TEST_F(Bridge, RowsShowAndAnEmptyModelShowsNone)
{
    root->set_rows(threeRows());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(waitForPixel(left + 100, rowY(i), white)) << "row " << i;
    EXPECT_EQ(screen.pixel(left + 100, rowY(3)), black);
    root->set_rows(std::make_shared<slint::VectorModel<DeviceRow>>());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(waitForPixel(left + 100, rowY(i), black)) << "row " << i;
}

// Rows updated in place every 10 ms keep the row under the pointer, so every
// held click lands (a model replaced as often would lose them).
TEST_F(Bridge, RowUpdatesEveryTenMillisecondsKeepClicksLanding)
{
    auto rows = threeRows();
    root->set_rows(rows);
    ASSERT_TRUE(waitForPixel(left + 100, rowY(1), white));
    std::vector<int> clicked;
    root->on_row_clicked([&](int id, slint::SharedString) { clicked.push_back(id); });
    std::atomic<bool> done{false};
    std::thread user([&] {
        for (int i = 0; i < 5; ++i)
            heldClick(left + 100, rowY(1));
        done = true;
    });
    int update = 0;
    while (!done) {
        rows->set_row_data(1, {2, slint::SharedString("b" + std::to_string(++update))});
        pumpUntil([] { return false; }, std::chrono::milliseconds(10));
    }
    user.join();
    ASSERT_TRUE(pumpUntil([&] { return clicked.size() >= 5; }));
    EXPECT_EQ(clicked, std::vector<int>(5, 2));
    // The window wrote the name the row had at the last click: an updated one.
    const std::string selected = root->get_selected_device_id().str();
    ASSERT_EQ(selected.rfind("b", 0), 0u) << selected;
    const int written = std::stoi(selected.substr(1));
    EXPECT_GE(written, 1);
    EXPECT_LE(written, update);
}

TEST_F(Bridge, AScaleChangeRestartsTheProcessAndReplaysTheState)
{
    root->set_swatch("#ff0000");
    root->set_show_panel(true);
    root->set_rows(threeRows());
    root->set_current({5, "e"});
    ASSERT_TRUE(waitForPixel(left + 60, top + 20, green));
    const int before = root->bridgePid();
    root->window().dispatch_scale_factor_change_event(2.0f);
    ASSERT_TRUE(root->bridged());
    EXPECT_NE(root->bridgePid(), before);
    root->window().set_screen_geometry({left, top, 480, 360});
    EXPECT_TRUE(waitForPixel(left + 40, top + 40, red));
    EXPECT_TRUE(waitForPixel(left + 120, top + 40, green));
    EXPECT_TRUE(waitForPixel(left + 200, rowY(2, 2.0f), white));
    EXPECT_EQ(root->fetch("current"), slint::Json::object({{"device_id", 5}, {"name", "e"}}));
}

// A process that dies is reaped and started again with the store's state
// (also what was set while none ran), three times within a minute; then the
// component stays without one until it is asked to start one again. Each
// end is logged once.
TEST_F(Bridge, AKilledProcessIsReapedAndStartedAgainWithTheStoreThreeTimesAMinute)
{
    int told = 0;
    root->setStatusListener([&] { ++told; });
    root->set_swatch("#ff0000");
    ASSERT_TRUE(waitForPixel(left + 20, top + 20, red));
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        const int killed = root->bridgePid();
        ASSERT_EQ(::kill(killed, SIGKILL), 0);
        ASSERT_TRUE(pumpUntil([&] { return told == round; })) << "nobody was told";
        EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(killed))) << "not reaped";
        EXPECT_EQ(root->lastEnd(), "killed by signal 9");
        EXPECT_EQ(platform.count("interpreter process of TestRoot killed by signal 9"), round);
        if (round == 4) {
            EXPECT_EQ(root->bridgeStatus(), slint::ComponentBase::BridgeStatus::Stopped);
            EXPECT_EQ(root->restarts(), 3);
            break;
        }
        EXPECT_EQ(root->bridgeStatus(), slint::ComponentBase::BridgeStatus::Running);
        EXPECT_NE(root->bridgePid(), killed);
        EXPECT_TRUE(waitForPixel(left + 20, top + 20, red)) << "the restarted window lost its state";
    }
    // Set while no process runs: in the store, and in the next process.
    root->set_caption("still here");
    root->set_swatch("#00ff00");
    EXPECT_EQ(root->get_caption(), "still here");
    root->restartNow();
    EXPECT_EQ(root->bridgeStatus(), slint::ComponentBase::BridgeStatus::Running);
    EXPECT_TRUE(waitForPixel(left + 20, top + 20, green));
    EXPECT_EQ(root->fetch("caption"), slint::Json("still here"));
}

TEST_F(Bridge, AStructWithAWrongKeyIsRefusedByTheProcess)
{
    struct Case {
        const char* name;
        slint::Json value;
        const char* logged;
    };
    const Case cases[] = {
        {"unknown key", slint::Json::object({{"device_id", 1}, {"name", "a"}, {"bogus", 1}}), "unknown field \"bogus\""},
        {"missing field", slint::Json::object({{"device_id", 2}}), "missing field \"name\""},
        {"kebab key accepted", slint::Json::object({{"device-id", 3}, {"name", "c"}}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->setProperty("current", c.value);
        ASSERT_TRUE(root->sync());
        if (c.logged != nullptr) {
            EXPECT_EQ(platform.count(c.logged), 1);
        }
    }
    EXPECT_EQ(root->fetch("current"), slint::Json::object({{"device_id", 3}, {"name", "c"}}));
}

// The adapter holds a window while the page it lies over is hidden: the
// process must not map it (nor keep it mapped), and once released it maps
// the window at the place it was given.
TEST(BridgeHold, AHeldWindowIsNotMappedAndComesBackWhereItWasPlaced)
{
    vexo::test::RecordingPlatform platform;
    vexo::test::SlintScreen screen;
    struct Case {
        const char* name;
        bool heldBeforeShow;
    };
    for (const Case& c : {Case{"held before it was shown", true}, Case{"held while shown", false}}) {
        SCOPED_TRACE(c.name);
        auto root = TestRoot::create();
        const int pid = root->bridgePid();
        const auto mappedAtItsPlace = [&] {
            const auto windows = screen.windowsOf(pid);
            if (windows.size() != 1)
                return false;
            const auto r = screen.geometry(windows[0]);
            return r.x == left && r.y == top && r.width == 240 && r.height == 180;
        };
        root->window().set_screen_geometry({left, top, 240, 180});
        if (c.heldBeforeShow)
            root->window().set_held(true);
        root->window().show();
        if (!c.heldBeforeShow) {
            ASSERT_TRUE(pumpUntil(mappedAtItsPlace));
            root->window().set_held(true);
        }
        ASSERT_TRUE(root->sync());
        EXPECT_TRUE(pumpUntil([&] { return screen.windowsOf(pid).empty(); })) << "a held window is mapped";
        EXPECT_TRUE(root->window().is_visible()) << "holding is not hiding";
        root->window().set_held(false);
        EXPECT_TRUE(pumpUntil(mappedAtItsPlace)) << "the released window did not come back at its place";
        root->window().hide();
    }
}

// A window nobody sees (never shown, hidden, or held over a hidden page)
// has its process tick rarely; shown, the process keeps its own pace.
TEST(BridgePace, TheProcessTicksRarelyWhileItsWindowIsNotShown)
{
    vexo::test::RecordingPlatform platform;
    vexo::test::SlintScreen screen;
    auto root = TestRoot::create();
    const auto tick = [&] {
        const slint::Json state = root->fetch("@window");
        const slint::Json* ms = state.find("tickMs");
        return ms == nullptr ? -1 : ms->asInt(-1);
    };
    const auto atOwnPace = [&] {
        const int ms = tick();
        return ms == 8 || ms == 16;
    };
    constexpr int rest = 250;
    EXPECT_EQ(tick(), rest) << "never shown";
    root->window().set_screen_geometry({left, top, 240, 180});
    root->window().show();
    EXPECT_TRUE(atOwnPace()) << "shown: " << tick();
    root->window().set_held(true);
    EXPECT_EQ(tick(), rest) << "held";
    root->window().set_held(false);
    EXPECT_TRUE(atOwnPace()) << "released: " << tick();
    root->set_caption("after");
    EXPECT_EQ(root->fetch("caption"), slint::Json("after")) << "a set while shown again";
    root->window().hide();
    EXPECT_EQ(tick(), rest) << "hidden";
    root->set_caption("hidden");
    EXPECT_EQ(root->fetch("caption"), slint::Json("hidden")) << "a set while paced down";
}

TEST(BridgeLifetime, AShownWindowOutlivesItsHandlesUntilHidden)
{
    vexo::test::RecordingPlatform platform;
    vexo::test::SlintScreen screen;
    struct Case {
        const char* name;
        bool hideFirst;
        bool stays;
    };
    for (const Case& c : {Case{"released without hide", false, true}, Case{"hidden, then released", true, false}}) {
        SCOPED_TRACE(c.name);
        int pid = 0;
        {
            auto root = TestRoot::create();
            pid = root->bridgePid();
            root->window().set_screen_geometry({left, top, 240, 180});
            root->window().show();
            ASSERT_TRUE(pumpUntil([&] { return !screen.windowsOf(pid).empty(); }));
            if (c.hideFirst)
                root->window().hide();
        }
        if (c.stays) {
            pumpUntil([] { return false; }, std::chrono::milliseconds(100));
            EXPECT_EQ(::kill(pid, 0), 0) << "the process ended";
            EXPECT_FALSE(screen.windowsOf(pid).empty()) << "the window went";
            slint::ComponentBase::hide_all_windows();
        }
        EXPECT_NE(::kill(pid, 0), 0) << "the process still runs after its component ended";
    }
}

slint::ComponentDefinition testRootDefinition()
{
    return {TestRoot::file(), "TestRoot", {}, TestRoot::apiTable()};
}

/// Shows `root` at the test place and checks that a set reaches its pixels.
void expectWorkingWindow(TestRoot& root, vexo::test::SlintScreen& screen)
{
    root.window().set_screen_geometry({left, top, 240, 180});
    root.window().show();
    root.set_swatch("#ff0000");
    EXPECT_TRUE(pumpUntil([&] { return screen.pixel(left + 20, top + 20) == red; })) << "the window shows no set";
    root.window().hide();
}

TEST(BridgePrestart, TheFirstComponentOfTheMarkupTakesTheProcessStartedAhead)
{
    vexo::test::RecordingPlatform platform;
    vexo::test::SlintScreen screen;
    const int ahead = slint::ComponentBase::prestart(testRootDefinition());
    ASSERT_GT(ahead, 0);
    EXPECT_EQ(slint::ComponentBase::prestart(testRootDefinition()), ahead) << "a second process for one markup";
    auto first = TestRoot::create();
    EXPECT_EQ(first->bridgePid(), ahead);
    expectWorkingWindow(*first, screen);
    auto second = TestRoot::create();
    ASSERT_TRUE(second->bridged());
    EXPECT_NE(second->bridgePid(), ahead) << "a process shared by two components";
}

TEST(BridgePrestart, AProcessThatEndedBeforeItsComponentIsReplaced)
{
    vexo::test::RecordingPlatform platform;
    vexo::test::SlintScreen screen;
    const int ahead = slint::ComponentBase::prestart(testRootDefinition());
    ASSERT_GT(ahead, 0);
    ASSERT_EQ(::kill(ahead, SIGKILL), 0);
    auto root = TestRoot::create();
    ASSERT_TRUE(root->bridged());
    EXPECT_NE(root->bridgePid(), ahead);
    expectWorkingWindow(*root, screen);
}

} // namespace

namespace {

/// A root of any markup, started as the stand-in classes start theirs.
class AnyRoot : public slint::ComponentBase {
public:
    explicit AnyRoot(slint::ComponentDefinition definition) : slint::ComponentBase(std::move(definition)) {}
    void startProcess() { start(); }
};

TEST(BridgeStart, MarkupThatDoesNotCompileIsRefusedWithTheCompilersWords)
{
    vexo::test::RecordingPlatform platform;
    const auto folder = std::filesystem::temp_directory_path() / ("vexo-markup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string broken = (folder / "broken.slint").string();
    std::ofstream(broken) << "export component TestRoot inherits Window { this is not markup }\n";
    AnyRoot root({broken, "TestRoot", {}, TestRoot::apiTable()});
    try {
        root.startProcess();
        ADD_FAILURE() << "started";
    } catch (const slint::BridgeStartError& error) {
        EXPECT_EQ(error.cause(), slint::BridgeStartError::Cause::MarkupRefused) << error.what();
        EXPECT_NE(std::string(error.what()).find("broken.slint:1:"), std::string::npos) << error.what();
    }
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

// Under a Wayland session the interpreter draws on XWayland too: its window
// is made the child of an X11 window of the program.
TEST(BridgeEnvironment, UnderAWaylandSessionTheWindowIsStillAnX11Window)
{
    vexo::test::RecordingPlatform platform;
    vexo::test::SlintScreen screen;
    ::setenv("WAYLAND_DISPLAY", "wayland-vexo-test-none", 1);
    auto root = TestRoot::create();
    ::unsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(root->bridged());
    root->window().set_screen_geometry({left, top, 240, 180});
    root->window().show();
    EXPECT_TRUE(pumpUntil([&] { return !screen.windowsOf(root->bridgePid()).empty(); })) << "no X11 window";
    root->window().hide();
}

} // namespace

// The common view base through a view over a two-member root, with the
// window layer recorded (no display, no interpreter process).
#include "probe_view.h"
#include "captured_stderr.h"
#include "recording_port.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A made-up, non-null handle. The tests compare it with what the port recorded and never read
// through it, so it need not point at a window.
void* const probeParent = reinterpret_cast<void*>(0x10);

struct ProbeApp : JOX::IStarterApp {
    std::vector<std::string> events;
    void onCardClicked(const std::string& id) override { events.push_back("card " + id); }
    void onAlertAction(const std::string& kind, const std::string& action) override
    {
        events.push_back("alert " + kind + " " + action);
    }
};

struct RecordingDelegate : JOX::IPluginLogDelegate {
    std::vector<std::string> lines;
    void logInfo(std::string message, int, std::string) override { lines.push_back("info " + message); }
    void logTrace(std::string message, int, std::string) override { lines.push_back("trace " + message); }
};


// A null parent is refused after the platform step and before an adapter is asked for: the port
// sees "platform" and no "record" entry, and neither a root nor a window handle remains.
TEST(ViewBaseTest, NullParentLeavesTheViewDetachedAfterSettingThePlatformUp)
{
    RecordingPort port;
    ProbeView view;
    bool attached = true;
    const std::string log = stderrOf([&] { attached = view.initializeWindow(nullptr, 800, 600, 1.0f); });
    EXPECT_FALSE(attached);
    EXPECT_EQ(log, "[ProbeView] initializeWindow\n[ProbeView] standalone path not implemented for probe\n");
    EXPECT_THAT(port.calls, ElementsAre("platform"));
    EXPECT_EQ(view.root(), nullptr);
    EXPECT_EQ(view.getHWND(), nullptr);
}

// One attach, with the sizes passed in and those that must reach the adapter. The name becomes
// part of the test's name, so it holds letters and digits only.
struct SizeCase {
    const char* name;
    float width, height, scale;
    float expectedWidth, expectedHeight, expectedScale;
};

class ViewSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Each value is judged by itself: one replaced by its default leaves the others as given. The
// corrected values must show both in the request to the adapter and in the view's own getters.
TEST_P(ViewSizeTest, SizesNotAboveZeroBecomeTheDefaults)
{
    const SizeCase& c = GetParam();
    RecordingPort port;
    ProbeView view;
    ASSERT_TRUE(view.initializeWindow(probeParent, c.width, c.height, c.scale));
    ASSERT_EQ(port.requests.size(), 1u);
    EXPECT_EQ(port.requests[0].parent, probeParent);
    EXPECT_EQ(port.requests[0].width, c.expectedWidth);
    EXPECT_EQ(port.requests[0].height, c.expectedHeight);
    EXPECT_EQ(port.requests[0].scale, c.expectedScale);
    EXPECT_EQ(view.width(), c.expectedWidth);
    EXPECT_EQ(view.scale(), c.expectedScale);
}

// 0, -5 and 0 become 1200, 800 and 1.0. A scale of -0.5 becomes 1.0 while 300x200 stays. The last
// case shows that the limit is zero itself and not some smallest usable size: 0.25 and 0.01 pass
// unchanged.
INSTANTIATE_TEST_SUITE_P(Sizes, ViewSizeTest,
                         ::testing::Values(SizeCase{"ZeroMinusFiveZero", 0, -5, 0, 1200, 800, 1.0f},
                                           SizeCase{"AllGiven", 640, 480, 2.0f, 640, 480, 2.0f},
                                           SizeCase{"NegativeScaleOnly", 300, 200, -0.5f, 300, 200, 1.0f},
                                           SizeCase{"TinyPositive", 0.5f, 0.25f, 0.01f, 0.5f, 0.25f, 0.01f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ViewBaseTest, AttachRecordsTheAdapterBeforeCreatingAndShowsTheRoot)
{
    // Declared before the view, so it is destroyed after it: the view's destructor detaches from
    // the window and must still find the recording port in place.
    RecordingPort port;
    ProbeView view;
    // An ASSERT inside a lambda leaves the lambda and not the test, so the root is checked for
    // null again before it is used.
    std::string log = stderrOf([&] { ASSERT_TRUE(view.initializeWindow(probeParent, 0, 0, 0)); });
    EXPECT_EQ(log, "[ProbeView] initializeWindow\n[ProbeView] Slint ProbeRoot attached\n");
    EXPECT_THAT(port.calls, ElementsAre("platform", "record 1200x800@1"));
    ASSERT_NE(view.root(), nullptr);
    EXPECT_TRUE(view.root()->window().is_visible());
    EXPECT_EQ(view.getHWND(), reinterpret_cast<void*>(port.nativeWindow));
}

// An exception from the platform step is not turned into a false result. It comes before the root
// and the adapter request, so neither exists afterwards.
TEST(ViewBaseTest, PlatformFailureReachesTheCaller)
{
    RecordingPort port;
    port.failPlatform = true;
    ProbeView view;
    EXPECT_THROW(view.initializeWindow(probeParent, 0, 0, 0), std::runtime_error);
    EXPECT_EQ(view.root(), nullptr);
    EXPECT_THAT(port.requests, IsEmpty());
}

TEST(ViewBaseTest, RootThatCannotBeMadeIsLoggedAndRefused)
{
    RecordingPort port;
    ProbeView view;
    ProbeRoot::failNextCreate = true;
    bool attached = true;
    const std::string log = stderrOf([&] { attached = view.initializeWindow(probeParent, 0, 0, 0); });
    EXPECT_FALSE(attached);
    EXPECT_EQ(log, "[ProbeView] initializeWindow\n[ProbeView] probe root refused\n");
    EXPECT_EQ(view.root(), nullptr);
    EXPECT_EQ(view.getHWND(), nullptr);
}

// One operation and what it must leave in the port. `run` is called three times on the same view,
// so it may not depend on being called once.
struct OperationCase {
    const char* name;
    std::function<void(ProbeView&, RecordingDelegate&)> run;
    std::vector<std::string> attachedCalls; // on the adapter of the first attach
};

class ViewOperationTest : public ::testing::TestWithParam<OperationCase> {};

// Runs the same operation in three states of the view: before the first attach, while attached and
// after destroyWindow. In the first and last the port must stay untouched.
TEST_P(ViewOperationTest, ReachesTheAdapterOnlyWhileAttached)
{
    const OperationCase& c = GetParam();
    RecordingPort port;
    RecordingDelegate delegate;
    ProbeView view;
    c.run(view, delegate);
    EXPECT_THAT(port.calls, IsEmpty()) << "detached";

    ASSERT_TRUE(view.initializeWindow(probeParent, 0, 0, 0));
    // Removes what the attach recorded, so that the comparison sees the operation's calls alone.
    port.calls.clear();
    c.run(view, delegate);
    EXPECT_EQ(port.calls, c.attachedCalls) << "attached";

    view.destroyWindow();
    port.calls.clear();
    c.run(view, delegate);
    EXPECT_THAT(port.calls, IsEmpty()) << "after destroyWindow";
}

// `#1` names the first adapter. setGeometry makes one positioning call, while resizeWindow
// positions at 0,0, resizes and then redraws at once, in that order.
INSTANTIATE_TEST_SUITE_P(
    Operations, ViewOperationTest,
    ::testing::Values(
        OperationCase{"SetGeometry", [](ProbeView& v, RecordingDelegate&) { v.setGeometry(3, 4, 500, 300); },
                      {"#1 pos 3,4 500x300"}},
        OperationCase{"ResizeWindow", [](ProbeView& v, RecordingDelegate&) { v.resizeWindow(640, 480); },
                      {"#1 pos 0,0 640x480", "#1 resize 640x480", "#1 redraw now"}},
        OperationCase{"ScaleFactor", [](ProbeView& v, RecordingDelegate&) { v.setScaleFactor(1.5f); },
                      {"#1 scale 1.5"}},
        OperationCase{"ScaleZeroAndNegativeIgnored",
                      [](ProbeView& v, RecordingDelegate&) {
                          // While attached, a scale not above zero is dropped without reaching the
                          // adapter; at attach time such a value becomes 1.0 instead.
                          v.setScaleFactor(0.0f);
                          v.setScaleFactor(-1.0f);
                      },
                      {}},
        OperationCase{"RefreshGUI",
                      [](ProbeView& v, RecordingDelegate&) {
                          v.refreshGUI(false);
                          v.refreshGUI(true);
                      },
                      {"#1 redraw", "#1 redraw now"}},
        OperationCase{"RefreshGUITimerDoesNothing", [](ProbeView& v, RecordingDelegate&) { v.refreshGUITimer(); },
                      {}},
        OperationCase{"LogManager",
                      [](ProbeView& v, RecordingDelegate& d) {
                          // Both calls are passed on: a null delegate must reach the adapter as
                          // well, so that it stops using the earlier one.
                          v.registerLogManager(&d);
                          v.registerLogManager(nullptr);
                      },
                      {"#1 log set", "#1 log none"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The holder's wake-up reaches every adapter the view takes and is taken
// back when the view lets go of it; the refresh work is the adapter's, and
// a detached view has none.
TEST(ViewBaseTest, RefreshWorkAndItsWakeUpAreTheAttachedAdapters)
{
    RecordingPort port;
    ProbeView view;
    int wakes = 0;
    port.refreshWork = true;
    // Set while detached and kept for later, unlike the connection type, which a detached view
    // drops.
    view.setRefreshWakeup([&wakes] { ++wakes; });
    EXPECT_FALSE(view.hasRefreshWork()) << "detached";

    ASSERT_TRUE(view.initializeWindow(probeParent, 0, 0, 0));
    ASSERT_TRUE(port.wake);
    port.wake();
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(view.hasRefreshWork());
    // The answer must change without another attach: the view asks the adapter again and does not
    // rely on an earlier answer.
    port.refreshWork = false;
    EXPECT_FALSE(view.hasRefreshWork());

    view.destroyWindow();
    EXPECT_FALSE(port.wake) << "a released adapter keeps no wake-up";
    ASSERT_TRUE(view.initializeWindow(probeParent, 0, 0, 0));
    ASSERT_TRUE(port.wake) << "handed to the next adapter too";
    port.wake();
    EXPECT_EQ(wakes, 2);
    view.setRefreshWakeup({});
    EXPECT_FALSE(port.wake) << "replaced on the attached adapter at once";
}

TEST(ViewBaseTest, SettersWhileDetachedAreDroppedNotKept)
{
    RecordingPort port;
    ProbeView view;
    // Nothing is stored for the next attach, so the caption is still empty after it. The same call
    // with a root present sets it.
    view.setConnectionType("USB");
    ASSERT_TRUE(view.initializeWindow(probeParent, 0, 0, 0));
    EXPECT_EQ(view.root()->get_caption(), "");
    view.setConnectionType("NETWORK");
    EXPECT_EQ(view.root()->get_caption(), "NETWORK");
}

// The view looks up the application at the moment a callback fires. Registering after the attach
// therefore works, and once null is registered the last press goes nowhere: four callbacks, two
// events.
TEST(ViewBaseTest, CallbacksReachTheApplicationRegisteredWhenTheyRun)
{
    RecordingPort port;
    ProbeApp app;
    ProbeView view;
    ASSERT_TRUE(view.initializeWindow(probeParent, 0, 0, 0));
    view.root()->invoke_pressed("config"); // no application yet: dropped
    view.registerStarterApp(&app);         // registered after attaching
    view.root()->invoke_pressed("support");
    view.root()->invoke_paired("firmware", "upgrade");
    view.registerStarterApp(nullptr);
    view.root()->invoke_pressed("hui");
    EXPECT_THAT(app.events, ElementsAre("card support", "alert firmware upgrade"));
}

TEST(ViewBaseTest, SecondAttachHidesTheFirstWindowBeforeReleasingIt)
{
    RecordingPort port;
    ProbeView view;
    ASSERT_TRUE(view.initializeWindow(probeParent, 0, 0, 0));
    // A weak reference, so that the test itself does not keep the first component alive.
    const auto first = view.root()->weak_from_this();
    ASSERT_TRUE(view.initializeWindow(probeParent, 800, 600, 1.0f));
    // A shown window would keep its component alive: the first must be gone.
    EXPECT_TRUE(first.expired());
    ASSERT_NE(view.root(), nullptr);
    EXPECT_TRUE(view.root()->window().is_visible());
    port.calls.clear();
    view.setGeometry(0, 0, 800, 600);
    EXPECT_THAT(port.calls, ElementsAre("#2 pos 0,0 800x600"));
}

TEST(ViewBaseTest, DestroyWindowHidesReleasesAndIsHarmlessTwice)
{
    RecordingPort port;
    ProbeView view;
    ASSERT_TRUE(view.initializeWindow(probeParent, 0, 0, 0));
    const auto component = view.root()->weak_from_this();
    EXPECT_EQ(stderrOf([&] { view.destroyWindow(); }), "[ProbeView] destroyWindow\n");
    EXPECT_TRUE(component.expired());
    EXPECT_EQ(view.getHWND(), nullptr);
    // The second call finds nothing attached and does not even log.
    EXPECT_EQ(stderrOf([&] { view.destroyWindow(); }), "");
    EXPECT_EQ(view.root(), nullptr);
}

TEST(ViewBaseTest, DestructorLogsThenDetaches)
{
    RecordingPort port;
    // Held by pointer so that the destruction can run inside the stderr capture. The order of the
    // two lines shows the destructor logging first and then detaching through destroyWindow.
    auto view = std::make_unique<ProbeView>();
    ASSERT_TRUE(view->initializeWindow(probeParent, 0, 0, 0));
    const auto component = view->root()->weak_from_this();
    EXPECT_EQ(stderrOf([&] { view.reset(); }), "[ProbeView] ~ProbeView\n[ProbeView] destroyWindow\n");
    EXPECT_TRUE(component.expired());
}

// A delegate registered before the attach is kept and arrives with the adapter request. Messages
// written there must come out at the delegate with their text unchanged.
TEST(ViewBaseTest, LogDelegateReachesTheAdapterThroughTheViewsForwarder)
{
    RecordingPort port;
    RecordingDelegate delegate;
    ProbeView view;
    view.registerLogManager(&delegate);
    ASSERT_TRUE(view.initializeWindow(probeParent, 0, 0, 0));
    ASSERT_EQ(port.requests.size(), 1u);
    ASSERT_NE(port.requests[0].log, nullptr);
    port.requests[0].log->logInfo("Resize x: 10, y: 20", 7, "adapter.cpp");
    port.requests[0].log->logTrace("redraw", 8, "adapter.cpp");
    EXPECT_THAT(delegate.lines, ElementsAre("info Resize x: 10, y: 20", "trace redraw"));
}

// Without a delegate the request carries null and not a forwarder with nobody behind it, so the
// adapter can tell that there is no log.
TEST(ViewBaseTest, NoLogDelegateMeansNoneForTheAdapter)
{
    RecordingPort port;
    ProbeView view;
    ASSERT_TRUE(view.initializeWindow(probeParent, 0, 0, 0));
    EXPECT_EQ(port.requests.at(0).log, nullptr);
}

TEST(ViewBaseTest, StandaloneLoopIsNotAvailableAndTheTimerIsNeverAsked)
{
    // No port is set up: these three calls must work on a view that was never attached.
    ProbeView view;
    EXPECT_EQ(stderrOf([&] { view.runStandaloneEventLoop(); }),
              "[ProbeView] runStandaloneEventLoop not implemented for probe\n");
    EXPECT_EQ(stderrOf([&] { view.quitStandaloneEventLoop(); }), "");
    EXPECT_EQ(view.getRefreshGUITimerFreq(), 0u);
}

} // namespace
} // namespace vexo::test

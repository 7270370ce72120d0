// The VST3 editor view in a host frame with a run loop, over a real editor
// window in a parent window on the test's X server.
#include "fake_controller.h"
#include "test_host_frame.h"
#include "x_parent.h"

#include <plugin_editor_vst3/slint_gui_editor.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <frame_view/app_view.h>
#include <test_support/temp_data_folder.h>
#include <timer/jox_timer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using namespace Steinberg;
using vexo::test::FakeController;
using vexo::test::TestHostFrame;
using vexo::test::XParent;

// The edit controller the views are made for: records what the kit tells it.
struct EditController : Vst::EditController {
    std::vector<std::string> calls;
    void editorAttached(Vst::EditorView*) override { calls.push_back("attached"); }
    void editorRemoved(Vst::EditorView*) override { calls.push_back("removed"); }
};

// Gives each test a view over a real window, in a parent window and a fake host frame. The window
// is declared after the parent, the frame and the controllers, so the fixture drops its reference
// to it before any of them is destroyed.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(vexo::test::dataFolder() + "config");
        window = AppView::create();
        makeView(true);
    }
    void TearDown() override
    {
        // A test that has released the view itself sets the pointer to null, which prevents a
        // second release here. The release must come before the checks below, since they look for
        // what the view leaves behind.
        if (view != nullptr)
            view->release();
        EXPECT_EQ(frame.timers(), 0u) << "a timer was left on the host's run loop";
        EXPECT_EQ(frame.handlers(), 0u) << "a descriptor was left on the host's run loop";
        EXPECT_TRUE(JOX::JOXTimer::setMessageLoopBackend(nullptr)) << "a timer was left running";
        EXPECT_EQ(editController.getRefCount(), 1u) << "the view keeps one reference while it lives";
    }
    void makeView(bool stereo)
    {
        // The last argument is 1 for a stereo view and 0 for a mono one.
        view = new JOX::SlintGUIEditor(&editController, &controller, stereo ? 1 : 0);
        // One reference belongs to the fixture's own object and one to the new view. A second view
        // made while the first still lives would give 3 and fail here.
        EXPECT_EQ(editController.getRefCount(), 2u);
        view->setSlintWindow(window);
        view->setFrame(&frame);
    }
    // Runs the host's loop on the test's thread, in steps that wait up to 5 ms, until the
    // condition holds. The condition is tested before the deadline and before any pumping, so one
    // that already holds returns true at once. After 20 seconds the answer is false instead of a
    // hang.
    template <class Condition>
    bool pumpUntil(Condition done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            frame.pump(5);
        }
        return true;
    }
    std::string keyText() { return window->properties().value<std::string>("key.text", "<none>"); }

    XParent parent;
    TestHostFrame frame;
    EditController editController;
    FakeController controller{false};
    std::shared_ptr<AppView> window;
    JOX::SlintGUIEditor* view = nullptr;
};

TEST_F(ViewTest, OnlyX11EmbedWindowIdsAreSupported)
{
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultTrue);
    // The match is exact: the shorter "X11" and the empty string are refused like the types of
    // other platforms, and so is a null pointer.
    for (const char* type : {"HWND", "NSView", "X11", ""})
        EXPECT_EQ(view->isPlatformTypeSupported(type), kInvalidArgument) << type;
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kInvalidArgument);
}

TEST_F(ViewTest, TheViewIsNotResizableUntilSetSo)
{
    EXPECT_EQ(view->canResize(), kResultFalse);
    view->setResizable(true);
    EXPECT_EQ(view->canResize(), kResultTrue);
}

TEST_F(ViewTest, AttachingOpensTheWindowAndRunsItsTimersOnTheHostsRunLoop)
{
    ASSERT_EQ(view->attached(parent.handle(), "X11EmbedWindowID"), kResultOk);
    EXPECT_TRUE(window->isOpen());
    // Attaching asks the host for exactly one resize, to 1200 x 700, and getSize then answers with
    // the same width.
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(frame.resizes[0].right, 1200);
    EXPECT_EQ(frame.resizes[0].bottom, 700);
    ViewRect size;
    EXPECT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 1200);
    EXPECT_EQ(editController.calls, (std::vector<std::string>{"attached"}));
    EXPECT_TRUE(view->hasRunLoop());
    EXPECT_EQ(frame.handlers(), 2u) << "the display connection and the posted-message descriptor";
    EXPECT_GE(frame.timers(), 1u);

    // The 10 ms refresh comes from the host's loop, on this thread.
    const unsigned refreshes = window->refreshCount();
    // At least three more refreshes are required, so one tick on attaching does not pass for a
    // repeating timer. The ticks can arrive only while pumpUntil serves the frame's timers.
    EXPECT_TRUE(pumpUntil([&] { return window->refreshCount() > refreshes + 2; }));
    // The meter ticks (posted from their own thread) reach the window
    // through its descriptor on the host's loop.
    const unsigned meters = window->meterRefreshCount();
    EXPECT_TRUE(pumpUntil([&] { return window->meterRefreshCount() > meters; }));

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(editController.calls, (std::vector<std::string>{"attached", "removed"}));
    // Checked before the view is released, so it is removed() and not the destructor that must
    // have taken the timers and descriptors off the host's loop.
    EXPECT_EQ(frame.timers(), 0u);
    EXPECT_EQ(frame.handlers(), 0u);
    EXPECT_EQ(JOX::JOXTimer::activeIntervals(true), 0u);
}

TEST_F(ViewTest, TimersStartedBeforeAttachingMoveToTheRunLoopAndBack)
{
    // Counts ticks by the thread they arrive on. The counters are atomic because the built-in
    // timer calls onTimer from its own thread while the test reads them.
    struct Tick : JOX::IJOXTimerCallback {
        std::atomic<int> onTestThread{0};
        std::atomic<int> elsewhere{0};
        std::thread::id test = std::this_thread::get_id();
        void onTimer() override { (std::this_thread::get_id() == test ? onTestThread : elsewhere)++; }
    } tick;
    auto updater = std::make_unique<JOX::JOXTimer>(&tick, 10); // as the controller's updater
    ASSERT_EQ(view->attached(parent.handle(), "X11EmbedWindowID"), kResultOk);
    // Ticks from before the attach are dropped, so they cannot satisfy the wait for the timer's
    // own thread further down.
    tick.elsewhere = 0;
    EXPECT_TRUE(pumpUntil([&] { return tick.onTestThread > 2; }));
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(frame.timers(), 0u);
    // From here on the test does not pump the frame, so this count must stay as it is while the
    // other one starts to grow.
    const int onLoop = tick.onTestThread;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (tick.elsewhere == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GT(tick.elsewhere, 0) << "after removal the built-in thread timer ticks again";
    EXPECT_EQ(tick.onTestThread, onLoop);
    // The timer holds a pointer to tick, so it is stopped while tick still exists. A timer still
    // running would also fail the check in TearDown.
    updater->stop();
}

TEST_F(ViewTest, ARemovedViewNeverOpensAgain)
{
    ASSERT_EQ(view->attached(parent.handle(), "X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(view->removed(), kResultOk);
    // Forgets the resize request of the first attach, so that the list shows whether the second
    // one made any. The second attach reports success but opens nothing, starts no timer and tells
    // the controller nothing.
    frame.resizes.clear();
    EXPECT_EQ(view->attached(parent.handle(), "X11EmbedWindowID"), kResultOk);
    EXPECT_FALSE(window->isOpen());
    EXPECT_TRUE(frame.resizes.empty());
    EXPECT_EQ(frame.timers(), 0u);
    EXPECT_EQ(editController.calls, (std::vector<std::string>{"attached", "removed"}));
    EXPECT_EQ(view->removed(), kResultOk);
}

TEST_F(ViewTest, AViewReleasedWithoutRemovalLeavesNoTimerOrWatch)
{
    ASSERT_EQ(view->attached(parent.handle(), "X11EmbedWindowID"), kResultOk);
    ASSERT_GE(frame.timers(), 1u);
    // The host drops the view without calling removed(). The view's timers must end with it, but
    // the fixture still shares the window, so the window's descriptors are checked only after
    // destroyWindow().
    view->release();
    // Keeps TearDown from releasing the view a second time.
    view = nullptr;
    EXPECT_EQ(frame.timers(), 0u);
    EXPECT_EQ(JOX::JOXTimer::activeIntervals(true), 0u);
    window->destroyWindow();
    EXPECT_EQ(frame.handlers(), 0u);
}

TEST_F(ViewTest, AnUnknownParentIsRefused)
{
    // The pointer holds an id that is not expected to name a window on the server. The attach must
    // fail before the controller is told or the host is asked for a size, and removed() must still
    // succeed afterwards.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(std::uintptr_t{0x7ffffff0}), "X11EmbedWindowID"),
              kResultFalse);
    EXPECT_TRUE(editController.calls.empty());
    EXPECT_TRUE(frame.resizes.empty());
    EXPECT_EQ(view->removed(), kResultOk);
}

TEST_F(ViewTest, CheckSizeConstraint)
{
    struct Case {
        const char* name;
        double uiMode;
        bool withMinimum;
        ViewRect proposed;
        int right, bottom;
    };
    const Case cases[] = {
        {"classic: the stored classic size", 1, true, {0, 0, 2000, 100}, 900, 650},
        {"standard: smaller grows to the minimum", 0, true, {0, 0, 700, 500}, 800, 600},
        {"standard: larger stays", 0, true, {0, 0, 1300, 900}, 1300, 900},
        {"standard without a window's minimum: 1 x 1", 0, false, {0, 0, 0, 0}, 1, 1},
    };
    // In the classic case these two plain values win over the proposal: 2000 x 100 becomes 900 x
    // 650, although the width shrinks and the height grows.
    controller.plain[143] = 900;
    controller.plain[144] = 650;
    ViewRect none{0, 0, 0, 0};
    // Before attaching there is no open window to take a minimum from, and an empty rectangle is
    // still raised to a width of 1.
    EXPECT_EQ(view->checkSizeConstraint(&none), kResultOk);
    EXPECT_EQ(none.right, 1);
    ASSERT_EQ(view->attached(parent.handle(), "X11EmbedWindowID"), kResultOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.plain[142] = c.uiMode;
        // A minimum of 0 x 0 means the window sets none, and the view then falls back to 1 x 1.
        // With 800 x 600 set, a proposal of 700 x 500 grows in both directions while 1300 x 900
        // passes unchanged.
        window->setMinSize(c.withMinimum ? 800 : 0, c.withMinimum ? 600 : 0);
        ViewRect r = c.proposed;
        EXPECT_EQ(view->checkSizeConstraint(&r), kResultOk);
        EXPECT_EQ(r.right, c.right);
        EXPECT_EQ(r.bottom, c.bottom);
    }
    view->removed();
}

TEST_F(ViewTest, KeysReachTheWindowDuringEditsAndModifiersAlways)
{
    EXPECT_EQ(view->onKeyDown(0, 54, 0), kResultFalse) << "no window yet";
    ASSERT_EQ(view->attached(parent.handle(), "X11EmbedWindowID"), kResultOk);
    // A plain character is refused while no edit is running, so the host can use it. The unchanged
    // key text proves that the window never saw it, whereas code 54 on the next call gets through.
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse);
    EXPECT_EQ(keyText(), "<none>");
    EXPECT_EQ(view->onKeyDown(0, 54, 0), kResultOk);
    EXPECT_EQ(keyText(), "\x10");
    // The text read back is that of the last key the window received, so the extra release comes
    // after the one for the key itself.
    EXPECT_EQ(view->onKeyUp(0, 56, 0), kResultOk);
    EXPECT_EQ(keyText(), "\x11") << "releasing Alt also releases Control";
    EXPECT_FALSE(window->properties().value<bool>("key.pressed", true));

    window->properties().invoke("text-edit", {true}); // the window starts a text edit
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultOk);
    EXPECT_EQ(keyText(), "a");
    EXPECT_EQ(view->onKeyDown(0, 11, 0), kResultOk);
    EXPECT_EQ(keyText(), "\xef\x9c\x82");
    window->properties().invoke("text-edit", {false});
    window->properties().invoke("numeric-edit", {true});
    // In a numeric edit the space character is refused, yet virtual key 7 still passes and arrives
    // as a space. The two routes are judged separately.
    EXPECT_EQ(view->onKeyDown(u' ', 0, 0), kResultFalse);
    EXPECT_EQ(view->onKeyDown(0, 7, 0), kResultOk);
    EXPECT_EQ(keyText(), " ");
    EXPECT_EQ(view->onWheel(1.0f), kResultFalse);
    view->removed();
    EXPECT_EQ(view->onKeyDown(0, 54, 0), kResultFalse) << "no window after removal";
}

TEST_F(ViewTest, HostAndWindowSizeRequests)
{
    ViewRect early{0, 0, 640, 480};
    // Without an open window a size from the host is just stored as the view's rectangle. The same
    // holds after removal at the end of this test, while in between the size also reaches the
    // window's properties.
    EXPECT_EQ(view->onSize(&early), kResultOk);
    EXPECT_EQ(view->getRect().right, 640);
    ASSERT_EQ(view->attached(parent.handle(), "X11EmbedWindowID"), kResultOk);
    ViewRect hostSize{0, 0, 1000, 650};
    EXPECT_EQ(view->onSize(&hostSize), kResultOk);
    EXPECT_EQ(window->properties().value<int>("width", 0), 1000);
    EXPECT_EQ(view->getWidth(), 1000.0f);

    // The window asks for a size: the size parameters are written and the
    // host is asked, whether or not it resizes.
    frame.resizes.clear();
    window->properties().invoke("size-requested", {1100, 720});
    EXPECT_TRUE(controller.called("human 134 1100"));
    EXPECT_TRUE(controller.called("human 135 720"));
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(frame.resizes[0].right, 1100);
    view->removed();
    ViewRect late{0, 0, 300, 200};
    EXPECT_EQ(view->onSize(&late), kResultOk);
    EXPECT_EQ(view->getRect().right, 300);
}

TEST_F(ViewTest, MonoPluginsBuildAMonoView)
{
    // The stereo view from SetUp must go first. Its reference to the edit controller would
    // otherwise make the count in makeView wrong, and the pointer to it would be lost.
    view->release();
    makeView(false);
    EXPECT_TRUE(view->isMono());
}

TEST_F(ViewTest, WithoutARunLoopTheWindowIsServedByTheRefreshTimer)
{
    // SetUp has already handed over this frame while it still offered a run loop. The view can
    // report none below only if it looks the loop up when it is attached and not when the frame is
    // set.
    frame.offerRunLoop = false;
    ASSERT_TRUE(JOX::ConfigReader::getInstance()->setValue(JOX::ConfigKeys::CoreTimerType, "1",
                                                           JOX::ConfigSource::User));
    ASSERT_EQ(view->attached(parent.handle(), "X11EmbedWindowID"), kResultOk);
    EXPECT_FALSE(view->hasRunLoop());
    EXPECT_EQ(frame.handlers(), 0u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop sleeps and never pumps the frame, so the paints have to come from a thread other
    // than the test's. Two are required, to show that painting goes on after the first.
    while (window->paintCount() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(window->paintCount(), 2u);
    view->removed();
}

} // namespace

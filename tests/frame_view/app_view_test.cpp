/*
 * Opens an app view as a child window of an X parent and checks the traffic through it in both
 * directions. Callbacks invoked on the view's property store must arrive at the registered
 * listeners, and values given to its controllers must land in the store under fixed keys. Posted
 * messages wait until processEvents() or a descriptor watch of the event loop handles them. The
 * view outlives the listeners local to a test body, so a test that opens the window closes it
 * before it ends.
 */
#include "x_parent.h"

#include <frame_view/app_view.h>
#include <frame_view/igui_meter_updater.h>
#include <frame_view/ijox_event_loop.h>
#include <frame_view/ijox_gui_listeners.h>
#include <frame_view/ijox_gui_window_supervisor.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using vexo::test::XParent;

// Implements the listener interfaces in one object, so that calls from different interfaces share
// one list and their relative order can be checked.
struct Recorder : JOX::IJOXMouseEventListener,
                  JOX::IJOXGUIControlListener,
                  JOX::IJOXEQControlListener,
                  JOX::IJOXEQMouseEventListener,
                  JOX::IJOXGUIWindowSupervisor,
                  JOX::IGUIMeterUpdater {
    std::vector<std::string> calls;
    // std::to_string writes a float with six decimals and a bool as 0 or 1, so (1, 4, 2.5f, true)
    // is recorded as "mouse 1 4 2.500000 1".
    void onMouseEvent(std::uint32_t c, std::uint32_t i, float d, bool e) override
    {
        calls.push_back("mouse " + std::to_string(c) + " " + std::to_string(i) + " " + std::to_string(d) + " " +
                        std::to_string(e));
    }
    void setHostParam(std::uint32_t c, std::uint32_t i, float v) override
    {
        calls.push_back("host " + std::to_string(c) + " " + std::to_string(i) + " " + std::to_string(v));
    }
    bool notifyHostParamEdit(std::uint32_t, std::uint32_t i, bool e) override
    {
        calls.push_back("edit " + std::to_string(i) + " " + std::to_string(e));
        // Refuses index 99 alone, which lets a test see that both answers travel back to the
        // caller of the callback.
        return i != 99;
    }
    bool onEQEdit(std::uint32_t, std::uint32_t b, std::uint32_t k, bool e) override
    {
        calls.push_back("eqEdit " + std::to_string(b) + " " + std::to_string(k) + " " + std::to_string(e));
        return true;
    }
    bool setBandParam(std::uint32_t, std::uint32_t b, std::uint32_t, float v) override
    {
        calls.push_back("band " + std::to_string(b) + " " + std::to_string(v));
        // Answers false where onEQEdit answers true, so a result that did not come from the
        // matching listener method would show.
        return false;
    }
    bool queryEQState(std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    void onEQMouseEvent(std::uint32_t, std::uint32_t b, std::uint32_t k, float d, bool) override
    {
        calls.push_back("eqMouse " + std::to_string(b) + " " + std::to_string(k) + " " + std::to_string(d));
    }
    void requestGeometryChange(int w, int h) override
    {
        calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    }
    void updateSizeJOX(int, int) override {}
    void textEditNotification(bool a) override { calls.push_back("text " + std::to_string(a)); }
    void numericEditNotification(bool a) override { calls.push_back("numeric " + std::to_string(a)); }
    void requestScaleChange(float s) override { calls.push_back("scale " + std::to_string(s)); }
    float getScaleFactor() override { return 1.0f; }
    void updateMeters() override { ++meterUpdates; }
    int meterUpdates = 0;
};

class AppViewTest : public ::testing::Test {
protected:
    XParent parent;
    // Declared after parent and therefore destroyed before it: the fixture lets go of the view
    // while the parent still exists.
    std::shared_ptr<AppView> view = AppView::create();
    slint::PropertyStore& store() { return view->properties(); }
};

TEST_F(AppViewTest, OpensAsAChildOfTheParentAndClosesOnce)
{
    ASSERT_TRUE(view->initializeAppWindow(parent.handle(), 16, true, 640, 480, 1.25f));
    EXPECT_FALSE(view->initializeAppWindow(parent.handle(), 16, true, 640, 480, 1.25f)) << "already open";
    EXPECT_EQ(parent.childCount(), 1u);
    unsigned w = 0, h = 0;
    ASSERT_TRUE(parent.geometry(view->windowId(), w, h));
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
    EXPECT_EQ(store().value<int>("window-type", 0), 16);
    EXPECT_TRUE(store().value<bool>("mono", false));
    EXPECT_FLOAT_EQ(store().value<float>("scale", 0), 1.25f);
    // The handle is the window id converted to a pointer, not the address of an object, so it must
    // not be dereferenced.
    EXPECT_EQ(view->getHWND(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(view->windowId())));

    view->setGeometry(0, 0, 800, 500);
    ASSERT_TRUE(parent.geometry(view->windowId(), w, h));
    EXPECT_EQ(w, 800u);
    view->refreshGUI(true);
    EXPECT_GE(view->paintCount(), 1u);

    view->destroyWindow();
    // Closing a closed window does nothing, so callers need not check isOpen() first.
    view->destroyWindow();
    EXPECT_FALSE(view->isOpen());
    EXPECT_EQ(parent.childCount(), 0u);
    EXPECT_EQ(view->getHWND(), nullptr);
    // The fallback is the opposite of the expected value, so the check also fails if the property
    // is absent.
    EXPECT_FALSE(store().value<bool>("open", true));
}

TEST_F(AppViewTest, RefusesAMissingOrUnknownParent)
{
    EXPECT_FALSE(view->initializeAppWindow(nullptr, 16, false, 640, 480, 1.0f));
    // This handle is not null but names no existing window, so the refusal has to come from more
    // than a null check.
    EXPECT_FALSE(view->initializeAppWindow(reinterpret_cast<void*>(std::uintptr_t{0x7ffffff0}), 16, false, 640,
                                           480, 1.0f));
    EXPECT_FALSE(view->isOpen());
}

TEST_F(AppViewTest, InputCallbacksReachTheRegisteredListenersOnlyWhileOpen)
{
    Recorder r;
    view->registerMouseEventListener(&r);
    view->registerControlListener(&r);
    view->registerEQControlListener(&r);
    view->registerEQMouseEventListener(&r);
    view->registerWindowSupervisor(&r);
    store().invoke("control-moved", {0, 4, 1.0f, true});
    EXPECT_TRUE(r.calls.empty()) << "a closed window has no input";

    ASSERT_TRUE(view->initializeAppWindow(parent.handle(), 16, false, 640, 480, 1.0f));
    store().invoke("control-moved", {1, 4, 2.5f, true});
    store().invoke("control-changed", {1, 5, 0.25f});
    // invoke() returns a variant that holds the listener's own answer: true for index 5, false for
    // 99.
    EXPECT_TRUE(std::get<bool>(store().invoke("control-edit", {1, 5, true})));
    EXPECT_FALSE(std::get<bool>(store().invoke("control-edit", {1, 99, true})));
    store().invoke("band-moved", {0, 2, 1, -1.0f, false});
    EXPECT_TRUE(std::get<bool>(store().invoke("band-edit", {0, 2, 1, true})));
    EXPECT_FALSE(std::get<bool>(store().invoke("band-changed", {0, 2, 1, 0.5f})));
    store().invoke("size-requested", {900, 600});
    store().invoke("scale-requested", {1.5f});
    store().invoke("text-edit", {true});
    store().invoke("numeric-edit", {false});
    // Comparing the whole list checks order and number as well as content. The control-moved call
    // made before opening must not turn up here later.
    EXPECT_EQ(r.calls, (std::vector<std::string>{
                           "mouse 1 4 2.500000 1", "host 1 5 0.250000", "edit 5 1", "edit 99 1",
                           "eqMouse 2 1 -1.000000", "eqEdit 2 1 1", "band 2 0.500000", "size 900x600",
                           "scale 1.500000", "text 1", "numeric 0"}));
    view->destroyWindow();
}

TEST_F(AppViewTest, ShownValuesLandInTheStore)
{
    ASSERT_TRUE(view->initializeAppWindow(parent.handle(), 16, false, 640, 480, 1.0f));
    view->getGUIController()->setControlValue(1, 4, 0.75f, "-3.0 dB");
    view->getGUIController()->setControlEditState(1, 4, true);
    view->getPEQController()->setBandValue(0, 2, 1, 0.5f);
    // The arguments and the key run in opposite order: (2, 13) is stored under "meter.13.2".
    view->getMeterListener()->setMeterValue(2, 13, 0.4f);
    view->getDisplayManager()->setCurve(0, {0.1f, 0.2f, 0.3f});
    view->getGUINotifListener()->onNotification(1022, nullptr);
    EXPECT_FLOAT_EQ(store().value<float>("control.1.4", 0), 0.75f);
    EXPECT_EQ(store().value<std::string>("control.1.4.text", ""), "-3.0 dB");
    EXPECT_TRUE(store().value<bool>("control.1.4.editing", false));
    EXPECT_FLOAT_EQ(store().value<float>("band.0.2.1", 0), 0.5f);
    EXPECT_FLOAT_EQ(store().value<float>("meter.13.2", 0), 0.4f);
    // The curve's own property holds its number of points, here 3, not one of the values.
    EXPECT_EQ(store().value<int>("curve.0", 0), 3);
    EXPECT_EQ(store().value<int>("notification.id", 0), 1022);

    struct Decorator : JOX::IJOXGUIParamDisplayDecorator {
        bool getValueText(std::uint32_t, std::uint32_t, double normalized, std::string& text) override
        {
            // The cast truncates, so 0.5 becomes 50 and the text "50 %". The decorator is asked
            // when the text passed in is empty; "-3.0 dB" above was stored as given.
            text = std::to_string(static_cast<int>(normalized * 100)) + " %";
            return true;
        }
        bool getNormalized(std::uint32_t, std::uint32_t, double, float&) override { return false; }
    } decorator;
    view->registerDisplayDecorator(&decorator);
    view->getGUIController()->setControlValue(1, 5, 0.5f, "");
    EXPECT_EQ(store().value<std::string>("control.1.5.text", ""), "50 %") << "no text given: the decorator's";
    // The decorator is local to this test and the view is not, so the pointer is withdrawn before
    // it can dangle.
    view->registerDisplayDecorator(nullptr);
    const unsigned paints = view->paintCount();
    view->processEvents();
    EXPECT_GT(view->paintCount(), paints) << "changed values are drawn when the window handles its events";

    int w = 7, h = 7;
    view->getMinSize(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(7, 7)) << "no minimum set: unchanged";
    view->setMinSize(800, 600);
    view->getMinSize(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(800, 600));
    // The minimum itself is a valid size; one pixel less in width is enough to be refused.
    EXPECT_FALSE(view->validWindowSize(799, 600));
    EXPECT_TRUE(view->validWindowSize(800, 600));
    view->destroyWindow();
}

TEST_F(AppViewTest, APostedTimerMessageRefreshesTheMetersOnceWhenEventsAreHandled)
{
    Recorder r;
    view->registerMeterUpdater(&r);
    EXPECT_FALSE(AppView::postMessage(nullptr, JOX::IJOXGUIWindow::TimerMessage));
    ASSERT_TRUE(view->initializeAppWindow(parent.handle(), 16, false, 640, 480, 1.0f));
    void* hwnd = view->getHWND();
    EXPECT_FALSE(AppView::postMessage(hwnd, 1024)) << "only the timer message is known";
    EXPECT_TRUE(AppView::postMessage(hwnd, JOX::IJOXGUIWindow::TimerMessage));
    EXPECT_TRUE(AppView::postMessage(hwnd, JOX::IJOXGUIWindow::TimerMessage));
    EXPECT_EQ(r.meterUpdates, 0) << "nothing runs on the posting thread";
    view->processEvents();
    EXPECT_EQ(r.meterUpdates, 1) << "ticks that wait are merged";
    // The first processEvents() used up the merged tick, so a second call without a new post must
    // not update the meters again.
    view->processEvents();
    EXPECT_EQ(r.meterUpdates, 1);

    std::thread poster([hwnd] { AppView::postMessage(hwnd, JOX::IJOXGUIWindow::TimerMessage); });
    // Joining first guarantees that the message is posted before processEvents() looks for it.
    poster.join();
    view->processEvents();
    EXPECT_EQ(r.meterUpdates, 2);
    view->destroyWindow();
    // hwnd still holds the old value after closing, so a late post from a timer is refused by its
    // return value.
    EXPECT_FALSE(AppView::postMessage(hwnd, JOX::IJOXGUIWindow::TimerMessage));
}

// A loop that records the watches; `fire` runs a watch as the loop would.
struct RecordingLoop : JOX::IJOXEventLoop {
    std::map<int, std::function<void()>> watches;
    bool watchFd(int fd, std::function<void()> f) override
    {
        // Keyed by descriptor: watching the same one again replaces its callback, and the size of
        // the map is the number of descriptors watched.
        watches[fd] = std::move(f);
        return true;
    }
    void unwatchFd(int fd) override { watches.erase(fd); }
    // Timers are not simulated: the callback is dropped and 0 returned, so ticks have to be posted
    // by the test.
    std::uintptr_t startTimer(std::uint32_t, std::function<void()>) override { return 0; }
    void stopTimer(std::uintptr_t) override {}
};

TEST_F(AppViewTest, TheWindowWatchesItsDescriptorsWithTheLoopAndMovesThem)
{
    RecordingLoop first, second;
    Recorder r;
    view->registerMeterUpdater(&r);
    view->setEventLoop(&first);
    ASSERT_TRUE(view->initializeAppWindow(parent.handle(), 16, false, 640, 480, 1.0f));
    EXPECT_EQ(first.watches.size(), 2u);
    // Changing the loop while the window is open must remove both watches from the old loop and
    // add them to the new one.
    view->setEventLoop(&second);
    EXPECT_TRUE(first.watches.empty());
    ASSERT_EQ(second.watches.size(), 2u);
    AppView::postMessage(view->getHWND(), JOX::IJOXGUIWindow::TimerMessage);
    // Runs both watches, as it is not fixed here which descriptor carries the message; the updater
    // must still run just once. A callback must not unwatch its own descriptor here, since erasing
    // the current map entry would invalidate the iteration.
    for (auto& [fd, run] : second.watches)
        run();
    EXPECT_EQ(r.meterUpdates, 1);
    view->destroyWindow();
    EXPECT_TRUE(second.watches.empty());
}

} // namespace

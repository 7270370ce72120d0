// The editor host over a real editor window in a parent window on the test's
// X server: window size and scale, one teardown, the timers.
#include "fake_controller.h"
#include "x_parent.h"

#include <plugin_editor/default_gui_editor.h>
#include <plugin_editor/default_slint_gui.h>
#include <plugin_editor/ijox_control_proxy.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <frame_view/app_view.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using vexo::test::FakeController;
using vexo::test::XParent;

// Counts and keeps the geometry requests, then passes them to the base class so that a request
// still has its normal effect.
class TestGUI : public JOX::DefaultSlintGUI {
public:
    void textEditNotification(bool) override {}
    void numericEditNotification(bool) override {}
    void setResizable(bool r) { resizable_ = r; }
    int geometryRequests = 0;
    std::pair<int, int> lastRequest{};
    void requestGeometryChange(int w, int h) override
    {
        ++geometryRequests;
        lastRequest = {w, h};
        JOX::DefaultSlintGUI::requestGeometryChange(w, h);
    }
};

class TestEditor : public JOX::DefaultGUIEditor {
public:
    using JOX::DefaultGUIEditor::DefaultGUIEditor;
    void setParamEditState(std::uint32_t, bool) override {}
    void updateValue(std::uint32_t, double) override {}
    void refreshValue(std::uint32_t) override {}
    void updateMeters() override { ++meterUpdates; }
    // Atomic because one meter path involves a timer thread; a tick counted from there would not
    // race with the test's reads.
    std::atomic<int> meterUpdates{0};
};

class TestProxy : public JOX::IJOXControlProxy {
public:
    std::vector<std::string> calls;
    void initializeGUIControl(std::shared_ptr<JOX::IJOXGUIControl> c, std::shared_ptr<JOX::IJOXGUIWindow> w) override
    {
        // A missing control or window gets its own text, so a comparison with "initialize" fails
        // if either pointer is null.
        calls.push_back(c && w ? "initialize" : "initialize without window");
    }
    void releaseGUIControl() override { calls.push_back("release"); }
    // Not recorded, so size reports do not disturb the tests that compare the exact list of proxy
    // calls.
    void storeWindowSize(float, float) override {}
    void setMonoLayout(bool mono) override { calls.push_back(mono ? "mono" : "stereo"); }
};

class SlintGUITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend has to be in place before a GUI starts its timers. With timer type "1" the
        // refresh and meter timers both run on this loop, where a test fires them by hand.
        ASSERT_TRUE(JOX::JOXTimer::setMessageLoopBackend(&loop));
        setTimerType("1");
        window = AppView::create();
    }
    void TearDown() override
    {
        // The GUI goes first because its destructor stops its timers; the two checks after it then
        // look for leftovers on the manual loop and among the threaded intervals.
        gui.reset();
        EXPECT_TRUE(JOX::JOXTimer::setMessageLoopBackend(nullptr)) << "a timer was left running";
        EXPECT_EQ(JOX::JOXTimer::activeIntervals(true), 0u) << "a meter timer was left running";
    }
    static void setTimerType(const char* value)
    {
        // The configuration files are made where their folder exists.
        std::filesystem::create_directories(vexo::test::dataFolder() + "config");
        // The reader is one shared instance, so a value set by one test would carry over to the
        // next. SetUp writes "1" again for each test, and a test that wants "0" sets it before
        // create.
        ASSERT_TRUE(JOX::ConfigReader::getInstance()->setValue(JOX::ConfigKeys::CoreTimerType, value,
                                                               JOX::ConfigSource::User));
    }
    // Builds a fresh GUI with everything create needs, but opens nothing. The window and proxy are
    // the fixture's own, so what they recorded earlier stays when a test calls this twice.
    void wire(FakeController& controller)
    {
        gui = std::make_unique<TestGUI>();
        gui->setController(&controller);
        gui->setSlintWindow(window);
        gui->setGUIUpdaterProxy(proxy);
        editor = std::make_shared<TestEditor>(&controller);
        gui->setGUIEditor(editor);
    }
    // The fallback of -1 matches none of the expected sizes or types, so a property that is not
    // there fails the comparison.
    int windowInt(const char* name) { return window->properties().value<int>(name, -1); }

    // Members are destroyed in reverse order: the GUI, editor, proxy and window go before the
    // parent window and the timer loop they depend on.
    JOX::ManualTimerBackend loop;
    XParent parent;
    std::shared_ptr<AppView> window;
    std::shared_ptr<TestProxy> proxy = std::make_shared<TestProxy>();
    std::shared_ptr<TestEditor> editor;
    std::unique_ptr<TestGUI> gui;
};

TEST_F(SlintGUITest, TheProductsWindowTypeReachesTheWindow)
{
    // Each product's library sets its type once when it starts.
    EXPECT_EQ(JOX::DefaultSlintGUI::productWindowType(), JOX::DefaultSlintGUI::ProductWindowType);
    JOX::DefaultSlintGUI::setProductWindowType(14);
    FakeController controller(false);
    wire(controller);
    gui->create(parent.handle());
    ASSERT_TRUE(gui->isAttached());
    EXPECT_EQ(windowInt("window-type"), 14);
    EXPECT_EQ(gui->getWindowType(), 14);
    // The type is static and outlives this test; other tests expect the default value, so it is
    // put back.
    JOX::DefaultSlintGUI::setProductWindowType(JOX::DefaultSlintGUI::ProductWindowType);
}

TEST_F(SlintGUITest, WithoutContainerAndSizesTheWindowOpensAt1200By700)
{
    // With no container and an empty map, each stored size reads as 0, which leaves the GUI
    // nothing but its built-in 1200 by 700.
    FakeController controller(false);
    wire(controller);
    gui->create(parent.handle());
    ASSERT_TRUE(gui->isAttached());
    EXPECT_EQ(gui->getWidth(), 1200.0f);
    EXPECT_EQ(gui->getHeight(), 700.0f);
    EXPECT_EQ(windowInt("width"), 1200);
    EXPECT_EQ(windowInt("height"), 700);
    EXPECT_EQ(windowInt("window-type"), JOX::DefaultSlintGUI::ProductWindowType);
    unsigned w = 0, h = 0;
    // Asks the X server for the real size, since the properties alone would not show that the
    // window itself was sized.
    ASSERT_TRUE(parent.geometry(window->windowId(), w, h));
    EXPECT_EQ(w, 1200u);
    EXPECT_EQ(h, 700u);
    EXPECT_EQ(parent.childCount(), 1u);
    EXPECT_TRUE(controller.called("logInfo AppView: window opened")) << "the window logs through the controller";
    EXPECT_TRUE(controller.called("guiAttached"));
    EXPECT_TRUE(controller.called("guiInitCurrentParams"));
    // The exact list also fixes the order: the layout is announced before the control is
    // initialized, and each happens once.
    EXPECT_EQ(proxy->calls, (std::vector<std::string>{"stereo", "initialize"}));
    gui->destroy();
}

TEST_F(SlintGUITest, UndefinedSizesFallBackToTheConfiguredDefaultsAtTheCurrentScale)
{
    FakeController controller(true);
    // A stored width of 0 counts as undefined. Both dimensions then come from the defaults times
    // the scale held in 133: 1306 x 1.5 = 1959 and 740 x 1.5 = 1110.
    controller.setPlain(134, 0);
    controller.setPlain(133, 1.5);
    wire(controller);
    gui->create(parent.handle());
    ASSERT_TRUE(gui->isAttached());
    EXPECT_FLOAT_EQ(gui->getWidth(), 1306.0f * 1.5f);
    EXPECT_FLOAT_EQ(gui->getHeight(), 740.0f * 1.5f);
    EXPECT_FLOAT_EQ(gui->getScaleFactor(), 1.5f);
    gui->destroy();
}

TEST_F(SlintGUITest, StoredSizesOpenTheWindowAndFillTheSizeTable)
{
    FakeController controller(true);
    controller.setPlain(134, 1000);
    controller.setPlain(135, 600);
    wire(controller);
    gui->create(parent.handle());
    EXPECT_EQ(windowInt("width"), 1000);
    // The first argument selects mono and the second the layout. Only the stereo standard entry
    // was stored; the other two still show the defaults from the fake's container.
    EXPECT_EQ(gui->getSizeEntry(false, 0), std::make_pair(1000.0f, 600.0f));
    EXPECT_EQ(gui->getSizeEntry(true, 0), std::make_pair(700.0f, 740.0f));
    EXPECT_EQ(gui->getSizeEntry(false, 1), std::make_pair(900.0f, 650.0f));
    gui->destroy();
}

TEST_F(SlintGUITest, AScaleChangeAsksForTheScaledSizeAndWritesTheOtherEntries)
{
    FakeController controller(true);
    wire(controller);
    gui->setResizable(false);
    gui->create(parent.handle());
    ASSERT_TRUE(gui->isAttached());

    gui->requestScaleChange(1.0005f); // within 0.001: nothing
    EXPECT_EQ(gui->geometryRequests, 0);

    window->properties().invoke("scale-requested", {1.5f}); // as the window's own scale menu would
    // Both requests name 1.5, yet only one geometry request may result: once the scale is 1.5,
    // repeating it falls within the tolerance.
    gui->requestScaleChange(1.5f);
    EXPECT_EQ(gui->geometryRequests, 1);
    // The base size times the new scale: 1306 x 1.5 = 1959 and 740 x 1.5 = 1110.
    EXPECT_EQ(gui->lastRequest, std::make_pair(1959, 1110));
    EXPECT_FLOAT_EQ(gui->getScaleFactor(), 1.5f);
    EXPECT_NEAR(controller.getParamPlain(133), 1.5, 1e-6);
    // The layouts that are not on show are rescaled as well, each from its own base size, not from
    // that of the open window.
    EXPECT_EQ(controller.getParamPlain(136), 1050.0); // mono standard 700 x 1.5
    EXPECT_EQ(controller.getParamPlain(137), 1110.0);
    EXPECT_EQ(controller.getParamPlain(143), 1350.0); // classic stereo 900 x 1.5
    EXPECT_EQ(controller.getParamPlain(146), 975.0);  // classic mono 650 x 1.5
    // The size of the request is recorded at the base scale.
    EXPECT_EQ(gui->getSizeEntry(false, 0), std::make_pair(1306.0f, 740.0f));
    gui->destroy();
}

TEST_F(SlintGUITest, OneTeardownAndATornDownGUINeverOpensAgain)
{
    FakeController controller(true);
    // Starts at 0.5 so that the two writes can be told apart: create sets 139 to 1, and destroy
    // puts back the value found before, not a fixed one.
    controller.setPlain(139, 0.5);
    wire(controller);
    gui->create(parent.handle());
    ASSERT_TRUE(gui->isAttached());
    EXPECT_TRUE(controller.called("entry 139 1 0 1 0"));
    EXPECT_TRUE(window->isOpen());

    gui->destroy();
    EXPECT_TRUE(gui->isTornDown());
    EXPECT_FALSE(gui->isAttached());
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(parent.childCount(), 0u);
    EXPECT_TRUE(controller.called("unregisterNotifyManager"));
    EXPECT_TRUE(controller.called("entry 139 0.5 0 1 0"));
    EXPECT_EQ(proxy->calls.back(), "release");
    const auto calls = controller.calls;

    gui->destroy(); // nothing left: only the skip line
    gui->create(parent.handle());
    EXPECT_FALSE(gui->isAttached());
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(parent.childCount(), 0u);
    // The whole list is compared, so neither the second destroy nor the refused create may leave
    // any recorded call on the controller.
    EXPECT_EQ(controller.calls, calls);
    EXPECT_EQ(proxy->calls.back(), "release");
}

TEST_F(SlintGUITest, AMissingWindowOrAnUnknownParentLeavesTheGUIDetached)
{
    FakeController controller(false);
    gui = std::make_unique<TestGUI>();
    gui->setController(&controller);
    gui->create(parent.handle());
    EXPECT_FALSE(gui->isAttached());
    // Without a window create gives up before the controller is touched; not even a log line is
    // recorded.
    EXPECT_TRUE(controller.calls.empty());

    wire(controller);
    gui->create(reinterpret_cast<void*>(std::uintptr_t{0x7ffffff0})); // no such window
    EXPECT_FALSE(gui->isAttached());
    EXPECT_FALSE(window->isOpen());
    // Destroy has to cope with a GUI whose create failed and which has no open window.
    gui->destroy();
}

TEST_F(SlintGUITest, NoTimerTickAfterDestroy)
{
    FakeController controller(false);
    wire(controller);
    gui->create(parent.handle());
    ASSERT_TRUE(gui->hasGuiTimer());
    ASSERT_TRUE(gui->hasMeterTimer());
    // Timer type "1" keeps the meter timer on the loop, so firing it updates the meters directly,
    // without a posted message.
    EXPECT_FALSE(gui->meterTimerPosts());
    const unsigned refreshes = window->refreshCount();
    // The refresh timer runs at an interval of 10. Firing returns true only while a timer with
    // that interval is running, which is why the same call must return false after destroy.
    ASSERT_TRUE(loop.fire(10));
    EXPECT_EQ(window->refreshCount(), refreshes + 1);
    ASSERT_TRUE(loop.fire(window->getRefreshGUITimerFreq()));
    EXPECT_EQ(editor->meterUpdates, 1);

    gui->destroy();
    EXPECT_EQ(loop.running(), 0u);
    EXPECT_FALSE(loop.fire(10));
    EXPECT_FALSE(loop.fire(window->getRefreshGUITimerFreq()));
    EXPECT_EQ(editor->meterUpdates, 1);
}

TEST_F(SlintGUITest, NoTimerTickAfterDestructionWithoutDestroy)
{
    FakeController controller(false);
    wire(controller);
    gui->create(parent.handle());
    ASSERT_EQ(loop.running(), 2u);
    // Here the destructor alone has to stop both timers; a tick left behind would call into a
    // deleted GUI.
    gui.reset();
    EXPECT_EQ(loop.running(), 0u);
    EXPECT_FALSE(loop.fire(10));
}

// The default meter path: a timer thread posts each tick to the window,
// whose event handling refreshes the meters on the UI thread.
TEST_F(SlintGUITest, PostedMeterTicksRefreshTheMetersOnTheWindowsThreadUntilDestroy)
{
    // Replaces the "1" from SetUp and must come before create, which is where the GUI starts its
    // meter timer.
    setTimerType("0");
    window->setRefreshGUITimerFreq(2);
    FakeController controller(false);
    wire(controller);
    gui->create(parent.handle());
    ASSERT_TRUE(gui->meterTimerPosts());
    const auto uiThread = std::this_thread::get_id();
    std::atomic<bool> offThread{false};
    // Sits between the window and the editor: it notes whether a tick arrives on another thread,
    // then forwards it so that the editor's counter still moves.
    struct Check : JOX::IGUIMeterUpdater {
        std::thread::id ui;
        std::atomic<bool>* off;
        JOX::IGUIMeterUpdater* next;
        void updateMeters() override
        {
            if (std::this_thread::get_id() != ui)
                *off = true;
            next->updateMeters();
        }
    } check;
    check.ui = uiThread;
    check.off = &offThread;
    check.next = editor.get();
    // Registered after create so that the ticks reach this object first. It is a local, and the
    // destroy below ends the ticks before it goes out of scope.
    window->registerMeterUpdater(&check);

    // Ticks come in real time here, so the loop waits for three of them, and the deadline turns a
    // missing tick into a failed check rather than a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (editor->meterUpdates < 3 && std::chrono::steady_clock::now() < deadline) {
        // Posted ticks are handled only while events are processed, which makes the test's own
        // thread the UI thread.
        window->processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(editor->meterUpdates, 3);
    EXPECT_FALSE(offThread);

    // Taken while the window is open, because the post after destroy needs the old handle to show
    // that it is refused.
    void* hwnd = window->getHWND();
    gui->destroy();
    EXPECT_EQ(JOX::JOXTimer::activeIntervals(true), 0u);
    EXPECT_FALSE(AppView::postMessage(hwnd, JOX::IJOXGUIWindow::TimerMessage));
    const int after = editor->meterUpdates;
    // Keeps processing events for a while, so a tick still queued at the time of destroy would
    // show up in the counter.
    for (int i = 0; i < 20; ++i) {
        window->processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(editor->meterUpdates, after);
}

TEST_F(SlintGUITest, PostedMeterTimerEndsWhenTheGUIIsDestroyedWithoutDestroy)
{
    setTimerType("0");
    FakeController controller(false);
    wire(controller);
    gui->create(parent.handle());
    ASSERT_TRUE(gui->meterTimerPosts());
    // The posting timer is counted here and not by the manual loop, so this count shows that it
    // started and, below, that the destructor ended it.
    EXPECT_EQ(JOX::JOXTimer::activeIntervals(true), 1u);
    gui.reset();
    EXPECT_EQ(JOX::JOXTimer::activeIntervals(true), 0u);
}

TEST(MinimumSize, OnlyWindowTypesOneAndTwoHaveAMinimum)
{
    int w = 0, h = 0;
    EXPECT_TRUE(JOX::DefaultSlintGUI::minimumSize(1, true, true, w, h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(466, 730));
    EXPECT_TRUE(JOX::DefaultSlintGUI::minimumSize(2, false, false, w, h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(894, 700));
    // A type without a minimum is reported by the return value, so callers must check it before
    // using the two sizes.
    EXPECT_FALSE(JOX::DefaultSlintGUI::minimumSize(16, false, false, w, h));
}

} // namespace

// The re-attach life cycle: a deferred create opens the window at once but
// leaves the controller's steps to `finishControllerAttach`; the partial
// teardown closes the window and lets the same GUI open again.
std::size_t countOf(const std::vector<std::string>& calls, const std::string& text)
{
    // Counts exact matches only; "initialize without window" does not count as "initialize".
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), text));
}

TEST_F(SlintGUITest, ADeferredCreateWaitsForTheControllerStepsUntilTheFinish)
{
    FakeController controller(false);
    wire(controller);
    // The second argument defers the controller's part: the window opens and counts as attached,
    // while the attach calls and the proxy's initialize wait.
    gui->create(parent.handle(), true);
    ASSERT_TRUE(gui->isAttached()) << "the window counts as attached at once";
    EXPECT_TRUE(window->isOpen());
    EXPECT_EQ(parent.childCount(), 1u);
    EXPECT_TRUE(gui->isControllerAttachPending());
    EXPECT_FALSE(controller.called("guiAttached"));
    EXPECT_FALSE(controller.called("guiInitCurrentParams"));
    EXPECT_EQ(countOf(proxy->calls, "initialize"), 0u);

    gui->finishControllerAttach();
    EXPECT_FALSE(gui->isControllerAttachPending());
    EXPECT_EQ(countOf(controller.calls, "guiAttached"), 1u);
    EXPECT_EQ(countOf(controller.calls, "guiInitCurrentParams"), 1u);
    EXPECT_EQ(countOf(proxy->calls, "initialize"), 1u);

    // Nothing deferred any more: a second finish does nothing.
    const auto calls = controller.calls;
    gui->finishControllerAttach();
    EXPECT_EQ(controller.calls, calls);
    EXPECT_EQ(countOf(proxy->calls, "initialize"), 1u);
    gui->destroy();
}

TEST_F(SlintGUITest, AFinishWithoutControllerOrWindowWaitsAndCompletesOnceBothAreThere)
{
    FakeController controller(false);
    wire(controller);
    gui->setController(nullptr);
    gui->create(parent.handle(), true);
    ASSERT_TRUE(gui->isAttached()) << "a deferred create needs no controller yet";
    // A finish that comes too early must keep the attach pending instead of dropping it, so that
    // the later call can still complete it.
    gui->finishControllerAttach();
    EXPECT_TRUE(gui->isControllerAttachPending()) << "no controller: still waiting";
    EXPECT_EQ(countOf(proxy->calls, "initialize"), 0u);

    gui->setController(&controller);
    gui->finishControllerAttach();
    EXPECT_FALSE(gui->isControllerAttachPending());
    EXPECT_TRUE(controller.called("guiAttached"));
    gui->destroy();

    // Without a window neither create nor finish does anything.
    FakeController other(false);
    // This GUI never gets a window, so even a deferred create leaves nothing pending that a finish
    // could carry out.
    gui = std::make_unique<TestGUI>();
    gui->setController(&other);
    gui->create(parent.handle(), true);
    gui->finishControllerAttach();
    EXPECT_FALSE(gui->isAttached());
    EXPECT_TRUE(other.calls.empty());
}

TEST_F(SlintGUITest, APartialTeardownClosesTheWindowAndTheSameGUIOpensAgain)
{
    FakeController controller(false);
    wire(controller);
    XParent second;
    struct Round {
        const char* name;
        XParent& parentWindow;
        bool deferred;
    };
    const Round rounds[] = {{"first opening", parent, false},
                            {"reopened deferred in another parent", second, true},
                            {"reopened deferred in the first parent again", parent, true}};
    // The call lists are never cleared between rounds, so the expected totals equal the round
    // number: after the third opening "guiAttached" must have been recorded three times, once per
    // opening.
    std::size_t round = 0;
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.name);
        ++round;
        gui->create(r.parentWindow.handle(), r.deferred);
        // A create that is not deferred has already done the controller's steps; finishing applies
        // to the deferred rounds only.
        if (r.deferred)
            gui->finishControllerAttach();
        ASSERT_TRUE(gui->isAttached());
        EXPECT_TRUE(window->isOpen());
        EXPECT_EQ(r.parentWindow.childCount(), 1u);
        EXPECT_EQ(loop.running(), 2u) << "the refresh and the meter timers run";
        EXPECT_EQ(countOf(controller.calls, "guiAttached"), round);
        EXPECT_EQ(countOf(proxy->calls, "initialize"), round);

        gui->teardownAttachedView();
        EXPECT_FALSE(gui->isAttached());
        EXPECT_FALSE(gui->isTornDown()) << "a partial teardown is not final";
        EXPECT_FALSE(window->isOpen());
        EXPECT_EQ(r.parentWindow.childCount(), 0u);
        EXPECT_EQ(loop.running(), 0u) << "no tick reaches a closed window";
        EXPECT_EQ(countOf(controller.calls, "unregisterNotifyManager"), round);
        EXPECT_EQ(proxy->calls.back(), "release");
        // Later rounds call create without setting the window again, so the partial teardown must
        // keep the same object.
        EXPECT_EQ(gui->getSlintWindow(), window) << "the window object stays for the next create";
    }
    // The full teardown after a partial one is still final.
    gui->destroy();
    EXPECT_TRUE(gui->isTornDown());
    // Deferring does not get round the final teardown: the create is refused and no child window
    // appears in the parent.
    gui->create(parent.handle(), true);
    EXPECT_FALSE(gui->isAttached());
    EXPECT_EQ(parent.childCount(), 0u);
}

// The GUI base: edit manager, default GUI editor, meter ballistics, control
// steps with acceleration, window size storage, the own-host suffix and the
// key table.
#include "fake_controller.h"

#include <plugin_editor/abstract_jox_plugin_control.h>
#include <plugin_editor/default_gui_editor.h>
#include <plugin_editor/editor_keys.h>
#include <plugin_editor/ihost_param_edit_listener.h>
#include <plugin_editor/meter_ballistics.h>
#include <plugin_editor/own_host.h>

#include <frame_view/app_view.h>
#include <frame_view/ijox_meter_listener.h>
#include <os/iclock.h>
#include <plugin_link/link_notifications.h>
#include <plugin_model/inotification.h>
#include <runtime/iconnection_manager.h>
#include <runtime/vexo_context.h>
#include <runtime/vexo_context_ext.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexo::test::FakeController;

// Time moves only when a test says so, which makes the hold, decay and pause limits testable to
// the millisecond. sleepFor returns at once and just moves the time on.
class SteppedClock : public vexo::os::IClock {
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::time_point(t_); }
    void sleepFor(std::chrono::milliseconds d) override { t_ += d; }
    void advance(std::chrono::nanoseconds d) { t_ += d; }

private:
    // Starting at 5 s instead of zero makes a time stamp that was never set look long past, not
    // current.
    std::chrono::nanoseconds t_{5'000'000'000};
};

// Records each edit state the editor is told about, as "<tag> on" or "<tag> off". The value
// updates are left empty because these tests look only at gestures and notifications.
class TestEditor : public JOX::DefaultGUIEditor {
public:
    using JOX::DefaultGUIEditor::DefaultGUIEditor;
    std::vector<std::string> states;
    void setParamEditState(std::uint32_t tag, bool editing) override
    {
        states.push_back(std::to_string(tag) + (editing ? " on" : " off"));
    }
    void updateValue(std::uint32_t, double) override {}
    void refreshValue(std::uint32_t) override {}
};

// An answer of true means that the listener has taken the gesture itself; false lets it go on to
// the controller.
struct Veto : JOX::IHostParamEditListener {
    bool answer = true;
    bool onHostParamEdit(std::uint32_t, bool) override { return answer; }
};

// Five notifications give five editor states but three controller calls, since a repeat of the
// current state is held back from the controller. notifyEdit still returns true for a repeat, so
// its result does not tell whether the controller was called.
TEST(EditManager, PassesOneBeginAndOneEndPerGestureAndTellsTheOwnerEveryTime)
{
    FakeController controller(false);
    TestEditor editor(&controller);
    auto& manager = editor.getEditManager();
    EXPECT_TRUE(manager.notifyEdit(5, true, &controller));
    EXPECT_TRUE(manager.notifyEdit(5, true, &controller)); // refused repeat
    EXPECT_TRUE(manager.notifyEdit(5, false, &controller));
    EXPECT_TRUE(manager.notifyEdit(5, false, &controller)); // refused repeat
    EXPECT_TRUE(manager.notifyEdit(5, true, &controller));
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"beginEdit 5", "endEdit 5", "beginEdit 5"}));
    EXPECT_EQ(editor.states, (std::vector<std::string>{"5 on", "5 on", "5 off", "5 off", "5 on"}));
    EXPECT_TRUE(manager.isEditing(5));
}

// A tag without history does not count as ended: the first end goes through to the controller, and
// only the second is taken as a repeat.
TEST(EditManager, AnEndWithoutBeginIsPassedOnOnce)
{
    FakeController controller(false);
    TestEditor editor(&controller);
    EXPECT_TRUE(editor.notifyEdit(9, false));
    EXPECT_TRUE(editor.notifyEdit(9, false));
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"endEdit 9"}));
}

// The listener is asked before anything is recorded. A gesture it takes leaves no trace in the
// edit manager, so once it answers false the next begin for tag 3 passes as a first one and not as
// a repeat.
TEST(EditManager, AHostListenerThatTakesTheGestureStopsEverything)
{
    FakeController controller(false);
    TestEditor editor(&controller);
    Veto veto;
    editor.setHostParamEditListener(&veto);
    EXPECT_FALSE(editor.notifyEdit(3, true));
    EXPECT_TRUE(controller.calls.empty());
    EXPECT_TRUE(editor.states.empty());
    EXPECT_FALSE(editor.getEditManager().isEditing(3));
    veto.answer = false;
    EXPECT_TRUE(editor.notifyEdit(3, true));
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"beginEdit 3"}));
}

struct Note : JOX::INotification {
    int type;
    explicit Note(int t) : type(t) {}
    int getType() const override { return type; }
    bool getValue() const override { return false; }
};

// The log is borrowed and is written without a null check, so a listener made with a null log may
// be registered but must not be notified.
struct Listener : JOX::INotificationListener {
    std::vector<std::string>* log;
    std::string name;
    Listener(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void onNotification(JOX::INotification* n) override { log->push_back(name + ":" + std::to_string(n->getType())); }
};

TEST(DefaultGUIEditor, DispatchesToTheListenersOfTheTypeInRegistrationOrder)
{
    TestEditor editor(nullptr);
    std::vector<std::string> log;
    Listener a(&log, "a"), b(&log, "b"), c(&log, "c");
    // b is registered before a, so the expected "b:5", "a:5" can only come from the registration
    // order, not from the order of declaration. c listens to type 7 and must stay silent.
    editor.registerNotificationListener(5, &b);
    editor.registerNotificationListener(7, &c);
    editor.registerNotificationListener(5, &a);
    Note five(5);
    EXPECT_TRUE(editor.dispatchNotification(&five));
    EXPECT_EQ(log, (std::vector<std::string>{"b:5", "a:5"}));

    // The same listener twice is called twice; one unregister removes both.
    editor.registerNotificationListener(5, &b);
    log.clear();
    editor.dispatchNotification(&five);
    EXPECT_EQ(log, (std::vector<std::string>{"b:5", "a:5", "b:5"}));
    editor.unregisterNotificationListener(5, &b);
    log.clear();
    editor.dispatchNotification(&five);
    EXPECT_EQ(log, (std::vector<std::string>{"a:5"}));
}

// With neither a controller nor a view, every call has to return quietly. notify answers true even
// for a null notification that has nowhere to go.
TEST(DefaultGUIEditor, WithoutAViewForwardsNothingAndAnswersInvalidSize)
{
    TestEditor editor(nullptr);
    EXPECT_FALSE(editor.validWindowSize(800, 600));
    editor.setMinSize(10, 10);
    editor.resizeWindow(10, 10);
    EXPECT_TRUE(editor.notify(1022, nullptr)); // no sink: nothing
}

TEST(DefaultGUIEditor, AttachRegistersWithTheControllerAndDetachKeepsThoseRegistrations)
{
    FakeController controller(false);
    TestEditor editor(nullptr);
    editor.attachController(&controller);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"registerGUIUpdater", "registerNotifyManager"}));
    EXPECT_EQ(controller.notifyManager, &editor);
    Listener a(nullptr, "a");
    editor.registerNotificationListener(1, &a);
    // Detaching clears the editor's own listener list, but the controller goes on holding its
    // pointer to the editor as notify manager.
    editor.detachController();
    EXPECT_EQ(editor.listenerCount(), 0u);
    EXPECT_EQ(controller.notifyManager, &editor);
}

TEST(DefaultGUIEditor, TheFirstChannelsConnectionReachesTheViewsHeaderWithTheUnitsName)
{
    // One named unit simulated in this process: the runtime knows its name.
    JOX::RuntimeOptions options;
    // The scenario text supplies unit 2101 with the name MixBus. It has to be configured before
    // the connection manager is set up and started.
    options.mode = JOX::RuntimeOptions::Mode::Direct;
    options.scenarioText = "unit id=2101 type=24 slot=3 name=MixBus\n";
    ASSERT_TRUE(JOX::VexoContextExt::configure(options));
    JOX::IConnectionManager* runtime = JOX::VexoContext::getConnectionManager();
    ASSERT_TRUE(runtime->setup(0, 0, "editor", 0));
    ASSERT_TRUE(runtime->start());
    // The unit may turn up only some time after start() has returned. Without this wait the name
    // lookup in the first connection case would depend on timing.
    ASSERT_TRUE(vexo::test::waitUntil([&] {
        std::shared_ptr<JOX::ConnectionEntry> entry;
        return runtime->getConnectionEntry(entry, 2101);
    }));

    TestEditor editor(nullptr);
    const auto view = AppView::create();
    editor.setAppView(view);
    const auto& store = view->properties();
    // The fallbacks differ from anything the editor writes: "0 - -9" means that no property was
    // set yet, while "0  -1" means that the header was told there is no unit. Two spaces in a row
    // stand for an empty name.
    const auto shown = [&] {
        return std::to_string(store.value<bool>("unit.connected", false)) + " " +
               store.value<std::string>("unit.name", std::string("-")) + " " +
               std::to_string(store.value<int>("unit.id", -9));
    };
    struct Case {
        const char* name;
        std::shared_ptr<JOX::INotification> notification;
        const char* shows;
    };
    using JOX::ConnectionInfoNotif;
    using JOX::NumberNotif;
    // In order: each case starts from what the one before left.
    const std::vector<Case> cases{
        {"before any: nothing told", std::make_shared<NumberNotif>(5, 1), "0 - -9"},
        {"connecting to a unit", std::make_shared<ConnectionInfoNotif>(13, "S3/4 ID:2101", 2), "0 MixBus 2101"},
        {"the link is up", std::make_shared<ConnectionInfoNotif>(13, "S3/4 ID:2101", 1), "1 MixBus 2101"},
        {"the second unit's link is not the header's", std::make_shared<ConnectionInfoNotif>(14, "ID:77", 0),
         "1 MixBus 2101"},
        {"a unit the runtime does not know", std::make_shared<ConnectionInfoNotif>(13, "USB ID:4242/L", 1),
         "1  4242"},
        {"the link closed", std::make_shared<ConnectionInfoNotif>(13, "USB ID:4242/L", 0), "0  4242"},
        {"the channel given another unit", std::make_shared<NumberNotif>(7, 0), "0  4242"},
        {"the channel given no unit", std::make_shared<NumberNotif>(7, 1), "0  -1"},
        {"a label without an id", std::make_shared<ConnectionInfoNotif>(13, "S3/4", 1), "0  -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Notification 13 concerns the first channel and 14 the second, which the header ignores.
        // The id is read from the label after "ID:" and ends at the first other character, so "USB
        // ID:4242/L" gives 4242. Only state 1 shows as connected, and a label without an id
        // changes nothing, whatever its state.
        EXPECT_TRUE(editor.dispatchNotification(c.notification.get()));
        EXPECT_EQ(shown(), c.shows);
    }
    // The editor drops its GUI while the runtime still exists. The runtime comes from a static
    // accessor and is not owned by the test, so it has to be released explicitly.
    editor.destroyDefaultGUI();
    runtime->release();
}

struct MeterSink : JOX::IJOXMeterListener {
    std::vector<std::string> sent;
    void setMeterValue(std::uint32_t index, std::uint32_t meterId, float value) override
    {
        // Values are logged in rounded thousandths, as "<meter>.<index>=<value>", so that float
        // noise from repeated decay steps cannot break the comparison. Adding 0.5 before the cast
        // rounds correctly only for values that are not negative.
        sent.push_back(std::to_string(meterId) + "." + std::to_string(index) + "=" +
                       std::to_string(static_cast<int>(value * 1000.0f + 0.5f)));
    }
};

// Counted from the peak, the ticks with a sink come at 500, 525, 526, 536 and 562 ms. The value is
// held up to and including 525 ms, falls to 0.49 at 526, stays there at 536, only 10 ms later, and
// falls to 0.48 at 562. The last fall is a single step although 36 ms have passed since the one
// before.
TEST(MeterBallistics, HoldsAPeakThenFallsOneStepPerDecayTick)
{
    SteppedClock clock;
    JOX::MeterBallistics meters(clock);
    auto sink = std::make_shared<MeterSink>();
    meters.raisePeak(1, 0.5f);
    meters.tick(); // no sink yet
    meters.setSink(sink);
    clock.advance(500ms);
    meters.tick();
    clock.advance(25ms); // exactly hold + decay tick: still held
    meters.tick();
    clock.advance(1ms);
    meters.tick();
    clock.advance(10ms); // within the decay tick: unchanged
    meters.tick();
    clock.advance(26ms);
    meters.tick();
    EXPECT_EQ(sink->sent, (std::vector<std::string>{"13.1=500", "13.1=500", "13.1=490", "13.1=490", "13.1=480"}));
    // A peak is compared with the decayed value, now 0.48, and not with the original 0.5; 0.2 is
    // below it and changes nothing.
    meters.raisePeak(1, 0.2f); // lower: ignored
    EXPECT_FLOAT_EQ(meters.entry(13, 1).value, 0.48f);
}

TEST(MeterBallistics, ASmallValueDropsToZeroAndIsThenNoLongerSent)
{
    SteppedClock clock;
    JOX::MeterBallistics meters(clock);
    auto sink = std::make_shared<MeterSink>();
    meters.setSink(sink);
    // Writes the entry directly instead of through raisePeak. 0.005 is less than one decay step of
    // 0.01, so the value ends at zero and not below. That zero is sent once, so the display can
    // clear, and the second tick sends nothing.
    meters.entry(7, 0) = {0.005f, 0};
    meters.tick();
    meters.tick();
    EXPECT_EQ(sink->sent, (std::vector<std::string>{"7.0=0"}));
}

// A proxy with one trim parameter (plain -15..15 in 0.25 steps, unit 0..120)
// on control 4 (accelerating) and control 2 (not), and records of the
// unresolved controls.
class TestControl : public JOX::AbstractJOXPluginControl {
public:
    using JOX::AbstractJOXPluginControl::AbstractJOXPluginControl;
    std::vector<std::string> unresolved;
    // Both known controls lead to parameter 20, so a difference between them comes from the
    // control number alone. For any other control the id is left untouched and false is returned.
    bool resolveParam(std::uint32_t control, std::uint32_t, std::uint32_t& id) override
    {
        if (control != 4 && control != 2)
            return false;
        id = 20;
        return true;
    }
    void onUnresolved(std::uint32_t channel, std::uint32_t control, float value) override
    {
        unresolved.push_back(std::to_string(channel) + "/" + std::to_string(control) + "=" + std::to_string(value));
    }
    void initializeGUIControl(std::shared_ptr<JOX::IJOXGUIControl>, std::shared_ptr<JOX::IJOXGUIWindow>) override {}
    void releaseGUIControl() override {}
    void setHostParam(std::uint32_t, std::uint32_t, float) override {}
    bool notifyHostParamEdit(std::uint32_t, std::uint32_t, bool) override { return true; }
};

class ControlSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The acceleration state is static and thus shared by all controls. Without the reset, the
        // step reached in one test would carry over into the next, whose clock starts again at 5
        // s.
        JOX::AbstractJOXPluginControl::resetAcceleration();
        controller.configs[20] = JOX::DefaultParameterConfig(0, "Trim", "dB", true, 20, -15, 15, 0, 0.25, 2, 0, 120,
                                                               60, 1, true);
        controller.plain[20] = 0;
        control.setController(&controller);
    }
    // Converts the plain value back to unit steps: 0 dB gives 15 / 0.25 = 60. The added 0.5 turns
    // the truncating cast into rounding, so a tiny floating-point error cannot lose a step.
    int unit() { return static_cast<int>((controller.plain[20] + 15) / 0.25 + 0.5); }

    // The clock is declared before the control because members are built in this order and the
    // control's initialiser uses it.
    SteppedClock clock;
    FakeController controller{false};
    TestControl control{clock};
};

// Events 30 ms apart triple the step after every second one, from 1 through 3 and 9 up to 27,
// where it stays: the ninth event would otherwise have reached 81.
TEST_F(ControlSteps, FastEventsInOneDirectionAccelerateOnEverySecondEvent)
{
    std::vector<int> steps;
    for (int i = 0; i < 9; ++i) {
        control.updateStep(1.0f);
        steps.push_back(control.getStep());
        clock.advance(30ms);
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 1, 3, 3, 9, 9, 27, 27, 27}));
    // The loop has already moved the clock by 30 ms after its last event, so the pause before the
    // next event is 131 ms in all.
    clock.advance(101ms);
    control.updateStep(1.0f);
    EXPECT_EQ(control.getStep(), 1) << "a pause resets the step";
    clock.advance(30ms);
    control.updateStep(1.0f);
    clock.advance(30ms);
    control.updateStep(1.0f);
    EXPECT_EQ(control.getStep(), 3);
    clock.advance(30ms);
    control.updateStep(-1.0f);
    EXPECT_EQ(control.getStep(), 1) << "a change of direction resets the step";
}

TEST_F(ControlSteps, AWheelStepMovesTheParameterInUnitStepsClampedToTheUnitRange)
{
    struct Case {
        const char* name;
        int startUnit;
        std::uint32_t control;
        float delta;
        bool withEdit;
        int expectedUnit;
    };
    // Control 2 does not accelerate, so the delta, cut towards zero, is the number of unit steps:
    // -0.5 moves by 0 and 2.7 by 2. The result is then limited to 0..120, so 118 + 3 gives 120 and
    // 1 - 5 gives 0.
    const Case cases[] = {
        {"one step up", 60, 2, 1.0f, false, 61},
        {"fraction moves by zero", 60, 2, -0.5f, false, 60},
        {"truncated delta", 60, 2, 2.7f, true, 62},
        {"clamped at the top", 118, 2, 3.0f, false, 120},
        {"clamped at the bottom", 1, 2, -5.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.plain[20] = c.startUnit * 0.25 - 15;
        controller.calls.clear();
        control.onMouseEvent(0, c.control, c.delta, c.withEdit);
        EXPECT_EQ(unit(), c.expectedUnit);
        ASSERT_FALSE(controller.calls.empty());
        // rfind with position 0 tests for a prefix. A call is expected even when the value does
        // not move, as in the fraction case; with withEdit the value is enclosed by beginEdit and
        // endEdit.
        EXPECT_EQ(controller.calls.front().rfind(c.withEdit ? "beginEdit 20" : "entry 20", 0), 0u);
        if (c.withEdit) {
            EXPECT_EQ(controller.calls.back(), "endEdit 20");
        }
    }
}

TEST_F(ControlSteps, AcceleratedControlsMoveByStepTimesTheTruncatedDelta)
{
    controller.plain[20] = 0; // unit 60
    control.onMouseEvent(0, 4, 1.0f, false);
    clock.advance(30ms);
    control.onMouseEvent(0, 4, 1.0f, false);
    clock.advance(30ms);
    // The delta is cut to 2 before it is multiplied. Multiplying first would give 2.7 x 3 = 8.1
    // and so 8 steps instead of 6.
    control.onMouseEvent(0, 4, 2.7f, false); // step 3: 2 x 3
    EXPECT_EQ(unit(), 60 + 1 + 1 + 6);
}

// Control 40 is accelerated: its three events use steps 1, 1 and 3, so the last one arrives as 2 x
// 3 = 6. The event on control 14 passes its delta unchanged and does not count towards that
// acceleration. Control 41 and a delta of zero are dropped.
TEST_F(ControlSteps, UnresolvedControlsFourteenAndFortyGoToTheProduct)
{
    control.onMouseEvent(1, 14, 2.0f, false);
    control.onMouseEvent(1, 40, 2.0f, false);
    clock.advance(30ms);
    control.onMouseEvent(1, 40, 2.0f, false);
    clock.advance(30ms);
    control.onMouseEvent(1, 40, 2.0f, false);
    control.onMouseEvent(1, 41, 2.0f, false);
    control.onMouseEvent(1, 14, 0.0f, false);
    EXPECT_EQ(control.unresolved, (std::vector<std::string>{"1/14=2.000000", "1/40=2.000000", "1/40=2.000000",
                                                            "1/40=6.000000"}));
}

TEST_F(ControlSteps, StoreWindowSizeWritesTheSizeParametersOfLayoutAndUIMode)
{
    struct Case {
        bool mono;
        double uiMode;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, 0, {"human 134 1306", "human 135 740"}},
        {true, 0, {"human 136 1306", "human 137 740"}},
        {false, 1, {"human 143 1306", "human 144 740"}},
        {true, 1, {"human 145 1306", "human 146 740"}},
    };
    for (const Case& c : cases) {
        controller.calls.clear();
        // Parameter 142 holds the UI mode and is read on each store. Together with the layout it
        // selects one of four id pairs, in which the width goes to the first id and the height to
        // the second.
        controller.plain[142] = c.uiMode;
        control.setMonoLayout(c.mono);
        control.storeWindowSize(1306, 740);
        EXPECT_EQ(controller.calls, c.expected);
    }
    TestControl detached(clock);
    detached.storeWindowSize(1, 1); // no controller: nothing, no crash
}

TEST(OwnHost, OnlyTheSystemsOwnHostProgramsGiveASuffix)
{
    struct Case {
        const char* path;
        const char* host;
    };
    // The name is taken after the last slash or backslash, loses its .exe ending and is compared
    // without regard to case; the result is in lower case. A bare ".exe" leaves no name at all.
    const Case cases[] = {
        {"/opt/vexo/VexoHost.EXE", "vexohost"},
        {"C:\\Programs\\VexoManager.exe", "vexomanager"},
        {"/usr/bin/vexomanager", "vexomanager"},
        {".exe", ""},
        {"/usr/bin/other.exe", ""},
        {"/usr/bin/ardour", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JOX::ownHostNameOf(c.path), c.host) << c.path;
    // The file name alone would match, so the empty result is due to the length of the path.
    EXPECT_EQ(JOX::ownHostNameOf("/" + std::string(300, 'a') + "/vexohost"), "");
    EXPECT_EQ(JOX::appendOwnHostSuffix("vtCrestor"), "vtCrestor"); // the test program is no own host
}

TEST(EditorKeys, TheKeyTableGivesTheWindowsKeyTexts)
{
    struct Case {
        int code;
        std::string text;
    };
    // Codes 4 and 19 share one text, and 24 and 33 are the ends of the run of digits. Codes 3, 40
    // and 57 have no text and must give an empty string.
    const Case cases[] = {
        {1, "\x08"}, {2, "\x09"}, {4, "\x0a"}, {19, "\x0a"}, {6, "\x1b"}, {7, " "},
        {9, "\xef\x9c\xab"}, {10, "\xef\x9c\xa9"}, {11, "\xef\x9c\x82"}, {12, "\xef\x9c\x80"},
        {13, "\xef\x9c\x83"}, {14, "\xef\x9c\x81"}, {22, "\x7f"}, {24, "0"}, {33, "9"}, {34, "*"},
        {35, "+"}, {36, ","}, {37, "-"}, {38, "."}, {39, "/"}, {54, "\x10"}, {55, "\x11"}, {56, "\x12"},
        {3, ""}, {40, ""}, {57, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JOX::EditorKeys::keyText(c.code), c.text) << "code " << c.code;
}

TEST(EditorKeys, KeysReachTheWindowOnlyDuringAnEditExceptModifiers)
{
    using JOX::EditorKeys::translate;
    struct Case {
        const char* name;
        char16_t key;
        int code;
        bool pressed, textEdit, numericEdit;
        bool handled;
        std::string text;
        bool releaseControl;
    };
    // Codes 54 to 56 pass without an edit, and only the release of 56 also asks for a release of
    // control. A character passes during an edit if it fits into one byte, which u00e9 does not.
    // In a numeric edit the space character is refused, while the space key, code 7, is accepted.
    const Case cases[] = {
        {"letter without edit", u'a', 0, true, false, false, false, "", false},
        {"shift without edit", 0, 54, true, false, false, true, "\x10", false},
        {"alt release sends control release", 0, 56, false, false, false, true, "\x12", true},
        {"alt press", 0, 56, true, false, false, true, "\x12", false},
        {"letter in text edit", u'a', 0, true, true, false, true, "a", false},
        {"plain space in numeric edit", u' ', 0, true, false, true, false, "", false},
        {"plain space in text edit", u' ', 0, true, true, false, true, " ", false},
        {"space key in numeric edit", 0, 7, true, false, true, true, " ", false},
        {"two-byte character", u'\u00e9', 0, true, true, false, false, "", false},
        {"code outside table without character", 0, 60, true, true, false, false, "", false},
        {"code outside table with character", u'x', 60, true, true, false, true, "x", false},
        {"virtual-key character", 0, 130, true, true, false, true, "2", false},
        {"arrow in numeric edit", 0, 11, true, false, true, true, "\xef\x9c\x82", false},
    };
    for (const Case& c : cases) {
        // The fields are compared one by one with the case name attached, so a failure tells which
        // part of the answer differs. An event that is not handled must also come back with an
        // empty text.
        const auto a = translate(c.key, c.code, c.pressed, c.textEdit, c.numericEdit);
        EXPECT_EQ(a.handled, c.handled) << c.name;
        EXPECT_EQ(a.text, c.text) << c.name;
        EXPECT_EQ(a.releaseControl, c.releaseControl) << c.name;
    }
}

} // namespace

// The product's editor opened by a host: the real library in the project's
// test host, the view attached to an X11 parent on a private X server at the
// product's standard size, then removed once.
#include "bundle_fixtures.h"
#include "x_input.h"
#include "x_parent.h"

#include <frame_view/app_view.h>

#include <test_support/log_capture.h>
#include <test_support/run_program.h>
#include <test_support_vst3/plug_frame.h>

#include <vst3/iedit_controller.h>
#include <vst3/iplug_view.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace Steinberg;
namespace crestor = vexo::test::crestor;

// This test walks the view through its life by hand, without the fixture further down. The
// parent's child count, going from 1 to 0 and staying there, is the proof that a window was opened
// and closed.
TEST(EditorWindow, OpensInTheParentAtTheStandardSizeAndClosesOnce)
{
    vexo::test::LogCapture log;
    vexo::test::vst3::Vst3Module module(crestor::kVst2Bundle);
    ASSERT_TRUE(module.loaded()) << module.error();
    vexo::test::vst3::PluginInstance instance(module, crestor::processorClass());
    ASSERT_TRUE(instance.ready()) << instance.error();

    vexo::test::XParent parent;
    // The frame is reference-counted, so it is given up with release() at the end and not deleted.
    // It has to outlive the view that points to it.
    auto* frame = new vexo::test::vst3::TestPlugFrame;
    IPlugView* view = instance.controller()->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    // The frame goes in before attached(), so the view can already reach its host when it opens
    // the window.
    ASSERT_EQ(view->setFrame(frame), kResultOk);
    ASSERT_EQ(view->attached(parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(parent.childCount(), 1u);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 1306);
    EXPECT_EQ(size.getHeight(), 740);

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(parent.childCount(), 0u);
    // A second removal finds nothing left to close.
    (void)view->removed();
    EXPECT_EQ(parent.childCount(), 0u);
    // The view lets go of the frame before both are released, so it is not left holding a pointer
    // to a freed frame.
    view->setFrame(nullptr);
    view->release();
    frame->release();
}

/// An ASCII text of the host's UTF-16 strings.
std::string ascii(const Steinberg::TChar* text)
{
    std::string out;
    // Each UTF-16 unit is narrowed to one char, which is right for ASCII alone. The text must be
    // non-null and end in a zero; an empty one gives an empty string.
    for (; *text != 0; ++text)
        out += static_cast<char>(*text);
    return out;
}

/// The editor opened in a parent by the test host, its window found by
/// handle; closed in TearDown.
class OpenEditor : public ::testing::Test {
protected:
    vexo::test::LogCapture log;
    // Members are destroyed in reverse order, so the module must stay declared above the instance
    // that is made from it.
    vexo::test::vst3::Vst3Module module{crestor::kVst2Bundle};
    std::unique_ptr<vexo::test::vst3::PluginInstance> instance;
    vexo::test::XParent parent;
    vexo::test::XInput input;
    vexo::test::vst3::TestPlugFrame* frame = new vexo::test::vst3::TestPlugFrame;
    IPlugView* view = nullptr;
    std::shared_ptr<AppView> window;

    // The steps depend on each other: the instance needs a loaded module, the view needs the
    // instance's controller, and the window can be looked up once attached() has put it under the
    // parent.
    void SetUp() override
    {
        ASSERT_TRUE(module.loaded()) << module.error();
        instance = std::make_unique<vexo::test::vst3::PluginInstance>(module, crestor::processorClass());
        ASSERT_TRUE(instance->ready()) << instance->error();
        view = instance->controller()->createView(Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(frame), kResultOk);
        ASSERT_EQ(view->attached(parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
        // The X11 window id travels inside the pointer that attached() takes; here it is turned
        // back into a number for the lookup.
        const auto parentId = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent.handle()));
        window = AppView::findOpen(input.firstChild(parentId));
        ASSERT_NE(window, nullptr) << "the editor's window is the parent's child";
        // This wait must come first: on an empty list the loop in the next wait would find nothing
        // missing and hold at once.
        ASSERT_TRUE(pump([&] { return !window->drawnItems().empty(); }));
        // The plug-in shows its values on the editor's first refresh ticks,
        // and a control without a value takes no input: every test starts
        // once each one shows its value (a loaded machine draws the panel
        // well before that).
        ASSERT_TRUE(pump([&] {
            for (const PanelItemInfo& i : window->drawnItems())
                if (i.kind != "header" && i.kind != "meter" && !i.present)
                    return false;
            return true;
        }));
    }
    void TearDown() override
    {
        // The test gives up its own share of the window first, so that it does not keep the window
        // alive while the view is being removed.
        window.reset();
        // GoogleTest runs TearDown even after a failed SetUp, so the view may still be null here.
        if (view != nullptr) {
            view->removed();
            view->setFrame(nullptr);
            view->release();
        }
        frame->release();
        // The instance goes last, because the view came from its controller.
        instance.reset();
    }
    /// Runs the host's loop until `done` holds (generous deadline).
    bool pump(const std::function<bool()>& done) { return frame->runUntil(done, std::chrono::seconds(10)); }
    /// Every host parameter by its title.
    std::map<std::string, Vst::ParamID> paramsByTitle()
    {
        // Parameters are keyed by title, so if two shared one, the later index would win. Those
        // whose info cannot be read are left out.
        std::map<std::string, Vst::ParamID> ids;
        for (int32 i = 0; i < instance->controller()->getParameterCount(); ++i) {
            Vst::ParameterInfo info{};
            if (instance->controller()->getParameterInfo(i, info) == kResultOk)
                ids[ascii(info.title)] = info.id;
        }
        return ids;
    }
    std::string hostText(Vst::ParamID id)
    {
        // The zeroed buffer gives ascii() an end to find even if the controller writes nothing.
        Vst::String128 text{};
        auto* controller = instance->controller();
        EXPECT_EQ(controller->getParamStringByValue(id, controller->getParamNormalized(id), text), kResultOk);
        return ascii(text);
    }
    // Returns a copy of the item as drawn at this moment. To see a later redraw, call it again, as
    // the conditions passed to pump() do.
    PanelItemInfo item(const std::string& name)
    {
        for (const PanelItemInfo& i : window->drawnItems())
            if (i.name == name)
                return i;
        // A fatal assertion cannot be used in a function that returns a value, so a missing name
        // is recorded as a failure and an empty item goes back.
        ADD_FAILURE() << "no item " << name;
        return {};
    }
};

TEST_F(OpenEditor, EveryControlShowsItsParametersNameAndTheHostsDisplayText)
{
    const auto ids = paramsByTitle();
    // The count guards against a loop that passes because the panel drew too few items.
    std::size_t controls = 0;
    for (const PanelItemInfo& i : window->drawnItems()) {
        if (i.kind == "header" || i.kind == "meter")
            continue;
        SCOPED_TRACE(i.name);
        ++controls;
        const auto id = ids.find(i.name);
        ASSERT_NE(id, ids.end()) << "the panel names a parameter of the plug-in";
        EXPECT_TRUE(i.present) << "the plug-in showed a value on it when the editor opened";
        // The editor names the high-pass filters' lowest step "OFF" where
        // the host shows the step's number.
        const bool filterOff = (i.name == "Input HPF Freq" || i.name == "Width HPF Freq") &&
                               instance->controller()->getParamNormalized(id->second) == 0.0;
        // With a filter at normalized 0 the editor must read "OFF"; at other values both texts
        // must be the same.
        EXPECT_EQ(i.text, filterOff ? std::string("OFF") : hostText(id->second));
    }
    EXPECT_EQ(controls, 32u) << "every product parameter has its control";
    EXPECT_EQ(window->drawnItems().front().name, "vtCrestor");
}

TEST_F(OpenEditor, ADragMovesTheParameterInOneHostEditAndADoubleClickRestoresItsDefault)
{
    const Vst::ParamID trim = paramsByTitle().at("Input Trim");
    const double before = instance->controller()->getParamNormalized(trim);
    const PanelItemInfo knob = item("Input Trim");
    const unsigned long w = window->windowId();
    const int x = knob.x + knob.width / 2;
    const int y = knob.y + knob.height / 2;
    using Call = vexo::test::vst3::HandlerCall;
    // The host's calls about the trim (the plug-in also stores its own
    // editor parameters).
    const auto trimCalls = [&] {
        std::vector<Call> mine;
        for (const Call& c : instance->handler().calls())
            if (c.id == trim)
                mine.push_back(c);
        return mine;
    };
    // An empty list does not count as ended, so the wait cannot finish before the plug-in has made
    // its first call.
    const auto ended = [&] {
        const auto calls = trimCalls();
        return !calls.empty() && calls.back().kind == Call::EndEdit;
    };
    instance->handler().clear();
    input.press(w, x, y, 1, 1000);
    // Window y grows downwards, so y - 30 is a drag of 30 pixels up.
    input.motion(w, x, y - 30);
    input.release(w, x, y - 30, 1, 1100);
    ASSERT_TRUE(pump(ended));
    auto calls = trimCalls();
    // The shortest valid drag is a begin, one value and an end. The loop below checks what lies
    // between the first and last call; the wait above has already seen the end.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().kind, Call::BeginEdit);
    for (std::size_t i = 1; i + 1 < calls.size(); ++i)
        EXPECT_EQ(calls[i].kind, Call::PerformEdit) << "one edit around every step";
    EXPECT_GT(instance->controller()->getParamNormalized(trim), before) << "dragging up raises the value";
    EXPECT_TRUE(pump([&] { return item("Input Trim").text == hostText(trim); }));

    instance->handler().clear();
    // The presses are 200 apart in event time, close enough for a double-click, while the jump
    // from 1100 to 5000 keeps the first of them from pairing with the drag.
    input.press(w, x, y, 1, 5000);
    input.release(w, x, y, 1, 5050);
    input.press(w, x, y, 1, 5200);
    input.release(w, x, y, 1, 5250);
    // Waiting for a last call of EndEdit would stop too early, since the first click already ends
    // an edit. The total is 2 calls for that click plus 3 for the reset.
    ASSERT_TRUE(pump([&] { return trimCalls().size() >= 5; }));
    // The earlier list was a snapshot of the drag and has to be taken again.
    calls = trimCalls();
    ASSERT_EQ(calls.size(), 5u) << "a click's empty edit, then the reset's edit";
    EXPECT_EQ(calls[2].kind, Call::BeginEdit);
    EXPECT_EQ(calls[3].kind, Call::PerformEdit);
    EXPECT_DOUBLE_EQ(calls[3].value, before) << "the default";
    EXPECT_EQ(calls[4].kind, Call::EndEdit);
    EXPECT_DOUBLE_EQ(instance->controller()->getParamNormalized(trim), before);
    EXPECT_TRUE(pump([&] { return item("Input Trim").text == hostText(trim); }));
}

/// Real input from the X server's test extension.
void xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto run = vexo::test::runProgram(argv, {}, std::chrono::seconds(30));
    // A fatal failure leaves just this helper; a caller that must stop too wraps the call in
    // ASSERT_NO_FATAL_FAILURE, as the loop over the cases does.
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(OpenEditor, ShiftWheelTakesUnacceleratedUnitStepsAndKeysStepTheKnobUnderThePointer)
{
    const Vst::ParamID trim = paramsByTitle().at("Input Trim");
    const PanelItemInfo knob = item("Input Trim");
    Vst::IEditController& controller = *instance->controller();
    using Call = vexo::test::vst3::HandlerCall;
    const auto trimEdits = [&] {
        std::vector<Call> mine;
        for (const Call& c : instance->handler().calls())
            if (c.id == trim)
                mine.push_back(c);
        return mine;
    };
    const auto ends = [&] {
        std::size_t n = 0;
        for (const Call& c : trimEdits())
            n += c.kind == Call::EndEdit ? 1 : 0;
        return n;
    };
    // Key presses go to the window with the focus, so it is set before any case runs.
    xdotool({"windowfocus", "--sync", std::to_string(window->windowId())});
    // xdotool reads these as screen coordinates, so the knob is hit only while the editor's window
    // lies at the screen's origin.
    xdotool({"mousemove", "--sync", std::to_string(knob.x + knob.width / 2), std::to_string(knob.y + knob.height / 2)});
    struct Case {
        const char* name;
        std::vector<std::string> input;
        /// Complete host edits, and the trim's move in dB (the unit holds
        /// it in steps of 0.25 dB).
        std::size_t edits;
        double decibels;
    };
    // The cases build on each other and their order matters. From 0 dB the trim goes to 0.25,
    // 1.25, 1.0 and 1.25, which is why the last one expects a move of 15.0 - 1.25 = 13.75 dB. X
    // button 4 is the wheel turned up.
    const std::vector<Case> cases{
        {"Shift+wheel up: one step", {"keydown", "shift", "click", "4", "keyup", "shift"}, 1, 0.25},
        {"four quick Shift+wheel notches: four steps, never accelerated",
         {"keydown", "shift", "click", "--repeat", "4", "--delay", "5", "4", "keyup", "shift"}, 4, 1.0},
        {"Shift+Down: one step down", {"key", "shift+Down"}, 1, -0.25},
        {"Up: one step", {"key", "Up"}, 1, 0.25},
        {"End: the top", {"key", "End"}, 1, 15.0 - 1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double before = controller.normalizedParamToPlain(trim, controller.getParamNormalized(trim));
        instance->handler().clear();
        ASSERT_NO_FATAL_FAILURE(xdotool(c.input));
        // Waiting for at least the expected number of ends lets the exact count below catch
        // surplus calls that have arrived by then.
        ASSERT_TRUE(pump([&] { return ends() >= c.edits; }));
        const auto calls = trimEdits();
        ASSERT_EQ(calls.size(), 3 * c.edits) << "each a begin, a value and an end";
        constexpr std::array order{Call::BeginEdit, Call::PerformEdit, Call::EndEdit};
        // Four notches must give 12 calls in four separate groups of three; one long edit with
        // four values would fail here.
        for (std::size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i].kind, order[i % 3]);
        const double after = controller.normalizedParamToPlain(trim, controller.getParamNormalized(trim));
        // The tolerance is far below one 0.25 dB step, so a missing or extra step cannot pass.
        EXPECT_NEAR(after - before, c.decibels, 1e-4);
        EXPECT_TRUE(pump([&] { return item("Input Trim").text == hostText(trim); }));
    }
}

/// One named vtCrestor unit simulated in this process, made known before
/// the library loads (its runtime reads the units when it starts).
struct NamedUnitFirst {
    // Must equal the id written in the text passed to simulateUnits().
    static constexpr std::uint32_t UnitId = 2003;
    // A constructor cannot use a fatal assertion, so a failure here is recorded and the test goes
    // on.
    NamedUnitFirst() { EXPECT_TRUE(crestor::simulateUnits("unit id=2003 type=24 slot=3 name=MixBus\n")); }
};

// Bases are constructed in the order listed, so the unit exists before OpenEditor's module member
// loads the library. Swapping them would break that.
class PairedEditor : public NamedUnitFirst, public OpenEditor {};

TEST_F(PairedEditor, TheHeaderFollowsThePluginsPairingWithTheUnitsNameAndId)
{
    const auto header = [&] { return window->drawnItems().front().text; };
    EXPECT_EQ(header(), "No unit paired | Not connected");
    struct Case {
        const char* name;
        std::uint32_t unit;
        const char* header;
    };
    // The host picks the unit as a restored project would, then no unit.
    const std::vector<Case> cases{
        {"paired", UnitId, "MixBus  \u00b7  ID 2003 | Connected"},
        {"no unit", 65530, "No unit paired | Not connected"},
    };
    // The second case starts from the pairing made by the first, so it checks that the header goes
    // back to its opening text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(crestor::selectUnit(*instance, c.unit));
        EXPECT_TRUE(pump([&] { return header() == c.header; })) << header();
    }
    // The unit's release is waited for separately, as the header's text alone does not prove it.
    EXPECT_TRUE(pump([&] { return !crestor::unitPaired(UnitId); })) << "the unit is free again";
}

TEST_F(OpenEditor, AScaleChangeRedrawsAtTheNewSize)
{
    // A copy from before the change, kept as the measure for the larger drawing.
    const PanelItemInfo small = item("Input Trim");
    // The user picks 2x in the window: the plug-in asks the host for the
    // new size and the host's resize reaches the window.
    window->properties().invoke("scale-requested", {2.0f});
    ViewRect size{};
    // The view must report the doubled size, 2 x 1306 by 2 x 740, as soon as invoke() returns; the
    // loop is not run in between.
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 2612);
    EXPECT_EQ(size.getHeight(), 1480);
    // The drawing may lag behind the view's size, so it is waited for. One pixel is allowed for
    // rounding, and two for the position below.
    ASSERT_TRUE(pump([&] { return item("Input Trim").width >= 2 * small.width - 1; }));
    const PanelItemInfo big = item("Input Trim");
    EXPECT_NEAR(big.x, 2 * small.x, 2);
    EXPECT_EQ(big.text, small.text);
}

} // namespace

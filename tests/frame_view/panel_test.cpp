// The editor window's front panel on a private X server: the panel it is
// given drawn whole (the items with their names and value texts, queried
// and sampled as pixels, and whether each had room), what the mouse does on
// it, what a refresh repaints, and how it scales.
#include "x_input.h"
#include "x_parent.h"

#include <frame_view/app_view.h>
#include <frame_view/ijox_custom_key_handler.h>
#include <frame_view/ijox_gui_listeners.h>
#include <frame_view/panel_layout.h>

#include <test_support/run_program.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using vexo::test::XInput;
using vexo::test::XParent;

using frame_view::ItemKind;
using frame_view::PanelItem;
using frame_view::PanelLayout;
using frame_view::Source;

/// Any window type: the panel is the one the test gives.
constexpr int WindowType = 16;
// These four values are compared for equality with what input.pixel reads, so a changed colour in
// the window's drawing has to be changed here as well. PanelColour is expected in the header band,
// CardColour where a knob without a value leaves its arc blank.
constexpr std::uint32_t PanelColour = 0x16202e;
constexpr std::uint32_t CardColour = 0x212b39;
constexpr std::uint32_t ArcColour = 0x5de6ff;
constexpr std::uint32_t ConnectedColour = 0x7eaa6b;

// One object stands in for the host's listeners and decorators: open() registers it in six roles.
// Edits become strings in one list in order of arrival, so a test compares a whole gesture,
// including its begin and end, with a single vector comparison.
struct Recorder : JOX::IJOXMouseEventListener,
                  JOX::IJOXGUIControlListener,
                  JOX::IJOXEQControlListener,
                  JOX::IJOXEQMouseEventListener,
                  JOX::IJOXGUIParamDisplayDecorator,
                  JOX::IJOXEQParamDisplayDecorator {
    std::vector<std::string> calls;
    // std::to_string writes six decimals, so 1.0f becomes "1.000000". Expected strings are built
    // with this same function; a literal such as "1.0" in a test would not match.
    static std::string f(float v) { return std::to_string(v); }
    // The float is a number of steps, not a value, and the flag tells whether the step is an edit
    // of its own. A wheel click up on Gain gives "move 0 22 1.000000 1"; a step inside a drag ends
    // in 0, since begin and end calls enclose it.
    void onMouseEvent(std::uint32_t c, std::uint32_t i, float d, bool e) override
    {
        calls.push_back("move " + std::to_string(c) + " " + std::to_string(i) + " " + f(d) + " " + std::to_string(e));
    }
    void setHostParam(std::uint32_t c, std::uint32_t i, float v) override
    {
        calls.push_back("set " + std::to_string(c) + " " + std::to_string(i) + " " + f(v));
    }
    // The first argument is left out of the string, so "begin 22" names the control by its index
    // alone, while the "set" and "move" strings carry both numbers.
    bool notifyHostParamEdit(std::uint32_t, std::uint32_t i, bool e) override
    {
        calls.push_back((e ? "begin " : "end ") + std::to_string(i));
        return true;
    }
    bool onEQEdit(std::uint32_t, std::uint32_t b, std::uint32_t k, bool e) override
    {
        calls.push_back((e ? "begin band " : "end band ") + std::to_string(b) + " " + std::to_string(k));
        return true;
    }
    bool setBandParam(std::uint32_t, std::uint32_t b, std::uint32_t k, float v) override
    {
        calls.push_back("set band " + std::to_string(b) + " " + std::to_string(k) + " " + f(v));
        return true;
    }
    // Not recorded, so that a state query between two edits cannot disturb the sequences the tests
    // compare.
    bool queryEQState(std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    void onEQMouseEvent(std::uint32_t, std::uint32_t b, std::uint32_t k, float d, bool e) override
    {
        calls.push_back("move band " + std::to_string(b) + " " + std::to_string(k) + " " + f(d) + " " +
                        std::to_string(e));
    }
    /// With `textSteps` set, a control's value text is its step of that
    /// many (what a unit of that resolution shows); else it has none.
    int textSteps = 0;
    // With 40 steps a value of 0.4 gives lround(16.0), the text "16". The texts therefore change
    // halfway between steps, at 0.4125 for "17", which the fine step checks rely on.
    bool getValueText(std::uint32_t, std::uint32_t, double v, std::string& text) override
    {
        // False tells the caller that there is no text. This is the state in the tests that leave
        // textSteps at 0.
        if (textSteps == 0)
            return false;
        text = std::to_string(std::lround(v * textSteps));
        return true;
    }
    // Defaults: a plain value p reads as p / 100 (and 0 dB as 0.5).
    bool getNormalized(std::uint32_t, std::uint32_t, double plain, float& normalized) override
    {
        // A plain 50 reads as 0.5 and a plain 100 as 1. Plain 0 is the exception, giving 0.5, and
        // that is the value the double-click and Delete cases expect to be sent for Gain.
        normalized = static_cast<float>(plain == 0 ? 0.5 : plain / 100);
        return true;
    }
    // No band text comes from here, so the "100 Hz" and "13000 Hz" the drawing test expects are
    // formed by the window from the band's value.
    bool getBandValueText(std::uint32_t, std::uint32_t, std::uint32_t, double, std::string&) override { return false; }
    bool getBandNormalized(std::uint32_t, std::uint32_t, std::uint32_t, double plain, float& normalized) override
    {
        normalized = static_cast<float>(plain == 0 ? 0.5 : plain / 100);
        return true;
    }
};

// Shared base of the item builders; band() and meter() call it and then set the source. With
// indexValue the control's value is the option's number: Release at 2.0 reads "Fast", and a click
// on its fourth option sends 3.0. The rectangle is left for flowItems or the caller to set.
PanelItem control(ItemKind kind, std::uint32_t index, const char* name, std::vector<std::string> options = {},
                  bool indexValue = false)
{
    PanelItem item;
    item.kind = kind;
    item.index = index;
    item.name = name;
    item.options = std::move(options);
    item.indexValue = indexValue;
    return item;
}

// For a band, index is the band's number and sub the parameter within it, the two numbers in a
// string such as "begin band 0 1". A switch gets its Off and On here, and kinds other than Knob
// take their value as it stands instead of as a share of a range.
PanelItem band(ItemKind kind, std::uint32_t index, std::uint32_t sub, const char* name, std::vector<double> hertz = {})
{
    PanelItem item = control(kind, index, name, kind == ItemKind::Switch ? std::vector<std::string>{"Off", "On"}
                                                                        : std::vector<std::string>{},
                             kind != ItemKind::Knob);
    item.source = Source::Band;
    item.sub = sub;
    item.hertzSteps = std::move(hertz);
    // front() on an empty vector is undefined, hence the test. A stepped knob's default becomes
    // its lowest listed frequency, 33 for Low Freq; items without a list keep the default of
    // PanelItem.
    if (!item.hertzSteps.empty())
        item.defaultValue = static_cast<float>(item.hertzSteps.front());
    return item;
}

// Mind the order of the two numbers: setMeterValue takes the entry first and the id second. Level
// R is meter(0, 1) and is moved by setMeterValue(1, 0, v).
PanelItem meter(std::uint32_t id, std::uint32_t entry, const char* name, const frame_view::Rect& rect)
{
    PanelItem item = control(ItemKind::Meter, id, name);
    item.source = Source::Meter;
    item.sub = entry;
    item.ticks = frame_view::evenTicks({"-40", "-20", "0"});
    item.rect = rect;
    return item;
}

/// A panel of every kind of item at the editor's usual size: ten controls
/// and bands in a grid, two meters, and a narrow strip of compact items.
PanelLayout testPanel()
{
    // The tests open the window at this same size, so layout units and window pixels coincide, and
    // fixed points such as (400, 4) can be sampled directly.
    PanelLayout panel;
    panel.width = 1306;
    panel.height = 740;
    panel.product = "Test Unit";
    const std::vector<std::string> offOn{"Off", "On"};
    // Gain has to stay first: the test that replaces the panel cuts the item list to one, renames
    // that item and expects the value text stored for control 22.
    std::vector<PanelItem> grid{
        control(ItemKind::Knob, 22, "Gain"),
        control(ItemKind::Knob, 17, "Mix"),
        control(ItemKind::Selector, 16, "Release", {"Slow", "Mid", "Fast", "Auto"}, true),
        control(ItemKind::Selector, 15, "Ratio", {"Low", "High"}),
        control(ItemKind::Switch, 2, "Bypass", offOn, true),
        control(ItemKind::Switch, 71, "Power", offOn),
        band(ItemKind::SteppedKnob, 0, 0, "Low Freq", {33, 60, 100, 150, 220, 300, 410, 500}),
        band(ItemKind::SteppedKnob, 1, 0, "High Freq", {1800, 2800, 4100, 6000, 8200, 13000, 18000, 28000}),
        band(ItemKind::Knob, 0, 1, "Low Gain"),
        band(ItemKind::Switch, 0, 3, "Low on/off"),
    };
    // The section ends at 68 + 404 = 472. The grid's rectangle below starts 30 lower, at 98, and
    // is 374 high, so it ends at 472 too and leaves the title its row.
    panel.sections.push_back({"CONTROLS", {12, 68, 1282, 404}});
    // flowItems assigns the rectangles, so the grid items have none before this call. The vector
    // is moved from and must not be used afterwards.
    frame_view::flowItems(panel, std::move(grid), {12, 98, 1282, 374}, 5, 122);
    panel.sections.push_back({"METERS", {12, 480, 1282, 248}});
    panel.items.push_back(meter(0, 0, "Level L", {18, 510, 130, 212}));
    panel.items.push_back(meter(0, 1, "Level R", {160, 510, 130, 212}));
    // The compact strip: a knob, a lit switch, a stepper and a bar.
    PanelItem fader = control(ItemKind::Knob, 9, "Fader");
    // Control numbers differ throughout the panel because the value store is addressed by them;
    // two items with one number would show the same value and a test could not tell them apart.
    PanelItem mute = control(ItemKind::Switch, 3, "Mute", offOn);
    PanelItem mode = control(ItemKind::Selector, 6, "Mode", {"Mono", "Dual", "Stereo"}, true);
    // Id 2 keeps this meter apart from the two level meters on id 0, so the refresh test can move
    // those two and count exactly two painted items.
    PanelItem vu = meter(2, 0, "VU", {1000, 510, 50, 92});
    fader.rect = {1000, 606, 50, 70};
    mute.rect = {1060, 510, 50, 22};
    mode.rect = {1060, 540, 50, 38};
    // The pointers let one loop finish the four locals; push_back then copies them, so the panel
    // keeps no pointer to them. The rectangles must be set before this loop, since a later change
    // would miss the copy. Compact also changes what is drawn: Mode, a selector, is reported as
    // "stepper".
    for (PanelItem* item : {&fader, &mute, &mode, &vu}) {
        item->compact = true;
        panel.items.push_back(*item);
    }
    return panel;
}
// Ten grid items, two level meters and four compact items. It has to follow testPanel(). The
// header is not counted: drawnItems() returns one entry more, while lastPaintedItems() gives
// exactly this number after the first paint.
constexpr std::size_t TestPanelItems = 16;

// Runs the real window inside a parent window on the X server. A test opens it, sets values
// through the view's controllers, lets processEvents() draw and handle input, then checks the
// reported items, the pixels or the recorder's calls.
class PanelTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the fixture lets go of the view before the
    // recorder, to which the view was given plain pointers, and before the parent window it was
    // opened in.
    XParent parent;
    XInput input;
    Recorder recorder;
    std::shared_ptr<AppView> view = AppView::create();

    /// Opens the window at `width` x `height`, showing `panel` (none: the
    /// window's own plain grid).
    void open(int width, int height, const std::optional<PanelLayout>& panel = testPanel())
    {
        if (panel)
            view->setPanelLayout(*panel);
        // The listeners are registered before the window is initialised, so the decorators for
        // texts and defaults are in place when the first paint takes place.
        view->registerMouseEventListener(&recorder);
        view->registerControlListener(&recorder);
        view->registerDisplayDecorator(&recorder);
        view->registerEQControlListener(&recorder);
        view->registerEQMouseEventListener(&recorder);
        view->registerEQDisplayDecorator(&recorder);
        // A failing ASSERT returns from open() alone; the test body goes on after it and fails
        // again at its own checks.
        ASSERT_TRUE(view->initializeAppWindow(parent.handle(), WindowType, false, static_cast<float>(width),
                                              static_cast<float>(height), 1.0f));
        // Brings the first paint, so drawnItems() and lastPaintedItems() describe the whole panel
        // as soon as open() returns.
        view->processEvents();
    }
    void TearDown() override { view->destroyWindow(); }

    // Gives a copy of what was last drawn, so call processEvents() after setting values and before
    // asking. The first item of that name wins. An unknown name fails the test without stopping it
    // and returns a blank item.
    PanelItemInfo item(const std::string& name)
    {
        for (const PanelItemInfo& i : view->drawnItems())
            if (i.name == name)
                return i;
        ADD_FAILURE() << "no item " << name;
        return {};
    }
    /// Handles the window's events until `done` holds (generous deadline).
    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested before events are handled: if it holds already, nothing is
        // processed. Tests that must also catch surplus calls therefore run processEvents() once
        // more afterwards.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            view->processEvents();
        }
        return true;
    }
    bool pumpCalls(std::size_t count)
    {
        // At least this many, not exactly: the wait ends as soon as enough calls are there, and
        // the comparison that follows finds calls too many or in the wrong order.
        return pumpUntil([&] { return recorder.calls.size() >= count; });
    }
    /// The window's pixel once the server shows `expected` there (the
    /// window draws on a connection of its own), else the last one read.
    std::uint32_t pixelOnceShown(int x, int y, std::uint32_t expected)
    {
        // Keeps the last colour read, so that on a timeout the caller's EXPECT_EQ prints the
        // colour that was there instead of a mere false.
        std::uint32_t seen = 0;
        pumpUntil([&] { return (seen = input.pixel(view->windowId(), x, y)) == expected; });
        return seen;
    }
    /// A click at `across` of the item's width, halfway down it.
    void click(const PanelItemInfo& i, double across, unsigned long time)
    {
        // On an item 50 wide, 0.8 gives 40, in the right half, and 0.2 gives 10, in the left half,
        // which is how the stepper cases choose between the next and the previous option.
        const int x = i.x + static_cast<int>(i.width * across);
        input.press(view->windowId(), x, midY(i), 1, time);
        // The times are event timestamps chosen by the test, not measured ones. Clicks that are to
        // stay single must lie well apart in them, as the gesture cases do with 2000 between their
        // starts.
        input.release(view->windowId(), x, midY(i), 1, time + 50);
    }
    static int midX(const PanelItemInfo& i) { return i.x + i.width / 2; }
    static int midY(const PanelItemInfo& i) { return i.y + i.height / 2; }
};

TEST_F(PanelTest, EveryItemOfTheGivenPanelIsDrawnWithItsNameAndTheValueTextOfItsKind)
{
    open(1306, 740);
    auto& controls = *view->getGUIController();
    auto& eq = *view->getPEQController();
    // show sets a value through the interface of its kind, and the other fields are what the drawn
    // item must then report.
    struct Case {
        const char* name;
        std::function<void()> show;
        const char* kind;
        const char* text;
    };
    // A knob shows the text passed with the value. Selectors and switches name the option the
    // value picks and ignore that text: Release is given 2.0 and "2" and must read "Fast", the
    // third of its options.
    const std::vector<Case> cases{
        {"Gain", [&] { controls.setControlValue(0, 22, 0.4f, "-3.00"); }, "knob", "-3.00"},
        {"Release", [&] { controls.setControlValue(0, 16, 2.0f, "2"); }, "selector", "Fast"},
        {"Ratio", [&] { controls.setControlValue(0, 15, 1.0f, "1"); }, "selector", "High"},
        {"Bypass", [&] { controls.setControlValue(0, 2, 1.0f, "1"); }, "switch", "On"},
        {"Power", [&] { controls.setControlValue(0, 71, 0.0f, "0"); }, "switch", "Off"},
        {"Low Freq", [&] { eq.setBandValue(0, 0, 0, 100.0f); }, "stepped", "100 Hz"},
        {"High Freq", [&] { eq.setBandValue(0, 1, 0, 13000.0f); }, "stepped", "13000 Hz"},
        {"Low on/off", [&] { eq.setBandValue(0, 0, 3, 1.0f); }, "switch", "On"},
        {"Level L", [&] { view->getMeterListener()->setMeterValue(0, 0, 0.5f); }, "meter", ""},
        {"Mute", [&] { controls.setControlValue(0, 3, 1.0f, ""); }, "switch", "On"},
        {"Mode", [&] { controls.setControlValue(0, 6, 2.0f, ""); }, "stepper", "Stereo"},
        {"Fader", [&] { controls.setControlValue(0, 9, 0.7f, "MUTE"); }, "knob", "MUTE"},
    };
    // The values are set first and drawn together by one processEvents(), so a value that ended up
    // on another item would show as a wrong text.
    for (const Case& c : cases)
        c.show();
    view->processEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PanelItemInfo i = item(c.name);
        EXPECT_TRUE(i.present);
        EXPECT_EQ(i.kind, c.kind);
        EXPECT_EQ(i.text, c.text);
        EXPECT_TRUE(i.fits) << "every text whole, every face with its room";
    }
    EXPECT_FALSE(item("Mix").present) << "a control the plug-in never showed stays blank";
    EXPECT_EQ(view->drawnItems().size(), 1 + TestPanelItems) << "the header and the panel's items";
}

TEST_F(PanelTest, AnItemWithoutRoomForItsTextsOrItsFaceIsReportedAsNotFitting)
{
    PanelLayout panel = testPanel();
    // Removes the items but keeps the sections, so the panel holds just the cases below, in their
    // order.
    panel.items.clear();
    struct Case {
        PanelItem item;
        frame_view::Rect rect;
        bool fits;
    };
    const std::vector<std::string> offOn{"Off", "On"};
    // Kinds appear with room and without it: four options fit a selector of 100 x 100, eight do
    // not fit one of 100 x 60. Two cases share control 22 and two share the name "Mode", so
    // results are matched by position and not by name.
    std::vector<Case> cases{
        {control(ItemKind::Knob, 22, "Gain"), {20, 80, 90, 110}, true},
        {control(ItemKind::Knob, 22, "A name far longer than its box"), {20, 200, 90, 110}, false},
        {control(ItemKind::Knob, 23, "Tiny"), {120, 80, 50, 40}, false},
        {control(ItemKind::Selector, 16, "Release", {"Slow", "Mid", "Fast", "Auto"}, true), {200, 80, 100, 100}, true},
        {control(ItemKind::Selector, 17, "Crowded", {"1", "2", "3", "4", "5", "6", "7", "8"}, true), {200, 200, 100, 60},
         false},
        {control(ItemKind::Switch, 2, "Power", offOn), {320, 80, 90, 80}, true},
        {control(ItemKind::Switch, 3, "Squeezed", offOn), {320, 200, 90, 40}, false},
        {control(ItemKind::Selector, 6, "Mode", {"Mono", "Dual", "Stereo"}, true), {440, 80, 50, 38}, true},
        {control(ItemKind::Selector, 7, "Mode", {"Mono", "Dual", "Stereophonic"}, true), {440, 200, 50, 38}, false},
    };
    // The stepper shows its option: the long one.
    constexpr std::uint32_t LongOption = 7;
    // The last two cases, 7 and 8, are the steppers and become compact. A case inserted before
    // them shifts this limit.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i].item.rect = cases[i].rect;
        cases[i].item.compact = i >= 7;
        panel.items.push_back(cases[i].item);
    }
    open(1306, 740, panel);
    // LongOption is a control number, that of the second Mode. Its value 2.0 selects
    // "Stereophonic", so the long text is the one shown; the other controls get 0.
    for (const Case& c : cases)
        view->getGUIController()->setControlValue(0, c.item.index, c.item.index == LongOption ? 2.0f : 0.0f, "0.00");
    view->processEvents();
    const auto drawn = view->drawnItems();
    // Stops the test on a wrong count, because the loop below indexes the list. Entry 0 is the
    // header, so case i is found at i + 1.
    ASSERT_EQ(drawn.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].item.name + " " + std::to_string(i));
        EXPECT_EQ(drawn[i + 1].fits, cases[i].fits);
    }
}

TEST_F(PanelTest, AMetersBarReachesItsTopAtItsFullScale)
{
    PanelLayout panel = testPanel();
    for (PanelItem& item : panel.items)
        if (item.name == "Level R")
            item.fullScale = 0.5;
    open(1306, 740, panel);
    const PanelItemInfo meter = item("Level R");
    // The bar (right of the item's centre), its top and its foot.
    const int x = meter.x + meter.width / 2 + 2 + 7;
    // Repeats the window's own geometry: 22 pixels above the bar and 28 below it. An item 212 high
    // has a bar of 162. A changed meter face needs these numbers changed, here and in the refresh
    // test.
    const int top = meter.y + 22;
    const int height = meter.height - 50;
    constexpr std::uint32_t Dark = 0x091421;
    struct Case {
        float value;
        /// The share of the bar's height that must be lit, and one that
        /// must not.
        double lit, dark;
    };
    // With a full scale of 0.5 the bar's share is value / 0.5: 0.25 lights half and is probed at
    // 0.45 and 0.55, 0.1 lights a fifth and is probed at 0.15 and 0.25. The 2.0 marks the full
    // bar, which has no dark part to probe.
    const std::vector<Case> cases{{0.5f, 0.97, 2.0}, {0.25f, 0.45, 0.55}, {0.1f, 0.15, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        view->getMeterListener()->setMeterValue(1, 0, c.value);
        view->refreshGUITimer();
        // Measured upwards from the foot, while y grows downwards. With a bar of 162, a share of
        // 0.45 lies 72 pixels above the foot and 0.55 lies 89 above it; half the bar, 81, falls
        // between them.
        const int litY = top + height - static_cast<int>(c.lit * height);
        // Accepts whatever colour is not the dark one, so the test does not depend on how the lit
        // bar is coloured.
        EXPECT_TRUE(pumpUntil([&] { return input.pixel(view->windowId(), x, litY) != Dark; }));
        if (c.dark <= 1.0) {
            const int darkY = top + height - static_cast<int>(c.dark * height);
            // The values fall from case to case, so this point may still be lit from the case
            // before; the wait lasts until the shorter bar is on screen.
            EXPECT_EQ(pixelOnceShown(x, darkY, Dark), Dark);
        }
    }
}

TEST_F(PanelTest, ANewPanelReplacesTheOneDrawn)
{
    open(1306, 740);
    view->getGUIController()->setControlValue(0, 22, 0.4f, "-3.00");
    view->processEvents();
    PanelLayout other = testPanel();
    other.product = "Other Unit";
    // Keeps Gain, and with it control 22, whose value was set under the old panel. Only the name
    // changes, so the old text under "Drive" shows that values belong to the control and outlast
    // the layout.
    other.items.resize(1);
    other.items[0].name = "Drive";
    view->setPanelLayout(other);
    view->processEvents();
    const auto drawn = view->drawnItems();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].name, "Other Unit");
    EXPECT_EQ(drawn[1].name, "Drive");
    EXPECT_EQ(drawn[1].text, "-3.00") << "the value the store holds for its control";
}

TEST_F(PanelTest, PixelsShowTheHeaderAndAKnobsValueArc)
{
    open(1306, 740);
    view->getGUIController()->setControlValue(0, 22, 1.0f, "15.00");
    view->processEvents();
    EXPECT_EQ(pixelOnceShown(400, 4, PanelColour), PanelColour) << "the header band";
    const PanelItemInfo trim = item("Gain");
    const PanelItemInfo mix = item("Mix");
    // The arc's top: lit at full scale, blank on an item with no value.
    const auto arcPoint = [](const PanelItemInfo& i) {
        // Follows the window's own arc geometry. For an item of 90 x 110 the radius is min(82, 66)
        // / 2 - 4 = 29 and the centre lies 20 + 33 = 53 below the item's top.
        const double radius = std::min(i.width - 8, i.height - 44) / 2.0 - 4;
        const double cy = i.y + 20 + (i.height - 44) / 2.0;
        // Three quarters of a turn: the cosine is about 0 and the sine -1, and as y grows
        // downwards this is the point straight above the centre, 24 below the top in the example
        // of 90 x 110.
        const double angle = 1.5 * 3.14159265358979;
        return std::make_pair(static_cast<int>(std::lround(i.x + i.width / 2.0 + std::cos(angle) * radius)),
                              static_cast<int>(std::lround(cy + std::sin(angle) * radius)));
    };
    const auto [tx, ty] = arcPoint(trim);
    EXPECT_EQ(pixelOnceShown(tx, ty, ArcColour), ArcColour);
    // Mix was given no value, so the same point shows the card behind it. That also guards the
    // check on Gain: a sample that missed the arc would find this colour there.
    const auto [mx, my] = arcPoint(mix);
    EXPECT_EQ(pixelOnceShown(mx, my, CardColour), CardColour);
}

TEST_F(PanelTest, TheHeaderShowsThePairedUnitAndTheConnection)
{
    open(1306, 740);
    EXPECT_EQ(view->drawnItems().front().kind, "header");
    EXPECT_EQ(view->drawnItems().front().name, "Test Unit");
    // The header's text joins the unit and the connection with " | "; this is the state before
    // setUnitStatus() was called.
    EXPECT_EQ(view->drawnItems().front().text, "No unit paired | Not connected");
    view->setUnitStatus(true, "Test Mix Bus", 1234);
    view->processEvents();
    EXPECT_EQ(view->drawnItems().front().text, "Test Mix Bus  \u00b7  ID 1234 | Connected");
    EXPECT_TRUE(view->drawnItems().front().fits);
    // The status dot beside "Connected".
    EXPECT_EQ(pixelOnceShown(1306 - 20 - 134, 8 + 20, ConnectedColour), ConnectedColour);
}

TEST_F(PanelTest, DragWheelClicksAndDoubleClicksGoOutAsEdits)
{
    open(1306, 740);
    auto& controls = *view->getGUIController();
    // Starting values for the cases below. The recorder notes edits without writing them back, so
    // these values stay in force: Mode is still 1 after the click that sent 2, which is why the
    // next click, on its left half, sends 0.
    controls.setControlValue(0, 22, 0.4f, "-3.00");
    controls.setControlValue(0, 71, 0.0f, "0");
    controls.setControlValue(0, 16, 0.0f, "0");
    controls.setControlValue(0, 3, 0.0f, "");
    controls.setControlValue(0, 6, 1.0f, "");
    view->getPEQController()->setBandValue(0, 0, 1, 0.5f);
    view->getPEQController()->setBandValue(0, 0, 3, 1.0f);
    view->processEvents();
    const unsigned long w = view->windowId();
    const PanelItemInfo trim = item("Gain");
    const int x = midX(trim);
    const int y = midY(trim);
    const std::string up = Recorder::f(1.0f);
    const std::string down = Recorder::f(-1.0f);
    struct Case {
        const char* name;
        std::function<void()> gesture;
        std::vector<std::string> calls;
    };
    // Six pixels of drag make one step: 30 up give five moves, 12 down give two, 6 on the band's
    // gain give one. Clicks on options send a "set" with the new value, drags and wheel clicks a
    // "move" with the number of steps.
    const std::vector<Case> cases{
        {"drag up 30 px: five steps inside one edit",
         [&] { input.press(w, x, y, 1, 1000); input.motion(w, x, y - 30); input.release(w, x, y - 30, 1, 1100); },
         {"begin 22", "move 0 22 " + up + " 0", "move 0 22 " + up + " 0", "move 0 22 " + up + " 0",
          "move 0 22 " + up + " 0", "move 0 22 " + up + " 0", "end 22"}},
        {"Shift drag up 30 px: one fine step",
         [&] {
             // Shift is part of the state of the press, the motion and the release, as it would be
             // with the key held throughout. The same 30 pixels then make one step instead of
             // five.
             input.press(w, x, y, 1, 3000, XInput::Shift);
             input.motion(w, x, y - 30, XInput::Shift);
             input.release(w, x, y - 30, 1, 3100, XInput::Shift);
         },
         {"begin 22", "move 0 22 " + up + " 0", "end 22"}},
        {"drag down 12 px", [&] { input.press(w, x, y, 1, 5000); input.motion(w, x, y + 12); input.release(w, x, y + 12, 1, 5100); },
         {"begin 22", "move 0 22 " + down + " 0", "move 0 22 " + down + " 0", "end 22"}},
        {"wheel up: one step that is its own edit", [&] { input.press(w, x, y, 4, 7000); },
         {"move 0 22 " + up + " 1"}},
        {"double-click: back to the default",
         [&] {
             // The presses are 200 apart, close enough for a double-click. The first click has
             // already gone out as an empty edit, hence the "begin 22", "end 22" before the edit
             // that sets the default.
             input.press(w, x, y, 1, 9000);
             input.release(w, x, y, 1, 9050);
             input.press(w, x, y, 1, 9200);
             input.release(w, x, y, 1, 9250);
         },
         {"begin 22", "end 22", "begin 22", "set 0 22 " + Recorder::f(0.5f), "end 22"}},
        {"click on a switch toggles it",
         [&] { const auto s = item("Power"); input.press(w, midX(s), midY(s), 1, 11000); input.release(w, midX(s), midY(s), 1, 11050); },
         {"begin 71", "set 0 71 " + Recorder::f(1.0f), "end 71"}},
        {"click on a selector's last option (its index)",
         [&] {
             // A point in the lower right of the item, where the fourth option lies. Release takes
             // its value as an index, so 3 is sent and not a share of 1.
             const auto s = item("Release");
             input.press(w, s.x + s.width * 3 / 4, s.y + s.height * 2 / 3, 1, 13000);
             input.release(w, s.x + s.width * 3 / 4, s.y + s.height * 2 / 3, 1, 13050);
         },
         {"begin 16", "set 0 16 " + Recorder::f(3.0f), "end 16"}},
        {"drag on an EQ band's gain",
         [&] {
             const auto g = item("Low Gain");
             input.press(w, midX(g), midY(g), 1, 15000);
             input.motion(w, midX(g), midY(g) - 6);
             input.release(w, midX(g), midY(g) - 6, 1, 15100);
         },
         {"begin band 0 1", "move band 0 1 " + up + " 0", "end band 0 1"}},
        {"click on an EQ band's switch",
         [&] { const auto s = item("Low on/off"); input.press(w, midX(s), midY(s), 1, 17000); input.release(w, midX(s), midY(s), 1, 17050); },
         {"begin band 0 3", "set band 0 3 " + Recorder::f(0.0f), "end band 0 3"}},
        {"click on a lit button toggles it", [&] { click(item("Mute"), 0.5, 19000); },
         {"begin 3", "set 0 3 " + Recorder::f(1.0f), "end 3"}},
        {"click on a stepper's right half: the next option", [&] { click(item("Mode"), 0.8, 21000); },
         {"begin 6", "set 0 6 " + Recorder::f(2.0f), "end 6"}},
        {"click on its left half: the option before", [&] { click(item("Mode"), 0.2, 23000); },
         {"begin 6", "set 0 6 " + Recorder::f(0.0f), "end 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the case before left, so the comparison covers this gesture alone.
        recorder.calls.clear();
        c.gesture();
        EXPECT_TRUE(pumpCalls(c.calls.size()));
        // Handles what is still queued, so that a call too many lands in the list before it is
        // compared.
        view->processEvents();
        EXPECT_EQ(recorder.calls, c.calls);
    }
}

/// Real input from the X server's test extension, as a user's mouse and
/// keyboard give it.
void xdotool(const std::vector<std::string>& arguments)
{
    // The first element is the program's name. It runs to its end before returning, and the view
    // handles no events meanwhile; the input waits until the caller pumps.
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto run = vexo::test::runProgram(argv, {}, std::chrono::seconds(30));
    // Returns from this function alone, which is why callers that must stop wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

/// The value a "set" call carried; NaN when the call is no "set".
float setValue(const std::string& call)
{
    // The value follows the last space: "set 0 22 0.425000" gives 0.425, and a "set band" string
    // works the same way. A NaN makes the less-than check in the caller fail, so a wrong call
    // cannot pass for a value.
    const auto at = call.rfind(' ');
    return call.rfind("set ", 0) == 0 && at != std::string::npos ? std::stof(call.substr(at + 1)) : NAN;
}

TEST_F(PanelTest, ShiftWheelAndKeysStepTheControlUnderThePointerOrTheOneLastTouched)
{
    open(1306, 740);
    auto& controls = *view->getGUIController();
    // The trim shows its value in 40 steps (step 16 now); the stepped
    // low-band frequency sits at 100 Hz.
    recorder.textSteps = 40;
    controls.setControlValue(0, 22, 0.4f, "");
    controls.setControlValue(0, 71, 0.0f, "0");
    view->getPEQController()->setBandValue(0, 0, 0, 100.0f);
    view->processEvents();
    const std::string w = std::to_string(view->windowId());
    // Keys go to the focused window, so the focus must have arrived, hence --sync, before the
    // first key is sent.
    xdotool({"windowfocus", "--sync", w});
    const auto pointAt = [&](const std::string& name) {
        // The item's coordinates are passed on as screen coordinates, which agrees only while the
        // window lies at the screen's origin.
        const PanelItemInfo i = item(name);
        return std::vector<std::string>{"mousemove", "--sync", std::to_string(midX(i)), std::to_string(midY(i))};
    };
    const auto then = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::string up = Recorder::f(1.0f);
    using Calls = std::vector<std::string>;
    /// One fine step up or down: one edit, to the next step the text shows.
    const auto fine = [](long step) {
        // Step 17 begins at 16.5 / 40 = 0.4125, where the text first changes. The rounding check
        // alone would accept up to 0.4375; the second one demands less than 0.025 from 0.4, so the
        // move goes just as far as the text needs. Downwards, step 15 is bounded likewise.
        return [step](const Calls& c) {
            // Must be an ASSERT, since the lines after it index the calls; it returns from this
            // lambda, and the loop goes on with the next case.
            ASSERT_EQ(c.size(), 3u);
            EXPECT_EQ(c[0], "begin 22");
            EXPECT_EQ(std::lround(setValue(c[1]) * 40), step) << c[1];
            EXPECT_LT(std::fabs(setValue(c[1]) - 0.4f), 1.0f / 40) << "less than a step of the text";
            EXPECT_EQ(c[2], "end 22");
        };
    };
    const auto exactly = [](Calls expected) { return [expected](const Calls& c) { EXPECT_EQ(c, expected); }; };
    struct Case {
        const char* name;
        std::vector<std::string> input;
        std::size_t calls;
        std::function<void(const Calls&)> check;
    };
    // The order matters: the pointer stays on Gain from the first case until the one that moves it
    // to (5, 5), and that one relies on Gain being the last control touched. The fine steps start
    // from 0.4 again because edits are not written back. A case that presses Shift also releases
    // it, or the next would inherit it.
    const std::vector<Case> cases{
        {"wheel: a step of the plug-in's own size", then(pointAt("Gain"), {"click", "4"}), 1,
         exactly({"move 0 22 " + up + " 1"})},
        {"Shift+wheel up: a fine step", {"keydown", "shift", "click", "4", "keyup", "shift"}, 3, fine(17)},
        {"Shift+wheel down: a fine step", {"keydown", "shift", "click", "5", "keyup", "shift"}, 3, fine(15)},
        {"Up", {"key", "Up"}, 1, exactly({"move 0 22 " + up + " 1"})},
        {"Page Down: ten steps", {"key", "Next"}, 1, exactly({"move 0 22 " + Recorder::f(-10.0f) + " 1"})},
        {"Shift+Right: a fine step", {"key", "shift+Right"}, 3, fine(17)},
        {"End: the top", {"key", "End"}, 3, exactly({"begin 22", "set 0 22 " + up, "end 22"})},
        {"Delete: the default", {"key", "Delete"}, 3, exactly({"begin 22", "set 0 22 " + Recorder::f(0.5f), "end 22"})},
        {"pointer on no control: keys act on the last one turned", {"mousemove", "--sync", "5", "5", "key", "Home"},
         3, exactly({"begin 22", "set 0 22 " + Recorder::f(0.0f), "end 22"})},
        {"Right on a switch: its next option", then(pointAt("Power"), {"key", "Right"}), 3,
         exactly({"begin 71", "set 0 71 " + up, "end 71"})},
        {"Shift+wheel on a stepped knob: the neighbouring frequency",
         then(pointAt("Low Freq"), {"keydown", "shift", "click", "5", "keyup", "shift"}), 3,
         exactly({"begin band 0 0", "set band 0 0 " + Recorder::f(60.0f), "end band 0 0"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.calls.clear();
        ASSERT_NO_FATAL_FAILURE(xdotool(c.input));
        EXPECT_TRUE(pumpCalls(c.calls));
        view->processEvents();
        c.check(recorder.calls);
    }
}

/// Records the window's modifier keys as "<text as codes> down|up". A
/// repeat of the same event is recorded once: the handler follows whether
/// a key is held, and the server may repeat a held key.
class KeyRecorder : public JOX::IJOXCustomKeyHandler {
public:
    bool isAltKeyDown() override { return false; }
    // Turns the text into byte codes, as control characters would be unreadable in a failure
    // message: the single byte 17 becomes "17.", an empty text "none".
    void onKeyEvent(std::string text, bool pressed) override
    {
        std::string codes;
        // Unsigned, so that a byte above 127 gives its code and not a negative number.
        for (const unsigned char c : text)
            codes += std::to_string(static_cast<unsigned>(c)) + ".";
        const std::string entry = (codes.empty() ? std::string("none") : codes) + (pressed ? " down" : " up");
        // Compares with the last entry alone: down, down becomes one entry, while down, up, down
        // stays three. Two presses in a row without a release between them therefore cannot be
        // told from one.
        if (keys.empty() || keys.back() != entry)
            keys.push_back(entry);
    }
    std::vector<std::string> keys;
};

TEST_F(PanelTest, CtrlAndSuperOfTheWindowReachTheKeyHandlerOnPressAndRelease)
{
    open(1306, 740);
    view->getGUIController()->setControlValue(0, 22, 0.4f, "");
    view->processEvents();
    KeyRecorder handler;
    view->registerCustomKeyHandler(&handler);
    xdotool({"windowfocus", "--sync", std::to_string(view->windowId())});
    struct Case {
        const char* name;
        std::vector<std::string> input;
        std::vector<std::string> keys;
    };
    // Either Ctrl key arrives as byte 17 and either Super key with an empty text. The nested case
    // also fixes the order: Super comes and goes while Ctrl stays down.
    const std::vector<Case> cases{
        {"left Ctrl", {"keydown", "Control_L", "keyup", "Control_L"}, {"17. down", "17. up"}},
        {"right Ctrl", {"keydown", "Control_R", "keyup", "Control_R"}, {"17. down", "17. up"}},
        {"left Super", {"keydown", "Super_L", "keyup", "Super_L"}, {"none down", "none up"}},
        {"right Super", {"keydown", "Super_R", "keyup", "Super_R"}, {"none down", "none up"}},
        {"Ctrl held over Super", {"keydown", "Control_L", "keydown", "Super_L", "keyup", "Super_L", "keyup", "Control_L"},
         {"17. down", "none down", "none up", "17. up"}},
        // A plain key is the panel's, and Shift is the panel's fine step.
        {"Up, Shift and Alt are not the handler's", {"key", "Up", "key", "shift", "key", "alt"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler.keys.clear();
        // A marker press after the case's input: everything before it has
        // been handled once it shows.
        std::vector<std::string> input = c.input;
        // The marker merges with nothing: the cases end in an "up" or record no keys, so its
        // "down" is a new entry. A case that ended in "17. down" would swallow it, and the wait
        // below would time out.
        input.insert(input.end(), {"keydown", "Control_L", "keyup", "Control_L"});
        ASSERT_NO_FATAL_FAILURE(xdotool(input));
        // The two extra entries are the marker's. For the case that expects no keys they are the
        // sole proof that its input was handled and ignored.
        ASSERT_TRUE(pumpUntil([&] { return handler.keys.size() >= c.keys.size() + 2; }));
        view->processEvents();
        std::vector<std::string> expected = c.keys;
        expected.insert(expected.end(), {"17. down", "17. up"});
        EXPECT_EQ(handler.keys, expected);
    }
    // Unregistered: the keys go nowhere, and nothing calls back.
    view->registerCustomKeyHandler(nullptr);
    handler.keys.clear();
    recorder.calls.clear();
    const PanelItemInfo trim = item("Gain");
    ASSERT_NO_FATAL_FAILURE(xdotool({"keydown", "Control_L", "keyup", "Control_L", "mousemove", "--sync",
                                     std::to_string(midX(trim)), std::to_string(midY(trim)), "key", "Up"}));
    // Events are handled in order, so once the Up has reached the recorder, the Ctrl press and
    // release before it have been dealt with and the empty key list means something.
    EXPECT_TRUE(pumpCalls(1)) << "the Up after them arrived";
    EXPECT_TRUE(handler.keys.empty());
}

TEST_F(PanelTest, ARefreshRepaintsOnlyWhatChangedAndAScaleChangeRedrawsAtTheNewSize)
{
    open(1306, 740);
    EXPECT_EQ(view->lastPaintedItems(), TestPanelItems) << "the first paint draws every item";
    auto& controls = *view->getGUIController();
    // A single value changes before the full refresh, so a count of 1 shows that the refresh did
    // not draw the other items again.
    controls.setControlValue(0, 22, 0.4f, "-3.00");
    view->refreshGUI(true);
    EXPECT_EQ(view->lastPaintedItems(), 1u) << "a full refresh shows the whole window, drawing what changed";

    controls.setControlValue(0, 22, 0.5f, "0.00");
    view->refreshGUI(false);
    EXPECT_EQ(view->lastPaintedItems(), 1u);
    // Entries 0 and 1 of id 0 are Level L and Level R. The VU meter has id 2 and keeps its state,
    // so two items are painted.
    view->getMeterListener()->setMeterValue(0, 0, 0.3f);
    view->getMeterListener()->setMeterValue(1, 0, 0.3f);
    view->refreshGUITimer();
    EXPECT_EQ(view->lastPaintedItems(), 2u) << "a meter tick draws the meters that moved";
    // The bar (right of the item's centre): lit at its foot, dark at its top.
    const PanelItemInfo vu = item("Level L");
    const int barX = vu.x + vu.width / 2 + 2 + 7;
    constexpr std::uint32_t Dark = 0x091421;
    // The points lie three pixels inside the bar's ends. A value of 0.3 leaves the top dark and
    // lights the foot.
    EXPECT_EQ(pixelOnceShown(barX, vu.y + 22 + 3, Dark), Dark);
    EXPECT_TRUE(pumpUntil([&] { return input.pixel(view->windowId(), barX, vu.y + vu.height - 28 - 3) != Dark; }));
    // Taken after the pixel checks, which handle events while they wait, so that paints still due
    // are not counted against the idle timer tick.
    const unsigned paints = view->paintCount();
    view->refreshGUITimer();
    EXPECT_EQ(view->paintCount(), paints) << "nothing moved: nothing drawn";

    // Kept from before the scaling as well: the larger panel's positions are compared with twice
    // these numbers.
    const PanelItemInfo trim = item("Gain");
    input.motion(view->windowId(), midX(trim), midY(trim));
    ASSERT_TRUE(pumpUntil([&] { return view->paintCount() > paints; }));
    EXPECT_EQ(view->lastPaintedItems(), 1u) << "hovering redraws the hovered item only";

    // Size and scale are doubled together, so the layout keeps its proportions and fills the
    // window as before.
    view->resizeWindow(2612, 1480);
    view->setScaleFactor(2.0f);
    view->processEvents();
    EXPECT_EQ(view->lastPaintedItems(), TestPanelItems);
    const PanelItemInfo big = item("Gain");
    // One pixel of tolerance, because positions are rounded to whole pixels at both scales, and
    // doubling a rounded number can miss the rounded double.
    EXPECT_NEAR(big.x, 2 * trim.x, 1);
    EXPECT_NEAR(big.y, 2 * trim.y, 1);
    EXPECT_NEAR(big.width, 2 * trim.width, 1);
    EXPECT_EQ(big.text, "0.00");
    EXPECT_EQ(pixelOnceShown(800, 8, PanelColour), PanelColour) << "the header spans the new size";
}

TEST_F(PanelTest, AProductWithoutAPanelOfItsOwnShowsItsControlsAndMeters)
{
    // Without a layout open() skips setPanelLayout(), and the items come from the values that
    // arrive: control 5 becomes a knob with the text it was given.
    open(800, 500, std::nullopt);
    view->getGUIController()->setControlValue(0, 5, 0.25f, "25 %");
    view->getMeterListener()->setMeterValue(1, 7, 0.5f);
    view->processEvents();
    EXPECT_EQ(item("Control 5").text, "25 %");
    EXPECT_EQ(item("Control 5").kind, "knob");
    // The name gives the id before the entry, 7.1, for a call that passes the entry 1 first.
    EXPECT_EQ(item("Meter 7.1").kind, "meter");
    EXPECT_EQ(view->drawnItems().front().name, "Vexo");
}

} // namespace

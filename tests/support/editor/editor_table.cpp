/*
 * Opens a plug-in's editor in an X parent window, drives its controls with X input, and compares
 * what the editor draws with what the test host receives. The check methods rely on openEditor
 * having finished, because they use instance, window, input and frame without a null test. A check
 * looks up the drawn item for its ControlRow and acts on it. When it uses input, it does so inside
 * gesture, which empties the handler's call log first and then reads the edits back through
 * received. The editor catches up while the frame's loop runs, so its texts are awaited through
 * pump.
 */
#include <test_support_editor/editor_table.h>

#include "x_input.h"
#include "x_parent.h"

#include <vst3/iedit_controller.h>
#include <vst3/iplug_view.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace vexo::test::editor {

namespace {

using namespace Steinberg;
using vst3::HandlerCall;

// Keeps the low byte of each UTF-16 unit, so the result equals the source for ASCII only; U+2013
// would come out as the byte 0x13. The text must end in a zero unit, as the loop has no other
// bound.
std::string ascii(const TChar* text)
{
    std::string out;
    for (; *text != 0; ++text)
        out += static_cast<char>(*text);
    return out;
}

// Turns each byte into one UTF-16 unit without decoding UTF-8, so it suits ASCII option names.
std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Boxes that merely touch count as apart: with a at x 0 and width 10, and b at x 10, the first
// test is 10 <= 10. One separating axis is enough.
bool apart(const PanelItemInfo& a, const PanelItemInfo& b)
{
    return a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
}

/// A drag upwards by this many pixels: a few steps of any knob.
constexpr int DragUp = 18;

} // namespace

// Defined here, not in the header, because the header only forward-declares XParent and XInput,
// and their unique_ptr members need the complete types to be destroyed.
ProductEditor::ProductEditor() = default;
ProductEditor::~ProductEditor() = default;

// Each step needs the one before it. A failed assertion returns from this function alone, with the
// later members still null, which is why TearDown tests view and frame.
void ProductEditor::openEditor(const std::string& bundle, const std::vector<int8>& classId)
{
    module = std::make_unique<vst3::Vst3Module>(bundle);
    ASSERT_TRUE(module->loaded()) << module->error();
    instance = std::make_unique<vst3::PluginInstance>(*module, classId);
    ASSERT_TRUE(instance->ready()) << instance->error();
    parent = std::make_unique<XParent>();
    input = std::make_unique<XInput>();
    frame = new vst3::TestPlugFrame;
    view = instance->controller()->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    // The frame is set before the view is attached, so that the view can already reach the host's
    // run loop through it while it creates its window.
    ASSERT_EQ(view->setFrame(frame), kResultOk);
    ASSERT_EQ(view->attached(parent->handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    // The handle is an X window id carried in a pointer, so the casts turn it back into the
    // number.
    const auto parentId = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent->handle()));
    window = AppView::findOpen(input->firstChild(parentId));
    ASSERT_NE(window, nullptr) << "the editor's window is the parent's child";
    // A control takes input once the plug-in showed its value on it.
    ASSERT_TRUE(pump([&] {
        // The test for an empty list matters: all_of holds for no items, so the wait would
        // otherwise end before the panel has drawn anything. Headers and meters are let through
        // whatever their present flag says.
        const auto items = window->drawnItems();
        return !items.empty() && std::all_of(items.begin(), items.end(), [](const PanelItemInfo& i) {
            return i.kind == "header" || i.kind == "meter" || i.present;
        });
    })) << "every control shows its value";
}

// Undoes openEditor from the inside out: the view leaves its parent while that window still
// exists, then lets go of the frame before the frame's reference is released. The instance goes
// after the view its controller created, and the module, a member declared earlier, is destroyed
// last.
void ProductEditor::TearDown()
{
    window.reset();
    if (view != nullptr) {
        view->removed();
        view->setFrame(nullptr);
        view->release();
    }
    if (frame != nullptr)
        frame->release();
    instance.reset();
}

// Ten seconds is the deadline, not a fixed delay. Conditions should read the editor or the handler
// afresh, since a value captured beforehand would not change while the loop runs.
bool ProductEditor::pump(const std::function<bool()>& done)
{
    return frame->runUntil(done, std::chrono::seconds(10));
}

// For "control.3.22" the text after the first dot is "3.22", and stoul stops at the second dot,
// giving 3. A key without a dot gives 0; one with no number after the dot makes stoul throw.
std::uint32_t channelOf(const PanelItemInfo& item)
{
    const auto first = item.key.find('.');
    return first == std::string::npos ? 0 : static_cast<std::uint32_t>(std::stoul(item.key.substr(first + 1)));
}

// Builds the same form as controlsShown, so the names of a table's rows can be compared with the
// names on the panel.
std::string ProductEditor::nameOf(const ControlRow& row)
{
    return row.name + " " + std::to_string(row.channel);
}

// Takes a new snapshot of the drawn items on each call, so call it again after an action to see
// the new text; a copy kept from before is good only for its geometry. Headers are skipped, so one
// that shares a control's name and channel is not taken for it. A miss records a failure and
// returns an empty item, and inside a pump condition it does so at each evaluation.
PanelItemInfo ProductEditor::item(const ControlRow& row)
{
    for (const PanelItemInfo& i : window->drawnItems())
        if (i.kind != "header" && i.name == row.name && channelOf(i) == row.channel)
            return i;
    ADD_FAILURE() << "no item " << nameOf(row);
    return {};
}

std::vector<std::string> ProductEditor::controlsShown()
{
    std::vector<std::string> names;
    for (const PanelItemInfo& i : window->drawnItems())
        if (i.kind != "header" && i.kind != "meter")
            names.push_back(i.name + " " + std::to_string(channelOf(i)));
    // Sorted so that a comparison does not depend on drawing order; duplicates stay and show up as
    // a difference.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ProductEditor::hostText(ParamID id, double normalized)
{
    // Zeroed first, so that ascii finds a terminator even if the controller writes nothing.
    Vst::String128 text{};
    EXPECT_EQ(instance->controller()->getParamStringByValue(id, normalized, text), kResultOk) << id;
    return ascii(text);
}

// The controller lists parameters by index, not by id, hence the search. An unknown id records a
// failure and returns a zeroed info, whose default value reads as 0.
Vst::ParameterInfo ProductEditor::hostInfo(ParamID id)
{
    Vst::IEditController& controller = *instance->controller();
    for (int32 i = 0; i < controller.getParameterCount(); ++i) {
        Vst::ParameterInfo info{};
        if (controller.getParameterInfo(i, info) == kResultOk && info.id == id)
            return info;
    }
    ADD_FAILURE() << "no host parameter " << id;
    return {};
}

// The ids are collected on the first call and kept for the rest of the test, so the plug-in's
// parameter list is taken as fixed.
bool ProductEditor::offered(ParamID id)
{
    if (offered_.empty()) {
        Vst::IEditController& controller = *instance->controller();
        for (int32 i = 0; i < controller.getParameterCount(); ++i) {
            Vst::ParameterInfo info{};
            if (controller.getParameterInfo(i, info) == kResultOk)
                offered_.insert(info.id);
        }
    }
    return offered_.count(id) != 0;
}

// Counts EndEdit calls instead of PerformEdit calls, so that an awaited edit is already closed
// when received judges its bracketing. The count runs over all offered parameters together, so an
// edit of the wrong one also ends the wait and is left for the caller to detect.
Gesture ProductEditor::gesture(const std::function<void()>& act, std::size_t edits)
{
    instance->handler().clear();
    act();
    const auto ends = [&] {
        std::size_t n = 0;
        for (const HandlerCall& c : instance->handler().calls())
            n += c.kind == HandlerCall::EndEdit && offered(c.id) ? 1 : 0;
        return n;
    };
    // The edits that go to the host; with none expected the caller waits
    // for what the editor shows and reads the edits then.
    if (edits > 0) {
        EXPECT_TRUE(pump([&] { return ends() >= edits; })) << "the host's edits arrived";
    }
    return received();
}

// Replays the log without clearing it, so it can be called again later in the same gesture. Begin,
// perform 0.2, perform 0.4, end gives the value 0.4 and bracketed true; a perform before its begin
// makes it false for good.
Gesture ProductEditor::received()
{
    Gesture result;
    std::map<ParamID, int> open;
    for (const HandlerCall& c : instance->handler().calls()) {
        // The plug-in may ask for an edit of a parameter it never offered;
        // a host refuses those (the test host answers every call).
        if (!offered(c.id))
            continue;
        if (c.kind == HandlerCall::BeginEdit)
            ++open[c.id];
        else if (c.kind == HandlerCall::EndEdit)
            --open[c.id];
        else if (c.kind == HandlerCall::PerformEdit) {
            result.values[c.id] = c.value;
            result.bracketed = result.bracketed && open[c.id] > 0;
        }
    }
    // A depth above 0 is an edit left open, and one below 0 is an end without a begin.
    for (const auto& [id, depth] : open)
        result.bracketed = result.bracketed && depth == 0;
    return result;
}

void ProductEditor::click(int x, int y)
{
    // Apart in time: two clicks never make a double-click.
    clock_ += 1000;
    // Event times come from clock_, not from the wall clock, so the spacing between clicks does
    // not depend on how fast the test runs.
    input->press(window->windowId(), x, y, 1, clock_);
    input->release(window->windowId(), x, y, 1, clock_ + 40);
}

// Knobs and stepped controls are dragged, while switches, selectors and steppers are clicked. A
// new kind fails here until it gets a branch of its own.
void ProductEditor::checkMoves(const ControlRow& row)
{
    SCOPED_TRACE(nameOf(row));
    const PanelItemInfo control = item(row);
    ASSERT_TRUE(control.present);
    if (control.kind == "knob" || control.kind == "stepped")
        checkKnobMoves(row, control);
    else if (control.kind == "switch" || control.kind == "selector" || control.kind == "stepper")
        checkOptionMoves(row, control);
    else
        ADD_FAILURE() << "no control: " << control.kind;
}

// The match on normalized is exact, so a row's own editor text applies only at precisely the
// values it lists. For other values the host's text is used, which needs row.id to be set.
std::string ProductEditor::editorText(const ControlRow& row, double normalized)
{
    for (const TextAt& at : row.texts)
        if (at.normalized == normalized && !at.editor.empty())
            return at.editor;
    return hostText(*row.id, normalized);
}

void ProductEditor::checkKnobMoves(const ControlRow& row, const PanelItemInfo& knob)
{
    // From the bottom of its range, so that a drag up moves it.
    if (row.id) {
        ASSERT_EQ(instance->controller()->setParamNormalized(*row.id, 0.0), kResultOk);
        ASSERT_TRUE(pump([&] { return item(row).text == editorText(row, 0.0); }));
    }
    // Read only after the reset to 0 is on screen; otherwise the reset's own change of text could
    // pass for the drag's.
    const std::string before = item(row).text;
    const int x = knob.x + knob.width / 2;
    const int y = knob.y + knob.height / 2;
    // Y grows downwards in X, so subtracting DragUp moves the pointer up.
    const Gesture moved = gesture(
        [&] {
            clock_ += 1000;
            input->press(window->windowId(), x, y, 1, clock_);
            input->motion(window->windowId(), x, y - DragUp);
            input->release(window->windowId(), x, y - DragUp, 1, clock_ + 100);
        },
        row.id ? 1 : 0);
    EXPECT_TRUE(pump([&] { return item(row).text != before; })) << "the editor shows the move";
    if (!row.id) {
        // The log is read again here because gesture, told to expect no edits, returned before the
        // editor had reacted.
        EXPECT_TRUE(received().values.empty()) << "no host parameter moves";
        return;
    }
    // The map has one entry per parameter, so a drag that sends many values for one still has size
    // 1. This must be fatal, as the next lines dereference begin().
    ASSERT_EQ(moved.values.size(), 1u) << "one host parameter moves";
    EXPECT_EQ(moved.values.begin()->first, *row.id);
    EXPECT_GT(moved.values.begin()->second, 0.0) << "upwards";
    EXPECT_TRUE(moved.bracketed);
    EXPECT_DOUBLE_EQ(instance->controller()->getParamNormalized(*row.id), moved.values.begin()->second);
}

// Finds the option by its text, so the options of a control need distinct names.
std::size_t ProductEditor::choiceShown(const ControlRow& row)
{
    const PanelItemInfo now = item(row);
    const auto at = std::find(now.choices.begin(), now.choices.end(), now.text);
    EXPECT_NE(at, now.choices.end()) << "shows one of its options: " << now.text;
    return static_cast<std::size_t>(at - now.choices.begin());
}

// The expected text is awaited before the log is judged, which gives a row without a host
// parameter time to show a stray edit.
void ProductEditor::pickChoice(const ControlRow& row, const PanelBox& box, const std::string& expected)
{
    SCOPED_TRACE(expected);
    const Gesture picked = gesture([&] { click(box.x + box.width / 2, box.y + box.height / 2); }, row.id ? 1 : 0);
    EXPECT_TRUE(pump([&] { return item(row).text == expected; })) << "shows " << item(row).text;
    if (row.id)
        checkOptionPicked(row, picked);
    else
        EXPECT_TRUE(received().values.empty()) << "no host parameter moves";
}

void ProductEditor::checkOptionMoves(const ControlRow& row, const PanelItemInfo& control)
{
    const std::vector<std::string>& choices = control.choices;
    ASSERT_GE(choices.size(), 2u);
    const PanelBox middle{control.x, control.y, control.width, control.height};
    // The shown option is read again before each press: from index 0 the first press expects
    // choices[1 - 0], and the second expects choices[1 - 1].
    if (control.kind == "switch") {
        // Two clicks: to the other option and back.
        for (int press = 0; press < 2; ++press)
            pickChoice(row, middle, choices[1 - choiceShown(row)]);
    } else if (control.kind == "selector") {
        ASSERT_EQ(control.options.size(), choices.size());
        // Here options holds one box per choice, in the same order. The condition tests k before
        // decrementing it, so the unsigned counter reaches 0 without wrapping in the body.
        for (std::size_t k = choices.size(); k-- > 0;)
            pickChoice(row, control.options[k], choices[k]);
    } else {
        // A stepper: back to its first option, then through every other.
        ASSERT_EQ(control.options.size(), 2u);
        // For a stepper, options holds two boxes: the first steps back and the second steps
        // forward. Starting at index 2, this loop clicks back twice, expecting choices[1] and then
        // choices[0]; starting at index 0 it does nothing.
        for (std::size_t k = choiceShown(row); k-- > 0;)
            pickChoice(row, control.options[0], choices[k]);
        for (std::size_t k = 1; k < choices.size(); ++k)
            pickChoice(row, control.options[1], choices[k]);
    }
}

/// After a pick the host parameter alone moved, the host names its value
/// as the editor does, and the host's own choice of that name is the same
/// value; a position the host has no name for reads as no other option.
void ProductEditor::checkOptionPicked(const ControlRow& row, const Gesture& picked)
{
    ASSERT_EQ(picked.values.size(), 1u) << "one host parameter moves";
    const auto [id, value] = *picked.values.begin();
    EXPECT_EQ(id, *row.id);
    EXPECT_TRUE(picked.bracketed);
    const PanelItemInfo now = item(row);
    const std::string host = hostText(id, value);
    // Starts outside the normalized range of 0 to 1, so a value that was never filled in cannot
    // match.
    Vst::ParamValue named = -1;
    std::u16string text = wide(now.text);
    if (instance->controller()->getParamValueByString(id, text.data(), named) == kResultOk) {
        EXPECT_EQ(host, now.text) << "the host's name of the value the editor sent";
        EXPECT_NEAR(named, value, 1e-9) << "the host's own choice of " << now.text << " is the value the editor sent";
        return;
    }
    for (const std::string& other : now.choices) {
        if (other != now.text) {
            EXPECT_NE(host, other) << now.text << " reads as another option in the host";
        }
    }
}

// The host's text is asked for by value, before the parameter is set, so it does not depend on the
// current state. The parameter is left at the row's last value.
void ProductEditor::checkTexts(const ControlRow& row)
{
    SCOPED_TRACE(nameOf(row));
    ASSERT_TRUE(row.id);
    for (const TextAt& at : row.texts) {
        SCOPED_TRACE(at.normalized);
        EXPECT_EQ(hostText(*row.id, at.normalized), at.host);
        ASSERT_EQ(instance->controller()->setParamNormalized(*row.id, at.normalized), kResultOk);
        const std::string editor = at.editor.empty() ? at.host : at.editor;
        EXPECT_TRUE(pump([&] { return item(row).text == editor; })) << "the editor shows " << item(row).text;
    }
}

void ProductEditor::checkDoubleClickDefault(const ControlRow& row)
{
    SCOPED_TRACE(nameOf(row));
    ASSERT_TRUE(row.id);
    const double normal = hostInfo(*row.id).defaultNormalizedValue;
    // Picks the end farther from the default, at least half the range away: a default of 0.7
    // starts from 0.0, and one of 0.5 from 1.0.
    const double away = normal > 0.5 ? 0.0 : 1.0;
    ASSERT_EQ(instance->controller()->setParamNormalized(*row.id, away), kResultOk);
    ASSERT_TRUE(pump([&] { return item(row).text == editorText(row, away); }));
    const PanelItemInfo knob = item(row);
    const int x = knob.x + knob.width / 2;
    const int y = knob.y + knob.height / 2;
    // The second press follows the first by 150, where click leaves 1000, so the pair can count as
    // a double-click. Two finished edits are awaited, and values then holds the last value sent.
    const Gesture reset = gesture(
        [&] {
            clock_ += 1000;
            input->press(window->windowId(), x, y, 1, clock_);
            input->release(window->windowId(), x, y, 1, clock_ + 40);
            input->press(window->windowId(), x, y, 1, clock_ + 150);
            input->release(window->windowId(), x, y, 1, clock_ + 190);
        },
        2);
    ASSERT_EQ(reset.values.count(*row.id), 1u) << "the double-click's edit";
    EXPECT_NEAR(reset.values.at(*row.id), normal, 1e-6) << "the host's default";
    EXPECT_TRUE(pump([&] { return item(row).text == editorText(row, normal); }));
}

// Checks the size the view already has and does not resize it. Headers and meters are included,
// and b starts after a so that each pair is compared once.
void ProductEditor::checkLegible(int width, int height)
{
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), width);
    EXPECT_EQ(size.getHeight(), height);
    const auto items = window->drawnItems();
    for (std::size_t a = 0; a < items.size(); ++a) {
        SCOPED_TRACE(items[a].name + " " + items[a].key);
        EXPECT_TRUE(items[a].fits) << "a text cut short or a face without room";
        EXPECT_GE(items[a].x, 0);
        EXPECT_GE(items[a].y, 0);
        EXPECT_LE(items[a].x + items[a].width, width);
        EXPECT_LE(items[a].y + items[a].height, height);
        for (std::size_t b = a + 1; b < items.size(); ++b)
            EXPECT_TRUE(apart(items[a], items[b])) << "overlaps " << items[b].name << " " << items[b].key;
    }
}

} // namespace vexo::test::editor

// Keys on the front panel and the fine steps of Shift: the arrows step the
// control under the pointer (else the one last pressed or turned), the page
// keys step it tenfold, Home and End take it to its ends, Delete and
// Backspace back to its default. Keys come from the window itself when it
// has the keyboard, or from the host as the editor's key texts.
#include "app_view_native.h"

#include <frame_view/ijox_custom_key_handler.h>
#include <frame_view/ijox_gui_listeners.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <charconv>
#include <cmath>

using frame_view::ItemKind;
using frame_view::PanelItem;
using frame_view::Source;

namespace {

enum KeyAction { NoAction, StepUp, StepDown, PageUp, PageDown, ToStart, ToEnd, ToDefault };

/// Steps of one page key.
constexpr int PageSteps = 10;
/// A fine step is the least move (in multiples of this share of the range)
/// that changes the value a user reads, at most `FineSearch` of them: the
/// unit's own resolution shows through the plug-in's display text.
constexpr float FineUnit = 0.002f;
constexpr int FineSearch = 25;

struct KeyEntry {
    unsigned long keysym;
    KeyAction action;
};
constexpr KeyEntry keysyms[] = {
    {XK_Up, StepUp},         {XK_Right, StepUp},       {XK_KP_Up, StepUp},       {XK_KP_Right, StepUp},
    {XK_Down, StepDown},     {XK_Left, StepDown},      {XK_KP_Down, StepDown},   {XK_KP_Left, StepDown},
    {XK_Page_Up, PageUp},    {XK_KP_Page_Up, PageUp},  {XK_Page_Down, PageDown}, {XK_KP_Page_Down, PageDown},
    {XK_Home, ToStart},      {XK_KP_Home, ToStart},    {XK_End, ToEnd},          {XK_KP_End, ToEnd},
    {XK_Delete, ToDefault},  {XK_KP_Delete, ToDefault}, {XK_BackSpace, ToDefault},
};

/// The editor's key texts (the host's keys as the plug-in hands them on).
struct TextEntry {
    const char* text;
    KeyAction action;
};
constexpr TextEntry keyTexts[] = {
    {"\uF700", StepUp},  {"\uF703", StepUp}, {"\uF701", StepDown}, {"\uF702", StepDown},
    {"\uF729", ToStart}, {"\uF72B", ToEnd},  {"\x7F", ToDefault},  {"\x08", ToDefault},
};
constexpr const char* ShiftText = "\x10";

/// The modifier keys the custom key handler follows, with the texts it
/// knows them by: Ctrl as its virtual-key code, Super as no text.
struct ModifierEntry {
    unsigned long keysym;
    const char* text;
};
constexpr ModifierEntry modifierKeys[] = {
    {XK_Control_L, "\x11"}, {XK_Control_R, "\x11"}, {XK_Super_L, ""}, {XK_Super_R, ""},
};

KeyAction actionOfKeysym(unsigned long keysym)
{
    for (const KeyEntry& e : keysyms)
        if (e.keysym == keysym)
            return e.action;
    return NoAction;
}

KeyAction actionOfText(const std::string& text)
{
    for (const TextEntry& e : keyTexts)
        if (text == e.text)
            return e.action;
    return NoAction;
}

int optionCount(const PanelItem& item)
{
    return static_cast<int>(std::max<std::size_t>(1, item.options.size()));
}

} // namespace

void AppView::onKey(unsigned long keysym, unsigned state)
{
    keyAction(actionOfKeysym(keysym), (state & ShiftMask) != 0);
}

bool AppView::onModifierKey(unsigned long keysym, bool pressed)
{
    for (const ModifierEntry& e : modifierKeys) {
        if (e.keysym != keysym)
            continue;
        if (keyHandler_ != nullptr)
            keyHandler_->onKeyEvent(e.text, pressed);
        return true;
    }
    return false;
}

void AppView::handleKeyText(const std::string& text, bool pressed)
{
    if (text == ShiftText) {
        panel_->shiftHeld = pressed;
        return;
    }
    if (pressed)
        keyAction(actionOfText(text), panel_->shiftHeld);
}

int AppView::keyTarget() const
{
    const Panel& p = *panel_;
    const int item = p.hovered >= 0 ? p.hovered : p.focus;
    if (item < 0 || static_cast<std::size_t>(item) >= p.faces.size() || !p.faces[static_cast<std::size_t>(item)].present)
        return -1;
    return p.layout.items[static_cast<std::size_t>(item)].kind == ItemKind::Meter ? -1 : item;
}

void AppView::keyAction(int action, bool fine)
{
    const int item = keyTarget();
    if (action == NoAction || item < 0)
        return;
    const PanelItem& it = panel_->layout.items[static_cast<std::size_t>(item)];
    const int up = action == StepUp || action == PageUp || action == ToEnd ? 1 : -1;
    if (action == ToDefault) {
        resetItem(item);
    } else if (!frame_view::adjusts(it)) {
        // Switches and selectors go from option to option.
        moveOption(item, action == ToStart || action == ToEnd ? up * optionCount(it) : up);
    } else if (action == ToStart || action == ToEnd) {
        const bool hertz = !it.hertzSteps.empty();
        editTo(item, hertz ? static_cast<float>(up > 0 ? it.hertzSteps.back() : it.hertzSteps.front())
                           : (up > 0 ? 1.0f : 0.0f));
    } else if (fine && (action == StepUp || action == StepDown)) {
        fineStepItem(item, up);
    } else {
        stepItem(item, action == PageUp || action == PageDown ? up * PageSteps : up, true);
    }
}

float AppView::storedValue(int item) const
{
    return store_.value<float>(panel_->layout.items[static_cast<std::size_t>(item)].key(), 0.0f);
}

void AppView::moveOption(int item, int by)
{
    const PanelItem& it = panel_->layout.items[static_cast<std::size_t>(item)];
    const int count = optionCount(it);
    const int now = static_cast<int>(std::lround(frame_view::position(it, storedValue(item)) * (count - 1)));
    const int option = std::clamp(now + by, 0, count - 1);
    if (option == now)
        return;
    editTo(item, it.indexValue ? static_cast<float>(option)
                               : static_cast<float>(option) / static_cast<float>(std::max(1, count - 1)));
}

/// The value at which the plug-in's text reads what it reads at `value`
/// (the unit's own step, where the text shows it), when the text is a
/// number the plug-in converts back; else `value`.
float AppView::snappedToText(int item, float value) const
{
    const PanelItem& it = panel_->layout.items[static_cast<std::size_t>(item)];
    std::string text;
    if (!valueText(item, value, text))
        return value;
    // The plug-in's texts are locale-independent: so is the reading.
    double plain = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), plain).ec != std::errc())
        return value;
    float snapped = value;
    const bool known =
        it.source == Source::Band
            ? eqDecorator_ != nullptr && eqDecorator_->getBandNormalized(it.channel, it.index, it.sub, plain, snapped)
            : displayDecorator_ != nullptr && displayDecorator_->getNormalized(it.channel, it.index, plain, snapped);
    std::string again;
    if (!known || snapped < 0.0f || snapped > 1.0f || !valueText(item, snapped, again) || again != text)
        return value;
    return snapped;
}

bool AppView::valueText(int item, float value, std::string& text) const
{
    const PanelItem& it = panel_->layout.items[static_cast<std::size_t>(item)];
    if (it.source == Source::Band)
        return eqDecorator_ != nullptr && eqDecorator_->getBandValueText(it.channel, it.index, it.sub, value, text);
    return displayDecorator_ != nullptr && displayDecorator_->getValueText(it.channel, it.index, value, text);
}

/// The value one fine step away: the neighbouring frequency of a stepped
/// knob; on a knob of 0..1 the least move that changes its value text.
float AppView::fineTarget(int item, int direction) const
{
    const PanelItem& it = panel_->layout.items[static_cast<std::size_t>(item)];
    const float now = storedValue(item);
    if (!it.hertzSteps.empty()) {
        std::size_t at = 0;
        for (std::size_t i = 1; i < it.hertzSteps.size(); ++i)
            if (std::fabs(it.hertzSteps[i] - now) < std::fabs(it.hertzSteps[at] - now))
                at = i;
        const auto next = static_cast<std::size_t>(
            std::clamp(static_cast<long>(at) + direction, 0L, static_cast<long>(it.hertzSteps.size()) - 1));
        return static_cast<float>(it.hertzSteps[next]);
    }
    std::string before;
    if (!valueText(item, now, before))
        return std::clamp(now + static_cast<float>(direction) * FineUnit, 0.0f, 1.0f);
    float value = now;
    for (int k = 1; k <= FineSearch; ++k) {
        value = std::clamp(now + static_cast<float>(direction * k) * FineUnit, 0.0f, 1.0f);
        std::string text;
        if (value == 0.0f || value == 1.0f)
            return value;
        if (valueText(item, value, text) && text != before)
            return snappedToText(item, value);
    }
    return value;
}

/// A fine step is one complete edit of its own: never accelerated.
void AppView::fineStepItem(int item, int direction)
{
    const float target = fineTarget(item, direction);
    if (target != storedValue(item))
        editTo(item, target);
}

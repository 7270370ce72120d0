/*
 * Numbers the non-character keys and modifier bits that key events carry. A key code names one
 * key, while the modifiers form a bit set that can hold several at once.
 */
#pragma once
// Virtual key codes and modifiers of IPlugView::onKeyDown / onKeyUp.

#include <vst3/types.h>

namespace Steinberg {

// Values count up implicitly from 1, so a name's position is its code and inserting or reordering
// shifts all that follow up to VKEY_FIRST_ASCII. From 128 on, code 145 gives 145 - 128 + 48 = 65,
// the letter 'A'.
enum VirtualKeyCodes : int16 {
    KEY_BACK = 1,
    KEY_TAB,
    KEY_CLEAR,
    KEY_RETURN,
    KEY_PAUSE,
    KEY_ESCAPE,
    KEY_SPACE,
    KEY_NEXT,
    KEY_END,
    KEY_HOME,
    KEY_LEFT,
    KEY_UP,
    KEY_RIGHT,
    KEY_DOWN,
    KEY_PAGEUP,
    KEY_PAGEDOWN,
    KEY_SELECT,
    KEY_PRINT,
    KEY_ENTER,
    KEY_SNAPSHOT,
    KEY_INSERT,
    KEY_DELETE,
    KEY_HELP,
    KEY_NUMPAD0,
    KEY_NUMPAD1,
    KEY_NUMPAD2,
    KEY_NUMPAD3,
    KEY_NUMPAD4,
    KEY_NUMPAD5,
    KEY_NUMPAD6,
    KEY_NUMPAD7,
    KEY_NUMPAD8,
    KEY_NUMPAD9,
    KEY_MULTIPLY,
    KEY_ADD,
    KEY_SEPARATOR,
    KEY_SUBTRACT,
    KEY_DECIMAL,
    KEY_DIVIDE,
    KEY_F1,
    KEY_F2,
    KEY_F3,
    KEY_F4,
    KEY_F5,
    KEY_F6,
    KEY_F7,
    KEY_F8,
    KEY_F9,
    KEY_F10,
    KEY_F11,
    KEY_F12,
    KEY_NUMLOCK,
    KEY_SCROLL,
    KEY_SHIFT,
    KEY_CONTROL,
    KEY_ALT,
    KEY_EQUALS,
    KEY_CONTEXTMENU,

    /// Codes from here on stand for the ASCII character (code - 128 + '0').
    VKEY_FIRST_ASCII = 128,
};

// Anchors in the implicit count: a name added ahead of one breaks the build. KEY_EQUALS and
// KEY_CONTEXTMENU come after the last anchor and are not covered.
static_assert(KEY_RETURN == 4 && KEY_ENTER == 19 && KEY_DELETE == 22 && KEY_NUMPAD0 == 24 && KEY_DIVIDE == 39);
static_assert(KEY_SHIFT == 54 && KEY_CONTROL == 55 && KEY_ALT == 56);

enum KeyModifier : int16 {
    kShiftKey = 1 << 0,
    kAlternateKey = 1 << 1,
    kCommandKey = 1 << 2,
    kControlKey = 1 << 3,
};

} // namespace Steinberg

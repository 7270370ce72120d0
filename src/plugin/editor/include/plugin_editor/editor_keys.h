#pragma once
// The keys an editor view passes on to the window, and the size rules the
// view answers a host with. Format-independent: the view of each plug-in
// format maps its own calls onto these.

#include <cstdint>
#include <string>

namespace JOX::EditorKeys {

/// Virtual key codes that hosts pass with key events.
inline constexpr int Back = 1;
inline constexpr int Tab = 2;
inline constexpr int Return = 4;
inline constexpr int Escape = 6;
inline constexpr int Space = 7;
inline constexpr int End = 9;
inline constexpr int Home = 10;
inline constexpr int Left = 11;
inline constexpr int Up = 12;
inline constexpr int Right = 13;
inline constexpr int Down = 14;
inline constexpr int Enter = 19;
inline constexpr int Delete = 22;
inline constexpr int Numpad0 = 24;
inline constexpr int Numpad9 = 33;
inline constexpr int Multiply = 34;
inline constexpr int Divide = 39;
inline constexpr int Shift = 54;
inline constexpr int Control = 55;
inline constexpr int Alt = 56;

/// The window's key text of a virtual key code (UTF-8); empty for a code
/// outside the table.
std::string keyText(int code);

/// What a key event sends to the window: zero, one or two texts.
struct KeyAction {
    bool handled = false;  ///< the window takes the key (else the host keeps it)
    std::string text;      ///< sent with the event's pressed flag
    bool releaseControl = false; ///< then the Control text, released
};

/// Decides a key event: `key` the character (UTF-16 unit, 0 for none),
/// `code` the virtual key code; `textEdit` / `numericEdit` whether such a
/// field is being edited.
KeyAction translate(char16_t key, int code, bool pressed, bool textEdit, bool numericEdit);

/// UTF-8 of one UTF-16 unit (a lone surrogate gives empty).
std::string utf8(char16_t unit);

} // namespace JOX::EditorKeys

/*
 * Turns key events into the UTF-8 text an edit field receives. translate decides whether an event
 * is handled at all and prefers the fixed text keyText has for a key code over the typed
 * character; both encode through utf8.
 */
#include <plugin_editor/editor_keys.h>

namespace JOX::EditorKeys {

// Encodes one UTF-16 unit in one to three bytes; 0xF700 becomes EF 9C 80. Surrogates give an empty
// string, as half a pair is no character.
std::string utf8(char16_t unit)
{
    const auto c = static_cast<std::uint32_t>(unit);
    std::string out;
    if (c >= 0xD800 && c <= 0xDFFF)
        return out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string keyText(int code)
{
    switch (code) {
    case Back: return utf8(0x0008);
    case Tab: return utf8(0x0009);
    case Return:
    case Enter: return utf8(0x000A);
    case Escape: return utf8(0x001B);
    case Space: return utf8(0x0020);
    case End: return utf8(0xF72B);
    case Home: return utf8(0xF729);
    case Left: return utf8(0xF702);
    case Up: return utf8(0xF700);
    case Right: return utf8(0xF703);
    case Down: return utf8(0xF701);
    case Delete: return utf8(0x007F);
    case Shift: return utf8(0x0010);
    case Control: return utf8(0x0011);
    case Alt: return utf8(0x0012);
    default: break;
    }
    if (code >= Numpad0 && code <= Numpad9)
        return std::string(1, static_cast<char>('0' + (code - Numpad0)));
    // Indexing works only while the codes from Multiply to Divide are consecutive and in the order
    // of this string.
    if (code >= Multiply && code <= Divide)
        return std::string(1, "*+,-./"[code - Multiply]);
    return {};
}

KeyAction translate(char16_t key, int code, bool pressed, bool textEdit, bool numericEdit)
{
    KeyAction action;
    // The character of the event: the key itself, a virtual-key character
    // (codes from 128 on), or a space; it counts only as one UTF-8 byte.
    char16_t character = key;
    // Code 130 gives '2'. Codes above 207 pass 0x7F, need two bytes and are discarded below.
    if (key == 0 && code >= 128)
        character = static_cast<char16_t>(code - 128 + '0');
    else if (key == 0 && code == Space)
        character = u' ';
    std::string characterText = character != 0 ? utf8(character) : std::string();
    if (characterText.size() != 1)
        characterText.clear();

    const bool modifier = code == Shift || code == Control || code == Alt;
    // Outside an edit field only the modifier keys are passed on.
    if (!textEdit && !numericEdit && !modifier)
        return action;
    if (code != 0) {
        std::string text = keyText(code);
        if (text.empty())
            text = characterText;
        if (text.empty())
            return action;
        action.handled = true;
        action.text = text;
        action.releaseControl = code == Alt && !pressed;
        return action;
    }
    // Without a key code, a space counts only in a text field, so a purely numeric field leaves it
    // unhandled.
    if (characterText.empty() || (characterText == " " && !textEdit))
        return action;
    action.handled = true;
    action.text = characterText;
    return action;
}

} // namespace JOX::EditorKeys

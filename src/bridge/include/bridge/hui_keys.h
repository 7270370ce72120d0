#pragma once
// The user configuration keys the external-controller server and this
// program share: the server mode, the two learnt function keys (a 16-bit
// number whose high and low bytes are the learnt MIDI message's two bytes;
// 0 none) and the learn hand-shake (0 idle, 1 learn the DAW toggle key, 2
// the fader/trim key; the server writes 0 once it has learnt). Every read
// parses the user file again, so a value the server wrote is seen at once.
// Any thread (the configuration reader locks its files).

#include <cstdint>
#include <string>

namespace JOX {

namespace HuiKeys {
inline constexpr const char* serverMode = "core/hui_server_mode";
inline constexpr const char* dawToggle = "core/hui_server_toggle_midi";
inline constexpr const char* trimToggle = "core/cext_server_toggle_function";
inline constexpr const char* midiLearn = "core/hui_server_midi_learn";
} // namespace HuiKeys

/// Parses `text` as std::stoi does (decimal, leading blanks and a sign
/// allowed, at least one digit, within the int range, anything after the
/// digits ignored) and cuts it to 16 bits. False (and 0) when it is no
/// such number.
bool parseU16(const std::string& text, std::uint16_t& out);
/// `parseU16` of the key's text in the user file (read anew).
bool readUserConfigU16(std::uint16_t& out, const std::string& key);
/// The learn key; 0 when it holds no number.
std::uint16_t getHuiServerMidiLearn();
void setHuiServerMidiLearn(int value);
void setHuiServerToggleMidi(std::uint16_t value);
void setCextServerToggleFunction(std::uint16_t value);
/// "OFF" for 0 (or no number); above 255 the high and low byte as two
/// upper-case hex digits each with a blank between ("91 40"); else the low
/// byte alone ("40").
std::string midiShortcutText(std::uint16_t value);
/// `midiShortcutText` of the key's value.
std::string getMidiShortcutText(const std::string& key);

} // namespace JOX

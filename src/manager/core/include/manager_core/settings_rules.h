#pragma once
// The value rules of the settings page, apart from its window: how the
// typed ports and config banks become stored values, and the admin-mode
// marker of the window title. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace JOX::SettingsRules {

/// A port as the settings page takes it: decimal digits only (leading
/// zeros allowed), 1 to 65535. Nothing for an empty text, any other
/// character (blanks and signs included), 0 or a number above 65535.
std::optional<std::uint16_t> parsePort(const std::string& text);

/// The stored number of config banks for a typed text: read as a signed
/// decimal integer (leading blanks, a sign, digits; the rest ignored) and
/// taken as unsigned, so above 40 (a negative number included) gives 40 and
/// 0 gives 1. Nothing when the text is not a number in the 32-bit range;
/// `error` then holds the conversion's error text.
std::optional<unsigned> configBanks(const std::string& text, std::string& error);

/// The text without any blank (' ').
std::string withoutBlanks(const std::string& text);

/// The marker the admin mode puts into the main window's title.
inline constexpr const char* AdminMarker = " ADMIN MODE";

/// With `on`: the marker inserted just before the first " -" when the title
/// lacks it (a title without " -" stays as it is). Without: the title with
/// the first occurrence of the marker removed.
std::string withAdminMarker(std::string title, bool on);

} // namespace JOX::SettingsRules

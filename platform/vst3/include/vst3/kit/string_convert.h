#pragma once
// Conversions between the interfaces' 16-bit texts and UTF-8.

#include <vst3/types.h>

#include <string>
#include <string_view>

namespace Steinberg::Vst::StringConvert {

/// UTF-8 to 16-bit text (invalid bytes become U+FFFD).
std::u16string convert(std::string_view utf8);
/// 16-bit text to UTF-8 (unpaired surrogates become U+FFFD).
std::string convert(std::u16string_view text);
/// The zero-terminated 16-bit text at `text`, at most `maxChars` long.
std::u16string_view view(const TChar* text, std::size_t maxChars = 4096);
/// Copies `text` into `dest` (room for `destChars` characters including the
/// terminating zero), truncated, zero-terminated.
void copy(std::u16string_view text, TChar* dest, std::size_t destChars);
/// Copies `text` into a fixed-width 8-bit field, truncated to destSize - 1,
/// zero-filled.
void copyFixed(std::string_view text, char8* dest, std::size_t destSize);

} // namespace Steinberg::Vst::StringConvert

#pragma once
// Numbers as text with '.' as the decimal point whatever the process locale:
// a toolkit (GTK) may set LC_NUMERIC to a locale with a decimal comma, and
// preset files, display texts and typed values must read and write the same
// in every locale. Pure functions: any thread may call them.

#include <optional>
#include <string>
#include <string_view>

namespace JOX::detail {

/// Fixed-point with 15 digits after the point ("0.500000000000000").
std::string formatFixed15(double value);

/// Fixed-point with `digits` digits after the point (0.5 with 2 gives
/// "0.50"); `digits` is taken as 0 below 0 and as 30 above 30. "nan", "inf"
/// and "-inf" for values that are no number or infinite.
std::string formatFixed(double value, int digits);

/// The decimal number at the start of `text` (after blanks, with an optional
/// sign), as the C library's text-to-number conversion reads it in the "C"
/// locale (hexadecimal numbers excepted); nothing when the text does not
/// start with a number, NaN for a number no double can hold.
std::optional<double> parseLeadingNumber(std::string_view text);

} // namespace JOX::detail

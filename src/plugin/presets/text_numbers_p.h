#pragma once
// Numbers in preset files, written and read with '.' as the decimal point
// whatever the process locale.

#include <optional>
#include <string>
#include <string_view>

namespace JOX::detail {

/// Fixed-point with 15 digits after the point ("0.500000000000000").
std::string formatFixed15(double value);

/// The decimal number at the start of `text` (after blanks, with an optional
/// sign), as the C library's text-to-number conversion reads it; nothing
/// when the text does not start with a number, NaN for a number no double
/// can hold.
std::optional<double> parseLeadingNumber(std::string_view text);

} // namespace JOX::detail

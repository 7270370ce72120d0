/*
 * Turns doubles into fixed-notation text with std::to_chars, which ignores the locale, and reads a
 * number from the start of a text. If a conversion fails, the formatters return a zero text
 * instead of an error.
 */
#include <plugin_model/number_text.h>

#include <core/number_text.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace JOX::detail {

namespace {

constexpr int MaxFixedDigits = 30;

} // namespace

std::string formatFixed15(double value)
{
    char buffer[400]; // room for the largest double in fixed notation
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 15);
    if (result.ec != std::errc())
        return "0.000000000000000";
    return std::string(buffer, result.ptr);
}

std::string formatFixed(double value, int digits)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // The clamp keeps the text inside the buffer: 50 digits become 30, and sign, 309 digits, point
    // and 30 decimals need 341 characters.
    digits = std::clamp(digits, 0, MaxFixedDigits);
    char buffer[400]; // the largest double in fixed notation (309 digits), sign, point and 30 digits
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    if (result.ec != std::errc())
        return "0";
    return std::string(buffer, result.ptr);
}

std::optional<double> parseLeadingNumber(std::string_view text)
{
    const NumberRead<double> read = readLeadingDouble(text);
    if (read.error == NumberError::NoNumber)
        return std::nullopt;
    // NaN marks a number that was present but out of range, while nullopt means there was none.
    if (read.error == NumberError::OutOfRange)
        return std::numeric_limits<double>::quiet_NaN();
    return read.value;
}

} // namespace JOX::detail

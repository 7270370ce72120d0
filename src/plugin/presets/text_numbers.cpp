/*
 * Converts numbers through to_chars and from_chars, which ignore the locale.
 */
#include "text_numbers_p.h"

#include <charconv>
#include <limits>

namespace JOX::detail {

std::string formatFixed15(double value)
{
    char buffer[400]; // room for the largest double in fixed notation
    // At most a sign, 309 digits, the point and 15 decimals: 326 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 15);
    if (result.ec != std::errc())
        return "0.000000000000000";
    return std::string(buffer, result.ptr);
}

std::optional<double> parseLeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    // The sign is taken off here because from_chars refuses '+'.
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // A second sign is no number ("+-1").
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return std::nullopt;
    double value = 0;
    // Stops at the first character that doesn't fit: "0.5 dB" gives 0.5.
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (result.ec == std::errc::invalid_argument)
        return std::nullopt;
    // For example "1e999".
    if (result.ec == std::errc::result_out_of_range)
        return std::numeric_limits<double>::quiet_NaN();
    return negative ? -value : value;
}

} // namespace JOX::detail

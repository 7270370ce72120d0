#include <core/number_text.h>

#include <algorithm>
#include <charconv>
#include <system_error>

namespace JOX {

namespace {

// Where the digits start, after the blanks and the sign. The blanks are
// those of the "C" locale whatever the process's locale: a toolkit may set
// one in which more bytes count as blanks.
struct Lead {
    bool negative = false;
    std::size_t digits = 0;
};

constexpr bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

Lead readLead(std::string_view text)
{
    Lead lead;
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        lead.negative = text[i] == '-';
        ++i;
    }
    lead.digits = i;
    return lead;
}

// The digits' magnitude, held at `tooLarge` once it exceeds 2^63, so that
// any count of digits is read without overflow.
struct Magnitude {
    std::uint64_t value = 0;
    bool present = false;
};

constexpr std::uint64_t magnitudeCap = std::uint64_t{1} << 63; // the magnitude of int64 min
constexpr std::uint64_t tooLarge = magnitudeCap + 1;

Magnitude readMagnitude(std::string_view text, std::size_t at)
{
    Magnitude magnitude;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        magnitude.present = true;
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        if (magnitude.value > magnitudeCap / 10)
            magnitude.value = tooLarge;
        else
            magnitude.value = std::min(magnitude.value * 10 + digit, tooLarge);
    }
    return magnitude;
}

// The signed value of a magnitude when it lies in `range`; otherwise the end
// of `range` on its side (`inRange` false).
struct Placed {
    std::int64_t value;
    bool inRange;
};

Placed place(bool negative, std::uint64_t magnitude, NumberRange range)
{
    if (negative) {
        if (magnitude > magnitudeCap)
            return {range.min, false};
        // Two's complement: 2^63 becomes int64 min, everything else its negative.
        const auto value = static_cast<std::int64_t>(0 - magnitude);
        if (value < range.min)
            return {range.min, false};
        if (value > range.max)
            return {range.max, false};
        return {value, true};
    }
    if (magnitude >= magnitudeCap)
        return {range.max, false};
    const auto value = static_cast<std::int64_t>(magnitude);
    if (value > range.max)
        return {range.max, false};
    if (value < range.min)
        return {range.min, false};
    return {value, true};
}

} // namespace

const char* toString(NumberError error)
{
    switch (error) {
    case NumberError::None: return "";
    case NumberError::NoNumber: return "no number";
    case NumberError::OutOfRange: return "out of range";
    }
    return "";
}

std::int64_t clampLeadingInteger(std::string_view text, NumberRange range)
{
    const Lead lead = readLead(text);
    const Magnitude magnitude = readMagnitude(text, lead.digits);
    return place(magnitude.present && lead.negative, magnitude.value, range).value;
}

NumberRead<std::int64_t> readLeadingInteger(std::string_view text, NumberRange range)
{
    const Lead lead = readLead(text);
    const Magnitude magnitude = readMagnitude(text, lead.digits);
    if (!magnitude.present)
        return {0, NumberError::NoNumber};
    const Placed placed = place(lead.negative, magnitude.value, range);
    if (!placed.inRange)
        return {0, NumberError::OutOfRange};
    return {placed.value, NumberError::None};
}

NumberRead<double> readLeadingDouble(std::string_view text)
{
    const Lead lead = readLead(text);
    // The sign is taken above: one left for the conversion would be a second.
    if (lead.digits < text.size() && (text[lead.digits] == '+' || text[lead.digits] == '-'))
        return {0, NumberError::NoNumber};
    double value = 0;
    const auto result = std::from_chars(text.data() + lead.digits, text.data() + text.size(), value);
    if (result.ec == std::errc::invalid_argument)
        return {0, NumberError::NoNumber};
    if (result.ec == std::errc::result_out_of_range)
        return {0, NumberError::OutOfRange};
    return {lead.negative ? -value : value, NumberError::None};
}

} // namespace JOX

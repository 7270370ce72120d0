#pragma once
// The one reader of decimal numbers at the start of a text, for every
// library: configuration values, rows of small state files, message names,
// typed values. Every reader takes the same form: blanks (space, tab, line
// feed, vertical tab, form feed, carriage return, whatever the process
// locale), an optional '+' or '-', then digits; anything after the digits is
// ignored. Callers differ only in what happens when there is no number or it
// does not fit: the clamping reader gives the nearest allowed value, the
// error-reporting readers say why. Pure functions: any thread, no
// allocation, no exception.

#include <cstdint>
#include <limits>
#include <string_view>

namespace JOX {

/// Why a text gave no number.
enum class NumberError {
    None,
    NoNumber,   ///< no digit (nothing a double can read) where the number must start
    OutOfRange, ///< the number does not fit the allowed range
};

/// "no number", "out of range" (for the log); "" for None.
const char* toString(NumberError error);

/// The inclusive range an integer must fit.
struct NumberRange {
    std::int64_t min;
    std::int64_t max;

    /// The whole range of an integer type narrower than 64 bits, or of
    /// std::int64_t.
    template <typename Int>
    static constexpr NumberRange of()
    {
        static_assert(std::numeric_limits<Int>::is_integer &&
                      std::numeric_limits<Int>::max() <= std::numeric_limits<std::int64_t>::max());
        return {static_cast<std::int64_t>(std::numeric_limits<Int>::min()),
                static_cast<std::int64_t>(std::numeric_limits<Int>::max())};
    }
};

/// What an error-reporting reader found: `value` is meaningful only when
/// `error` is `NumberError::None`.
template <typename Value>
struct NumberRead {
    Value value{};
    NumberError error = NumberError::NoNumber;

    bool ok() const { return error == NumberError::None; }
};

/// The clamping reader: the integer at the start of `text`, or the nearer
/// end of `range` when it lies outside (however many digits it has). A text
/// without digits reads as 0 (brought into `range` the same way).
[[nodiscard]] std::int64_t clampLeadingInteger(std::string_view text, NumberRange range);

/// The error-reporting reader: the integer at the start of `text`; NoNumber
/// when no digit follows the blanks and the sign, OutOfRange when the number
/// lies outside `range`.
[[nodiscard]] NumberRead<std::int64_t> readLeadingInteger(std::string_view text, NumberRange range);

/// The error-reporting reader of decimals: after the blanks and the sign,
/// what the C library reads as a double in the "C" locale ('.' as the
/// point, an exponent, "inf", "nan"; no hexadecimal form). NoNumber when
/// nothing can be read there (a second sign included), OutOfRange for a
/// number no double can hold.
[[nodiscard]] NumberRead<double> readLeadingDouble(std::string_view text);

} // namespace JOX

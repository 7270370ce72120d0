#pragma once
// Number parsing shared by the core library's file readers. Private to it.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace JOX::detail {

/// The leading decimal digits of `text` (after blanks and an optional sign)
/// as a 16-bit value. Throws std::invalid_argument when there are no digits
/// and std::out_of_range when the value is negative or above 0xFFFF.
inline std::uint16_t leadingUint16(const std::string& text)
{
    std::size_t used = 0;
    const long long value = std::stoll(text, &used, 10);
    if (value < 0 || value > 0xFFFF)
        throw std::out_of_range("value out of range: " + text);
    return static_cast<std::uint16_t>(value);
}

} // namespace JOX::detail

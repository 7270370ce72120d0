#pragma once
// Hexadecimal digit decoding for the Intel HEX reader: a table lookup per
// character, or per pair of characters, since the reader touches every
// character of large files.

#include <array>
#include <cstdint>

namespace JOX::detail {

inline constexpr std::array<std::int8_t, 256> hexDigitValues = [] {
    std::array<std::int8_t, 256> table{};
    for (auto& value : table)
        value = -1;
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    return table;
}();

/// Two hexadecimal digits at `text` (upper or lower case) as one byte; false
/// when either is not a digit.
inline bool decodeHexByte(const char* text, std::uint8_t& out)
{
    const int high = hexDigitValues[static_cast<unsigned char>(text[0])];
    const int low = hexDigitValues[static_cast<unsigned char>(text[1])];
    if ((high | low) < 0)
        return false;
    out = static_cast<std::uint8_t>((high << 4) | low);
    return true;
}

/// The byte value of every pair of characters (first character in the high
/// 8 bits of the index), or -1 when either is not a hexadecimal digit. Built
/// by the compiler: a program start writes none of it, and a load touches
/// only the rows of the digit characters.
inline constexpr std::array<std::int16_t, 65536> hexPairValues = [] {
    std::array<std::int16_t, 65536> table{};
    for (unsigned index = 0; index < table.size(); ++index) {
        const int high = hexDigitValues[index >> 8];
        const int low = hexDigitValues[index & 0xFF];
        table[index] = static_cast<std::int16_t>((high | low) < 0 ? -1 : (high << 4) | low);
    }
    return table;
}();

/// The byte value of the two hexadecimal digits at `text`; -1 when either
/// is not a digit.
inline int hexPair(const char* text)
{
    return hexPairValues[(static_cast<unsigned>(static_cast<unsigned char>(text[0])) << 8) |
                         static_cast<unsigned char>(text[1])];
}

} // namespace JOX::detail

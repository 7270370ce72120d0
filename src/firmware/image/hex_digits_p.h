#pragma once
// Hexadecimal digit decoding for the Intel HEX reader: a table lookup per
// character, or per pair of characters, since the reader touches every
// character of large files.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

/// Sixteen hexadecimal digits at `text` (upper or lower case) as eight bytes
/// at `out`, and the sum of those bytes added to `sum`; false (with `out`
/// and `sum` unspecified) when any of them is not a digit. Sixteen
/// characters at once in the compiler's vector types (one SSE2 register on
/// x86-64): a record's data field is most of a HEX file.
inline bool decodeSixteenHexDigits(const char* text, std::uint8_t* out, unsigned& sum)
{
    using Chars = std::uint8_t __attribute__((vector_size(16)));
    using Pairs = std::uint16_t __attribute__((vector_size(16)));
    using Bytes = std::uint8_t __attribute__((vector_size(8)));
    using Halves = std::uint64_t __attribute__((vector_size(16)));
    static_assert(std::endian::native == std::endian::little);
    Chars c;
    std::memcpy(&c, text, sizeof c);
    const Chars digit = c - '0';
    const Chars letter = (c | 0x20) - 'a'; // either case
    const auto isDigit = (Chars)(digit < 10);
    const auto isLetter = (Chars)(letter < 6);
    const auto invalid = (Halves)(~(isDigit | isLetter));
    if ((invalid[0] | invalid[1]) != 0)
        return false;
    const Chars nibbles = (isDigit & digit) | (isLetter & (letter + 10));
    // Each pair of characters in one 16-bit lane, the first (high) digit in
    // its low byte.
    const auto pairs = (Pairs)nibbles;
    const Pairs values = ((pairs & 0x0F) << 4) | (pairs >> 8);
    const Bytes bytes = __builtin_convertvector(values, Bytes);
    std::memcpy(out, &bytes, sizeof bytes);
    // The eight lanes added up in two 64-bit halves and folded: no lane sum
    // passes 16 bits, so no carry crosses into the next; two extractions
    // instead of eight.
    const auto halves = (Halves)values;
    std::uint64_t folded = halves[0] + halves[1];
    folded += folded >> 32;
    folded += folded >> 16;
    sum += static_cast<unsigned>(folded & 0xFFFF);
    return true;
}

} // namespace JOX::detail

#pragma once
// Float-to-integer conversions that are defined for every input: values from
// hosts, files and units may be NaN, infinite or far out of range. Public for
// the inline conversions of the model's headers.

#include <cmath>
#include <cstdint>
#include <limits>

namespace JOX::detail {

/// Truncation toward zero into int32, saturating at its bounds; NaN gives 0.
inline std::int32_t truncToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

/// Truncation toward zero into uint32, saturating; NaN and negatives give 0.
inline std::uint32_t truncToUint32(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

/// Truncation toward zero into uint64, saturating; NaN and negatives give 0.
inline std::uint64_t truncToUint64(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 18446744073709551615.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

/// Half away from zero, as an int32 (saturating; NaN gives 0).
inline std::int32_t roundHalfAway(double value)
{
    if (value > 0)
        return truncToInt32(std::floor(value + 0.5));
    if (value < 0)
        return truncToInt32(std::ceil(value - 0.5));
    return 0;
}

/// The low 16 bits of an int32, which is how unit values leave an integer.
inline std::uint16_t low16(std::int32_t value)
{
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
}

/// The low 8 bits of an int32.
inline std::uint8_t low8(std::int32_t value)
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

} // namespace JOX::detail

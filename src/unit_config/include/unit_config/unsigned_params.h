#pragma once

#include <cstdint>

namespace JOX {

/// True when the 8-bit value of `parameterId` on units of `hwType` is
/// unsigned (0..255); every other parameter's byte is signed (-128..127).
bool isUnsignedParam(std::uint16_t hwType, std::uint64_t parameterId);

} // namespace JOX

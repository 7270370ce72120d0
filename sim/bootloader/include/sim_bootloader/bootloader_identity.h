#pragma once

#include <array>
#include <cstdint>

namespace JOX::sim {

/// The hardware identity a unit keeps in its EEPROM at 0x70 to 0x7F
/// (packed, little-endian).
struct BootloaderIdentity {
    static constexpr std::uint32_t EepromOffset = 0x70;

    std::uint32_t elementId = 0xFFFFFFFF; ///< 0xFFFFFFFF: not set
    std::uint16_t hwType = 0;
    std::uint16_t hwVersion = 0;
    std::uint8_t memoryMapping = 0;
    std::uint8_t mcuType = 0xFF; ///< 255: not set

    /// The 16 bytes as stored from EEPROM offset 0x70 on; the bytes before
    /// the element ID are left erased.
    std::array<std::uint8_t, 16> encode() const;
};

} // namespace JOX::sim

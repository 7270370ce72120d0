#pragma once

#include <cstdint>

namespace JOX {

/// The hardware identity a unit keeps in its EEPROM at 0x70 to 0x7F (16
/// bytes, packed, little-endian), as the DFU agent reads it: the element ID
/// at 0x76, the hardware type at 0x7A, the hardware version at 0x7C, the
/// memory mapping at 0x7E and the MCU type as the unit stores it at 0x7F.
/// The first six bytes are not used. A plain value.
struct HWIdentityRecord {
    static constexpr std::uint32_t EepromOffset = 0x70;
    static constexpr std::uint32_t Size = 16;
    /// The element ID of a unit that was never given one.
    static constexpr std::uint32_t UnsetElementId = 0xFFFFFFFF;
    /// The MCU type byte of a unit that was never given one (erased EEPROM).
    static constexpr std::uint8_t UnsetMcuType = 0xFF;

    std::uint32_t elementId = UnsetElementId;
    /// 0 when not set (0xFFFF reads as 0).
    std::uint16_t hwType = 0;
    std::uint16_t hwVersion = 0;
    std::uint8_t memoryMapping = 0;
    std::uint8_t mcuType = UnsetMcuType;

    std::uint16_t getHWType() const { return hwType; }
    std::uint16_t getHWVersion() const { return hwVersion; }

    /// Copies the 16 record bytes (from EEPROM offset 0x70 on).
    static HWIdentityRecord fromBytes(const std::uint8_t* bytes);
};

} // namespace JOX

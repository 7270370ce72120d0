#pragma once

#include <cstdint>
#include <string>

namespace JOX::sim {

/// The memories of one bootloader chip as the model emulates them. Indices
/// are memory indices; FLASH device addresses add `flashAddressOffset`.
struct BootloaderChip {
    std::string name;
    std::uint32_t flashSize = 0;
    std::uint32_t flashPageSize = 0;
    /// The region the bootloader erases and lets the host program.
    std::uint32_t applicationFirst = 0;
    std::uint32_t applicationLast = 0;
    std::uint32_t eepromSize = 0;
    std::uint32_t eepromPageSize = 0;
    std::uint32_t flashAddressOffset = 0;

    /// The chips of the units' MCU types: 1 atxmega256a3u, 2 atsam3x8c,
    /// 3 stm32h7s7l8h6h. Throws std::invalid_argument for any other type.
    static BootloaderChip forMcuType(int mcuType);
};

} // namespace JOX::sim

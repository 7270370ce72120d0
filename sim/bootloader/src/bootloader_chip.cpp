/*
 * Supplies the fixed memory layout for each supported MCU type and packs a unit's hardware
 * identity into its EEPROM record.
 */
#include <sim_bootloader/bootloader_chip.h>
#include <sim_bootloader/bootloader_identity.h>

#include <core/jox_config_manager.h>

#include <stdexcept>

namespace JOX::sim {

BootloaderChip BootloaderChip::forMcuType(int mcuType)
{
    BootloaderChip chip;
    switch (mcuType) {
    case McuType::AtXmega256A3U:
        chip.name = "atxmega256a3u";
        chip.flashSize = 0x42000;
        chip.flashPageSize = 512;
        chip.applicationFirst = 0;
        // The application ends below flashSize, so the top 0x2000 bytes are readable FLASH that
        // program commands may not touch.
        chip.applicationLast = 0x3FFFF;
        chip.eepromSize = 1024;
        chip.eepromPageSize = 32;
        return chip;
    case McuType::AtSam3X8C:
        chip.name = "atsam3x8c";
        chip.flashSize = 0x100000;
        chip.flashPageSize = 256;
        chip.applicationFirst = 0xC0000;
        chip.applicationLast = 0xFFFFF;
        chip.eepromSize = 1024;
        chip.eepromPageSize = 512;
        return chip;
    case McuType::Stm32H7S7L8H6H:
        chip.name = "stm32h7s7l8h6h";
        chip.flashSize = 0x8000001;
        chip.flashPageSize = 512;
        // flashSize is one past applicationLast. The EEPROM sizes stay 0, so selecting EEPROM is
        // refused and no identity record is stored.
        chip.applicationFirst = 0;
        chip.applicationLast = 0x8000000;
        chip.flashAddressOffset = 0x70000000;
        return chip;
    default:
        throw std::invalid_argument("no bootloader chip for MCU type " + std::to_string(mcuType));
    }
}

std::array<std::uint8_t, 16> BootloaderIdentity::encode() const
{
    std::array<std::uint8_t, 16> bytes{};
    // Bytes 0 to 5 keep this erased value.
    bytes.fill(0xFF);
    // Byte 6 lands at EEPROM address 0x76. Low byte first: element ID 0x12345678 is stored as 78
    // 56 34 12.
    bytes[6] = static_cast<std::uint8_t>(elementId);
    bytes[7] = static_cast<std::uint8_t>(elementId >> 8);
    bytes[8] = static_cast<std::uint8_t>(elementId >> 16);
    bytes[9] = static_cast<std::uint8_t>(elementId >> 24);
    bytes[10] = static_cast<std::uint8_t>(hwType);
    bytes[11] = static_cast<std::uint8_t>(hwType >> 8);
    bytes[12] = static_cast<std::uint8_t>(hwVersion);
    bytes[13] = static_cast<std::uint8_t>(hwVersion >> 8);
    bytes[14] = memoryMapping;
    bytes[15] = mcuType;
    return bytes;
}

} // namespace JOX::sim

#pragma once

#include <cstdint>
#include <string>

namespace JOX {

class DFUBufferWriter;

/// The operations `DFUEntry::execute` performs.
namespace DFUCommand {
inline constexpr std::int32_t Erase = 1;
inline constexpr std::int32_t Program = 2;
inline constexpr std::int32_t Launch = 3;
inline constexpr std::int32_t Read = 4;
} // namespace DFUCommand

/// The record of one DFU operation: the memory map of the unit's MCU type
/// (filled by `DFUConfigurator::getMemoryMap`), then the command and its
/// arguments. Indices are buffer indices of the FLASH image; device addresses
/// add addressOffset. A plain value.
struct DFUOperation {
    /// `McuType` (1 atxmega256a3u, 2 atsam3x8c, 3 stm32h7s7l8h6h); 0 for any
    /// other type.
    std::int32_t mcuType = 0;
    /// Last FLASH index: the FLASH image has flashLast + 1 cells.
    std::uint32_t flashLast = 0;
    /// The application region (validation range; default erase size).
    std::uint32_t programFirst = 0;
    std::uint32_t programLast = 0;
    std::uint64_t flashPageSize = 0;
    /// The region a firmware file must not load into (bootloader or other
    /// code); empty when bootFirst > bootLast.
    std::uint32_t bootFirst = 0;
    std::uint32_t bootLast = 0;
    std::uint64_t eepromSize = 0;
    std::uint64_t eepromPageSize = 0;
    /// Device address of FLASH index 0.
    std::uint32_t addressOffset = 0;

    /// `DFUCommand`.
    std::int32_t command = 0;
    /// Program: a FLASH image already loaded by the configurator, or null
    /// (then filePath is loaded). Not owned.
    DFUBufferWriter* preparsedImage = nullptr;
    /// Program: the Intel HEX file.
    std::string filePath;
    /// Program: 0 FLASH, 1 EEPROM.
    std::uint32_t programMemory = 0;
    /// Read: keep the whole range (no trimming, blank pages kept). Program:
    /// skip the blank check before writing.
    bool wholeRange = false;
    /// Read: print the bytes to the log instead of handing them to the
    /// buffer holder, without the header line when noDumpHeader is set.
    bool dumpToLog = false;
    bool noDumpHeader = false;
    /// Read: 0 FLASH, 1 EEPROM.
    std::uint32_t readMemory = 0;
    /// Erase: the memory, and the bytes to erase (0: the application region).
    std::uint8_t memoryId = 0;
    std::uint32_t eraseSize = 0;
};

} // namespace JOX

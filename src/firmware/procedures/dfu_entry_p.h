#pragma once

#include "transport/dfu_device_p.h"

#include <cstdint>

namespace JOX {

class DFUBufferWriter;
class DFUValidationHistory;
struct DFUOperation;

/// Results of `DFUEntry::readAndCompare`.
namespace DFUReadBack {
inline constexpr int Invalid = 0;
inline constexpr int Valid = 1;
inline constexpr int ValidOnConditions = 2;
inline constexpr int InvalidOnConditions = 3;
} // namespace DFUReadBack

/// The top of the DFU library: holds the device context of one bootloader
/// and runs one operation on it at a time (erase, program with validation,
/// read, launch). Reports through the log and the published progress
/// monitor; every procedure answers a bool and throws nothing.
///
/// Used from the firmware-upgrade worker thread only; keeps no state between
/// operations besides the device context.
class DFUEntry {
public:
    DFUEntry() = default;
    virtual ~DFUEntry() = default;

    DFUEntry(const DFUEntry&) = delete;
    DFUEntry& operator=(const DFUEntry&) = delete;

    DFUDevice& device() { return device_; }
    const DFUDevice& device() const { return device_; }

    /// Runs the operation's command; false with ERROR "Not supported." for
    /// an unknown one.
    [[nodiscard]] bool execute(const DFUOperation& operation);

    /// Erases eraseSize bytes of memoryId; when 0, the whole application
    /// region (programLast − programFirst + 1 bytes).
    [[nodiscard]] bool erase(const DFUOperation& operation);

    /// Programs the FLASH (from preparsedImage or filePath) or the EEPROM
    /// (filePath) and validates it: by the unit's CRC32 for MCU type 3, else
    /// by up to three read-backs judged over a validation history. FLASH
    /// images may hold data only in the application region and none in the
    /// boot region. True only when written and validated.
    [[nodiscard]] bool program(const DFUOperation& operation);

    /// Reads the FLASH application region or the whole EEPROM and hands the
    /// bytes to the buffer holder as Intel HEX (or prints them to the log).
    /// Unless wholeRange, leading and trailing blank pages are left out.
    [[nodiscard]] bool read(const DFUOperation& operation);

    /// Starts the unit's application: through the unit's sender for MCU type
    /// 3, else with the bootloader's start-application command.
    [[nodiscard]] bool launch(const DFUOperation& operation);

    /// Reads back the image's allowed region of `memory` and compares it with
    /// the image (`DFUReadBack`).
    [[nodiscard]] int readAndCompare(DFUBufferWriter& image, std::uint32_t memory, DFUValidationHistory& history);

protected:
    DFUDevice device_;
};

} // namespace JOX

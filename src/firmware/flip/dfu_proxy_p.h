#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace JOX {

struct DFUDevice;

/// Memory identifiers of the bootloader commands.
namespace DFUMemory {
inline constexpr std::uint8_t Flash = 0;
inline constexpr std::uint8_t Eeprom = 1;
} // namespace DFUMemory

/// The bootloader commands (the FLIP command set with the maker's erase with
/// size and CRC32 command), each sent as the data of one DFU_DNLOAD and
/// mostly followed by DFU_GETSTATUS. A refused command in state dfuERROR is
/// followed by DFU_CLRSTATUS, so the next command starts from dfuIDLE.
///
/// Keeps no state between calls; every operation takes the device context
/// (null is refused). Failures are results, nothing is thrown. Called from
/// the firmware-upgrade worker thread, one operation at a time per device.
class DFUProxy {
public:
    DFUProxy() = default;
    virtual ~DFUProxy() = default;

    /// 06 03 00 mm.
    [[nodiscard]] bool selectMemoryType(DFUDevice* device, std::uint8_t memory);
    /// 06 03 01 PH PL: the 64 KiB page of device addresses that later
    /// commands' 16-bit addresses lie in.
    [[nodiscard]] bool selectMemoryPage(DFUDevice* device, std::uint16_t page);

    /// Selects the memory, sends 04 00 FF (followed by the size, 32-bit
    /// little-endian, when it is not 0) and polls the status until the
    /// bootloader reports the erase done. While it reports dfuDNBUSY its
    /// percentage goes to the progress monitor's partial value. Gives up after
    /// 10 unanswered polls before the erase was seen running, 60 unanswered
    /// polls in a row after, or the device's erase time limit. Blocks.
    [[nodiscard]] bool erase(DFUDevice* device, std::uint8_t memory, std::uint32_t size);

    /// Blank check of [first, last], 16-bit addresses inside the selected
    /// page: 0 blank, the first non-blank address + 1, or -1 on error (also
    /// for a range beyond the page, without any transfer).
    [[nodiscard]] int isPageEmpty(DFUDevice* device, std::uint32_t first, std::uint32_t last);

    /// Blank check of the FLASH over device addresses [first, last], page by
    /// page: 0 blank, the first non-blank device address + 1, negative on
    /// error.
    [[nodiscard]] std::int64_t isBlank(DFUDevice* device, std::uint32_t first, std::uint32_t last);

    /// 04 03 00, then an empty DNLOAD without waiting: the bootloader starts
    /// the application and leaves DFU mode.
    [[nodiscard]] bool startApp(DFUDevice* device);

    /// The maker's CRC32 command over [offset, offset + size): 1 when the
    /// unit's CRC equals `expected`, 0 when it differs, -1 on a communication
    /// error.
    [[nodiscard]] int crc32Validate(DFUDevice* device, std::uint32_t offset, std::uint32_t size,
                                    std::uint32_t expected);

protected:
    /// Sends a command and checks its status (OK, else CLRSTATUS in dfuERROR).
    [[nodiscard]] bool commandWithStatus(DFUDevice& device, const std::uint8_t* command, std::size_t length,
                                         const char* downloadFailed, const char* statusFailed);

    /// Refuses a null device ("WRONG ARGUMENTS!") or a memory other than
    /// FLASH and EEPROM ("WRONG Mem type"), logged as errors.
    [[nodiscard]] static bool checkMemoryArguments(const DFUDevice* device, std::uint8_t memory);

    /// A range command: `command` `kind`, then the first and the last address
    /// (their low 16 bits, big-endian) - program (01 00), read (03 00) and
    /// blank check (03 01).
    static std::array<std::uint8_t, 6> rangeCommand(std::uint8_t command, std::uint8_t kind, std::uint32_t first,
                                                    std::uint32_t last);
};

} // namespace JOX

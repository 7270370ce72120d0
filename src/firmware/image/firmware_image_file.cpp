/*
 * Writes a flat program image as Intel HEX text, placed at the program area the MCU's memory map
 * gives. It walks the bytes once, emitting an address line whenever the upper 16 address bits
 * change, then data records, then the end-of-file line. Failures leave the text empty; an empty
 * image yields just the end-of-file line.
 */
#include <firmware/firmware_image_file.h>

#include "image/dfu_hex_record_p.h"
#include "procedures/dfu_configurator_p.h"
#include "procedures/dfu_operation_p.h"

#include <algorithm>
#include <cstring>

namespace JOX {

bool formatFirmwareImage(int mcuType, std::span<const std::uint8_t> bytes, std::string& text)
{
    text.clear();
    DFUOperation map;
    if (mcuType < 0 || !DFUConfigurator::getMemoryMap(static_cast<std::uint32_t>(mcuType), map))
        return false;
    const std::uint64_t first = std::uint64_t{map.addressOffset} + map.programFirst;
    if (bytes.size() > std::uint64_t{map.programLast} - map.programFirst + 1)
        return false;
    std::string line;
    // All ones is no 64 KiB aligned address, so the first byte always triggers an address line.
    std::uint64_t segment = ~std::uint64_t{0};
    for (std::size_t at = 0; at < bytes.size();) {
        const std::uint64_t here = first + at;
        if ((here & ~std::uint64_t{0xFFFF}) != segment) {
            segment = here & ~std::uint64_t{0xFFFF};
            if (!DFUHexRecord::formatExtendedLinearAddress(static_cast<std::uint32_t>(segment), line)) {
                text.clear();
                return false;
            }
            text += line + "\n";
        }
        DFUHexRecord record;
        // A record must not cross a 64 KiB boundary, as its offset has 16 bits. At 0x0800FFF8 room
        // is 8, so the next record starts at 0x08010000 after a new address line.
        const std::size_t room = static_cast<std::size_t>(0x10000 - (here & 0xFFFF));
        record.length = static_cast<std::uint8_t>(std::min({DFUHexRecord::MaxLineData, bytes.size() - at, room}));
        record.type = DFUHexRecordType::Data;
        record.address = static_cast<std::uint16_t>(here & 0xFFFF);
        std::memcpy(record.data.data(), bytes.data() + at, record.length);
        if (!record.formatLine(line)) {
            text.clear();
            return false;
        }
        text += line + "\n";
        at += record.length;
    }
    text += std::string(DFUHexRecord::EndOfFileLine) + "\n";
    return true;
}

} // namespace JOX

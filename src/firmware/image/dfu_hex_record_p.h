#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace JOX {

/// Record types of the Intel HEX format.
namespace DFUHexRecordType {
inline constexpr std::uint8_t Data = 0;
inline constexpr std::uint8_t EndOfFile = 1;
inline constexpr std::uint8_t ExtendedSegmentAddress = 2;
inline constexpr std::uint8_t StartSegmentAddress = 3;
inline constexpr std::uint8_t ExtendedLinearAddress = 4;
inline constexpr std::uint8_t StartLinearAddress = 5;
} // namespace DFUHexRecordType

/// One Intel HEX record: a plain value, copied freely.
struct DFUHexRecord {
    /// Most data bytes a written line carries.
    static constexpr std::size_t MaxLineData = 16;
    /// The fixed end-of-file line.
    static constexpr const char* EndOfFileLine = ":00000001FF";

    std::uint8_t length = 0;   ///< number of data bytes
    std::uint8_t type = 0;     ///< `DFUHexRecordType`
    std::uint16_t address = 0; ///< 16-bit load offset of the first data byte
    std::uint8_t checksum = 0; ///< two's-complement checksum of the record
    std::array<std::uint8_t, 256> data{};

    /// The checksum that makes the byte sum of the record 0 modulo 256.
    std::uint8_t computeChecksum() const;

    /// Formats the record as one line without line end (":LLAAAATT" + data +
    /// checksum, upper-case hexadecimal) into `out` and stores the recomputed
    /// checksum. A record of length 0 gives the empty text. Fails, logging
    /// ERROR, for a type above 5 ("UNKNOWN TYPE: ") or more than 16 data bytes
    /// ("TOO MANY COLUMNS IN A ROW: "); `out` is then left empty.
    [[nodiscard]] bool formatLine(std::string& out);

    /// Formats the extended linear address line (type 4) of a 64 KiB aligned
    /// address. Fails with ERROR "OFFSET ERROR: " and the address in decimal
    /// when its low 16 bits are not zero.
    [[nodiscard]] static bool formatExtendedLinearAddress(std::uint32_t address, std::string& out);
};

} // namespace JOX

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace JOX {

/// The CRC32 of the bootloaders' CRC32 command: the reflected, table-driven
/// form (start 0xFFFFFFFF, crc = (crc >> 8) ^ T[(crc ^ b) & 0xFF], final XOR
/// 0xFFFFFFFF) over the units' own 256-entry table, which agrees with the
/// standard reflected CRC-32 table in its first eight entries only.
///
/// The host library and the bootloader model share this one table. Pure
/// functions; any thread.
class DFUCrc32 {
public:
    DFUCrc32() = delete;

    static constexpr std::uint32_t Initial = 0xFFFFFFFFu;

    static const std::array<std::uint32_t, 256>& table();

    /// One byte into a running (not yet finalised) value.
    static std::uint32_t update(std::uint32_t crc, std::uint8_t byte)
    {
        return (crc >> 8) ^ table()[(crc ^ byte) & 0xFF];
    }

    static std::uint32_t finish(std::uint32_t crc) { return crc ^ 0xFFFFFFFFu; }

    /// The CRC of `count` bytes.
    static std::uint32_t compute(const std::uint8_t* bytes, std::size_t count);
};

} // namespace JOX

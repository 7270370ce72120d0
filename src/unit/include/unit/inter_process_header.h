#pragma once

#include <cstdint>

namespace JOX {

/// The 20-byte header of an inter-process frame with the local service or
/// its supervisor: five little-endian 32-bit words, then `length` payload
/// bytes.
struct InterProcessHeader {
    std::uint32_t lead = 1;           ///< 1 in every frame sent; not interpreted
    std::uint32_t length = 0;         ///< payload bytes after the header
    std::uint32_t type = 0;           ///< command or message type
    std::uint32_t tailA = 0xFFFFFFFF; ///< not interpreted
    std::uint32_t tailB = 0xFFFFFFFF; ///< not interpreted

    static constexpr std::uint32_t Size = 20;

    /// Writes the five words into `out` (20 bytes).
    void encode(char* out) const;
    /// Reads the five words from `bytes` (20 bytes).
    static InterProcessHeader decode(const char* bytes);
};

} // namespace JOX

#pragma once

#include <core/version_info.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace JOX::sim {

/// How a simulated unit's application image tells its firmware version: ten
/// bytes at `Offset` from the start of the application region, the tag
/// "VXFW" followed by major, minor and build as little-endian u16. An image
/// without the tag (plain data, random bytes) tells nothing, and the unit
/// keeps reporting the version it had.
struct ApplicationStamp {
    static constexpr std::uint32_t Offset = 0x200;
    static constexpr std::size_t Size = 10;
    static constexpr std::array<std::uint8_t, 4> Tag{'V', 'X', 'F', 'W'};

    static std::array<std::uint8_t, Size> encode(const VersionInfo& version);
    /// The version of a stamp; empty when `bytes` is shorter or the tag is
    /// missing.
    [[nodiscard]] static std::optional<VersionInfo> decode(std::span<const std::uint8_t> bytes);
};

} // namespace JOX::sim

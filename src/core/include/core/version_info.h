#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace JOX {

/// A version triple. In firmware and deployment comparisons 0xFFFE in a field
/// means any value (`VersionInfo::anyField`).
struct VersionInfo {
    static constexpr std::uint16_t anyField = 0xFFFE;
    /// In a hardware version (not a VersionInfo field): any hardware version.
    static constexpr std::uint16_t anyHardwareVersion = 0xFFFF;

    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t build = 0;

    /// "major.minor.build" in unsigned decimal (0xFFFE prints 65534).
    std::string toString() const;

    /// Field by field, each equal or either side `anyField`.
    bool matchesWithWildcards(const VersionInfo& other) const;

    friend auto operator<=>(const VersionInfo&, const VersionInfo&) = default;
};

} // namespace JOX

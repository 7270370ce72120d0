#pragma once
// The application image of a simulated unit's firmware, for the firmware
// files a data folder holds so that an upgrade can be run against the
// simulated units: it says at its start, in plain text, that it is the
// simulator's and no real unit's, and carries the version stamp the
// simulated units report after running it.

#include <core/version_info.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace JOX::sim {

/// The words the image starts with (followed by the unit's name and the
/// version).
inline constexpr const char* simulatedFirmwareMark =
    "VEXO SIMULATED UNIT FIRMWARE - for the simulated units only, never for a real unit: ";

/// `size` bytes (at least the stamp's end): the mark, `unitName` and the
/// version as text at the start, `ApplicationStamp` of `version` at its
/// offset, 0xFF everywhere else (erased flash).
std::vector<std::uint8_t> simulatedFirmwareImage(const std::string& unitName, const VersionInfo& version,
                                                 std::size_t size = 4096);

} // namespace JOX::sim

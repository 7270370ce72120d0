#pragma once
// The marker file that tells other programs of the data folder (the tray)
// that a firmware upgrade runs: "tmp/VexoUpgradeOngoing", holding the
// decimal process id of the program that runs the upgrade. A marker whose
// program ended without removing it (a crash) is stale: it holds nothing back
// and is removed by whoever finds it.

#include <optional>
#include <string>

namespace JOX {

/// The marker's path below the data folder.
inline constexpr const char* upgradeMarkerRelativePath = "tmp/VexoUpgradeOngoing";

/// The marker's full path; empty when the data folder cannot be named.
std::string upgradeMarkerPath();

/// Writes the calling process's id into the marker at `path`, replacing it
/// atomically (readers never see a half-written marker). Creates no folder.
/// False when the file could not be written.
[[nodiscard]] bool writeUpgradeMarker(const std::string& path);

/// The process id the marker at `path` names: nullopt when there is no
/// marker, 0 when it names none (an empty file, or text that is not a
/// positive decimal number of at most 10 digits).
std::optional<long> upgradeMarkerOwner(const std::string& path);

/// Whether the marker at `path` holds back what waits for the end of an
/// upgrade: it exists and its program still runs, or it names no program (an
/// owner that cannot be told is given the benefit of the doubt). A marker
/// whose program has ended is removed and holds nothing. Never throws.
bool upgradeMarkerHeld(const std::string& path);

/// Whether the marker at `path` names a program other than the calling one
/// that still runs. Never throws.
bool upgradeMarkerHeldByAnotherProgram(const std::string& path);

} // namespace JOX

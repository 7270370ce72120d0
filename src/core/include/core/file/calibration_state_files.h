#pragma once
// The calibration session state: which unit is under factory calibration and
// the SERVICE ID chosen for the session, kept in two small text files below
// the data folder so that the mark survives a restart and any page can read
// it. Each file holds one u32 as decimal digits and nothing else; readers
// take the first unsigned decimal number after optional white space.
//
// The functions keep no state; they are called on the GUI thread (in a
// plug-in: its main thread). Writes
// replace a file atomically (a temporary file, then a rename), so a reader
// sees the old or the new content. Nothing is thrown.

#include <cstdint>
#include <string>

namespace JOX {

/// "calibration/active_calibration.dat" below the data folder: the unit
/// under calibration (0 and 65530: none).
std::string getActiveCalibrationFilePath();
/// "calibration/active_service_id.dat" below the data folder: the session's
/// SERVICE ID (0 and 0xFFFFFFFF: none).
std::string getActiveServiceIdFilePath();

/// The unit under calibration; 0 when no session is active (file missing,
/// unreadable, not a number, or holding 0 or 65530).
std::uint32_t readActiveCalibrationId();
/// The session's SERVICE ID; 0 when none is recorded (also for 0xFFFFFFFF;
/// a stored 65530 is returned unchanged).
std::uint32_t readActiveServiceId();

/// Writes `id` as the file's whole content, creating missing folders. False,
/// touching nothing, for 0 and 65530; false when the write failed (the old
/// file is kept then).
[[nodiscard]] bool writeIdToFile(const std::string& path, std::uint32_t id);
/// Deletes the file if it exists; failures are silent.
void removeIdFile(const std::string& path);
/// Records the session's SERVICE ID; 0 and 0xFFFFFFFF clear it (true).
[[nodiscard]] bool setActiveServiceId(std::uint32_t id);

} // namespace JOX

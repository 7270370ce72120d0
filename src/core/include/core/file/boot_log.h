#pragma once
// The boot log: one plain line per start-up step of the programs and the
// plug-in builds, written apart from the program log (which is not configured yet in the
// earliest steps and may be what fails).

#include <span>
#include <string>

namespace JOX {

/// "logs/jox_sa_boot.log" below the data folder, computed on first use and
/// kept for the process; the fallback data folder's file when the path
/// service fails. Never null.
const char* bootLogPath();

/// Appends "[%Y-%m-%d %H:%M:%S] text\n" (local time) to the boot log,
/// opening and closing the file for each line so that the line reaches the
/// disk even when the program dies right after. A missing logs folder is
/// created; a file that cannot be opened drops the line silently. The thread
/// that starts the program or loads the plug-in.
void appendBootLog(const char* text);

/// Appends the lines of one step as `appendBootLog` does, with one opening
/// of the file and one write for them all.
void appendBootLogLines(std::span<const std::string> lines);

} // namespace JOX

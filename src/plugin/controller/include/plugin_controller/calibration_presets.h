#pragma once
// The preset hand-over files the manager program drops into
// "calibration/presets" below the data folder while a unit is calibrated:
// line 1 the Vexo ID of the unit the preset is meant for (the rest of that
// line is ignored), line 2 the preset category, line 3 the preset name.
// Pure functions; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace JOX {

/// What a hand-over file asks for.
struct CalibrationPreset {
    std::uint32_t unitId = 0;
    std::string category;
    std::string name;
};

/// Largest hand-over file that is read; a bigger one is not a hand-over.
inline constexpr std::size_t MaxCalibrationPresetFileSize = 64 * 1024;

/// Reads the three lines of a hand-over file. False when the text is larger
/// than `MaxCalibrationPresetFileSize`, the first line holds no unsigned
/// decimal number of at most 32 bits, or the name line is missing or empty
/// (a file still being written). A line's trailing carriage return is not
/// part of it.
bool parseCalibrationPreset(std::string_view text, CalibrationPreset& out);

/// Whether a category or name may be used to find a preset file: no slash,
/// no backslash, no two dots in a row (nothing that leaves the preset
/// folder), no NUL character.
bool isSafePresetPathPart(std::string_view text);

} // namespace JOX

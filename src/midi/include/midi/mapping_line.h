#pragma once
// One line of the MIDI mapping file: eight KEY=VALUE fields joined by "|,|",
// in the order CHANNEL, MSG_TYPE, DATA_TYPE, CONFIG_TYPE, ELEMENT_ID,
// GUI_INDEX, PARAMETER_ID, WORKSPACE_PATH. Pure functions: any thread.

#include <midi/jox_midi_config.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace JOX::MidiMappingLine {

inline constexpr std::string_view separator = "|,|";

/// What one line gave.
struct Reading {
    /// The mapping the line describes, valid or not (see
    /// `JOXMidiConfig::isValid`). A CONFIG_TYPE of exactly 1 gives a
    /// parameter mapping; any other (a missing one too) a workspace mapping
    /// whose element and parameter are none whatever the line says.
    JOXMidiConfig mapping;
    /// Pieces between separators that are no KEY=VALUE pair (no "=" at
    /// all, an empty piece); each is skipped and the rest of the line used.
    std::size_t malformedPieces = 0;
};

/// Reads one line. Each piece is split at its first "=" only (keys never
/// hold one), so a session path with "=" in it reads back whole. An empty
/// value leaves the key at its default; unknown keys are ignored; a later
/// piece overrides an earlier one of the same key. Numbers are read from the
/// start of the value (blanks, sign, digits; none gives 0) and cut to the
/// field's width. Keys not given: channel, message type and data 255, type
/// 0, element 65530, row 65535, parameter 255, no path; the status byte is
/// (message type << 4 | channel) cut to 8 bits.
Reading read(std::string_view line);

/// The line `save` writes for a mapping (no line break).
std::string format(const JOXMidiConfig& mapping);

} // namespace JOX::MidiMappingLine

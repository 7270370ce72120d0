#pragma once
// Which MIDI system the programs talk to.

#include <string>

namespace JOX {

enum class MidiApi {
    /// RtMidi's own choice (ALSA first); when that fails, e.g. on a machine
    /// without an ALSA sequencer, JACK.
    Automatic,
    Alsa,
    Jack,
};

/// The user setting that forces one MIDI system: "alsa" or "jack"; any other
/// value (or none) is `MidiApi::Automatic`.
inline constexpr const char* midiApiSettingKey = "midi/api";

/// The MidiApi a setting's value names (compared without case and blanks).
MidiApi midiApiFromText(const std::string& text);

/// The MidiApi of the user configuration's "midi/api".
MidiApi configuredMidiApi();

} // namespace JOX

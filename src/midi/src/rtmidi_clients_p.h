#pragma once
// RtMidi clients of the configured MIDI system (internal to vexo_midi).

#include <midi/midi_api.h>

#include <rtmidi/RtMidi.h>

#include <memory>

namespace JOX::detail {

inline constexpr const char* inputClientName = "RtMidi Input Client";
inline constexpr const char* outputClientName = "RtMidi Output Client";

/// A client of `api`; Automatic takes RtMidi's own choice and, when that
/// throws (no ALSA sequencer), JACK. Throws RtMidiError.
std::unique_ptr<RtMidiIn> makeInputClient(MidiApi api);
std::unique_ptr<RtMidiOut> makeOutputClient(MidiApi api);

} // namespace JOX::detail

#pragma once

#include <midi/midi_api.h>

#include <string>
#include <vector>

namespace JOX {

/// The names of the machine's MIDI input and output ports, as the external
/// controller configuration offers them. Opens no port and keeps no state:
/// every listing makes and releases a temporary RtMidi client. Listings log
/// each port at DEBUG on the "jox_midi" channel when `log` is set; a MIDI
/// error ends the listing with the names gathered so far. UI thread.
class JOXMidiHelper {
public:
    /// Input port names in port order, through the configured MIDI API.
    static std::vector<std::string> listInputPorts(bool stripNumbers, bool log);
    static std::vector<std::string> listOutputPorts(bool stripNumbers, bool log);
    /// The same through a given MIDI API.
    static std::vector<std::string> listInputPorts(MidiApi api, bool stripNumbers, bool log);
    static std::vector<std::string> listOutputPorts(MidiApi api, bool stripNumbers, bool log);

    /// The name without a trailing " <number>" that makes port names unique
    /// on some systems: the text after the last blank must start (after
    /// blanks and a sign) with digits that fit an int; otherwise the name is
    /// returned unchanged (and an INFO line says so on "jox_midi").
    static std::string stripPortNumber(const std::string& name);
};

} // namespace JOX

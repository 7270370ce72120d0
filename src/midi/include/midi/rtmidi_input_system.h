#pragma once

#include <midi/imidi_input.h>
#include <midi/midi_api.h>

namespace JOX {

/// The machine's MIDI input ports through RtMidi. Every `portCount` makes a
/// short-lived probe client; every opened port is an RtMidi input client of
/// its own ("RtMidi Input Client", port "RtMidi Input", RtMidi's queue of 100
/// messages) that ignores system-exclusive, timing-clock and active-sensing
/// messages. RtMidi's errors come out as MidiInputError. The JACK back end
/// finds its server by JACK_DEFAULT_SERVER. Used on one thread.
class RtMidiInputSystem : public IMidiInputSystem {
public:
    explicit RtMidiInputSystem(MidiApi api);

    unsigned portCount() override;
    std::unique_ptr<IMidiInputPort> openPort(unsigned index) override;

    MidiApi api() const { return api_; }

private:
    MidiApi api_;
};

} // namespace JOX

#pragma once
// The MIDI input the mapping engine reads: a system that counts and opens
// the machine's input ports, and an open port that hands out its pending
// messages one at a time. RtMidi is one implementation
// (<midi/rtmidi_input_system.h>), the in-memory system that tests feed is
// another (<midi/memory_midi_input.h>).

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace JOX {

/// A failure of the MIDI layer (RtMidi's errors carry over as this); its
/// text is what the engine logs.
class MidiInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One open input port. Closing is destruction. Used on one thread.
class IMidiInputPort {
public:
    virtual ~IMidiInputPort() = default;
    /// Moves the oldest pending message into `bytes` (left empty when none is
    /// pending) and its time stamp, in seconds since the previous message,
    /// into `stamp`. System-exclusive, timing-clock and active-sensing
    /// messages never arrive. Throws MidiInputError.
    virtual void takeMessage(std::vector<std::uint8_t>& bytes, double& stamp) = 0;
};

/// The machine's MIDI input ports. Used on one thread.
class IMidiInputSystem {
public:
    virtual ~IMidiInputSystem() = default;
    /// How many input ports there are now. Throws MidiInputError.
    virtual unsigned portCount() = 0;
    /// Opens port `index` (0..portCount() - 1) for reading. Throws
    /// MidiInputError.
    virtual std::unique_ptr<IMidiInputPort> openPort(unsigned index) = 0;
};

} // namespace JOX

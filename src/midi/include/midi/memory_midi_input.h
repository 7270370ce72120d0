#pragma once

#include <midi/imidi_input.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace JOX {

/// MIDI input without a MIDI system: ports that the caller adds and feeds
/// with messages by hand, for tests of the engine and of the code that
/// applies its events. Hand a `std::shared_ptr` to the engine and keep one to
/// feed it. Any thread may feed; the engine reads on its own.
class MemoryMidiInputSystem : public IMidiInputSystem {
public:
    MemoryMidiInputSystem() = default;

    /// Adds a port; returns its index.
    unsigned addPort();
    /// Queues a message on port `index` (ignored for an unknown index). It is
    /// delivered whether or not the port is open, once it is.
    void send(unsigned index, std::vector<std::uint8_t> bytes, double stamp = 0.0);
    /// Makes the next `portCount` (or `openPort` of `index`) throw
    /// MidiInputError with `text`.
    void failNextCount(std::string text);
    void failNextOpen(unsigned index, std::string text);
    /// Makes the next read of port `index` throw MidiInputError with `text`.
    void failNextRead(unsigned index, std::string text);

    /// Ports currently open through `openPort` (closed when the engine
    /// drops them).
    std::size_t openCount() const;
    /// Messages still queued on port `index`.
    std::size_t pending(unsigned index) const;

    unsigned portCount() override;
    std::unique_ptr<IMidiInputPort> openPort(unsigned index) override;

private:
    struct Message {
        std::vector<std::uint8_t> bytes;
        double stamp;
    };
    struct Port {
        std::deque<Message> queue;
        std::string openFailure;
        std::string readFailure;
        std::size_t openCount = 0;
    };
    class OpenPort;

    // Shared with the open ports, so a port outliving the system is harmless.
    struct State {
        mutable std::mutex mutex;
        std::vector<Port> ports;
        std::string countFailure;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace JOX

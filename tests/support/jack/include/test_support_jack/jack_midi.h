#pragma once
// MIDI on the test process's own JACK server (tests/support/with_jack.sh,
// `add_project_test(... WITH_JACK)`): a MIDI source a test plays from, and
// the hand-shake that tells when a new JACK connection is live. A new
// connection goes live with a later process cycle, and a client that misses
// a cycle on a loaded machine loses that cycle's messages, so tests confirm
// delivery rather than trust one message.

#include <midi/jox_midi_config.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JOX {
class JOXMidiManager;
}

namespace vexo::test {

/// `name` + "-" + this process's id: JACK clients and ports of tests carry
/// it, since several test processes may share a server.
std::string withProcessId(const std::string& name);

/// A MIDI source: a JACK client of its own ("vexo-source-<pid>", JACK adds
/// a number to a repeated name) with one MIDI output port named `portName`.
/// Throws std::runtime_error when the server refuses the client or port.
class JackMidiSource {
public:
    explicit JackMidiSource(const std::string& portName);
    ~JackMidiSource();
    JackMidiSource(const JackMidiSource&) = delete;
    JackMidiSource& operator=(const JackMidiSource&) = delete;

    /// Queues one message (at most `maxMessageBytes`) for the next process
    /// cycle; throws std::length_error when it is longer or the queue is
    /// full.
    void play(const std::vector<unsigned char>& bytes);

    static constexpr std::size_t maxMessageBytes = 256;

    /// Its JACK client, port and queue (jack_midi.cpp).
    struct Client;

private:
    std::unique_ptr<Client> client_;
};

/// Status of the pings `linkUp` plays (control change on channel 16).
inline constexpr std::uint8_t pingStatus = 0xBF;

/// Plays numbered pings {pingStatus, pingData, n} until `receive` hands back
/// the latest n: the connection is then live and no older ping is on its
/// way. `receive(pingData)` gives the value of the next ping that arrived,
/// or -1 when none is pending. False after 100 unanswered pings.
bool linkUp(JackMidiSource& source, std::uint8_t pingData, const std::function<int(std::uint8_t)>& receive);

/// The element of the engine's ping mappings (`mapEnginePing`).
inline constexpr std::uint32_t pingElement = 999;

/// Maps the ping of `pingData` in `engine` to a parameter event of
/// `pingElement`, so that `linkUp` can hear it through the engine.
void mapEnginePing(JOX::JOXMidiManager& engine, std::uint8_t pingData);

/// Plays `messages` from `source`, then pings (data 127, mapped with
/// `mapEnginePing`) until the engine has read everything before the ping;
/// returns the other events its polls gave. A round that gave none is played
/// again, up to ten times.
std::vector<JOX::JOXMidiEvent> playThroughEngine(JackMidiSource& source,
                                                 const std::vector<std::vector<unsigned char>>& messages,
                                                 JOX::JOXMidiManager& engine);

/// Links `source` to `engine` with pings of data 127; false when it stays
/// silent.
bool linkEngine(JackMidiSource& source, JOX::JOXMidiManager& engine);

} // namespace vexo::test

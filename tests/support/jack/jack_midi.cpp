#include <test_support_jack/jack_midi.h>

#include <midi/jox_midi_manager.h>

#include <test_support/wait.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <unistd.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <stdexcept>

namespace vexo::test {
namespace {

// The next ping the engine matched; other events go to `others`.
int enginePing(JOX::JOXMidiManager& engine, std::deque<JOX::JOXMidiEvent>& pending,
               std::vector<JOX::JOXMidiEvent>* others)
{
    if (pending.empty())
        pending = engine.pollEvents();
    while (!pending.empty()) {
        const JOX::JOXMidiEvent event = pending.front();
        pending.pop_front();
        if (event.getElementId() == pingElement)
            return event.getValue();
        if (others != nullptr)
            others->push_back(event);
    }
    return -1;
}

bool linkEngineCollecting(JackMidiSource& source, JOX::JOXMidiManager& engine,
                          std::vector<JOX::JOXMidiEvent>* others)
{
    std::deque<JOX::JOXMidiEvent> pending;
    const bool linked = linkUp(source, 127, [&](std::uint8_t) { return enginePing(engine, pending, others); });
    if (others != nullptr)
        others->insert(others->end(), pending.begin(), pending.end());
    return linked;
}

} // namespace

std::string withProcessId(const std::string& name)
{
    return name + "-" + std::to_string(::getpid());
}

// Written on JACK itself rather than on RtMidi's output client: that one
// frees its message buffer before it closes its JACK client, so a process
// cycle still running while a source is destroyed reads freed memory (a
// crash at the end of a test on a loaded machine). Here the client is closed
// first, which ends its process cycles, and only then goes the queue.
struct JackMidiSource::Client {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::mutex lock;
    std::deque<std::vector<unsigned char>> pending;

    ~Client()
    {
        if (client != nullptr)
            jack_client_close(client);
    }
};

namespace {

constexpr std::size_t pendingLimit = 1024;

/// Moves the queued messages into this cycle's port buffer; what does not
/// fit, or finds the queue taken by play(), waits for a later cycle. Runs
/// on JACK's process thread.
int processSource(jack_nframes_t frames, void* arg)
{
    auto& c = *static_cast<JackMidiSource::Client*>(arg);
    void* buffer = jack_port_get_buffer(c.port, frames);
    jack_midi_clear_buffer(buffer);
    const std::unique_lock<std::mutex> guard(c.lock, std::try_to_lock);
    if (!guard.owns_lock())
        return 0;
    while (!c.pending.empty()) {
        const std::vector<unsigned char>& message = c.pending.front();
        if (jack_midi_event_write(buffer, 0, message.data(), message.size()) != 0)
            break;
        c.pending.pop_front();
    }
    return 0;
}

} // namespace

JackMidiSource::JackMidiSource(const std::string& portName) : client_(std::make_unique<Client>())
{
    Client& c = *client_;
    jack_status_t status{};
    c.client = jack_client_open(withProcessId("vexo-source").c_str(), JackNoStartServer, &status);
    if (c.client == nullptr)
        throw std::runtime_error("JACK refused the source's client (status " + std::to_string(status) + ")");
    c.port = jack_port_register(c.client, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (c.port == nullptr)
        throw std::runtime_error("JACK refused the source's port " + portName);
    if (jack_set_process_callback(c.client, processSource, &c) != 0 || jack_activate(c.client) != 0)
        throw std::runtime_error("JACK did not start the source " + portName);
}

JackMidiSource::~JackMidiSource() = default;

void JackMidiSource::play(const std::vector<unsigned char>& bytes)
{
    if (bytes.empty() || bytes.size() > maxMessageBytes)
        throw std::length_error("a MIDI source plays messages of 1 to 256 bytes");
    const std::lock_guard<std::mutex> guard(client_->lock);
    if (client_->pending.size() >= pendingLimit)
        throw std::length_error("the MIDI source's queue is full");
    client_->pending.push_back(bytes);
}

bool linkUp(JackMidiSource& source, std::uint8_t pingData, const std::function<int(std::uint8_t)>& receive)
{
    for (std::uint8_t seq = 0; seq < 100; ++seq) {
        source.play({pingStatus, pingData, seq});
        // Not a timing check: an unanswered ping is played again.
        const bool seen = waitUntil(
            [&] {
                for (int value = receive(pingData); value >= 0; value = receive(pingData))
                    if (value == seq)
                        return true;
                return false;
            },
            std::chrono::milliseconds(300));
        if (seen)
            return true;
    }
    return false;
}

void mapEnginePing(JOX::JOXMidiManager& engine, std::uint8_t pingData)
{
    engine.addParameterMapping(15, JOX::JOXMidiManager::CONTROL_CHANGE, pingData, pingElement, pingData, 99, 0);
}

bool linkEngine(JackMidiSource& source, JOX::JOXMidiManager& engine)
{
    return linkEngineCollecting(source, engine, nullptr);
}

std::vector<JOX::JOXMidiEvent> playThroughEngine(JackMidiSource& source,
                                                 const std::vector<std::vector<unsigned char>>& messages,
                                                 JOX::JOXMidiManager& engine)
{
    std::vector<JOX::JOXMidiEvent> events;
    for (int round = 0; round < 10 && events.empty(); ++round) {
        for (const auto& message : messages)
            source.play(message);
        if (!linkEngineCollecting(source, engine, &events))
            break;
    }
    return events;
}

} // namespace vexo::test

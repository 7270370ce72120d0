#include <test_support_jack/jack_midi.h>

#include <midi/jox_midi_manager.h>

#include <test_support/wait.h>

#include <rtmidi/RtMidi.h>

#include <unistd.h>

#include <chrono>
#include <deque>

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

JackMidiSource::JackMidiSource(const std::string& portName)
    : out_(std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, withProcessId("vexo-source")))
{
    out_->openVirtualPort(portName);
}

JackMidiSource::~JackMidiSource() = default;

void JackMidiSource::play(const std::vector<unsigned char>& bytes)
{
    std::vector<unsigned char> message = bytes;
    out_->sendMessage(&message);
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

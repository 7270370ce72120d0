/*
 * Reads MIDI input from real ports through RtMidi. Each port owns its client, and RtMidiError is
 * turned into MidiInputError throughout, so callers need not know the library.
 */
#include <midi/rtmidi_input_system.h>

#include "rtmidi_clients_p.h"

#include <utility>

namespace JOX {
namespace {

constexpr const char* inputPortName = "RtMidi Input";

class RtMidiInputPort : public IMidiInputPort {
public:
    explicit RtMidiInputPort(std::unique_ptr<RtMidiIn> client) : client_(std::move(client)) {}

    void takeMessage(std::vector<std::uint8_t>& bytes, double& stamp) override
    {
        try {
            std::vector<unsigned char> message;
            // Does not wait: with no message queued, RtMidi leaves the vector empty. The stamp is
            // the time in seconds since the previous message.
            stamp = client_->getMessage(&message);
            bytes.assign(message.begin(), message.end());
        } catch (const RtMidiError& error) {
            throw MidiInputError(error.getMessage());
        }
    }

private:
    std::unique_ptr<RtMidiIn> client_;
};

} // namespace

RtMidiInputSystem::RtMidiInputSystem(MidiApi api) : api_(api) {}

unsigned RtMidiInputSystem::portCount()
{
    try {
        // The client exists just for this count and is gone when the statement ends.
        return detail::makeInputClient(api_)->getPortCount();
    } catch (const RtMidiError& error) {
        throw MidiInputError(error.getMessage());
    }
}

std::unique_ptr<IMidiInputPort> RtMidiInputSystem::openPort(unsigned index)
{
    try {
        auto client = detail::makeInputClient(api_);
        client->openPort(index, inputPortName);
        // Drops SysEx, timing and active sensing messages, so takeMessage does not deliver them.
        client->ignoreTypes(true, true, true);
        return std::make_unique<RtMidiInputPort>(std::move(client));
    } catch (const RtMidiError& error) {
        throw MidiInputError(error.getMessage());
    }
}

} // namespace JOX

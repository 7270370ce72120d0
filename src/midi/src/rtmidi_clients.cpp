/*
 * Creates RtMidi input and output clients for the configured MIDI system through one shared
 * template, which adds a fallback to JACK for the automatic choice.
 */
#include "rtmidi_clients_p.h"

namespace JOX::detail {
namespace {

RtMidi::Api rtApiOf(MidiApi api)
{
    switch (api) {
    case MidiApi::Alsa:
        return RtMidi::LINUX_ALSA;
    case MidiApi::Jack:
        return RtMidi::UNIX_JACK;
    case MidiApi::Automatic:
        break;
    }
    return RtMidi::UNSPECIFIED;
}

template <typename Client>
std::unique_ptr<Client> makeClient(MidiApi api, const char* name)
{
    // A system chosen by name gets no fallback: its RtMidiError goes to the caller, so the user's
    // choice is not silently replaced by another.
    if (api != MidiApi::Automatic)
        return std::make_unique<Client>(rtApiOf(api), name);
    try {
        return std::make_unique<Client>(RtMidi::UNSPECIFIED, name);
    } catch (const RtMidiError&) {
        // RtMidi tries ALSA first and throws on a machine without a sequencer.
        return std::make_unique<Client>(RtMidi::UNIX_JACK, name);
    }
}

} // namespace

std::unique_ptr<RtMidiIn> makeInputClient(MidiApi api)
{
    return makeClient<RtMidiIn>(api, inputClientName);
}

std::unique_ptr<RtMidiOut> makeOutputClient(MidiApi api)
{
    return makeClient<RtMidiOut>(api, outputClientName);
}

} // namespace JOX::detail

/*
 * Lists the machine's MIDI port names and shortens them on request. The input and output listings
 * differ only in the client they make and in their Listing; both go through listPorts, which makes
 * the client and catches RtMidi's errors, and collectNames, which reads the names. The overloads
 * without an API look up the configured one first.
 */
#include <midi/jox_midi_helper.h>

#include "rtmidi_clients_p.h"

#include <core/logger/log.h>

#include <exception>
#include <memory>

namespace JOX {
namespace {

// What tells the two listings apart.
struct Listing {
    const char* portLabel;      // DEBUG line per port
    const char* noPortWarning;  // WARNING when there is none
    bool warnOnMidiChannel;     // the output listing has always warned on "jox_midi"
};

constexpr Listing inputListing{"MIDI port IN: ", "No MIDI ports IN available.", false};
constexpr Listing outputListing{"MIDI port OUT: ", "No MIDI ports OUT available.", true};

template <typename Client>
void collectNames(Client& client, const Listing& listing, bool stripNumbers, bool log,
                  std::vector<std::string>& names)
{
    const unsigned count = client.getPortCount();
    for (unsigned index = 0; index < count; ++index) {
        if (log)
            JOX_LOG_CHANNEL(LogChannel::Midi, LogLevel::Debug, listing.portLabel << client.getPortName(index));
        const std::string name = client.getPortName(index);
        names.push_back(stripNumbers ? JOXMidiHelper::stripPortNumber(name) : name);
    }
    if (count > 0)
        return;
    if (listing.warnOnMidiChannel)
        JOX_LOG_CHANNEL(LogChannel::Midi, LogLevel::Warning, listing.noPortWarning);
    else
        JOX_LOG(LogLevel::Warning, listing.noPortWarning);
}

// Takes a function that makes the client, not a finished client, so that an RtMidi error while the
// client is being made is caught here as well and gives an empty list.
template <typename MakeClient>
std::vector<std::string> listPorts(MakeClient makeClient, const Listing& listing, bool stripNumbers, bool log)
{
    // Declared outside the try block so that names read before an error are still returned.
    std::vector<std::string> names;
    try {
        auto client = makeClient();
        collectNames(*client, listing, stripNumbers, log, names);
    } catch (const RtMidiError& error) {
        JOX_LOG(LogLevel::Error, "Exception: " << error.getMessage());
    }
    return names;
}

} // namespace

std::vector<std::string> JOXMidiHelper::listInputPorts(bool stripNumbers, bool log)
{
    return listInputPorts(configuredMidiApi(), stripNumbers, log);
}

std::vector<std::string> JOXMidiHelper::listOutputPorts(bool stripNumbers, bool log)
{
    return listOutputPorts(configuredMidiApi(), stripNumbers, log);
}

std::vector<std::string> JOXMidiHelper::listInputPorts(MidiApi api, bool stripNumbers, bool log)
{
    return listPorts([api] { return detail::makeInputClient(api); }, inputListing, stripNumbers, log);
}

std::vector<std::string> JOXMidiHelper::listOutputPorts(MidiApi api, bool stripNumbers, bool log)
{
    return listPorts([api] { return detail::makeOutputClient(api); }, outputListing, stripNumbers, log);
}

// "Synth 2" becomes "Synth", and "Port-0 14:0" becomes "Port-0" because the conversion stops at
// the colon after 14. For "Main Out" std::stoi finds no digits and throws, so the name comes back
// whole; so does a name that ends in a blank or whose number is too large for an int.
std::string JOXMidiHelper::stripPortNumber(const std::string& name)
{
    const auto blank = name.rfind(' ');
    if (blank == std::string::npos)
        return name;
    try {
        // std::stoi's rules on purpose: blanks, a sign, digits that fit an
        // int; what follows the digits does not matter.
        static_cast<void>(std::stoi(name.substr(blank + 1)));
        return name.substr(0, blank);
    } catch (const std::exception& error) {
        JOX_LOG_CHANNEL(LogChannel::Midi, LogLevel::Info,
                        "Can't strip port value for: " << name << ", ex: " << error.what() << ", retValue: " << 0);
        return name;
    }
}

} // namespace JOX

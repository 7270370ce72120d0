/*
 * Turns the user's MIDI system setting into a MidiApi value, ignoring case and white space, so "
 * AL sa" is Alsa; empty or unknown text gives Automatic.
 */
#include <midi/midi_api.h>

#include <core/file/config_reader.h>

#include <algorithm>
#include <cctype>

namespace JOX {

MidiApi midiApiFromText(const std::string& text)
{
    std::string word;
    // The casts to unsigned char matter: isspace and tolower are undefined for negative char
    // values, which non-ASCII text can hold.
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (word == "alsa")
        return MidiApi::Alsa;
    if (word == "jack")
        return MidiApi::Jack;
    return MidiApi::Automatic;
}

MidiApi configuredMidiApi()
{
    return midiApiFromText(ConfigReader::getInstance()->getValue(midiApiSettingKey, false, ConfigSource::User));
}

} // namespace JOX

/*
 * Keeps 16-bit MIDI shortcut values in the user configuration and turns them into hex text. Reads
 * go through parseU16, which leaves 0 in its output when the stored text is no number, and the
 * text functions show 0 as OFF. Writes go out as decimal text through writeUserValue, which logs a
 * failed write and tells its caller nothing.
 */
#include <bridge/hui_keys.h>

#include <core/file/config_reader.h>
#include <core/logger/log.h>
#include <core/logger/log_levels.h>

#include <cctype>
#include <cstdio>
#include <limits>

namespace JOX {
namespace {

void writeUserValue(const char* key, long long value)
{
    if (!ConfigReader::getInstance()->setValue(key, std::to_string(value), ConfigSource::User))
        JOX_LOG(LogLevel::Error, "Could not write " << key);
}

} // namespace

// Leading blanks and one sign are accepted, and reading ends at the first character that is no
// digit, so "12abc" gives 12.
bool parseU16(const std::string& text, std::uint16_t& out)
{
    out = 0;
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    const std::size_t digitsFrom = at;
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        // Checked after each digit so that value cannot overflow. The limit is one above the int
        // maximum, which lets the magnitude of the int minimum through until the sign is applied.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (at == digitsFrom)
        return false;
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return false;
    // Keeps the low 16 bits: 65537 becomes 1 and -1 becomes 65535.
    out = static_cast<std::uint16_t>(static_cast<int>(value));
    return true;
}

bool readUserConfigU16(std::uint16_t& out, const std::string& key)
{
    return parseU16(ConfigReader::getInstance()->getValue(key, true, ConfigSource::User), out);
}

std::uint16_t getHuiServerMidiLearn()
{
    std::uint16_t value = 0;
    (void)readUserConfigU16(value, HuiKeys::midiLearn);
    return value;
}

void setHuiServerMidiLearn(int value) { writeUserValue(HuiKeys::midiLearn, value); }
void setHuiServerToggleMidi(std::uint16_t value) { writeUserValue(HuiKeys::dawToggle, value); }
void setCextServerToggleFunction(std::uint16_t value) { writeUserValue(HuiKeys::trimToggle, value); }

std::string midiShortcutText(std::uint16_t value)
{
    if (value == 0)
        return "OFF";
    char text[8];
    // 0x903C gives "90 3C" and 0x7F gives "7F".
    if (value > 255)
        std::snprintf(text, sizeof text, "%02X %02X", value >> 8, value & 0xFF);
    else
        std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

std::string getMidiShortcutText(const std::string& key)
{
    std::uint16_t value = 0;
    (void)readUserConfigU16(value, key);
    return midiShortcutText(value);
}

} // namespace JOX

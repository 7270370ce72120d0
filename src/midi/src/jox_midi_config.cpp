/*
 * Builds, validates, prints and compares the value that stands for one MIDI mapping. The
 * constructors store whatever they are given, so a mapping read from a file has to pass isValid
 * before it goes into the engine's table. The configuration type decides there which further
 * fields must be filled.
 */
#include <midi/jox_midi_config.h>

#include <sstream>
#include <utility>

namespace JOX {

JOXMidiConfig::JOXMidiConfig(std::string presetPath, std::uint8_t status, std::uint8_t data, std::uint16_t guiIndex)
    : presetPath_(std::move(presetPath)), configType_(typeWorkspace), guiIndex_(guiIndex), status_(status), data_(data)
{
}

JOXMidiConfig::JOXMidiConfig(std::uint32_t elementId, std::uint8_t parameterId, std::string presetPath, int mapping,
                             std::uint32_t configType, std::uint16_t guiIndex, std::uint8_t status, std::uint8_t data)
    : elementId_(elementId), parameterId_(parameterId), presetPath_(std::move(presetPath)), mapping_(mapping),
      configType_(configType), guiIndex_(guiIndex), status_(status), data_(data)
{
}

JOXMidiConfig JOXMidiConfig::parameter(std::uint32_t elementId, std::uint8_t parameterId, std::uint16_t guiIndex,
                                       std::uint8_t status, std::uint8_t data)
{
    return JOXMidiConfig(elementId, parameterId, std::string(), 0, typeParameter, guiIndex, status, data);
}

bool JOXMidiConfig::isValid() const
{
    // Both kinds need these fields. A line that gives neither channel nor message type has 255 for
    // both, and (255 << 4 | 255) cut to 8 bits is 255, so it fails here.
    if (status_ == 0 || status_ == 255 || guiIndex_ == noGuiIndex || data_ == noData)
        return false;
    if (configType_ == typeParameter)
        return elementId_ != noElement && parameterId_ != noParameter;
    if (configType_ == typeWorkspace)
        return !presetPath_.empty();
    return false;
}

std::string JOXMidiConfig::describe() const
{
    // The casts to unsigned make the 8-bit fields print as numbers; streamed as they are, they
    // would come out as characters.
    std::ostringstream text;
    // The labels are read by people comparing old logs: kept as they always were.
    text << "MIDI key: " << unsigned(status_) << ", dataType: " << unsigned(data_) << "eventType: " << configType_
         << ", parameterId: " << unsigned(parameterId_) << ", elementId: " << elementId_
         << ", presetPath: " << presetPath_ << ", mapping: " << mapping_;
    return text.str();
}

bool JOXMidiConfig::operator==(const JOXMidiConfig& other) const
{
    return elementId_ == other.elementId_ && parameterId_ == other.parameterId_ && presetPath_ == other.presetPath_ &&
           mapping_ == other.mapping_ && configType_ == other.configType_ && guiIndex_ == other.guiIndex_ &&
           status_ == other.status_ && data_ == other.data_;
}

} // namespace JOX

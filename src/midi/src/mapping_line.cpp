#include <midi/mapping_line.h>

#include <core/number_text.h>

#include <cstdint>
#include <limits>

namespace JOX::MidiMappingLine {
namespace {

// The fields as the line names them, before they become a mapping.
struct Fields {
    std::uint8_t channel = 255;
    std::uint8_t msgType = 255;
    std::uint8_t data = JOXMidiConfig::noData;
    std::uint32_t configType = JOXMidiConfig::typeNone;
    std::uint32_t elementId = JOXMidiConfig::noElement;
    std::uint16_t guiIndex = JOXMidiConfig::noGuiIndex;
    std::uint8_t parameterId = JOXMidiConfig::noParameter;
    std::string path;
};

// A number as the file has always been read: leading integer, no digits 0,
// then cut to the field's width (the low bits), so "256" on a byte is 0.
template <typename Int>
Int numberOf(std::string_view text)
{
    const auto range = NumberRange::of<std::int64_t>();
    return static_cast<Int>(clampLeadingInteger(text, range));
}

using Setter = void (*)(Fields&, std::string_view);

struct KeyEntry {
    std::string_view key;
    Setter set;
};

constexpr KeyEntry keys[] = {
    {"CHANNEL", [](Fields& f, std::string_view v) { f.channel = numberOf<std::uint8_t>(v); }},
    {"MSG_TYPE", [](Fields& f, std::string_view v) { f.msgType = numberOf<std::uint8_t>(v); }},
    {"DATA_TYPE", [](Fields& f, std::string_view v) { f.data = numberOf<std::uint8_t>(v); }},
    {"CONFIG_TYPE", [](Fields& f, std::string_view v) { f.configType = numberOf<std::uint32_t>(v); }},
    {"ELEMENT_ID", [](Fields& f, std::string_view v) { f.elementId = numberOf<std::uint32_t>(v); }},
    {"GUI_INDEX", [](Fields& f, std::string_view v) { f.guiIndex = numberOf<std::uint16_t>(v); }},
    {"PARAMETER_ID", [](Fields& f, std::string_view v) { f.parameterId = numberOf<std::uint8_t>(v); }},
    {"WORKSPACE_PATH", [](Fields& f, std::string_view v) { f.path.assign(v); }},
};

// One piece between separators; false when it is no KEY=VALUE pair.
bool applyPiece(std::string_view piece, Fields& fields)
{
    const auto equals = piece.find('=');
    if (equals == std::string_view::npos)
        return false;
    const std::string_view key = piece.substr(0, equals);
    const std::string_view value = piece.substr(equals + 1);
    if (value.empty())
        return true; // an empty value keeps the key's default
    for (const KeyEntry& entry : keys) {
        if (entry.key == key) {
            entry.set(fields, value);
            break;
        }
    }
    return true;
}

JOXMidiConfig mappingOf(const Fields& f)
{
    const auto status = static_cast<std::uint8_t>((f.msgType << 4) | f.channel);
    if (f.configType == JOXMidiConfig::typeParameter)
        return JOXMidiConfig::parameter(f.elementId, f.parameterId, f.guiIndex, status, f.data);
    return JOXMidiConfig(f.path, status, f.data, f.guiIndex);
}

} // namespace

Reading read(std::string_view line)
{
    Reading reading;
    Fields fields;
    // Every piece before a separator counts, an empty one too; the rest after
    // the last separator only when it is not empty.
    std::size_t start = 0;
    for (;;) {
        const auto at = line.find(separator, start);
        if (at == std::string_view::npos)
            break;
        if (!applyPiece(line.substr(start, at - start), fields))
            ++reading.malformedPieces;
        start = at + separator.size();
    }
    if (start < line.size() && !applyPiece(line.substr(start), fields))
        ++reading.malformedPieces;
    reading.mapping = mappingOf(fields);
    return reading;
}

std::string format(const JOXMidiConfig& m)
{
    std::string line;
    line.reserve(96 + m.getPresetPath().size());
    auto field = [&line](std::string_view key, const std::string& value, bool last) {
        line.append(key).append("=").append(value);
        if (!last)
            line.append(separator);
    };
    field("CHANNEL", std::to_string(m.getStatus() & 0x0F), false);
    field("MSG_TYPE", std::to_string(m.getStatus() >> 4), false);
    field("DATA_TYPE", std::to_string(m.getMidiData()), false);
    field("CONFIG_TYPE", std::to_string(m.getConfigType()), false);
    field("ELEMENT_ID", std::to_string(m.getElementId()), false);
    field("GUI_INDEX", std::to_string(m.getGuiIndex()), false);
    field("PARAMETER_ID", std::to_string(m.getParameterId()), false);
    field("WORKSPACE_PATH", m.getPresetPath(), true);
    return line;
}

} // namespace JOX::MidiMappingLine

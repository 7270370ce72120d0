// Lines of the MIDI mapping file from anywhere: reading one never fails, and
// a valid mapping it gives is written and read back unchanged (unless its
// session path holds the separator or a line break, which no line can carry).
#include <midi/mapping_line.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const JOX::MidiMappingLine::Reading reading = JOX::MidiMappingLine::read(line);
    const JOX::JOXMidiConfig& mapping = reading.mapping;
    if (reading.malformedPieces > size + 1)
        std::abort();
    if (!mapping.isValid())
        return 0;
    const std::string path = mapping.getPresetPath();
    if (path.find(JOX::MidiMappingLine::separator) != std::string::npos || path.find('\n') != std::string::npos)
        return 0;
    const JOX::MidiMappingLine::Reading again = JOX::MidiMappingLine::read(JOX::MidiMappingLine::format(mapping));
    if (again.malformedPieces != 0 || !(again.mapping == mapping))
        std::abort();
    return 0;
}

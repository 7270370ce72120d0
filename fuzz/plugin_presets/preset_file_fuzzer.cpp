// One preset file of arbitrary content through the three readers; every
// value read must be a finite normalized value.
#include <fuzz_support/fuzz_file.h>

#include <plugin_presets/preset_parser.h>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = vexo::fuzz::writeScratch(data, size, "preset.jxf");
    JOX::PresetInfo info;
    (void)JOX::PresetParser::readHeader(path, "Category", info);
    std::map<std::uint32_t, double> values;
    (void)JOX::PresetParser::readParameters(path, "Category", values);
    for (const auto& [id, value] : values)
        if (!std::isfinite(value) || value < 0.0 || value > 1.0)
            __builtin_trap();
    std::map<std::uint32_t, std::string> names;
    (void)JOX::PresetParser::readChannels(path, "Category", names);
    if (!names.empty() && names.rbegin()->first > JOX::PresetParser::maxChannelIndex)
        __builtin_trap();
    return 0;
}

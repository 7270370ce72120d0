// A preset hand-over file as the manager (or anything else) left it: never
// a crash or a hang, and what is accepted holds to the reader's promises.
#include <plugin_controller/calibration_presets.h>

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    JOX::CalibrationPreset preset;
    if (!JOX::parseCalibrationPreset(text, preset))
        return 0;
    // An accepted file names a preset, and its lines are lines: no line
    // break inside, nothing longer than the file.
    if (preset.name.empty() || preset.name.size() > size || preset.category.size() > size ||
        preset.name.find('\n') != std::string::npos || preset.category.find('\n') != std::string::npos ||
        size > JOX::MaxCalibrationPresetFileSize)
        std::abort();
    (void)JOX::isSafePresetPathPart(preset.category);
    (void)JOX::isSafePresetPathPart(preset.name);
    return 0;
}

#pragma once
// What hosts see of the product's plug-in classes: class ids per layout,
// category, the registered layout, VST2 id. Plain texts: the factory turns
// them into the format's identifiers (16 bytes in text order on Linux; the
// COM byte order of the Windows build does not apply here).

#include <cstdint>
#include <string>

namespace JOX {

/// The processor and controller class ids of one plug-in layout, 32
/// upper-case hexadecimal digits each; empty for a layout without classes.
struct MeldraClassIds {
    std::string processor;
    std::string controller;
};

/// The class ids of layout `pluginType` (0 Mono, 1 Stereo, 2 StereoSingle
/// (the Stereo ids), 4 QuadChannel (none), 5 Multichannel); empty for any
/// other code.
MeldraClassIds classIdsOf(int pluginType);

/// The Multichannel processor's class id.
std::string getProcessorClassId();
/// The Multichannel edit controller's class id.
std::string getControllerClassId();
/// The processor class's sub-category.
std::string getPluginCategory();

/// The one layout the library registers: Multichannel, 16 channels.
inline constexpr int RegisteredPluginType = 5;
/// The name both registered classes carry.
inline constexpr const char* RegisteredClassName = "vtMeldra_16";
/// The VST2 unique id "volo", first character in the most significant byte.
inline constexpr std::int32_t Vst2UniqueId = ('v' << 24) | ('o' << 16) | ('l' << 8) | 'o';

} // namespace JOX

#pragma once
// What hosts see of the product's plug-in classes: class ids, category,
// layout, VST2 id. Plain texts: the factory turns them into the format's
// identifiers.

#include <cstdint>
#include <string>

namespace JOX {

/// The audio processor's class id, 32 hexadecimal digits.
std::string getProcessorClassId();
/// The edit controller's class id, 32 hexadecimal digits.
std::string getControllerClassId();
/// The processor class's sub-category.
std::string getPluginCategory();

/// The layout the product registers for both classes (stereo single).
inline constexpr int RegisteredPluginType = 2;
/// The VST2 unique id "vtVe", first character in the most significant byte.
inline constexpr std::int32_t Vst2UniqueId = ('v' << 24) | ('t' << 16) | ('V' << 8) | 'e';

} // namespace JOX

#pragma once
// The VST3 classes of a plug-in build, as the product's plug-in factory
// makes them. No format header: the objects come back as FUnknown.

#include <array>
#include <cstdint>
#include <string>

namespace Steinberg {
class FUnknown;
class IPlugView;
namespace Vst {
class EditController;
}
} // namespace Steinberg

namespace JOX::Vst {

/// A new audio processor of the layout (0 Mono, 1 Stereo, 2 StereoSingle, 4
/// QuadChannel, 5 Multichannel) whose edit controller has the class id
/// `controllerClass` (32 hexadecimal digits). One reference, the caller's.
Steinberg::FUnknown* createProcessor(int pluginType, const std::string& controllerClass);

/// `createProcessor` with the controller's class id given as its 16 bytes
/// (as the product's factory registers it).
Steinberg::FUnknown* createProcessor(int pluginType, const std::array<std::uint8_t, 16>& controllerClass);

/// The product's editor for one opening of `controller` (the layout's
/// type given); null for none.
using EditorFactory = Steinberg::IPlugView* (*)(int pluginType, Steinberg::Vst::EditController* controller);

/// A new edit controller of the layout whose editor `makeEditor` builds
/// (none without). One reference, the caller's; null while the controller
/// core is incomplete.
Steinberg::FUnknown* createController(int pluginType, EditorFactory makeEditor = nullptr);

/// A class id from its 32-digit text in the layout of the class-id texts:
/// digits 1-8 a 32-bit value, 9-12 and 13-16 two 16-bit values, stored
/// little-endian in bytes 0-7; digits 17-32 bytes 8-15 in order. All zeros
/// for any text that is not 32 hexadecimal digits.
std::array<std::uint8_t, 16> fuidFromString(const std::string& text);

} // namespace JOX::Vst

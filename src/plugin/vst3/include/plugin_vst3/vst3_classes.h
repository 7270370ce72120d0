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
/// (none without). One reference, the caller's.
Steinberg::FUnknown* createController(int pluginType, EditorFactory makeEditor = nullptr);

/// A class id from its 32-digit text, the 16 bytes in text order: the
/// layout Linux hosts use, so they print and store the same 32 digits as the
/// text (the COM-compatible order is a Windows matter). All zeros for any
/// text that is not 32 hexadecimal digits.
std::array<std::uint8_t, 16> fuidFromString(const std::string& text);

} // namespace JOX::Vst

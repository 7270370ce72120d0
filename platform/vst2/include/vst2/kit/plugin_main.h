#pragma once
// The body of a bundle's VSTPluginMain: counts a module entry for each VST2
// instance (the module's set-up runs once per process) and the matching
// exit when the instance closes, so the process-wide objects live until the
// last instance is gone.

#include <vst2/aeffect.h>

#include <vst3/types.h>

namespace Steinberg {
class IPluginFactory;
}

namespace vst2 {

class Vst2Wrapper;
struct WrapperHooks;

/// Makes the product's wrapper of `componentClassId` of `factory` (see
/// Vst2Wrapper::setUp); null when it cannot.
using WrapperMaker = Vst2Wrapper* (*)(Steinberg::IPluginFactory* factory, const Steinberg::TUID componentClassId,
                                      int32_t uniqueId, HostCallback host, WrapperHooks hooks);

/// Asks the host for its version (0: no effect), enters the module, makes
/// the wrapper of `componentClassId` from the module's factory through
/// `make`. Null, with the entry undone, when anything fails.
AEffect* pluginMain(HostCallback host, const Steinberg::TUID componentClassId, int32_t uniqueId, WrapperMaker make);

} // namespace vst2

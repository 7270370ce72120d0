#pragma once
// The body of a bundle's VSTPluginMain: counts a module entry for each VST2
// instance (the module's set-up runs once per process) and the matching
// exit when the instance closes, so the process-wide objects live until the
// last instance is gone.

#include <vst2/aeffect.h>

#include <vst3/types.h>

namespace vst2 {

/// Asks the host for its version (0: no effect), enters the module, makes
/// the wrapper of `componentClassId` from the module's factory. Null, with
/// the entry undone, when anything fails. `refusedChunk` (may be null) hears
/// why a chunk from the host was refused, for the product's log.
AEffect* pluginMain(HostCallback host, const Steinberg::TUID componentClassId, int32_t uniqueId,
                    void (*refusedChunk)(const char* why) = nullptr);

} // namespace vst2

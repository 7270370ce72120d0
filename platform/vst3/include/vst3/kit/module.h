#pragma once
// The entry points of a bundle's shared object (ModuleEntry, ModuleExit,
// GetPluginFactory; module_entry.cpp in vexo_vst3_module) and the hooks
// every bundle supplies for them.

#include <vst3/iplugin_factory.h>

namespace Steinberg {
class CPluginFactory;
}

namespace Steinberg::Module {

// --- Supplied by each bundle (one definition each) ---

/// Builds the bundle's factory with its classes (one reference, which the
/// first GetPluginFactory hands to the host). Called under the module's
/// lock, again only after the previous factory was released.
CPluginFactory* createFactory();
/// Process-wide set-up, run by the ModuleEntry that takes the count from 0
/// to 1; its answer is ModuleEntry's.
bool initModule();
/// Process-wide tear-down, run by the ModuleExit that takes the count back
/// to 0; its answer is ModuleExit's.
bool deinitModule();

// --- Offered by the module ---

/// Counts one entry (ModuleEntry, or another format's main that shares the
/// module); the first runs initModule. Thread-safe.
bool enter(void* sharedLibraryHandle);
/// Counts one exit; the exit that takes the count to 0 runs deinitModule.
/// An exit without a matching entry changes nothing and answers false.
bool exit();
/// Entries not yet matched by an exit.
int32 entryCount();
/// The handle the host gave the first ModuleEntry (null before).
void* handle();

} // namespace Steinberg::Module

// The exports of a bundle's shared object. Linked (as objects) only into
// bundles; every other symbol of a bundle stays hidden.
#include <vst3/kit/module.h>
#include <vst3/kit/plugin_factory.h>

#include <mutex>

#define VEXO_VST3_EXPORT __attribute__((visibility("default")))

namespace Steinberg::Module {

namespace {

struct State {
    std::mutex mutex;
    int32 count = 0;
    void* handle = nullptr;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

bool enter(void* sharedLibraryHandle)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (++s.count != 1)
        return true;
    s.handle = sharedLibraryHandle;
    return initModule();
}

bool exit()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    // An exit without its entry would leave the count negative, and the
    // next entry would then skip the module's set-up: refuse it instead.
    if (s.count <= 0)
        return false;
    if (--s.count == 0)
        return deinitModule();
    return true;
}

int32 entryCount()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.count;
}

void* handle()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.handle;
}

} // namespace Steinberg::Module

extern "C" {

/// Linux hosts call this once after loading the shared object and before
/// anything else; the counterpart of a Windows module's InitDll.
VEXO_VST3_EXPORT bool ModuleEntry(void* sharedLibraryHandle)
{
    return Steinberg::Module::enter(sharedLibraryHandle);
}

/// Called before unloading; the counterpart of ExitDll.
VEXO_VST3_EXPORT bool ModuleExit()
{
    return Steinberg::Module::exit();
}

/// The module's class factory, one per process (each call adds a reference).
VEXO_VST3_EXPORT Steinberg::IPluginFactory* GetPluginFactory()
{
    return Steinberg::CPluginFactory::shared(&Steinberg::Module::createFactory);
}
}

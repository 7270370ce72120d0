// Linked (as objects) only into bundles that export VSTPluginMain: it uses
// the bundle's module entry counting and factory.
#include <vst2/kit/plugin_main.h>
#include <vst2/kit/vst2_wrapper.h>

#include <vst3/kit/module.h>
#include <vst3/kit/plugin_factory.h>

namespace vst2 {

namespace {

/// Undoes the instance's module entry when the host closes it.
void closed()
{
    Steinberg::Module::exit();
}

} // namespace

AEffect* pluginMain(HostCallback host, const Steinberg::TUID componentClassId, int32_t uniqueId, WrapperMaker make)
{
    if (make == nullptr || host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.f) == 0)
        return nullptr;
    if (!Steinberg::Module::enter(nullptr)) {
        Steinberg::Module::exit();
        return nullptr;
    }
    Steinberg::IPluginFactory* factory = Steinberg::CPluginFactory::shared(&Steinberg::Module::createFactory);
    Vst2Wrapper* wrapper = factory != nullptr ? make(factory, componentClassId, uniqueId, host, {&closed}) : nullptr;
    if (factory != nullptr)
        factory->release();
    if (wrapper == nullptr) {
        Steinberg::Module::exit();
        return nullptr;
    }
    return wrapper->effect();
}

} // namespace vst2

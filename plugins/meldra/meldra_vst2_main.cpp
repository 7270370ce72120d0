// The VST2 entry of the VST3-and-VST2 build: each instance is the product's
// VST2 wrapper of its Multichannel processor and counts as one module
// entry, so the product library ends only when the last instance of the
// process and the last VST3 user are gone.
#include <products_meldra/meldra_classes.h>

#include <plugin_vst2/vst2_adapter.h>

#include <vst2/kit/plugin_main.h>

#include <vst3/kit/fuid.h>

extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback host)
{
    Steinberg::FUID cid;
    cid.fromString(JOX::getProcessorClassId().c_str());
    return vst2::pluginMain(host, cid, JOX::Vst2UniqueId, &JOX::Vst::createVst2Wrapper);
}

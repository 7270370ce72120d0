// The test plug-in as a VST2 effect: the same shared object answers VST2
// hosts through the products' VST2 wrapper.
#include "pass_through_ids.h"

#include <plugin_vst2/vst2_adapter.h>

#include <vst2/kit/plugin_main.h>

#include <vst3/kit/fuid.h>

extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback host)
{
    Steinberg::FUID cid;
    cid.fromString(vexo::test::pass_through::kProcessorClassId);
    return vst2::pluginMain(host, cid, vexo::test::pass_through::kVst2UniqueId, &JOX::Vst::createVst2Wrapper);
}

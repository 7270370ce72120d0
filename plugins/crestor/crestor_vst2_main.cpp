// The VST2 entry of the VST3-and-VST2 build: each instance is the wrapper
// of the product's processor and counts as one module entry, so the product
// library ends only when the last instance of the process and the last VST3
// user are gone.
#include <products_crestor/crestor_classes.h>

#include <vst2/kit/plugin_main.h>

#include <vst3/kit/fuid.h>

#include <core/logger/log.h>

namespace {

/// A damaged chunk from the host changes nothing; the log says why.
void logRefusedChunk(const char* why)
{
    JOX_LOG(JOX::LogLevel::Error, "VST2 setChunk refused: " << why);
}

} // namespace

extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback host)
{
    Steinberg::FUID cid;
    cid.fromString(JOX::getProcessorClassId().c_str());
    return vst2::pluginMain(host, cid, JOX::Vst2UniqueId, &logRefusedChunk);
}

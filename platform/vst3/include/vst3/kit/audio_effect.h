#pragma once
// The audio-effect base: a component that also processes audio.

#include <vst3/iaudio_processor.h>
#include <vst3/kit/component.h>

namespace Steinberg::Vst {

class AudioEffect : public Component, public IAudioProcessor, public IProcessContextRequirements {
public:
    AudioEffect();

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }

    /// Sets the arrangements of the first numIns input and numOuts output
    /// buses; kResultFalse when the effect has fewer buses.
    tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                          int32 numOuts) override;
    tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
    /// 32-bit samples only.
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 PLUGIN_API getLatencySamples() override { return 0; }
    /// Refuses a sample size canProcessSampleSize refuses; else stores it.
    tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(TBool state) override;
    tresult PLUGIN_API process(ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override { return 0; }

    uint32 PLUGIN_API getProcessContextRequirements() override { return processContextRequirements_; }

    const ProcessSetup& getProcessSetup() const { return processSetup_; }

protected:
    ProcessSetup processSetup_;
    uint32 processContextRequirements_ = 0;
};

} // namespace Steinberg::Vst

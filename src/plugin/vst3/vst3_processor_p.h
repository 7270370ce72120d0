#pragma once
// The VST3 audio processor of a plug-in instance. Adapter .cpp files and
// this library's tests only: it includes the format kit.

#include <plugin_processor/processor_core.h>

#include <vst3/kit/audio_effect.h>

#include <mutex>

namespace JOX::Vst {

/// The audio-processor half: copies its main input to its main output and
/// does the unit work beside the audio path (`ProcessorCore`). Its buses
/// follow the layout code; it keeps no state of its own in the project.
/// Threads: as `ProcessorCore`; messages it sends leave from its messenger
/// thread.
class VST3ProcessorCon : public Steinberg::Vst::AudioEffect, private Processing::IProcessorPeer {
public:
    /// `controllerClass`: the edit controller's class id (32 hexadecimal
    /// digits, see `fuidFromString`).
    VST3ProcessorCon(int pluginType, const char* controllerClass = nullptr);
    ~VST3ProcessorCon() override;

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
    Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override { return 0; }
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override { return 0; }

    Processing::ProcessorCore& core() { return core_; }

private:
    void sendLinkedParam(std::uint32_t tag, float normalized) override;
    void sendSpectrum(std::uint64_t channel, const float* levels, std::uint64_t count) override;
    void addLayoutBuses();

    Processing::ProcessorCore core_;
    /// Held by the messenger while it sends and by `disconnect`, so that the
    /// peer is never released under a send.
    std::mutex sendMutex_;
};

} // namespace JOX::Vst

#pragma once
// The processor core's test build (servants, beans, peer), with the VST3
// process data of one call over the same buffers.

#include "../plugin_processor/processor_fixtures.h"

#include <vst3/iaudio_processor.h>

namespace vexo::test {

/// `AudioBlockBuffers` as a VST3 host hands them to the processor.
struct Vst3AudioBlock : AudioBlockBuffers {
    explicit Vst3AudioBlock(int samples, bool aux = false)
        : AudioBlockBuffers(samples, aux)
    {
        inputs[0].numChannels = 2;
        inputs[0].silenceFlags = 0;
        inputs[0].channelBuffers32 = inPtr;
        inputs[1].numChannels = 1;
        inputs[1].silenceFlags = 0;
        inputs[1].channelBuffers32 = auxPtr;
        outputs[0].numChannels = 2;
        outputs[0].silenceFlags = 0;
        outputs[0].channelBuffers32 = outPtr;
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = samples;
        data.numInputs = aux ? 2 : 1;
        data.numOutputs = 1;
        data.inputs = inputs;
        data.outputs = outputs;
        data.inputParameterChanges = nullptr;
        data.outputParameterChanges = nullptr;
        data.inputEvents = nullptr;
        data.outputEvents = nullptr;
        data.processContext = nullptr;
    }

    Steinberg::Vst::AudioBusBuffers inputs[2]{};
    Steinberg::Vst::AudioBusBuffers outputs[1]{};
    Steinberg::Vst::ProcessData data{};
};

} // namespace vexo::test

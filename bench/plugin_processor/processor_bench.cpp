// The audio processor's processing call on 512-sample stereo blocks, with
// the spectrum feed off and on (the frames go to the messenger thread).
#include <plugin_processor/processor_core.h>

#include <bench_support/allocation_counter.h>
#include <plugin_link/connect_plugin_servant.h>
#include <plugin_model/app_context.h>
#include <plugin_model/copy_factory.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_container.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace JOX;

// Refuses to open a connection and ignores the ids it is given, so no real link is set up behind
// the processor being timed.
class IdleServant : public IConnectPluginServant {
public:
    void initialize(IConnectionManager*) override {}
    void setId(std::uint32_t) override {}
    void setSlotId(std::uint8_t) override {}
    bool openConnection(std::uint32_t) override { return false; }
    bool closeConnection() override { return true; }
};

class IdleServantFactory : public IFactory<IConnectPluginServant> {
public:
    std::unique_ptr<IConnectPluginServant> create() override { return std::make_unique<IdleServant>(); }
};

// Takes the place of the host side: linked parameters are dropped and spectrum frames only
// counted. The count is atomic because frames arrive on the messenger thread while the benchmark
// thread reads the total.
class CountingPeer : public Processing::IProcessorPeer {
public:
    void sendLinkedParam(std::uint32_t, float) override {}
    void sendSpectrum(std::uint64_t, const float*, std::uint64_t) override { ++frames; }
    std::atomic<std::uint64_t> frames{0};
};

// Clears the context first because Google Benchmark may call the benchmark function several times,
// for each argument and while it searches for an iteration count.
void registerBeans()
{
    auto& beans = AppContext::get();
    beans.clear();
    auto prototype = std::make_unique<ParamContainer>(1);
    prototype->setParameterChannels(1);
    (void)prototype->setParameterConfig(0, DefaultParameterConfig(0, "Gain", "", true, 0, 0, 100, 0, 1, 0, 0, 100, 0, 1, true));
    prototype->sortParameters(false);
    prototype->setChannelCount(1);
    // The factory takes ownership of the prototype here, so its configuration, sorting and channel
    // count have to be finished before this line.
    beans.registerBean<IFactory<IParamContainer>>(
        BeanKeys::ParamContainer, std::make_unique<CopyFactory<IParamContainer, ParamContainer>>(std::move(prototype)));
    beans.registerBean<IFactory<IConnectPluginServant>>(BeanKeys::PluginServant,
                                                       std::make_unique<IdleServantFactory>());
}

void BM_Process512Stereo(benchmark::State& state)
{
    const bool spectrum = state.range(0) != 0;
    registerBeans();
    // Declared before the core, so it is destroyed after it and the pointer given to initialize
    // stays valid for the core's whole life.
    CountingPeer peer;
    Processing::ProcessorCore core(2, true);
    (void)core.initialize(&peer);
    core.setupProcessing(48000.0);
    core.onDrawEqPlot(spectrum ? 1.0 : 0.0);

    // At 48 kHz a block lasts 512 / 48000 s, about 10.67 ms, the real-time budget to hold the time
    // per iteration against.
    constexpr int samples = 512;
    std::vector<std::vector<float>> in(2, std::vector<float>(samples));
    std::vector<std::vector<float>> out(2, std::vector<float>(samples));
    // The phase step is 0.01 rad per sample on channel 0 and 0.02 on channel 1, about 76 Hz and
    // 153 Hz. The offset shifts the swing to between -0.49 and 0.51.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            in[c][i] = 0.5f * std::sin(0.01f * static_cast<float>(i * (c + 1))) + 0.01f;
    // These point into the vectors' storage, so the vectors must not be resized from here on.
    // Output has its own buffers, so processing does not write its result over the input samples.
    float* inPtr[2] = {in[0].data(), in[1].data()};
    float* outPtr[2] = {out[0].data(), out[1].data()};
    std::uint64_t inSilence = 0, outSilence = 0;
    const Processing::AudioBusView input{2, inPtr, &inSilence};
    const Processing::AudioBusView output{2, outPtr, &outSilence};
    Processing::ProcessBlock data;
    data.numSamples = samples;
    data.mainIn = &input;
    data.mainOut = &output;

    const std::size_t before = vexo::bench::allocationCount();
    for (auto _ : state) {
        core.process(data);
        benchmark::DoNotOptimize(out[1][samples - 1]);
    }
    vexo::bench::reportAllocations(state, before);
    core.terminate();
    // Totals over all iterations of the run, not per block; the core must still exist here, as its
    // outbox is read after terminate.
    state.counters["frames"] = static_cast<double>(peer.frames.load());
    state.counters["dropped"] = static_cast<double>(core.outbox().droppedFrames());
    AppContext::get().clear();
}
BENCHMARK(BM_Process512Stereo)->ArgName("spectrum")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();

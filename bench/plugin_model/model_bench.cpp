// Parameter model hot paths: a linked parameter change on a 16-channel unit
// and one spectrum frame.
#include <bench_support/allocation_counter.h>
#include <plugin_model/fft_calculator.h>
#include <plugin_model/param_container.h>
#include <plugin_model/param_linker_emb_wrapper.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace JOX;

// Sets up a container and its linker, or a spectrum calculator, outside the timed loops, then
// drives them one step per iteration. For linked changes, each new value goes to the linker, and
// the id/value map it fills is written back into the container. Allocation baselines are taken
// after set-up, so those reports cover only the loops.
constexpr std::uint8_t Channels = 16;
constexpr std::uint32_t LocalParams = 20;
constexpr std::uint8_t LinkModeParam = 13;
constexpr std::uint8_t GroupParam = 15;

/// A 16-channel product: 20 parameters per channel (unit range 0..255, two
/// of them 16-bit), with link-mode and group parameters.
std::unique_ptr<ParamContainer> sixteenChannelContainer()
{
    auto container = std::make_unique<ParamContainer>(1);
    container->setParameterChannels(Channels);
    for (std::uint32_t local = 0; local < LocalParams; ++local) {
        // The maximum fixes what a normalized value means: on the group parameter's range 0..8,
        // 1.0 / 8.0 is 1, while on the link mode's 0..3, 1.0 is 3.
        const double max = local == GroupParam ? 8 : local == LinkModeParam ? 3 : 255;
        DefaultParameterConfig d(0, "Param " + std::to_string(local), "", true, static_cast<std::int32_t>(local), 0, max,
                                 0, 1, 0, 0, max, 0, 1, true);
        if (local == 4 || local == 5)
            d.setWideValue();
        (void)container->setParameterConfig(local, d);
    }
    container->sortParameters(false);
    container->setChannelCount(Channels);
    return container;
}

std::unique_ptr<ParamLinkerEmbWrapper> linkerFor(const ParamContainer& container)
{
    // Every target gets the edited value itself, not an offset from its own, so linked channels
    // end up equal.
    auto absolute = [](const LinkedValuesRequest& request) {
        for (std::uint8_t i = 0; i < request.count; ++i)
            request.targets[i].value = request.value;
        return true;
    };
    // Accepts locals 0 to 11 only. The link-mode (13) and group (15) parameters are refused, while
    // the edited local 3 passes.
    auto kind = [](std::uint8_t local, std::uint32_t& k) {
        k = 3;
        return local < 12;
    };
    return std::make_unique<ParamLinkerEmbWrapper>(static_cast<std::int32_t>(container.channelBaseId(1)), Channels,
                                                   LinkModeParam, 255, GroupParam, 4, LocalParams, absolute, kind);
}

/// One parameter change as the controller applies it: ask the linker, then
/// write every linked value into the container.
void linkedChange(benchmark::State& state, bool wholeUnitGroup)
{
    auto container = sixteenChannelContainer();
    auto linker = linkerFor(*container);
    std::map<std::uint32_t, double> changes;
    bool handled = false;
    // Container and linker are both given each setting, the container first because the linker is
    // handed it in the same step. With pairs, only the even channels 0, 2, ... 14 are written.
    for (std::uint32_t c = 0; c < Channels; ++c) {
        const std::uint32_t groupId = container->channelBaseId(c) + GroupParam;
        const std::uint32_t linkId = container->channelBaseId(c) + LinkModeParam;
        if (wholeUnitGroup) {
            container->setParameterValue(groupId, 1.0 / 8.0); // everyone in group 1
            linker->applyUnitValue(groupId, 1.0 / 8.0, *container);
        } else if (c % 2 == 0) {
            container->setParameterValue(linkId, 1.0); // stereo pairs
            linker->applyUnitValue(linkId, 1.0, *container);
        }
    }
    // Channel 6 is even, so its own link mode is set in the pair case; local 3 is one the kind
    // callback accepts.
    const std::uint32_t edited = container->channelBaseId(6) + 3;
    double value = 0.0;
    std::size_t linked = 0;
    const std::size_t before = vexo::bench::allocationCount();
    for (auto _ : state) {
        // Steps by one 255th and wraps to 0, so no iteration repeats the previous value.
        value = value >= 1.0 ? 0.0 : value + 1.0 / 255.0;
        // Clearing a std::map frees its nodes, so ids inserted in the next change allocate again
        // and show up in the report.
        changes.clear();
        if (linker->processChange({.id = edited, .value = value}, *container, changes, nullptr, handled)) {
            // The edited id gets no separate write here: it is stored only if the linker put it in
            // the map.
            for (const auto& [id, v] : changes)
                container->setParameterValue(id, v);
        } else {
            container->setParameterValue(edited, value);
        }
        linked = changes.size();
        benchmark::DoNotOptimize(linked);
    }
    vexo::bench::reportAllocations(state, before);
    // This is the map size of the last iteration, not an average.
    state.counters["channels"] = static_cast<double>(linked);
}

void BM_LinkedChangeGroupOf16(benchmark::State& state)
{
    linkedChange(state, true);
}
BENCHMARK(BM_LinkedChangeGroupOf16);

void BM_LinkedChangeStereoPair(benchmark::State& state)
{
    linkedChange(state, false);
}
BENCHMARK(BM_LinkedChangeStereoPair);

/// One 1024-point spectrum: window, transform, levels, consumer.
void BM_SpectrumFrame(benchmark::State& state)
{
    FFTCalculator calculator;
    calculator.setEnabled(true);
    calculator.setUnitMode(0.0f);
    float sink = 0;
    // Summing one level gives the result a use; the consumer needs at least 65 levels per frame.
    calculator.setCallback([&](std::uint64_t, const float* levels, std::uint64_t) { sink += levels[64]; });
    std::vector<float> frame(FFTCalculator::FrameSize);
    // At 0.3 radians per sample the sine makes about 49 cycles in 1024 samples; the added 0.1
    // shifts it to roughly -0.4..0.6.
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = 0.5f * std::sin(0.3f * static_cast<float>(i)) + 0.1f;
    // One whole frame runs before the baseline, keeping the first-time work of processPending out
    // of the count.
    calculator.addSamples(0, frame.data(), frame.size());
    calculator.processPending(); // takes the consumer over
    const std::size_t before = vexo::bench::allocationCount();
    for (auto _ : state) {
        calculator.addSamples(0, frame.data(), frame.size());
        calculator.computeSpectrum(0);
    }
    benchmark::DoNotOptimize(sink);
    vexo::bench::reportAllocations(state, before);
}
BENCHMARK(BM_SpectrumFrame);

// Times the bare transform, without the sample feeding and callback of the spectrum frame. Only a
// pointer is passed, so the buffer must hold all 1024 points.
void BM_FFT1024(benchmark::State& state)
{
    std::vector<std::complex<float>> data(1024);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = {std::sin(0.1f * static_cast<float>(i)), 0.0f};
    for (auto _ : state) {
        FFTCalculator::fft1024(data.data());
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_FFT1024);

} // namespace

BENCHMARK_MAIN();

// Unit link hot paths: a channel's parameters read from the container as
// change records and packed for the unit's list writes.
#include <bench_support/allocation_counter.h>
#include <plugin_link/packed_param_changes.h>
#include <plugin_model/param_container.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace JOX;

constexpr std::uint8_t Channels = 16;
constexpr std::uint32_t LocalParams = 20;

/// A 16-channel product as the unit link sees it: 20 parameters per channel
/// with unit range 0..255, the fifth and sixth of them 16-bit.
std::unique_ptr<ParamContainer> sixteenChannelContainer()
{
    auto container = std::make_unique<ParamContainer>(1);
    container->setParameterChannels(Channels);
    for (std::uint32_t local = 0; local < LocalParams; ++local) {
        auto d = DefaultParameterConfig(0, "P" + std::to_string(local), "", true, static_cast<std::int32_t>(local), 0,
                                        255, 0, 1, 0, 0, 255, 0, 1, true);
        if (local == 4 || local == 5)
            d.setWideValue();
        (void)container->setParameterConfig(local, std::move(d));
    }
    container->sortParameters(false);
    container->setChannelCount(Channels);
    return container;
}

/// A channel's parameters as change records, packed for the unit's list
/// writes, with the records and the packing buffers reused.
void BM_PackChannelReused(benchmark::State& state)
{
    auto container = sixteenChannelContainer();
    std::vector<ParamChangeBean> beans;
    PackedParamChanges packed;
    std::uint32_t channel = 0;
    container->getCurrentChannelParamChangeBeans(channel, beans);
    (void)packParamChanges(beans, packed);
    const std::size_t before = vexo::bench::allocationCount();
    for (auto _ : state) {
        channel = (channel + 1) % Channels;
        container->getCurrentChannelParamChangeBeans(channel, beans);
        const bool ok = packParamChanges(beans, packed);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(packed.bytes.data());
    }
    vexo::bench::reportAllocations(state, before);
    state.counters["records"] = static_cast<double>(beans.size());
}
BENCHMARK(BM_PackChannelReused);

/// The same through the interface that returns a new record list.
void BM_PackChannelFreshList(benchmark::State& state)
{
    auto container = sixteenChannelContainer();
    PackedParamChanges packed;
    std::uint32_t channel = 0;
    (void)packParamChanges(container->getCurrentChannelParamChangeBeans(channel), packed);
    const std::size_t before = vexo::bench::allocationCount();
    for (auto _ : state) {
        channel = (channel + 1) % Channels;
        const auto beans = container->getCurrentChannelParamChangeBeans(channel);
        const bool ok = packParamChanges(beans, packed);
        benchmark::DoNotOptimize(ok);
    }
    vexo::bench::reportAllocations(state, before);
}
BENCHMARK(BM_PackChannelFreshList);

} // namespace

BENCHMARK_MAIN();

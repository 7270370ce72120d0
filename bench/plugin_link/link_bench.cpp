// Unit link hot paths: a channel's parameters read from the container as
// change records and packed for the unit's list writes; a host's change that
// links sixteen channels, from the linker to the unit frames.
#include <bench_support/allocation_counter.h>
#include <plugin_link/packed_param_changes.h>
#include <plugin_model/param_container.h>
#include <plugin_model/param_linker_emb_wrapper.h>
#include <unit/param_change_msg.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace JOX;

constexpr std::uint8_t Channels = 16;
constexpr std::uint32_t LocalParams = 20;
constexpr std::uint32_t GroupParam = 15;

/// A 16-channel product as the unit link sees it: 20 parameters per channel
/// with unit range 0..255 (the group parameter 0..8), the fifth and sixth of
/// them 16-bit.
std::unique_ptr<ParamContainer> sixteenChannelContainer()
{
    auto container = std::make_unique<ParamContainer>(1);
    container->setParameterChannels(Channels);
    for (std::uint32_t local = 0; local < LocalParams; ++local) {
        const double max = local == GroupParam ? 8 : 255;
        auto d = DefaultParameterConfig(0, "P" + std::to_string(local), "", true, static_cast<std::int32_t>(local), 0,
                                        max, 0, 1, 0, 0, max, 0, 1, true);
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

/// A host's change of one parameter with every channel in one group: the
/// linker lists the sixteen changes into a reused result, the container
/// stores them, and each channel's record is read, packed and sent as a
/// parameter-change frame, every list reused.
void BM_HostChangeToSixteenChannels(benchmark::State& state)
{
    auto container = sixteenChannelContainer();
    ParamLinkerEmbWrapper linker(
        static_cast<std::int32_t>(container->channelBaseId(1)), Channels, ParamLinkerEmbWrapper::NoParam,
        ParamLinkerEmbWrapper::NoParam, static_cast<std::uint8_t>(GroupParam), 4, LocalParams,
        [](const LinkedValuesRequest& request) {
            for (std::uint8_t i = 0; i < request.count; ++i)
                request.targets[i].value = request.value;
            return true;
        },
        [](std::uint8_t local, std::uint32_t& kind) {
            kind = 3;
            return local < 12;
        });
    for (std::uint32_t c = 0; c < Channels; ++c) {
        const std::uint32_t groupId = container->channelBaseId(c) + GroupParam;
        container->setParameterValue(groupId, 1.0 / 8.0);
        linker.applyUnitValue(groupId, 1.0 / 8.0, *container);
    }
    LinkedChanges changes;
    std::vector<ParamChangeBean> records;
    PackedParamChanges packed;
    const std::uint32_t edited = container->channelBaseId(6) + 3;
    std::size_t frames = 0;
    auto change = [&](double value) {
        changes.clear();
        bool handled = false;
        if (!linker.processChange({.id = edited, .value = value}, *container, changes, nullptr, handled))
            return;
        for (const auto& [id, v] : changes)
            container->setParameterValue(id, v);
        for (std::uint32_t channel = 0; channel < Channels; ++channel) {
            container->getParamChangeBeans(changes, channel, records);
            if (!packParamChanges(records, packed))
                continue;
            for (std::size_t i = 0; i < packed.bytes.size(); i += 2) {
                ParamChangeMsg message(0xFFFC, 1000 + channel, packed.bytes[i], packed.bytes[i + 1]);
                std::uint32_t size = 0;
                const FramePtr frame = message.serialize(size);
                benchmark::DoNotOptimize(frame.get());
                ++frames;
            }
        }
    };
    change(0.5); // gives every reused list its room
    double value = 0.0;
    frames = 0;
    const std::size_t before = vexo::bench::allocationCount();
    for (auto _ : state) {
        value = value >= 1.0 ? 0.0 : value + 1.0 / 255.0;
        change(value);
    }
    vexo::bench::reportAllocations(state, before);
    state.counters["frames/op"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HostChangeToSixteenChannels);

} // namespace

BENCHMARK_MAIN();

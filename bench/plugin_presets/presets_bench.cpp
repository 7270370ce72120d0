// The plug-in state chunk of a 16-channel unit: saving it (as a host does on
// every project save) into a reused vector and into a host's fixed chunk
// buffer, loading it (on every project open) and the size query that a fixed
// chunk buffer asks before a save. Argument: config banks. Each reports the
// chunk bytes per second and the allocations per operation; saves and loads
// are counted after one warm-up of each, as a host saves and restores again
// and again. The anchors, in the same run: a plain loop that writes as many
// (id, value) entries big-endian as the chunk holds, from arrays, and one
// that reads them back; the ratios are printed at the end from the medians.
#include <bench_support/allocation_counter.h>
#include <bench_support/median_reporter.h>
#include <plugin_model/param_container.h>
#include <plugin_presets/memory_preset_manager.h>

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace JOX;

constexpr std::uint32_t Channels = 16;
constexpr std::uint32_t LocalParams = 40;

/// 40 parameters per channel (unit range 0..255), every value away from its
/// default in every bank and configuration, named channels and presets.
std::unique_ptr<ParamContainer> sixteenChannelUnit(std::uint32_t banks)
{
    auto container = std::make_unique<ParamContainer>(banks);
    container->setParameterChannels(Channels);
    for (std::uint32_t local = 0; local < LocalParams; ++local)
        (void)container->setParameterConfig(
            local, DefaultParameterConfig(0, "Param " + std::to_string(local), "", true, static_cast<std::int32_t>(local),
                                          0, 255, 0, 1, 0, 0, 255, 0, 1, true));
    container->sortParameters(false);
    container->setChannelCount(Channels);
    for (std::uint32_t b = 0; b < banks; ++b)
        for (std::uint8_t c = 0; c < 3; ++c) {
            for (const std::uint32_t id : container->getParameterIds())
                container->setBankValue(static_cast<std::uint8_t>(b), c, id, ((id * 7 + b * 3 + c) % 255 + 1) / 255.0);
            container->setPresetInfo(static_cast<std::uint8_t>(b), c, "Preset " + std::to_string(c), "Mixing");
        }
    for (std::uint32_t k = 0; k < Channels; ++k)
        container->setChannelName(k, "Channel " + std::to_string(k + 1));
    return container;
}

void BM_SaveChunk(benchmark::State& state)
{
    const auto container = sixteenChannelUnit(static_cast<std::uint32_t>(state.range(0)));
    MemoryPresetManager manager;
    std::vector<std::uint8_t> chunk;
    if (!manager.saveTo(container.get(), chunk))
        state.SkipWithError("save failed");
    const std::size_t before = vexo::bench::allocationCount();
    for (auto _ : state) {
        if (!manager.saveTo(container.get(), chunk))
            state.SkipWithError("save failed");
        benchmark::DoNotOptimize(chunk.data());
    }
    vexo::bench::reportAllocations(state, before);
    state.counters["chunk bytes"] = static_cast<double>(chunk.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunk.size()));
}

void BM_SaveChunkFixedBuffer(benchmark::State& state)
{
    const auto container = sixteenChannelUnit(static_cast<std::uint32_t>(state.range(0)));
    // A manager bounded like a host's fixed chunk buffer, holding the bytes.
    MemoryPresetManager manager(std::size_t{1} << 20);
    if (!manager.savePreset(container.get()))
        state.SkipWithError("save failed");
    const std::size_t before = vexo::bench::allocationCount();
    for (auto _ : state) {
        manager.clear();
        if (!manager.savePreset(container.get()))
            state.SkipWithError("save failed");
    }
    vexo::bench::reportAllocations(state, before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * manager.written().size()));
}

void BM_LoadChunk(benchmark::State& state)
{
    const auto source = sixteenChannelUnit(static_cast<std::uint32_t>(state.range(0)));
    MemoryPresetManager manager;
    std::vector<std::uint8_t> chunk;
    if (!manager.saveTo(source.get(), chunk))
        state.SkipWithError("save failed");
    const auto target = sixteenChannelUnit(static_cast<std::uint32_t>(state.range(0)));
    if (!manager.loadFrom(target.get(), chunk))
        state.SkipWithError("load failed");
    const std::size_t before = vexo::bench::allocationCount();
    for (auto _ : state) {
        if (!manager.loadFrom(target.get(), chunk))
            state.SkipWithError("load failed");
    }
    vexo::bench::reportAllocations(state, before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunk.size()));
}

void BM_ChunkSize(benchmark::State& state)
{
    const auto container = sixteenChannelUnit(static_cast<std::uint32_t>(state.range(0)));
    MemoryPresetManager manager;
    std::uint32_t size = manager.chunkSize(container.get());
    const std::size_t before = vexo::bench::allocationCount();
    for (auto _ : state) {
        size = manager.chunkSize(container.get());
        benchmark::DoNotOptimize(size);
    }
    vexo::bench::reportAllocations(state, before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

/// The entries of a chunk of `banks` banks: its bytes over twelve.
std::size_t entriesOfChunk(std::uint32_t banks)
{
    const auto container = sixteenChannelUnit(banks);
    MemoryPresetManager manager;
    std::vector<std::uint8_t> chunk;
    (void)manager.saveTo(container.get(), chunk);
    return chunk.size() / 12;
}

void BM_PlainEntryWrites(benchmark::State& state)
{
    const std::size_t count = entriesOfChunk(static_cast<std::uint32_t>(state.range(0)));
    std::vector<std::uint32_t> ids(count);
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        ids[i] = static_cast<std::uint32_t>(i);
        values[i] = static_cast<double>(i % 255);
    }
    std::vector<std::uint8_t> bytes(count * 12);
    for (auto _ : state) {
        std::uint8_t* out = bytes.data();
        for (std::size_t i = 0; i < count; ++i, out += 12) {
            const std::uint32_t id = __builtin_bswap32(ids[i]);
            const std::uint64_t value = __builtin_bswap64(std::bit_cast<std::uint64_t>(values[i]));
            std::memcpy(out, &id, 4);
            std::memcpy(out + 4, &value, 8);
        }
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_PlainEntryReads(benchmark::State& state)
{
    const std::size_t count = entriesOfChunk(static_cast<std::uint32_t>(state.range(0)));
    std::vector<std::uint8_t> bytes(count * 12, 0x3F);
    std::vector<std::uint32_t> ids(count);
    std::vector<double> values(count);
    for (auto _ : state) {
        const std::uint8_t* in = bytes.data();
        for (std::size_t i = 0; i < count; ++i, in += 12) {
            std::uint32_t id = 0;
            std::uint64_t value = 0;
            std::memcpy(&id, in, 4);
            std::memcpy(&value, in + 4, 8);
            ids[i] = __builtin_bswap32(id);
            values[i] = std::bit_cast<double>(__builtin_bswap64(value));
        }
        benchmark::DoNotOptimize(ids.data());
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_SaveChunk)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveChunkFixedBuffer)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadChunk)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChunkSize)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainEntryWrites)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainEntryReads)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    vexo::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* banks : {"1", "8"}) {
        const std::string arg = std::string("/") + banks;
        const double writes = reporter.median("BM_PlainEntryWrites" + arg);
        const double reads = reporter.median("BM_PlainEntryReads" + arg);
        for (const char* save : {"BM_SaveChunk", "BM_SaveChunkFixedBuffer", "BM_ChunkSize"})
            if (const double t = reporter.median(save + arg); t > 0 && writes > 0)
                std::printf("%s%s: %.1f us, plain entry writes %.1f us, ratio %.2f\n", save, arg.c_str(), t, writes,
                            t / writes);
        if (const double t = reporter.median("BM_LoadChunk" + arg); t > 0 && reads > 0)
            std::printf("BM_LoadChunk%s: %.1f us, plain entry reads %.1f us, ratio %.2f\n", arg.c_str(), t, reads,
                        t / reads);
    }
    return 0;
}

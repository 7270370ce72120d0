// Preparing an image for writing in the largest memory map (128 MiB + 1
// cells): a small firmware at the start of the map, the pages that hold data
// padded (what the writer does before it sends) and the data range found.
// Both walk the image; their cost should follow the data, not the map.
#include <test_support/image_files.h>

#include "image/dfu_buffer_writer_p.h"
#include "flip/dfu_proxy_writer_p.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

constexpr std::uint32_t mapCells = 0x8000001;
constexpr std::uint32_t pageSize = 512;

std::string firmwareText(std::int64_t bytes)
{
    return vexo::test::makeHex(vexo::test::patternBytes(static_cast<std::size_t>(bytes), 11), 0);
}

bool loadImage(JOX::DFUBufferWriter& image, const std::string& text)
{
    return image.init(mapCells, pageSize) && image.loadHexText(text, 0, false);
}

// The search for the data range on a loaded image.
void FindDataRange(benchmark::State& state)
{
    const std::string text = firmwareText(state.range(0));
    JOX::DFUBufferWriter image;
    if (!loadImage(image, text)) {
        state.SkipWithError("load failed");
        return;
    }
    for (auto _ : state) {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        benchmark::DoNotOptimize(image.findDataRange(first, last));
        benchmark::DoNotOptimize(last);
    }
}
BENCHMARK(FindDataRange)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A fresh image each time (allocation and load not timed), then the padding
// of its pages and the range search, as the writer does before it sends.
void PrepareForWrite(benchmark::State& state)
{
    const std::string text = firmwareText(state.range(0));
    for (auto _ : state) {
        JOX::DFUBufferWriter image;
        if (!loadImage(image, text)) {
            state.SkipWithError("load failed");
            break;
        }
        image.allowedLast = mapCells - 1;
        const auto start = std::chrono::steady_clock::now();
        JOX::DFUProxyWriter writer(image);
        writer.initBuffer();
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        benchmark::DoNotOptimize(image.findDataRange(first, last));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(PrepareForWrite)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();

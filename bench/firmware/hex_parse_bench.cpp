// Reading a 1 MiB firmware image from Intel HEX: the library's loader from
// the file and from memory, side by side with binutils' objcopy converting
// the same file to binary in the same run. Rates are wall-clock (objcopy works
// in a child process); the end prints the loader's speed as a multiple of
// objcopy's (medians over the repetitions, however the run is reported).
#include <test_support/image_files.h>

#include <bench_support/median_reporter.h>
#include <bench_support/temp_data_folder.h>

#include "image/dfu_buffer_writer_p.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t imageSize = 1u << 20;

struct Files {
    std::string folder;
    std::string hex;
    std::string hexText;
    std::string binaryOut;
};

Files files;

bool prepare()
{
    files.folder = vexo::bench::makeTempDataFolder();
    if (files.folder.empty())
        return false;
    const std::string binary = files.folder + "image.bin";
    files.hex = files.folder + "image.hex";
    files.binaryOut = files.folder + "back.bin";
    try {
        vexo::test::writeBinaryFile(binary, vexo::test::patternBytes(imageSize, 7));
    } catch (const std::exception&) {
        return false;
    }
    if (!vexo::test::runObjcopy({"-I", "binary", "-O", "ihex", binary, files.hex}))
        return false;
    std::ifstream in(files.hex, std::ios::binary);
    files.hexText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !files.hexText.empty();
}

void LoadHexFile(benchmark::State& state)
{
    for (auto _ : state) {
        JOX::DFUBufferWriter image;
        if (!image.init(imageSize, 512) || !image.loadHexFile(files.hex, 0, false)) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(image.cell(imageSize - 1));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.hexText.size()));
}
BENCHMARK(LoadHexFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadHexText(benchmark::State& state)
{
    for (auto _ : state) {
        JOX::DFUBufferWriter image;
        if (!image.init(imageSize, 512) || !image.loadHexText(files.hexText, 0, false)) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(image.cell(imageSize - 1));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.hexText.size()));
}
BENCHMARK(LoadHexText)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file through objcopy (a process start included, as a user runs it).
void ObjcopyHexToBinary(benchmark::State& state)
{
    for (auto _ : state) {
        if (!vexo::test::runObjcopy({"-I", "ihex", "-O", "binary", files.hex, files.binaryOut})) {
            state.SkipWithError("objcopy failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.hexText.size()));
}
BENCHMARK(ObjcopyHexToBinary)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!prepare()) {
        std::fprintf(stderr, "cannot prepare the HEX file (objcopy missing?)\n");
        return 1;
    }
    std::printf("Intel HEX file of a %u-byte image: %zu bytes\n", imageSize, files.hexText.size());
    vexo::bench::MedianReporter reporter("bytes_per_second");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double objcopy = reporter.median("ObjcopyHexToBinary");
    for (const char* name : {"LoadHexFile", "LoadHexText"}) {
        const double rate = reporter.median(name);
        if (rate > 0 && objcopy > 0)
            std::printf("%s: %.1f MB/s, objcopy %.1f MB/s, ratio %.2f\n", name, rate / 1e6, objcopy / 1e6,
                        rate / objcopy);
    }
    std::error_code error;
    fs::remove_all(files.folder, error);
    return 0;
}

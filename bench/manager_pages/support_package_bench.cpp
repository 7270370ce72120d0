// The support package step on the UI thread with its progress dialogs in
// direct mode: a data folder holding 100 MiB of logs (ten rotated files of
// 10 MiB) beside a small configuration and queue, copied to the staging
// folder, packed into a ZIP archive and removed again; and the packing
// alone. Needs a display (tests/support/with_xvfb.sh).
#include "wx_bench.h"

#include <manager_pages/support_package.h>

#include <core/core_startup.h>
#include <core/data_folder.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t logFiles = 10;
constexpr std::size_t logFileBytes = 10u << 20;

/// Log lines as the program writes them: time stamp, level, source place,
/// text and thread mark, with changing numbers.
void writeLogFile(const std::string& path, std::size_t bytes, unsigned seed)
{
    std::ofstream out(path, std::ios::binary);
    std::size_t written = 0;
    char line[256];
    for (unsigned i = 0; written < bytes; ++i) {
        const unsigned x = (i * 2654435761u) ^ seed;
        const int n = std::snprintf(line, sizeof line,
                                    "%02u/%02u/2024 %02u:%02u:%02u.%06u INFO_LEVEL    unit_link.cpp:%-5u "
                                    "Parameter %u of unit %u set to %u (seq %u)  (%08x)\r\n",
                                    1 + x % 28, 1 + x % 12, x % 24, x % 60, (x >> 3) % 60, x % 1000000, 100 + x % 900,
                                    x % 512, 1000 + x % 40, x % 65536, i % 256, x);
        out.write(line, n);
        written += static_cast<std::size_t>(n);
    }
}

const std::string& dataFolder()
{
    static const std::string folder = [] {
        const std::string path = (fs::temp_directory_path() / "vexo-bench-support-package").string() + "/";
        fs::remove_all(path);
        std::string error;
        ::setenv("VEXO_DATA_DIR", path.c_str(), 1);
        if (!JOX::prepareDataFolder(path, error))
            std::fprintf(stderr, "data folder: %s\n", error.c_str());
        for (std::size_t i = 0; i < logFiles; ++i)
            writeLogFile(path + "logs/jox_sa_" + std::to_string(i) + ".log", logFileBytes, static_cast<unsigned>(i));
        std::ofstream(path + "queues/pending.dat") << std::string(4096, 'q');
        return path;
    }();
    return folder;
}

void SupportPackage100MiBOfLogs(benchmark::State& state)
{
    const std::string folder = dataFolder();
    const std::string archive = folder + "package.zip";
    long long id = 17000000000000000;
    for (auto _ : state) {
        if (!JOX::buildSupportPackage(nullptr, std::to_string(++id), archive, nullptr)) {
            state.SkipWithError("the package step failed");
            break;
        }
    }
    state.counters["archive MiB"] = static_cast<double>(fs::file_size(archive)) / (1 << 20);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * logFiles * logFileBytes));
}
BENCHMARK(SupportPackage100MiBOfLogs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void ZipOnly100MiBOfLogs(benchmark::State& state)
{
    const std::string folder = dataFolder();
    const std::string archive = folder + "logs-only.zip";
    for (auto _ : state) {
        if (!JOX::zipDirectory(nullptr, folder + "logs", archive)) {
            state.SkipWithError("packing failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * logFiles * logFileBytes));
}
BENCHMARK(ZipOnly100MiBOfLogs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const int result = vexo::bench::runWxBenchmarks(argc, argv);
    if (result == 0)
        fs::remove_all(dataFolder());
    return result;
}

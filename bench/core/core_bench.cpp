// Core services: the cost of a disabled log call as callers make it, lines
// written per second and allocations per line (next to the cost of the bare
// write(2) that each line must make), and loading a large deployment
// description with the newest-firmware search. Runs in a fresh data folder
// below $TMPDIR.
#include <core/data_folder.h>
#include <core/file/deployment_config.h>
#include <core/file/path_manager.h>
#include <core/jox_config_manager.h>
#include <core/logger/log.h>

#include <benchmark/benchmark.h>

#include <bench_support/allocation_counter.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string dataFolder;

void DisabledLogCall(benchmark::State& state)
{
    const std::size_t before = vexo::bench::allocationCount();
    for (auto _ : state)
        JOX_LOG(JOX::LogLevel::Trace, "value " << state.iterations() << " of " << 3.5);
    vexo::bench::reportAllocations(state, before);
}
BENCHMARK(DisabledLogCall);

void DisabledChannelCall(benchmark::State& state)
{
    for (auto _ : state)
        JOX_LOG_CHANNEL(JOX::LogChannel::Midi, JOX::LogLevel::Trace, "value " << state.iterations());
}
BENCHMARK(DisabledChannelCall);

// Allocations of all threads during the timed loop, per line: the threads
// start and finish the loop together, and thread 0 reads the counter before
// and after it.
class AllocationsPerItem {
public:
    explicit AllocationsPerItem(const benchmark::State& state)
        : measuring_(state.thread_index() == 0), before_(measuring_ ? vexo::bench::allocationCount() : 0)
    {
    }
    void report(benchmark::State& state) const
    {
        if (measuring_)
            state.counters["allocs/op"] = benchmark::Counter(
                static_cast<double>(vexo::bench::allocationCount() - before_), benchmark::Counter::kAvgIterations);
    }

private:
    bool measuring_;
    std::size_t before_;
};

void EnabledLineToFile(benchmark::State& state)
{
    const AllocationsPerItem allocations(state);
    for (auto _ : state)
        JOX_LOG(JOX::LogLevel::Info, "benchmark line with a value " << 42 << " and some more text to write");
    state.SetItemsProcessed(state.iterations());
    allocations.report(state);
}
BENCHMARK(EnabledLineToFile)->Threads(1)->Threads(4)->UseRealTime();

int floorFile = -1;

// The floor under EnabledLineToFile: one write(2) of a record as long as its
// lines, to a file opened for appending, and nothing else.
void WriteSyscallFloor(benchmark::State& state)
{
    const std::string record = std::string(139, 'w') + '\n';
    for (auto _ : state)
        benchmark::DoNotOptimize(::write(floorFile, record.data(), record.size()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WriteSyscallFloor)->Threads(1)->Threads(4)->UseRealTime();

void writeDeploymentFixture(int units, int firmwareFiles)
{
    fs::create_directories(dataFolder + "deploy/config");
    fs::create_directories(dataFolder + "hw");
    for (int file = 0; file < 10; ++file) {
        std::ofstream out(dataFolder + "deploy/config/vendor" + std::to_string(file) + ".xml");
        out << "<vexo-vendor-config version=\"1\"><vendor id=\"" << (file + 2) << "\" name=\"v" << file
            << "\"><versions><vexo-host major=\"19\" minor=\"0\" build=\"*\">";
        for (int u = 0; u < units / 10; ++u)
            out << "<unit hw-type=\"" << u << "\" hw-version=\"*\"><firmware major=\"1\" minor=\"2\" build=\"" << u
                << "\" rpath=\"fw_" << u << ".hex\"/></unit>";
        out << "</vexo-host></versions><units>";
        for (int u = 0; u < units / 10; ++u)
            out << "<unit hw-type=\"" << u << "\" name=\"Unit " << u << "\" description=\"d\" dev=\"atsam3x8c\"/>";
        out << "</units></vendor></vexo-vendor-config>";
    }
    for (int i = 0; i < firmwareFiles; ++i)
        std::ofstream(dataFolder + "hw/_tolvi_v19-" + std::to_string(i / 100) + "-" + std::to_string(i) + ".hex")
            << ":00000001FF\n";
}

void LoadDeploymentOf200Units(benchmark::State& state)
{
    for (auto _ : state) {
        JOX::DeploymentConfig config(dataFolder + "deploy/config/");
        config.loadIfNeeded();
        JOX::FirmwareInfo info;
        benchmark::DoNotOptimize(config.findFirmware(11, 19, 1, {19, 0, 5973}, false, info));
    }
}
BENCHMARK(LoadDeploymentOf200Units)->Unit(benchmark::kMillisecond);

void NewestFirmwareAmong1000Files(benchmark::State& state)
{
    std::string path;
    for (auto _ : state)
        benchmark::DoNotOptimize(JOX::JOXConfigManager::findLatestFirmwareFile("_tolvi_v", "hex", path));
}
BENCHMARK(NewestFirmwareAmong1000Files)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vexo-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    dataFolder = pattern + "/";
    ::setenv("VEXO_DATA_DIR", dataFolder.c_str(), 1);
    std::string error;
    if (!JOX::prepareDataFolder(dataFolder, error))
        return 1;
    writeDeploymentFixture(200, 1000);
    JOX::LoggerJOX::getInstance()->open("jox_bench");
    floorFile = ::open((dataFolder + "floor.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (floorFile < 0)
        return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::close(floorFile);
    fs::remove_all(dataFolder);
    return 0;
}

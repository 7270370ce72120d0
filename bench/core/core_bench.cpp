// Core services: the cost of a disabled log call as callers make it, lines
// written per second, and loading a large deployment description with the
// newest-firmware search. Runs in a fresh data folder below $TMPDIR.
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

void EnabledLineToFile(benchmark::State& state)
{
    const std::size_t before = vexo::bench::allocationCount();
    for (auto _ : state)
        JOX_LOG(JOX::LogLevel::Info, "benchmark line with a value " << 42 << " and some more text to write");
    state.SetItemsProcessed(state.iterations());
    if (state.threads() == 1) // the counter is process-wide
        vexo::bench::reportAllocations(state, before);
}
BENCHMARK(EnabledLineToFile)->Threads(1)->Threads(4)->UseRealTime();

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

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(dataFolder);
    return 0;
}

// One tick of the main frame's timer without the window: the connection
// type and its title, the unit query and the alert summary, with 8, 200 and
// 1,000 units simulated in this process; and the scan of a large download
// page.
#include <manager_core/unit_state_summary.h>
#include <manager_core/update_page.h>

#include <runtime/iconnection_manager.h>
#include <runtime/vexo_context_ext.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

/// The runtime with `count` units simulated in this process; the one of an
/// earlier count is released first.
JOX::IConnectionManager* startWithUnits(int count)
{
    static JOX::IConnectionManager* manager = nullptr;
    static int running = 0;
    if (manager != nullptr && running == count)
        return manager;
    if (manager != nullptr)
        manager->release();
    const std::string folder = std::filesystem::temp_directory_path() / "vexo-bench-manager";
    std::filesystem::create_directories(folder);
    ::setenv("VEXO_DATA_DIR", folder.c_str(), 0);
    std::string scenario;
    for (int i = 0; i < count; ++i)
        scenario += "unit id=" + std::to_string(3000 + i) + " type=" + std::to_string(2 + i % 3) +
                    " firmware=19.0.5973 status=1\n";
    JOX::RuntimeOptions options;
    options.mode = JOX::RuntimeOptions::Mode::Direct;
    options.scenarioText = scenario;
    manager = JOX::VexoContext::getConnectionManager();
    if (!JOX::VexoContextExt::configure(options) || !manager->setup(0, 0, "sa", 0) || !manager->start())
        std::abort();
    running = count;
    return manager;
}

// Growth with the unit count: 8, 200 and 1,000 units.
void TimerTick(benchmark::State& state)
{
    JOX::IConnectionManager* manager = startWithUnits(static_cast<int>(state.range(0)));
    const std::string base = "Lorvenix Vexo System v19.0.5973";
    int last = 0;
    for (auto _ : state) {
        const int type = manager->getConnectionType();
        if (type != last) {
            last = type;
            benchmark::DoNotOptimize(JOX::connectionTitle(base, false, type));
        }
        const JOX::AlertInfo alerts = JOX::unitStateSummary(manager, false, true, "");
        benchmark::DoNotOptimize(alerts);
    }
    std::shared_ptr<JOX::ConnectionEntry[]> units;
    std::uint16_t count = 0;
    manager->getConnectedUnits(units, 1, 255, 0xFFFF, count);
    state.counters["units"] = count;
}
BENCHMARK(TimerTick)->ArgName("units")->Arg(8)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void ScanDownloadPage(benchmark::State& state)
{
    std::string page;
    for (int i = 0; i < 2000; ++i)
        page += "<p>news item " + std::to_string(i) + "</p><a href=\"https://updates.lorvenix.example/uploads/Lorvenix_v19." +
                std::to_string(i % 7) + "." + std::to_string(i) + ".exe\">download</a>\n";
    const JOX::VersionInfo reference{19, 0, 5973};
    for (auto _ : state) {
        JOX::SoftwareUpdateInfo info;
        JOX::findInstallerLinks(page, "updates.lorvenix.example", info, reference);
        benchmark::DoNotOptimize(info);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(ScanDownloadPage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// The network minor upgrade of a 1 MiB image with validation, through the
// runtime in service mode: every message crosses TCP to the simulated service
// (run as its own process) and back. Reports the time of one whole upgrade
// and the confirmed round trips (init, data chunks, read requests) per
// second.
#include <test_support/image_files.h>

#include <bench_support/free_tcp_port.h>
#include <bench_support/temp_data_folder.h>

#include "agents/jox_minor_upgrade_p.h"
#include "agents/minor_upgrade_frames_p.h"
#include <runtime/iconnection_manager_ext.h>
#include <runtime/vexo_context_ext.h>
#include <sim_service/service_process.h>

#include <core/file/file_helpers.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::uint32_t unitId = 4801;
constexpr std::uint32_t imageSize = 1u << 20;

/// A data folder of its own, the simulated service with one unit, and the
/// runtime connected to it; the image file.
class ServiceSession {
public:
    ServiceSession()
    {
        folder_ = vexo::bench::makeTempDataFolder();
        if (folder_.empty())
            std::abort();
        std::filesystem::create_directories(folder_ + "config");
        std::ofstream(folder_ + "config/joxconfig_user.xml")
            << "<?xml version=\"1.0\"?><jox-config><network><service-port>" << vexo::bench::freeTcpPort()
            << "</service-port></network></jox-config>";
        std::ofstream(folder_ + "scenario.txt") << "unit id=" << unitId << " type=8 firmware=19.0.5973\n";
        imagePath = folder_ + "_jorrel_fpga_v19-0-5973.mcs";
        std::ofstream(imagePath) << vexo::test::makeHex(vexo::test::patternBytes(imageSize, 11), 0);

        const std::string program =
            std::filesystem::path(JOX::getModuleFilePath()).parent_path().parent_path().string() + "/bin/vexo_service_sim";
        if (!service_.start(program, {"--scenario", folder_ + "scenario.txt"}))
            std::abort();
        JOX::RuntimeOptions options;
        options.mode = JOX::RuntimeOptions::Mode::Service;
        manager = JOX::VexoContextExt::getConnectionManagerExt();
        if (!JOX::VexoContextExt::configure(options) || !manager->setup(0, 0, "sa", 0) || !manager->start())
            std::abort();
        for (int i = 0; i < 500; ++i) {
            std::shared_ptr<JOX::ConnectionEntry> entry;
            if (manager->getConnectionEntry(entry, unitId))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::abort();
    }
    ~ServiceSession()
    {
        manager->release();
        service_.stop();
        std::filesystem::remove_all(folder_);
    }

    JOX::IConnectionManagerExt* manager = nullptr;
    std::string imagePath;

private:
    std::string folder_;
    JOX::sim::ServiceProcess service_;
};

void BM_MinorUpgradeOneMiBWithValidation(benchmark::State& state)
{
    static ServiceSession session;
    const std::uint32_t dataChunks = (imageSize + JOX::MinorUpgrade::DataChunkSize - 1) / JOX::MinorUpgrade::DataChunkSize;
    const std::uint32_t readChunks = (imageSize + JOX::MinorUpgrade::ReadChunkSize - 1) / JOX::MinorUpgrade::ReadChunkSize;
    const double roundTrips = 1.0 + dataChunks + readChunks;
    for (auto _ : state) {
        JOX::JOXMinorUpgrade minor(session.manager);
        if (!minor.upgrade(session.imagePath, 1, unitId, false, true)) {
            state.SkipWithError("the minor upgrade failed");
            break;
        }
    }
    state.counters["round_trips"] = roundTrips;
    state.counters["round_trips_per_s"] =
        benchmark::Counter(roundTrips * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MinorUpgradeOneMiBWithValidation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();

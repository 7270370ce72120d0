// The unit link's hot roads: one host change from the parameter path to the
// frame leaving the runtime (simulated unit in this process), the call alone
// (with the logger off and at its shipped level) and its delivery, and the
// audio levels of 512-sample blocks.
#include <bench_support/allocation_counter.h>
#include <bench_support/percentiles.h>
#include <core/data_folder.h>
#include <core/logger/log.h>
#include <plugin_link/audio_stream.h>
#include <plugin_link/connect_plugin_entry.h>
#include <plugin_link/connect_plugin_servant.h>
#include <plugin_model/param_container.h>
#include <runtime/iconnection_manager.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context_ext.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <filesystem>
#include <thread>
#include <vector>

namespace {

using namespace JOX;

constexpr std::uint32_t unitId = 2002;

/// One change each iteration (values alternate, so each one is sent), until
/// the simulated unit has journaled the frame.
void BM_ParamChangeToUnit(benchmark::State& state)
{
    RuntimeOptions options;
    options.mode = RuntimeOptions::Mode::Direct;
    options.scenarioText = "unit id=2002 type=24 slot=3\n";
    IConnectionManager* manager = VexoContext::getConnectionManager();
    if (!VexoContextExt::configure(options) || !manager->setup(0, 0, nullptr, 0) || !manager->start())
        std::abort();
    ConnectPluginServant servant;
    servant.initialize(manager);
    servant.setId(4321);
    while (!servant.openConnection(unitId))
        std::this_thread::yield();
    ParamContainer container(1);
    container.setParameterChannels(1);
    (void)container.setParameterConfig(5, DefaultParameterConfig(0, "P5", "", true, 5, 0, 100, 0, 1, 0, 0, 100, 0, 1, true));
    container.sortParameters(false);
    container.setChannelCount(1);
    ConnectPluginEntry entry;
    std::size_t journaled = SimulationControl::receivedFrames(unitId).size();
    std::uint64_t allocations = 0;
    bool high = false;
    for (auto _ : state) {
        const std::size_t before = vexo::bench::allocationCount();
        high = !high;
        entry.processParamChange(5, high ? 0.9 : 0.1, &servant, &container, 250, 1, true);
        allocations += vexo::bench::allocationCount() - before;
        ++journaled;
        // Timed up to the unit's journal holding the frame.
        while (SimulationControl::receivedFrames(unitId).size() < journaled)
            std::this_thread::yield();
    }
    state.counters["allocs/change"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
    servant.closeConnection();
    manager->release();
}
BENCHMARK(BM_ParamChangeToUnit)->Iterations(500)->Unit(benchmark::kMicrosecond);

/// A servant paired with the simulated unit 2002 and a container with
/// parameter 5 (unit range 0..100).
class LinkedServant {
public:
    LinkedServant()
    {
        RuntimeOptions options;
        options.mode = RuntimeOptions::Mode::Direct;
        options.scenarioText = "unit id=2002 type=24 slot=3\n";
        manager_ = VexoContext::getConnectionManager();
        if (!VexoContextExt::configure(options) || !manager_->setup(0, 0, nullptr, 0) || !manager_->start())
            std::abort();
        servant.initialize(manager_);
        servant.setId(4321);
        while (!servant.openConnection(unitId))
            std::this_thread::yield();
        container.setParameterChannels(1);
        (void)container.setParameterConfig(
            5, DefaultParameterConfig(0, "P5", "", true, 5, 0, 100, 0, 1, 0, 0, 100, 0, 1, true));
        container.sortParameters(false);
        container.setChannelCount(1);
    }
    ~LinkedServant()
    {
        servant.closeConnection();
        manager_->release();
    }
    /// Whether the unit holds `value` at address 5. The unit's decoded state
    /// is a few small maps: the wait's cost does not grow with the run, as a
    /// copy of the unit's journal would.
    static bool unitHolds(std::uint8_t value)
    {
        SimulatedLinkState state;
        if (!SimulationControl::linkState(unitId, state))
            return false;
        const auto vid = state.values.find(250);
        if (vid == state.values.end())
            return false;
        const auto at = vid->second.find(5);
        return at != vid->second.end() && at->second == value;
    }

    ConnectPluginServant servant;
    ParamContainer container{1};
    ConnectPluginEntry entry;

private:
    IConnectionManager* manager_ = nullptr;
};

/// With the logger at its shipped level (range 1) or closed (0).
class LoggerLevel {
public:
    explicit LoggerLevel(bool on)
    {
        if (on)
            LoggerJOX::getInstance()->open("jox_bench_link");
    }
    ~LoggerLevel() { LoggerJOX::getInstance()->close(); }
};

/// The parameter path's call alone, from the entry to the frame queued for
/// the sender, timed by hand around the call; the delivery is waited for
/// outside the timing. Allocations are the whole program's while the call
/// runs (the sender thread may already be delivering).
void BM_ParamChangeCall(benchmark::State& state)
{
    const LoggerLevel logger(state.range(0) != 0);
    LinkedServant link;
    std::uint64_t allocations = 0, callerAllocations = 0;
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    bool high = false;
    for (auto _ : state) {
        high = !high;
        const std::size_t before = vexo::bench::allocationCount();
        const std::size_t callerBefore = vexo::bench::threadAllocationCount();
        const auto start = std::chrono::steady_clock::now();
        link.entry.processParamChange(5, high ? 0.9 : 0.1, &link.servant, &link.container, 250, 1, true);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        callerAllocations += vexo::bench::threadAllocationCount() - callerBefore;
        allocations += vexo::bench::allocationCount() - before;
        state.SetIterationTime(elapsed.count());
        micros.push_back(elapsed.count() * 1e6);
        while (!LinkedServant::unitHolds(high ? 90 : 10))
            std::this_thread::yield();
    }
    vexo::bench::reportPercentiles(state, micros);
    state.counters["allocs/change"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
    // The calling thread's own: the change's cost apart from the sender
    // delivering meanwhile.
    state.counters["caller_allocs/change"] =
        benchmark::Counter(static_cast<double>(callerAllocations) / state.iterations());
}
BENCHMARK(BM_ParamChangeCall)
    ->ArgName("log")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

/// The call and its delivery: timed until the unit holds the value.
void BM_ParamChangeDelivered(benchmark::State& state)
{
    LinkedServant link;
    bool high = false;
    for (auto _ : state) {
        high = !high;
        link.entry.processParamChange(5, high ? 0.9 : 0.1, &link.servant, &link.container, 250, 1, true);
        while (!LinkedServant::unitHolds(high ? 90 : 10))
            std::this_thread::yield();
    }
}
BENCHMARK(BM_ParamChangeDelivered)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_CreateMessages512(benchmark::State& state)
{
    const bool active = state.range(0) != 0;
    std::vector<float> samples(512, active ? 0.5f : 0.0f);
    AudioStreamFactory factory;
    std::vector<std::unique_ptr<AudioStreamLowMsg_v2>> out;
    out.reserve(16);
    std::uint64_t allocations = 0, messages = 0;
    for (auto _ : state) {
        const std::size_t before = vexo::bench::allocationCount();
        factory.createMessages(1, 2, 3, 0xFFFF, samples.data(), 512, 64, 4, out);
        allocations += vexo::bench::allocationCount() - before;
        messages += out.size();
        out.clear();
    }
    state.counters["allocs/block"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
    state.counters["msgs/block"] = benchmark::Counter(static_cast<double>(messages) / state.iterations());
}
BENCHMARK(BM_CreateMessages512)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    // The logger's files go to a data folder of the run's own.
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/vexo-bench-link-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        return 1;
    folder += "/";
    ::setenv("VEXO_DATA_DIR", folder.c_str(), 1);
    std::string error;
    if (!JOX::prepareDataFolder(folder, error))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}

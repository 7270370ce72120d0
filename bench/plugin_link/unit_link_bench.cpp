// The unit link's hot roads: one host change from the parameter path to the
// frame leaving the runtime (simulated unit in this process), and the audio
// levels of 512-sample blocks.
#include <bench_support/allocation_counter.h>
#include <plugin_link/audio_stream.h>
#include <plugin_link/connect_plugin_entry.h>
#include <plugin_link/connect_plugin_servant.h>
#include <plugin_model/param_container.h>
#include <runtime/iconnection_manager.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context_ext.h>

#include <benchmark/benchmark.h>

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
    VexoContextExt::configure(options);
    IConnectionManager* manager = VexoContext::getConnectionManager();
    manager->setup(0, 0, nullptr, 0);
    manager->start();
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
BENCHMARK_MAIN();

// One host parameter change into the VST3 edit controller, timed alone: the
// controller core takes it, the parameter's host object and the editor follow
// and the unit link gets it. The core's timer ticks only by hand, so nothing
// queued runs meanwhile.
#include "controller_fixtures.h"

#include <bench_support/allocation_counter.h>
#include <bench_support/percentiles.h>
#include <test_support_vst3/host_objects.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using namespace Steinberg;

void BM_HostParamChange(benchmark::State& state)
{
    // Lives on this stack frame, so the previous backend has to be put back before the function
    // returns.
    JOX::ManualTimerBackend ticks;
    JOX::ITimerBackend* previous = JOX::JOXTimer::replaceMessageLoopBackend(&ticks);
    vexo::test::registerControllerBeans();
    auto* controller = new vexo::test::TestController(JOX::PluginType::StereoSingle);
    auto* host = new vexo::test::vst3::TestHostApplication(nullptr);
    auto* handler = new vexo::test::vst3::RecordingComponentHandler();
    // Nothing below makes sense on an uninitialised controller, so a failure ends the whole
    // program instead of skipping the benchmark.
    if (controller->initialize(static_cast<Vst::IHostApplication*>(host)) != kResultOk)
        std::abort();
    controller->setComponentHandler(handler);
    auto* edit = static_cast<Vst::IEditController*>(controller);
    std::vector<double> micros;
    // Room for every sample up front, so the vector does not reallocate and copy itself between
    // changes.
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    std::uint64_t allocations = 0;
    bool high = false;
    for (auto _ : state) {
        // Flipping first makes the values run 0.75, 0.25, 0.75 and so on, so each call differs
        // from the one before.
        high = !high;
        // Both allocation readings lie outside the two clock readings, so the cost of counting
        // stays out of the measured time.
        const std::size_t before = vexo::bench::threadAllocationCount();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(edit->setParamNormalized(vexo::test::Gain, high ? 0.75 : 0.25));
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        allocations += vexo::bench::threadAllocationCount() - before;
        // Manual timing takes seconds, while the percentiles are kept in microseconds: 0.000002 s
        // is stored as 2.
        state.SetIterationTime(elapsed.count());
        micros.push_back(elapsed.count() * 1e6);
    }
    vexo::bench::reportPercentiles(state, micros);
    state.counters["allocs/change"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
    // The controller is terminated and released while the beans and the manual timer backend are
    // still in place; those go last.
    controller->terminate();
    controller->release();
    handler->release();
    host->release();
    JOX::AppContext::get().clear();
    JOX::JOXTimer::replaceMessageLoopBackend(previous);
}
// A fixed count skips the library's search for one, and manual time makes it report only what
// SetIterationTime was given.
BENCHMARK(BM_HostParamChange)->Iterations(20000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// Unit values on their way from a link thread to the host, and meter batches
// of sixteen channels per tick.
#include "test_product.h"

#include <bench_support/allocation_counter.h>
#include <plugin_controller/main_thread.h>
#include <plugin_model/iparam_container.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>

#include <os/iclock.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t PluginId = 7;
constexpr std::uint8_t MeterCount = 20;
constexpr std::uint8_t FirstMeter = 10;
constexpr std::uint8_t Channels = 16;

/// A master whose link to unit 7 is active, so that reports map per channel.
class ActiveMaster : public vexo::test::RecordingMaster {
public:
    using RecordingMaster::RecordingMaster;
    std::int32_t getConnectionState() const override { return 0; }
    std::uint32_t getConnectionId() const override { return PluginId; }
};

class ActiveMasterFactory : public JOX::IFactory<JOX::IConnectPluginMaster> {
public:
    explicit ActiveMasterFactory(vexo::test::MasterLog& log) : log_(log) {}
    std::unique_ptr<JOX::IConnectPluginMaster> create() override
    {
        return std::make_unique<ActiveMaster>(log_, log_.made++);
    }

private:
    vexo::test::MasterLog& log_;
};

/// The format adapter, counting what reaches the host and the editor.
class CountingHost : public vexo::test::RecordingHost {
public:
    using RecordingHost::RecordingHost;
    bool applyParamNormalizedHost(std::uint32_t, double) override
    {
        applied.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    void updateGUIParam(std::uint32_t, double, bool) override { ++shown; }
    std::atomic<std::uint64_t> applied{0};
    std::uint64_t shown = 0;
};

/// An initialised instance over a timer the benchmark ticks by hand.
struct Instance {
    Instance(int pluginType, vexo::test::ProductOptions options)
    {
        (void)JOX::getMainThreadId();
        (void)JOX::JOXTimer::setMessageLoopBackend(&backend);
        product = std::make_unique<vexo::test::TestProduct>(options);
        JOX::AppContext::get().registerBean<JOX::IFactory<JOX::IConnectPluginMaster>>(
            JOX::BeanKeys::PluginMaster, std::make_unique<ActiveMasterFactory>(product->masters));
        host = std::make_unique<CountingHost>(vexo::os::systemClock());
        host->recording = false;
        ok = host->initializePlugin(pluginType);
        host->_virtualChannel = 249; // channel bytes name the channels
        (void)backend.fire(10);
    }
    ~Instance()
    {
        host.reset();
        product.reset();
        (void)JOX::JOXTimer::setMessageLoopBackend(nullptr);
    }
    JOX::ManualTimerBackend backend;
    std::unique_ptr<vexo::test::TestProduct> product;
    std::unique_ptr<CountingHost> host;
    bool ok = false;
};

/// A link thread reports values (each a whole edit gesture: three records)
/// as fast as it can, while the main thread ticks. Counters: values that
/// reached the host per second, and how long one push took on average and at
/// most: a push never waits for a tick to finish.
void BM_UnitValuesFromALinkThreadToTheHost(benchmark::State& state)
{
    Instance instance(JOX::PluginType::Mono, {});
    if (!instance.ok) {
        state.SkipWithError("the instance did not initialise");
        return;
    }
    CountingHost& host = *instance.host;
    std::atomic<bool> running{true};
    std::atomic<std::uint64_t> pushed{0};
    std::atomic<std::int64_t> maxPushNs{0};
    std::atomic<std::int64_t> totalPushNs{0};
    // Pushes by duration in microseconds (the last bucket: 1 ms and more);
    // written by the link thread only, read after it ended.
    std::array<std::uint64_t, 1001> histogram{};
    std::thread link([&] {
        std::uint16_t value = 0;
        while (running.load(std::memory_order_relaxed)) {
            // Keep the queue bounded: the link waits here, outside the
            // measured push, when the main thread is far behind.
            if (pushed.load(std::memory_order_relaxed) > host.applied.load(std::memory_order_relaxed) + 4096) {
                std::this_thread::yield();
                continue;
            }
            const auto start = Clock::now();
            host.parameterChanged(PluginId, 250, static_cast<std::uint8_t>(value % 4), value % 49, 0);
            const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
            totalPushNs.fetch_add(took, std::memory_order_relaxed);
            ++histogram[static_cast<std::size_t>(std::min<std::int64_t>(took / 1000, 1000))];
            if (took > maxPushNs.load(std::memory_order_relaxed))
                maxPushNs.store(took, std::memory_order_relaxed);
            pushed.fetch_add(1, std::memory_order_relaxed);
            ++value;
        }
    });
    const std::uint64_t appliedBefore = host.applied.load();
    for (auto _ : state)
        (void)instance.backend.fire(10);
    const std::uint64_t delivered = host.applied.load() - appliedBefore;
    running = false;
    link.join();
    state.counters["values/s"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(delivered * 3), benchmark::Counter::kIsRate);
    const double pushes = static_cast<double>(std::max<std::uint64_t>(pushed.load(), 1));
    state.counters["push_avg_ns"] = static_cast<double>(totalPushNs.load()) / pushes;
    state.counters["push_max_us"] = static_cast<double>(maxPushNs.load()) / 1000.0;
    // The slowest pushes are the scheduler's (a preempted link thread), not
    // a wait for the tick: the percentiles show how rare they are.
    const auto percentile = [&](double fraction) {
        const auto wanted = static_cast<std::uint64_t>(pushes * fraction);
        std::uint64_t seen = 0;
        for (std::size_t us = 0; us < histogram.size(); ++us) {
            seen += histogram[us];
            if (seen >= wanted)
                return static_cast<double>(us);
        }
        return static_cast<double>(histogram.size());
    };
    state.counters["push_p99_us"] = percentile(0.99);
    state.counters["push_p9999_us"] = percentile(0.9999);
}
BENCHMARK(BM_UnitValuesFromALinkThreadToTheHost)->UseRealTime()->MinTime(2.0);

/// One tick of meters: sixteen channels each report a batch of twenty
/// meters, and the tick shows all 320 values in the editor.
void BM_MeterBatchSixteenChannelsPerTick(benchmark::State& state)
{
    vexo::test::ProductOptions options;
    options.channels = Channels;
    options.multichannelUnit = true;
    options.describe = [](JOX::ConfigParamContainer& prototype) {
        for (std::uint8_t i = 0; i < MeterCount; ++i) {
            const std::uint8_t local = FirstMeter + i;
            JOX::DefaultParameterConfig d(0, "Meter " + std::to_string(i), "", false, local, 0, 255, 0, 1, 0, 0,
                                          255, 0, 1, false);
            d.setLocal();
            d.setMeter();
            (void)prototype.setParameterConfig(local, d);
        }
    };
    Instance instance(JOX::PluginType::Multichannel, options);
    if (!instance.ok || instance.host->getNumberOfChannels() != Channels) {
        state.SkipWithError("the sixteen-channel instance did not initialise");
        return;
    }
    CountingHost& host = *instance.host;
    JOX::UnitParamValue items[MeterCount];
    std::uint16_t level = 0;
    const std::uint64_t shownBefore = host.shown;
    const std::size_t allocations = vexo::bench::allocationCount();
    for (auto _ : state) {
        ++level;
        for (std::uint8_t channel = 0; channel < Channels; ++channel) {
            for (std::uint8_t i = 0; i < MeterCount; ++i)
                items[i] = JOX::UnitParamValue{static_cast<std::uint8_t>(FirstMeter + i), 0,
                                               static_cast<std::uint16_t>((level + i) % 256), 250, 0};
            host.parametersChanged(PluginId, channel, items, MeterCount, 1);
        }
        (void)instance.backend.fire(10);
    }
    vexo::bench::reportAllocations(state, allocations);
    const std::uint64_t shown = host.shown - shownBefore;
    state.counters["meters/tick"] =
        benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kAvgIterations);
    state.counters["meters/s"] = benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeterBatchSixteenChannelsPerTick);

} // namespace

BENCHMARK_MAIN();

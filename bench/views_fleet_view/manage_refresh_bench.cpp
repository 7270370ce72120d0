// The manage window's device-list refresh with 200 units, one tick per
// iteration: what the program's 10 ms timer costs the UI thread, and how
// many rows each tick writes into the window's model.
#include "scripted_app.h"

#include <views_fleet_view/device_refresh.h>
#include <views_fleet_view/list_models.h>
#include <views_fleet_view/manage_app.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using JOX::views::DeviceEntry;
using JOX::views::ManageApp;

constexpr int unitCount = 200;

struct Bench {
    vexo::test::ScriptedManageApp app;
    slint::ComponentHandle<ManageApp> root = ManageApp::create();

    Bench()
    {
        for (int i = 0; i < unitCount; ++i)
            app.devices.push_back(vexo::test::unitRow(static_cast<std::uint32_t>(i + 1), "Crestor"));
        root->set_selected_device_id(7);
        root->set_selected_channel(-1);
        root->window().set_screen_geometry({0, 0, 1200, 800});
        root->window().show();
        JOX::views::refreshDeviceModel(*root, app);
        root->sync();
    }
    ~Bench() { root->window().hide(); }
};

void report(benchmark::State& state, std::size_t written)
{
    state.counters["rows_per_tick"] =
        benchmark::Counter(static_cast<double>(written), benchmark::Counter::kAvgIterations);
}

void BM_RefreshUnchanged(benchmark::State& state)
{
    Bench bench;
    std::size_t written = 0;
    for (auto _ : state) {
        written += JOX::views::refreshDeviceModel(*bench.root, bench.app);
        bench.root->sync();
    }
    report(state, written);
}

void BM_RefreshOneRowChanged(benchmark::State& state)
{
    Bench bench;
    std::size_t written = 0;
    for (auto _ : state) {
        bench.app.devices[42].connected = !bench.app.devices[42].connected;
        written += JOX::views::refreshDeviceModel(*bench.root, bench.app);
        bench.root->sync();
    }
    report(state, written);
}

// The former refresh: the rows converted and handed over as a new model
// every tick, so the window rebuilt every row.
void BM_RefreshReplacingTheModel(benchmark::State& state)
{
    Bench bench;
    std::size_t written = 0;
    for (auto _ : state) {
        const auto rows =
            JOX::views::convertRows<DeviceEntry>(bench.app.getDevices(), JOX::views::toDeviceEntry);
        bench.root->set_devices(std::make_shared<slint::VectorModel<DeviceEntry>>(rows));
        written += rows.size();
        bench.root->sync();
    }
    report(state, written);
}

BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshOneRowChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshReplacingTheModel)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

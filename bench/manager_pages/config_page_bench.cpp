// The configuration page's timer without work to do (the firmware prompt's
// gate only), against the order that built an upgrade dialog on each such
// tick before testing the cheap conditions; a rebuild and paint of the
// device list with 200 units simulated in this process; and the page built
// from nothing, every model's factory page with it. Needs a display: run it
// under xvfb-run.
#include "wx_bench.h"

#include <manager_pages/device_page/device_list_panel.h>
#include <manager_pages/device_page/joxsa_config_panel.h>
#include <manager_pages/joxsa_upgrade.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct PageWithUnits {
    JOX::JOXSAConfigPanel* page = nullptr;
    JOX::IConnectionManager* manager = nullptr;
    std::unique_ptr<wxTimer> timer; // carries the page timer's id, never started
};

/// 200 units: nine chassis with nineteen modules each and twenty single units.
std::string scenarioOf200()
{
    std::string scenario;
    std::uint32_t id = 3000;
    for (int c = 0; c < 9; ++c) {
        const std::uint32_t chassis = id++;
        scenario += "unit id=" + std::to_string(chassis) + " type=1 firmware=19.0.5973 status=1\n";
        for (int m = 0; m < 19; ++m)
            scenario += "unit id=" + std::to_string(id++) + " type=3 parent=" + std::to_string(chassis) +
                        " slot=" + std::to_string(m) + " firmware=19.0.5973 status=1\n";
    }
    for (int u = 0; u < 20; ++u)
        scenario += "unit id=" + std::to_string(id++) + " type=24 slot=252 firmware=19.0.5973 status=1\n";
    return scenario;
}

PageWithUnits& page()
{
    static PageWithUnits p = [] {
        PageWithUnits made;
        JOX::RuntimeOptions options;
        options.mode = JOX::RuntimeOptions::Mode::Direct;
        options.scenarioText = scenarioOf200();
        JOX::IConnectionManager* manager = vexo::bench::startRuntime(options);
        wxFrame* frame = vexo::bench::benchFrame();
        made.manager = manager;
        made.page = new JOX::JOXSAConfigPanel(frame, manager, false, true, false);
        made.page->Create();
        frame->GetSizer()->Add(made.page, 1, wxEXPAND);
        frame->Layout();
        JOX::ConfigPageTimings timings;
        timings.promptDelay = std::chrono::milliseconds(0); // every tick runs the prompt's gate
        timings.listCheck = std::chrono::hours(1);
        made.page->setTimings(timings);
        made.page->updateDeviceList(false);
        made.timer = std::make_unique<wxTimer>(made.page, JOX::JOXSAConfigPanel::TimerId);
        made.page->resetRefreshClock();
        for (int i = 0; i < 20; ++i)
            wxTheApp->Yield(true);
        return made;
    }();
    return p;
}

void tick(PageWithUnits& p)
{
    wxTimerEvent event(*p.timer);
    p.page->ProcessWindowEvent(event);
}

void IdleTick(benchmark::State& state)
{
    PageWithUnits& p = page();
    tick(p); // the pending refresh of the start
    for (auto _ : state)
        tick(p);
}
BENCHMARK(IdleTick);

// What a tick cost when the upgrade dialog was built before the gate.
void IdleTickBuildingTheUpgradeDialogFirst(benchmark::State& state)
{
    PageWithUnits& p = page();
    for (auto _ : state) {
        { JOX::JOXSAUpgrade upgrade(p.page, false, 0, wxDefaultSize); }
        tick(p);
    }
}
BENCHMARK(IdleTickBuildingTheUpgradeDialogFirst)->Unit(benchmark::kMicrosecond);

void RebuildAndPaint200Units(benchmark::State& state)
{
    PageWithUnits& p = page();
    JOX::DeviceListPanel* list = p.page->deviceList();
    for (auto _ : state) {
        p.page->updateDeviceList(true);
        list->refreshAll(true);
        list->list()->Update();
    }
    state.counters["rows"] = static_cast<double>(list->list()->rows().size());
}
BENCHMARK(RebuildAndPaint200Units)->Unit(benchmark::kMillisecond);

std::size_t windowsUnder(const wxWindow* window)
{
    std::size_t count = 0;
    for (const wxWindow* child : window->GetChildren())
        count += 1 + windowsUnder(child);
    return count;
}

// What opening the page costs the first time (the frame builds it once).
void BuildThePage(benchmark::State& state)
{
    PageWithUnits& shared = page(); // the runtime and its 200 units
    wxFrame* frame = vexo::bench::benchFrame();
    std::size_t windows = 0;
    for (auto _ : state) {
        auto* built = new JOX::JOXSAConfigPanel(frame, shared.manager, false, true, false);
        built->Create();
        state.PauseTiming();
        windows = windowsUnder(built);
        built->Destroy();
        for (int i = 0; i < 5; ++i)
            wxTheApp->Yield(true);
        state.ResumeTiming();
    }
    state.counters["windows"] = static_cast<double>(windows);
}
BENCHMARK(BuildThePage)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = std::filesystem::temp_directory_path() / "vexo-bench-manager-ui";
    std::filesystem::create_directories(folder);
    ::setenv("VEXO_DATA_DIR", folder.c_str(), 0);
    return vexo::bench::runWxBenchmarks(argc, argv);
}

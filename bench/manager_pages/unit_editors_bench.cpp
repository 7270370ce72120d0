// The unit properties panel with its editors: building it (every factory
// page, about 1,160 fields, and every default-settings row); showing a vt54
// and a vtMeldra unit (Update until the panel is thawed, all channels read);
// one edited channel of a vtMeldra sent. The units are served by the
// simulated service (vexo_service_sim, started as a process beside the
// benchmark's folder), so every read is a round trip through the service.
// Needs a display: run it under xvfb-run.
#include "wx_bench.h"

#include "../../src/manager/pages/src/device_page/property_data_p.h"
#include <manager_pages/unit_editors/unit_editor_set.h>

#include <bench_support/free_tcp_port.h>
#include <bench_support/temp_data_folder.h>

#include <sim_service/service_process.h>

#include <core/data_folder.h>
#include <core/file/file_helpers.h>
#include <os/module_path.h>

#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string dataFolder;
JOX::sim::ServiceProcess service;

/// A fresh data folder naming a free service port, and the service on it.
bool startService()
{
    dataFolder = vexo::bench::makeTempDataFolder();
    if (dataFolder.empty())
        return false;
    std::string error;
    const std::uint16_t port = vexo::bench::freeTcpPort();
    const std::string program =
        std::filesystem::path(vexo::os::programPath()).parent_path().parent_path() / "bin/vexo_service_sim";
    return JOX::prepareDataFolder(dataFolder, error) &&
           JOX::writeFileAtomically(dataFolder + "config/joxconfig_user.xml",
                                    "<?xml version=\"1.0\"?><jox-config><network><service-port>" +
                                        std::to_string(port) + "</service-port></network></jox-config>") &&
           JOX::writeFileAtomically(dataFolder + "scenario.txt",
                                    "unit id=4017 type=17 slot=252\nunit id=4020 type=20 slot=252\n") &&
           service.start(program, {"--port", std::to_string(port), "--scenario", dataFolder + "scenario.txt"});
}

JOX::IConnectionManager* manager()
{
    static JOX::IConnectionManager* m = [] {
        JOX::RuntimeOptions options;
        options.mode = JOX::RuntimeOptions::Mode::Service;
        JOX::IConnectionManager* made = vexo::bench::startRuntime(options);
        // The service lists its units shortly after the connection.
        for (int i = 0; i < 1000; ++i) {
            std::shared_ptr<JOX::ConnectionEntry[]> units;
            std::uint16_t count = 0;
            made->getConnectedUnits(units, 0xFFFE, 255, 0xFFFF, count);
            if (count == 2)
                return made;
            ::usleep(5000);
        }
        std::abort();
    }();
    return m;
}

JOX::PropertyData* makePanel()
{
    wxFrame* frame = vexo::bench::benchFrame();
    auto* panel = new JOX::PropertyData(manager(), frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxBORDER_NONE | wxTAB_TRAVERSAL, true, false);
    frame->GetSizer()->Add(panel, 1, wxEXPAND);
    frame->Layout();
    return panel;
}

JOX::PropertyData* shownPanel()
{
    static JOX::PropertyData* panel = makePanel();
    return panel;
}

void BuildPanel(benchmark::State& state)
{
    std::size_t fields = 0;
    for (auto _ : state) {
        JOX::PropertyData* panel = makePanel();
        state.PauseTiming();
        fields = 0;
        for (JOX::DefaultHWConfigBase* editor : panel->editors().factoryEditors())
            fields += std::size_t{editor->shape().channels} * editor->shape().params;
        panel->Destroy();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
    state.counters["fields"] = static_cast<double>(fields);
}
BENCHMARK(BuildPanel)->Unit(benchmark::kMillisecond);

void ShowUnit(benchmark::State& state)
{
    const auto id = static_cast<std::uint32_t>(state.range(0));
    JOX::PropertyData* panel = shownPanel();
    for (auto _ : state)
        panel->Update(manager(), id);
    state.SetLabel(id == 4017 ? "vt54" : "vtMeldra");
}
BENCHMARK(ShowUnit)->Arg(4017)->Arg(4020)->Unit(benchmark::kMillisecond);

void SendOneChannel(benchmark::State& state)
{
    JOX::PropertyData* panel = shownPanel();
    panel->Update(manager(), 4020);
    JOX::vtMeldraConfig& editor = panel->editors().vtMeldra;
    int value = 0;
    for (auto _ : state) {
        editor.field(9, 3)->ChangeValue(std::to_string(100 + (value++ % 100)));
        editor.sendChangedParameters(manager(), 4020);
    }
}
BENCHMARK(SendOneChannel)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (!startService())
        return 1;
    const int result = vexo::bench::runWxBenchmarks(argc, argv);
    if (result == 0)
        manager()->release();
    service.stop();
    std::filesystem::remove_all(dataFolder);
    return result;
}

// The unit properties panel with its editors: building it (every factory
// page, about 1,600 fields, and every default-settings row); showing a vt54
// and a vtMeldra unit (Update until the panel is thawed, all channels read);
// one edited channel of a vtMeldra sent. Units are simulated in this process
// (direct mode), so the figures hold the panel's own work and the runtime's,
// not a local service's latency. Needs a display: run it under xvfb-run.
#include <manager_ui/device_page/property_data.h>
#include <manager_ui/unit_editors/unit_editor_set.h>

#include <runtime/iconnection_manager.h>
#include <runtime/vexo_context_ext.h>

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

JOX::IConnectionManager* manager()
{
    static JOX::IConnectionManager* m = [] {
        JOX::RuntimeOptions options;
        options.mode = JOX::RuntimeOptions::Mode::Direct;
        options.scenarioText = "unit id=4017 type=17 slot=252\nunit id=4020 type=20 slot=252\n";
        if (!JOX::VexoContextExt::configure(options))
            std::abort();
        JOX::IConnectionManager* made = JOX::VexoContext::getConnectionManager();
        if (!made->setup(0, 0, "sa", 0) || !made->start())
            std::abort();
        return made;
    }();
    return m;
}

wxFrame* frame()
{
    static wxFrame* f = [] {
        auto* made = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1200, 1000));
        made->SetSizer(new wxBoxSizer(wxVERTICAL));
        made->Show();
        return made;
    }();
    return f;
}

JOX::PropertyData* makePanel()
{
    auto* panel = new JOX::PropertyData(manager(), frame(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxBORDER_NONE | wxTAB_TRAVERSAL, true, false);
    frame()->GetSizer()->Add(panel, 1, wxEXPAND);
    frame()->Layout();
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
    const std::string folder = std::filesystem::temp_directory_path() / "vexo-bench-unit-editors";
    std::filesystem::create_directories(folder);
    ::setenv("VEXO_DATA_DIR", folder.c_str(), 0);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    wxInitAllImageHandlers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    frame()->Destroy();
    wxEntryCleanup();
    return 0;
}

// Opening the editor, as a host does when the user shows it: the window in
// the host's parent window, the timers, the wiring, the first full redraw,
// and the teardown that follows; once over the editor host alone and once
// through the VST3 view with a host run loop.
#include "fake_controller.h"
#include "test_host_frame.h"
#include "x_parent.h"

#include <plugin_editor/default_gui_editor.h>
#include <plugin_editor/default_slint_gui.h>
#include <plugin_editor_vst3/slint_gui_editor.h>

#include <frame_view/app_view.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

class BenchGUI : public JOX::DefaultSlintGUI {
public:
    void textEditNotification(bool) override {}
    void numericEditNotification(bool) override {}
};

class BenchEditor : public JOX::DefaultGUIEditor {
public:
    using JOX::DefaultGUIEditor::DefaultGUIEditor;
    void setParamEditState(std::uint32_t, bool) override {}
    void updateValue(std::uint32_t, double) override {}
    void refreshValue(std::uint32_t) override {}
};

void BM_OpenEditorHost(benchmark::State& state)
{
    vexo::test::XParent parent;
    vexo::test::FakeController controller(state.range(0) != 0);
    for (auto _ : state) {
        auto window = AppView::create();
        BenchGUI gui;
        gui.setController(&controller);
        gui.setSlintWindow(window);
        auto editor = std::make_shared<BenchEditor>(&controller);
        gui.setGUIEditor(editor);
        gui.create(parent.handle());
        if (!gui.isAttached()) {
            state.SkipWithError("the editor did not open");
            break;
        }
        gui.destroy();
    }
}
BENCHMARK(BM_OpenEditorHost)->Arg(0)->Arg(1)->ArgName("container")->Unit(benchmark::kMicrosecond);

void BM_OpenVst3View(benchmark::State& state)
{
    vexo::test::XParent parent;
    vexo::test::FakeController controller(true);
    vexo::test::TestHostFrame frame;
    for (auto _ : state) {
        auto window = AppView::create();
        auto* view = new JOX::SlintGUIEditor(nullptr, &controller, 1);
        view->setSlintWindow(window);
        view->setFrame(&frame);
        if (view->attached(parent.handle(), "X11EmbedWindowID") != Steinberg::kResultOk) {
            state.SkipWithError("the view did not attach");
            view->release();
            break;
        }
        view->removed();
        view->release();
    }
}
BENCHMARK(BM_OpenVst3View)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The editor reads the configuration: keep it away from the user's.
    const auto folder = std::filesystem::temp_directory_path() / ("vexo_bench_editor_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "config");
    ::setenv("VEXO_DATA_DIR", (folder.string() + "/").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}

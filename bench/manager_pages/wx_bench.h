#pragma once
// What the page benchmarks of this folder share: the wx application they run
// in, one shown frame to hold the page under measure, and the unit runtime
// started as the manager starts it.

#include <runtime/iconnection_manager.h>
#include <runtime/vexo_context_ext.h>

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include <cstdio>
#include <cstdlib>

namespace vexo::bench {

namespace detail {
inline wxFrame*& frameSlot()
{
    static wxFrame* frame = nullptr;
    return frame;
}
} // namespace detail

/// A shown 1200 x 1000 frame with a vertical sizer, made on the first call;
/// a benchmark adds its page to the sizer. `runWxBenchmarks` destroys it.
inline wxFrame* benchFrame()
{
    wxFrame*& frame = detail::frameSlot();
    if (frame == nullptr) {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1200, 1000));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame->Show();
    }
    return frame;
}

/// The runtime configured with `options`, set up and started as the manager
/// does; a runtime that does not start ends the program (no figure would
/// mean anything).
inline JOX::IConnectionManager* startRuntime(const JOX::RuntimeOptions& options)
{
    if (!JOX::VexoContextExt::configure(options))
        std::abort();
    JOX::IConnectionManager* manager = JOX::VexoContext::getConnectionManager();
    if (!manager->setup(0, 0, "sa", 0) || !manager->start())
        std::abort();
    return manager;
}

/// Runs the program's benchmarks inside a wx application (needs a display:
/// tests/support/with_xvfb.sh). The benchmark flags are taken out first, so
/// wx sees only the program's name. Returns the program's exit code.
inline int runWxBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "no display: run under tests/support/with_xvfb.sh\n");
        return 1;
    }
    wxInitAllImageHandlers();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (wxFrame* frame = detail::frameSlot())
        frame->Destroy();
    wxEntryCleanup();
    return 0;
}

} // namespace vexo::bench

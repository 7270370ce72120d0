// setRecentSessions as the programs call it after every change of the
// recent-session history: 200 records copied into a fresh model of the
// root, and (with the bridge) until the interpreter has handled them.
#include <views_vxm_view/starter_view.h>

#include <frame_view/app_view.h>
#include <frame_view/builtin_event_loop.h>
#include <frame_view/window_adapter.h>

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<JOX::IJOXStarterWindow::RecentSession> records(int count, int stamp)
{
    std::vector<JOX::IJOXStarterWindow::RecentSession> out;
    for (int i = 0; i < count; ++i) {
        const std::string name = "Session " + std::to_string(i) + "-" + std::to_string(stamp);
        out.push_back({"/home/user/Sessions/" + name + ".joxp", name, "2026-12-18 07:30:00"});
    }
    return out;
}

bool bridgeOff()
{
    const char* value = std::getenv("VEXO_SLINT_BRIDGE");
    return value != nullptr && std::strcmp(value, "0") == 0;
}

void BM_SetRecentSessions(benchmark::State& state)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        state.SkipWithError("no X display (run under tests/support/with_xvfb.sh)");
        return;
    }
    JOX::BuiltinEventLoop loop;
    WindowAdapterFactory::setEventLoop(&loop);
    const Window panel =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1024, 700, 0, 0, 0);
    XMapWindow(display, panel);
    XSync(display, False);
    {
        StarterView view;
        view.initializeWindow(reinterpret_cast<void*>(static_cast<std::uintptr_t>(panel)), 1024, 700, 1.0f);
        view.setActiveView("workspace-setup");
        const int count = static_cast<int>(state.range(0));
        // Two alternating lists, so every call carries other rows.
        const auto first = records(count, 1);
        const auto second = records(count, 2);
        // The window's start (fonts, first frame, the first rows made) is
        // not what is measured.
        view.setRecentSessions(second);
        view.root()->sync(std::chrono::seconds(30));
        bool odd = false;
        for (auto _ : state) {
            view.setRecentSessions((odd = !odd) ? first : second);
            if (!view.root()->sync()) {
                state.SkipWithError("the interpreter did not answer");
                break;
            }
        }
        state.SetLabel(bridgeOff() ? "store only" : "through the bridge");
        state.SetItemsProcessed(state.iterations() * count);
        view.destroyWindow();
    }
    WindowAdapterFactory::setEventLoop(nullptr);
    XDestroyWindow(display, panel);
    XCloseDisplay(display);
}

BENCHMARK(BM_SetRecentSessions)->Arg(200)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// How far the start page lags behind the frame when the frame is moved: the
// manager's frame is built as VexoManager builds it, the start page drawn
// in it, and the frame moved 100 times (back and forth); for each move, the
// time from the frame's panel being at its new place (as the server says)
// to the start page's pixels being there too (read off the screen), beside
// the time the frame itself took to get there, and the time one look at the
// screen takes (the lag's resolution). Median and worst. Needs a
// display, with or without a window manager:
//   tests/support/with_xvfb.sh build/default/bench/bench_manager_pages_frame_move
//   VEXO_TEST_WM=openbox tests/support/with_xvfb.sh build/default/bench/bench_manager_pages_frame_move
#include <manager_pages/manager_pages.h>
#include <manager_ui/joxsa.h>

#include <bridge/starter_bridge.h>
#include <bridge/ui_loop_timers.h>

#include <runtime/runtime_options.h>
#include <runtime/vexo_context_ext.h>

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The band of the start page compared: its top-left, the brand and the
// first navigation entries.
constexpr int bandWidth = 256;
constexpr int bandHeight = 160;
constexpr int moves = 100;

JOX::JOXSA* frame = nullptr;

void pumpOnce()
{
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
}

template <typename Condition>
bool pumpUntil(Condition done, std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        pumpOnce();
        wxMicroSleep(200);
    }
    return true;
}

Display* display()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

Window panelWindow()
{
    auto* widget = static_cast<GtkWidget*>(frame->starterHost()->GetHandle());
    return gdk_x11_window_get_xid(gtk_widget_get_window(widget));
}

/// Where the panel is on the screen, as the server has it now.
wxPoint panelOrigin()
{
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display(), panelWindow(), DefaultRootWindow(display()), 0, 0, &x, &y, &child);
    return {x, y};
}

/// The screen's pixels of the band at `at` (empty when off the screen).
std::vector<unsigned long> band(wxPoint at)
{
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display(), DefaultRootWindow(display()), at.x, at.y, bandWidth, bandHeight, AllPlanes,
                              ZPixmap);
    if (image == nullptr)
        return pixels;
    for (int y = 0; y < bandHeight; ++y)
        for (int x = 0; x < bandWidth; ++x)
            pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

/// The start page's band once it is drawn and at rest.
std::vector<unsigned long> settledBand()
{
    std::vector<unsigned long> last;
    std::vector<unsigned long> now;
    pumpUntil(
        [&] {
            last = now;
            pumpUntil([] { return false; }, std::chrono::milliseconds(250));
            now = band(panelOrigin());
            std::vector<unsigned long> colours = now;
            std::sort(colours.begin(), colours.end());
            return now == last && std::unique(colours.begin(), colours.end()) - colours.begin() > 20;
        },
        std::chrono::seconds(30));
    return now;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void FrameMove(benchmark::State& state)
{
    const std::vector<unsigned long> reference = settledBand();
    // The resolution of the lag: one look at the screen.
    std::vector<double> looks;
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        (void)band(panelOrigin());
        looks.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::vector<double> lags;
    std::vector<double> frameTimes;
    // Back and forth between two places, each asked of the frame as a
    // whole (a window manager puts its decorations around it).
    const wxPoint home = frame->GetPosition();
    const wxPoint homePanel = panelOrigin();
    int n = 0;
    for (auto _ : state) {
        const wxPoint offset = n++ % 2 == 0 ? wxPoint(40, 24) : wxPoint(0, 0);
        const wxPoint expected = homePanel + offset;
        const auto asked = Clock::now();
        frame->Move(home + offset);
        std::optional<Clock::time_point> frameThere;
        std::optional<Clock::time_point> pageThere;
        pumpUntil(
            [&] {
                if (!frameThere && panelOrigin() == expected)
                    frameThere = Clock::now();
                if (frameThere && band(expected) == reference)
                    pageThere = Clock::now();
                return pageThere.has_value();
            },
            std::chrono::seconds(2));
        if (!pageThere) {
            state.SkipWithError(frameThere ? "the start page did not follow the frame" : "the frame did not move");
            break;
        }
        // The toolkit learns the place late under a window manager, and
        // would take the next move back there for none.
        pumpUntil([&] { return frame->GetPosition() == home + offset; }, std::chrono::seconds(2));
        const double lag = std::chrono::duration<double, std::milli>(*pageThere - *frameThere).count();
        lags.push_back(lag);
        frameTimes.push_back(std::chrono::duration<double, std::milli>(*frameThere - asked).count());
        state.SetIterationTime(lag / 1000.0);
    }
    frame->Move(home);
    if (lags.empty())
        return;
    const double worst = *std::max_element(lags.begin(), lags.end());
    state.counters["lag_median_ms"] = median(lags);
    state.counters["lag_worst_ms"] = worst;
    state.counters["frame_median_ms"] = median(frameTimes);
    std::printf("Start page behind the moved frame over %zu moves: median %.2f ms, worst %.2f ms "
                "(the frame's own move: median %.2f ms; one look at the screen: %.2f ms)\n",
                lags.size(), median(lags), worst, median(frameTimes), median(looks));
}
BENCHMARK(FrameMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(moves);

/// The manager's frame with its start page drawn (false when it never is).
bool showManagerFrame()
{
    JOX::FrameEnvironment environment;
    environment.windows = JOX::managerPages();
    environment.updateOptions = [] {
        JOX::UpdateCheckOptions options = JOX::UpdateCheckOptions::fromSettings();
        options.site.clear(); // no network
        return options;
    };
    frame = new JOX::JOXSA("Lorvenix Vexo System", 0, 0, "", environment);
    frame->SetPosition(wxPoint(40, 24));
    frame->Show();
    // After its first tick the page shows the connection type, and then
    // nothing changes in it.
    return pumpUntil([] { return frame->starterHost()->isAttached() && frame->GetTitle().Contains("Connection Type"); },
                     std::chrono::seconds(30));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = std::filesystem::temp_directory_path() / "vexo-bench-frame-move";
    std::filesystem::create_directories(folder);
    ::setenv("VEXO_DATA_DIR", folder.c_str(), 0);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    auto uiTimers = std::make_unique<JOX::UiLoopTimers>();
    JOX::RuntimeOptions options;
    options.mode = JOX::RuntimeOptions::Mode::Direct;
    if (!JOX::VexoContextExt::configure(options) || !showManagerFrame())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    frame->Destroy();
    wxTheApp->ProcessIdle();
    uiTimers.reset();
    wxEntryCleanup();
    return 0;
}

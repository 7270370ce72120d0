// The manager's start and rest, each beside a minimal wx program in the same
// run as the anchor: the time from starting a process (this program again,
// as a child that starts the way the manager or the minimal program does) to
// the first time the page it shows is on the screen with its content (read
// off the screen: the start page's content is a window of its own, laid
// over the panel that wx paints), and the process's CPU time per
// second of an idle event loop (every thread of the process counts: the
// runtime's too).
// The idle run is measured as built, and again after the configuration page
// was shown once and left; the window interpreter processes' CPU beside a
// node process that only polls every 16 ms, as the toolkit's node binding
// runs its event loop. Needs a display:
//   tests/support/with_xvfb.sh build/default/bench/bench_manager_pages_startup
#include <manager_ui/event_ids.h>
#include <manager_ui/joxsa.h>
#include <manager_pages/manager_pages.h>
#include <bridge/starter_bridge.h>
#include <bridge/ui_loop_timers.h>
#include <bridge/window_libraries.h>

#include <core/core_startup.h>

#include <runtime/runtime_options.h>
#include <runtime/vexo_context_ext.h>

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

/// A built window and the child whose first paint counts.
struct Shown {
    wxFrame* frame = nullptr;
    wxWindow* painted = nullptr;
};

Shown buildMinimalFrame()
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "anchor", wxDefaultPosition, wxSize(1130, 950));
    auto* panel = new wxPanel(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(panel, wxID_ANY, "anchor"), 0, wxALL, 20);
    panel->SetSizer(sizer);
    return {frame, panel};
}

JOX::JOXSA* newManagerFrame()
{
    JOX::FrameEnvironment environment;
    environment.windows = JOX::managerPages();
    environment.updateOptions = [] {
        JOX::UpdateCheckOptions options = JOX::UpdateCheckOptions::fromSettings();
        options.site.clear(); // no network
        return options;
    };
    return new JOX::JOXSA("Lorvenix Vexo System", 0, 0, "", environment);
}

Shown buildManagerFrame()
{
    JOX::JOXSA* frame = newManagerFrame();
    return {frame, frame->starterHost()};
}

void closeFrame(wxFrame* frame)
{
    frame->Destroy();
    wxTheApp->ProcessIdle(); // deletes it
}

/// Runs the event loop until `done` holds.
template <typename Condition>
void pumpUntil(Condition done)
{
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (!done() && Clock::now() < end) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        wxMilliSleep(1);
    }
}

/// Runs the event loop until `window` painted once; the moment of that
/// paint, taken in its handler (work queued behind the paint runs in the
/// same turn of the loop and is not part of it), or nothing after 30 s.
std::optional<Clock::time_point> waitForFirstPaint(wxWindow* window)
{
    std::optional<Clock::time_point> painted;
    window->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        if (!painted)
            painted = Clock::now();
        event.Skip();
    });
    pumpUntil([&] { return painted.has_value(); });
    return painted;
}

/// Reads the screen over the top band of one window (the start page's
/// header, the minimal program's text) through shared memory: a small
/// image, so polling it does not hold back the program being measured.
class ScreenOver {
public:
    ScreenOver(Display* display, wxWindow* window) : display_(display), window_(window)
    {
        const wxSize size = window->GetClientSize();
        if (display == nullptr || size.x < 1 || size.y < 1 || !XShmQueryExtension(display))
            return;
        const int screen = DefaultScreen(display);
        image_ = XShmCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                                 ZPixmap, nullptr, &segment_, static_cast<unsigned>(size.x),
                                 static_cast<unsigned>(std::min(size.y, bandHeight)));
        if (image_ == nullptr)
            return;
        segment_.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
        if (segment_.shmid < 0)
            return;
        segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        attached_ = image_->data != reinterpret_cast<char*>(-1) && XShmAttach(display, &segment_);
    }
    ~ScreenOver()
    {
        if (attached_)
            XShmDetach(display_, &segment_);
        if (image_ != nullptr) {
            if (segment_.shmaddr != nullptr && segment_.shmaddr != reinterpret_cast<char*>(-1))
                shmdt(segment_.shmaddr);
            image_->data = nullptr;
            XDestroyImage(image_);
        }
        if (segment_.shmid >= 0)
            shmctl(segment_.shmid, IPC_RMID, nullptr);
    }
    ScreenOver(const ScreenOver&) = delete;
    ScreenOver& operator=(const ScreenOver&) = delete;

    bool usable() const { return attached_; }

    /// Whether what the user sees over the window (a window laid over it
    /// counts) has at least `wanted` distinct colours.
    bool showsColours(std::size_t wanted)
    {
        const wxPoint at = window_->GetScreenPosition();
        if (!attached_ || !XShmGetImage(display_, DefaultRootWindow(display_), image_, at.x, at.y, AllPlanes))
            return false;
        std::vector<unsigned long> colours;
        for (int y = 0; y < image_->height; ++y)
            for (int x = 0; x < image_->width; ++x) {
                const unsigned long pixel = XGetPixel(image_, x, y);
                if (std::find(colours.begin(), colours.end(), pixel) != colours.end())
                    continue;
                colours.push_back(pixel);
                if (colours.size() >= wanted)
                    return true;
            }
        return false;
    }

private:
    static constexpr int bandHeight = 96;

    Display* display_;
    wxWindow* window_;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{0, -1, nullptr, False};
    bool attached_ = false;
};

/// Runs the event loop until the screen over `window` shows drawn text
/// (more colours than a flat fill and its edges have); false after 30 s or
/// when the screen cannot be read. The start page's content is drawn by a
/// window of the markup interpreter laid over the host panel, so the
/// panel's own paint comes before anything the user can read.
bool waitForContentOnScreen(wxWindow* window)
{
    ScreenOver screen(wxGetX11Display(), window);
    if (!screen.usable())
        return false;
    constexpr std::size_t drawnText = 8;
    bool drawn = false;
    pumpUntil([&] { return drawn = screen.showsColours(drawnText); });
    return drawn;
}

/// The child process of one first-paint measurement: starts as the program
/// does (the manager: core services, the start page's window process,
/// toolkit, runtime, frame), shows the window and prints the monotonic
/// clock's nanoseconds at the frame's first paint and once the page's
/// content is on the screen.
int firstPaintChild(const std::string& kind, int argc, char** argv)
{
    const bool manager = kind == "manager";
    if (manager) {
        (void)JOX::startCoreServices("jox_sa");
        JOX::startStarterWindowEarly();
    }
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    wxInitAllImageHandlers();
    // The shared timer service ticks in the wx loop, as in the program.
    JOX::UiLoopTimers uiTimers;
    if (manager) {
        JOX::RuntimeOptions options;
        options.mode = JOX::RuntimeOptions::Mode::Direct;
        if (!JOX::VexoContextExt::configure(options))
            return 1;
    }
    const Shown shown = manager ? buildManagerFrame() : buildMinimalFrame();
    shown.frame->Show();
    const std::optional<Clock::time_point> painted = waitForFirstPaint(shown.painted);
    if (!painted)
        return 1;
    if (!waitForContentOnScreen(shown.painted))
        return 1;
    std::printf("%lld %lld\n", static_cast<long long>(painted->time_since_epoch().count()),
                static_cast<long long>(Clock::now().time_since_epoch().count()));
    std::fflush(stdout);
    std::_Exit(0); // the measurement is taken; tearing down adds nothing to it
}

/// Milliseconds from starting a child process to one of its moments.
struct StartTimes {
    double firstPaint = -1; ///< the frame's first paint
    double content = -1;    ///< the shown page's content on the screen
};

/// The start times of a child process of `kind`; negative when it failed.
StartTimes millisecondsToFirstPaint(const std::string& kind)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string argument = "--first-paint-child=" + kind;
    char* arguments[] = {const_cast<char*>(program.c_str()), argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const auto start = Clock::now();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    char buffer[64];
    for (ssize_t got = 0; spawned == 0 && (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        output.empty())
        return {};
    long long painted = 0;
    long long content = 0;
    if (std::sscanf(output.c_str(), "%lld %lld", &painted, &content) != 2)
        return {};
    const auto since = [&](long long at) {
        return std::chrono::duration<double, std::milli>(Clock::time_point{Clock::duration{at}} - start).count();
    };
    return {since(painted), since(content)};
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void FirstPaint(benchmark::State& state, const char* kind)
{
    std::vector<double> ms;
    std::vector<double> content;
    for (auto _ : state) {
        const StartTimes took = millisecondsToFirstPaint(kind);
        if (took.firstPaint < 0 || took.content < 0) {
            state.SkipWithError("the child did not paint");
            break;
        }
        state.SetIterationTime(took.firstPaint / 1000.0);
        ms.push_back(took.firstPaint);
        content.push_back(took.content);
    }
    state.counters["median"] = median(ms);
    state.counters["content"] = median(content);
}
BENCHMARK_CAPTURE(FirstPaint, MinimalProgram, "minimal")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(FirstPaint, ManagerProgram, "manager")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

/// CPU seconds of the process's child processes still running (the
/// markup interpreters the windows are shown by), from /proc at the
/// kernel's tick resolution.
double childrenCpuSeconds()
{
    const double ticksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
    double total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream children(task.path() / "children");
        for (long pid = 0; children >> pid;) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            // Fields after the command name, which may hold spaces: state is
            // the 3rd field, utime and stime the 14th and 15th.
            std::istringstream fields(text.substr(std::min(text.size(), text.rfind(')') + 1)));
            std::string field;
            double ticks = 0;
            for (int index = 3; index <= 15 && fields >> field; ++index)
                if (index >= 14)
                    ticks += std::strtod(field.c_str(), nullptr);
            total += ticks / ticksPerSecond;
        }
    }
    return total;
}

/// CPU milliseconds per second of the process and of its child processes.
struct IdleCpuRate {
    double process = 0;
    double children = 0;
};

/// The CPU the process and its children use per second while the event
/// loop runs for `seconds` with nothing to do.
IdleCpuRate idleCpuMsPerSecond(double seconds)
{
    wxGUIEventLoop loop;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
    stop.StartOnce(static_cast<int>(seconds * 1000));
    const double cpuBefore = processCpuSeconds();
    const double childrenBefore = childrenCpuSeconds();
    const auto start = Clock::now();
    loop.Run();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    return {(processCpuSeconds() - cpuBefore) * 1000.0 / elapsed,
            (childrenCpuSeconds() - childrenBefore) * 1000.0 / elapsed};
}

/// What an idle benchmark measures: a shown frame and, for an anchor of
/// the window interpreter processes, a child process of its own (none: 0;
/// one that did not start: -1).
struct AtRest {
    wxFrame* frame = nullptr;
    pid_t child = 0;
};

AtRest minimalAtRest()
{
    Shown shown = buildMinimalFrame();
    shown.frame->Show();
    return {shown.frame};
}

/// The minimal frame and a node process that runs what the toolkit's node
/// binding runs to drive its event loop while nothing happens: a timer
/// every 16 ms. The window interpreter processes poll the same way, so
/// this is the floor of their idle cost.
AtRest minimalWithANodePoll()
{
    AtRest rest = minimalAtRest();
    char node[] = "node";
    char evaluate[] = "-e";
    char script[] = "setInterval(() => {}, 16)";
    char* arguments[] = {node, evaluate, script, nullptr};
    if (posix_spawnp(&rest.child, node, nullptr, nullptr, arguments, environ) != 0)
        rest.child = -1;
    return rest;
}

/// The minimal frame with one 10 ms timer that does nothing: what a refresh
/// timer that never sleeps costs an idle wx program (each tick also runs
/// the toolkit's idle walk).
class TickingFrame : public wxFrame {
public:
    TickingFrame() : wxFrame(nullptr, wxID_ANY, "anchor", wxDefaultPosition, wxSize(1130, 950)), timer_(this)
    {
        new wxPanel(this);
        Bind(wxEVT_TIMER, [](wxTimerEvent&) {});
        timer_.Start(10);
    }

private:
    wxTimer timer_;
};

AtRest minimalWithA10MsTimer()
{
    auto* frame = new TickingFrame;
    frame->Show();
    return {frame};
}

AtRest managerAtRest()
{
    JOX::JOXSA* frame = newManagerFrame();
    frame->Show();
    return {frame};
}

AtRest managerAfterTheConfigurationPage()
{
    wxFrame* frame = managerAtRest().frame;
    for (int id : {JOX::Ids::ConfigPage, JOX::Ids::BackFromConfig}) {
        wxCommandEvent command(wxEVT_BUTTON, id);
        command.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(command);
        pumpUntil([&, until = Clock::now() + std::chrono::milliseconds(300)] { return Clock::now() >= until; });
    }
    return {frame};
}

void IdleCpu(benchmark::State& state, AtRest (*build)())
{
    const AtRest rest = build();
    if (rest.child < 0) {
        closeFrame(rest.frame);
        state.SkipWithError("node did not start");
        return;
    }
    // Start-up work (the first ticks, the runtime's first scan) is over
    // before the rest is measured.
    (void)idleCpuMsPerSecond(1.5);
    std::vector<double> perSecond;
    std::vector<double> childrenPerSecond;
    for (auto _ : state) {
        const IdleCpuRate rate = idleCpuMsPerSecond(2.0);
        perSecond.push_back(rate.process);
        childrenPerSecond.push_back(rate.children);
        state.SetIterationTime(rate.process / 1000.0);
    }
    closeFrame(rest.frame);
    if (rest.child > 0) {
        ::kill(rest.child, SIGTERM);
        ::waitpid(rest.child, nullptr, 0);
    }
    state.counters["median"] = median(perSecond);
    // Not in the ratio: the interpreters run beside the program, but their
    // idle cost is the user's too.
    state.counters["children"] = median(childrenPerSecond);
}
BENCHMARK_CAPTURE(IdleCpu, MinimalProgram, minimalAtRest)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(IdleCpu, MinimalProgramWithA10MsTimer, minimalWithA10MsTimer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(IdleCpu, MinimalProgramWithANodePoll, minimalWithANodePoll)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(IdleCpu, Manager, managerAtRest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(IdleCpu, ManagerAfterTheConfigurationPage, managerAfterTheConfigurationPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// Console output, and per benchmark and counter the median of its
/// iterations (its "median" counter: milliseconds to the frame's first
/// paint, or CPU milliseconds per second; "content": milliseconds until the
/// shown page's content is on the screen; "children": the child processes'
/// CPU milliseconds per second), over its repetitions when there are several.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            for (const char* counter : {"median", "content", "children"})
                if (const auto found = run.counters.find(counter); found != run.counters.end())
                    values_[run.benchmark_name() + "#" + counter].push_back(found->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// The median of `counter` of the benchmark whose name starts with
    /// `prefix`; 0 when it did not run.
    double medianOf(const std::string& prefix, const std::string& counter = "median") const
    {
        for (const auto& [name, values] : values_)
            if (name.rfind(prefix, 0) == 0 && !values.empty() && name.size() > counter.size() &&
                name.compare(name.size() - counter.size() - 1, std::string::npos, "#" + counter) == 0)
                return median(values);
        return 0;
    }

private:
    std::map<std::string, std::vector<double>> values_;
};

void printRatio(const char* what, const char* unit, double subject, double anchor, const char* anchorName)
{
    if (subject > 0 && anchor > 0)
        std::printf("%s: %.2f %s, %s %.2f %s, ratio %.2f\n", what, subject, unit, anchorName, anchor, unit,
                    subject / anchor);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string childFlag = "--first-paint-child=";
    if (argc >= 2 && std::string(argv[1]).rfind(childFlag, 0) == 0)
        return firstPaintChild(std::string(argv[1]).substr(childFlag.size()), argc - 1, argv + 1);
    const std::string folder = std::filesystem::temp_directory_path() / "vexo-bench-manager-startup";
    std::filesystem::create_directories(folder);
    ::setenv("VEXO_DATA_DIR", folder.c_str(), 0);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    wxInitAllImageHandlers();
    // The shared timer service ticks in the wx loop, as in the program:
    // otherwise the pages' refresh timers run on a thread of their own.
    auto uiTimers = std::make_unique<JOX::UiLoopTimers>();
    JOX::RuntimeOptions options;
    options.mode = JOX::RuntimeOptions::Mode::Direct;
    if (!JOX::VexoContextExt::configure(options))
        return 1;
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatio("First paint", "ms", reporter.medianOf("FirstPaint/ManagerProgram"),
               reporter.medianOf("FirstPaint/MinimalProgram"), "minimal wx program");
    // The start page's content comes from the markup interpreter's own
    // process laid over the frame; it is reported beside the frame's paint.
    printRatio("Start page content on the screen", "ms", reporter.medianOf("FirstPaint/ManagerProgram", "content"),
               reporter.medianOf("FirstPaint/MinimalProgram", "content"), "minimal wx program");
    printRatio("Idle CPU", "ms/s", reporter.medianOf("IdleCpu/Manager/"), reporter.medianOf("IdleCpu/MinimalProgram/"),
               "minimal wx program");
    printRatio("Idle CPU of a 10 ms timer", "ms/s", reporter.medianOf("IdleCpu/MinimalProgramWithA10MsTimer"),
               reporter.medianOf("IdleCpu/MinimalProgram/"), "minimal wx program");
    printRatio("Idle CPU after the configuration page", "ms/s",
               reporter.medianOf("IdleCpu/ManagerAfterTheConfigurationPage"),
               reporter.medianOf("IdleCpu/MinimalProgram/"), "minimal wx program");
    const double nodePoll = reporter.medianOf("IdleCpu/MinimalProgramWithANodePoll", "children");
    for (const char* state : {"IdleCpu/Manager/", "IdleCpu/ManagerAfterTheConfigurationPage"}) {
        const std::string what = std::string("Idle CPU of the window interpreter processes (") + state + ")";
        printRatio(what.c_str(), "ms/s", reporter.medianOf(state, "children"), nodePoll,
                   "a node process with a 16 ms timer");
    }
    uiTimers.reset();
    wxEntryCleanup();
    return 0;
}

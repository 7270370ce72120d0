// The workspace's session file with 64 units of 100 KB state each: saving
// it (every Ctrl+S) and opening it (every session load); and creating one
// hosted vtCrestor plug-in from the loaded bundle (every unit that joins a
// workspace). Reports bytes per second for the files.
#include <host/base_manage_app.h>
#include <host/plugin_provider.h>
#include <host/vst3_plugin_manager.h>
#include <host/session_manager.h>
#include <host/vst3_host.h>

#include <runtime/iconnection_manager.h>
#include <runtime/runtime_options.h>
#include <runtime/vexo_context.h>
#include <runtime/vexo_context_ext.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The session benchmarks and the page tick share this count, and both the load check and the
// plug-in check compare against it.
constexpr int Units = 64;
constexpr int StateBytes = 100 * 1024;

// Set once by prepareDataFolder() before any benchmark runs. The stored path ends in a slash, so
// callers append a file name directly.
std::string& dataFolder()
{
    static std::string folder;
    return folder;
}

/// A session of 64 devices whose states are 100 KB each, open at `path`.
void fill(JOX::SessionManager& session, const std::string& path)
{
    if (!session.createSession(path, true))
        std::abort();
    std::string state(StateBytes, '\0');
    // The narrowing to char keeps the low eight bits, so i = 9 gives 279 and stores 23. As 31 is
    // odd, the pattern runs through all 256 byte values before it repeats, 400 times in one state.
    for (int i = 0; i < StateBytes; ++i)
        state[static_cast<std::size_t>(i)] = static_cast<char>(i * 31);
    // Each unit gets its own id, 1000 to 1063, and its own index. BM_LoadSession relies on this
    // when it expects 64 elements back.
    for (int unit = 0; unit < Units; ++unit) {
        JOX::PluginStream* stream =
            session.getChunkStream(1000 + unit, 249, 1, static_cast<std::uint8_t>(unit), 24, 1, nullptr, nullptr,
                                   nullptr, true);
        stream->write(state.data(), StateBytes, nullptr);
    }
}

void BM_SaveSession(benchmark::State& state)
{
    JOX::SessionManager session;
    fill(session, dataFolder() + "save.joxp");
    for (auto _ : state)
        if (!session.saveSession())
            state.SkipWithError("save failed");
    // Encoded once after the loop, so that this extra encoding is not timed. The session does not
    // change between saves, so one size holds for each iteration.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(session.encode().size()));
}
BENCHMARK(BM_SaveSession)->Unit(benchmark::kMillisecond);

void BM_LoadSession(benchmark::State& state)
{
    const std::string path = dataFolder() + "load.joxp";
    {
        // The writing session ends with this block, before timing starts; the loop then has only
        // the file to read from.
        JOX::SessionManager session;
        fill(session, path);
        if (!session.saveSession())
            std::abort();
    }
    for (auto _ : state) {
        JOX::SessionManager session;
        // The element count is tested too, so a load that reports success with fewer units still
        // counts as a failure.
        if (!session.loadSession(path) || session.elements().size() != Units)
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_LoadSession)->Unit(benchmark::kMillisecond);

void BM_CreateHostedPlugin(benchmark::State& state)
{
    auto* host = new Steinberg::Vst::VST3Host;
    host->discoverPlugins();
    // The pair 24, 1 must match the HWType and HWVersion in the configuration that
    // prepareDataFolder() writes.
    if (!host->hasEntry(24, 1)) {
        state.SkipWithError("no vtCrestor module in the data folder");
        host->release();
        return;
    }
    for (auto _ : state) {
        auto* provider = host->createPlugin(24, 1, Steinberg::Vst::PluginMode::NotChosen);
        if (provider == nullptr) {
            state.SkipWithError("no plug-in");
            break;
        }
        // Released inside the loop, so the time covers creating a plug-in and giving it back, and
        // instances do not pile up.
        provider->release();
    }
    host->releaseModules();
    host->release();
}
BENCHMARK(BM_CreateHostedPlugin)->Unit(benchmark::kMillisecond);

/// The page's share of the manage application, as the page's timer sees it.
class TickApp : public JOX::BaseManageApp {
public:
    // Keeps a reference and a plain pointer and owns neither, so both must outlive this object.
    TickApp(JOX::VST3PluginManager& plugins, JOX::IConnectionManager* connections)
        : plugins_(plugins), connections_(connections)
    {
    }
    JOX::IPluginManagerBase* getPluginManager() override { return &plugins_; }
    JOX::IConnectionManager* getConnectionManager() override { return connections_; }
    void requestRefresh() override {}
    void saveSession() override {}
    void saveSessionAs() override {}
    void refreshView() override {}
    void refreshWorkspace() override {}
    void openMidiMapping() override {}
    void DetachWindow(std::uint32_t) override {}
    void closeDetachedWindow(std::uint32_t) override {}
    void openMidiMappingFor(std::uint32_t) override {}
    void reservedHook() override {}
    bool hasMidiMapping(std::uint32_t) override { return false; }
    void changeMidiElementId(std::uint32_t, std::uint32_t) override {}

private:
    JOX::VST3PluginManager& plugins_;
    JOX::IConnectionManager* connections_;
};

/// The work of one page tick with 64 units in the workspace: the auto-add
/// step, the device rows the window's refresh reads, and whether the
/// session is modified (every plug-in's state against the session's).
void BM_PageTick(benchmark::State& state)
{
    JOX::RuntimeOptions options;
    options.mode = JOX::RuntimeOptions::Mode::Direct;
    // Ids run from 3000 to 3063 in slots 0 to 63. Type 24 is the one the configuration maps to the
    // copied bundle.
    for (int unit = 0; unit < Units; ++unit)
        options.scenarioText += "unit id=" + std::to_string(3000 + unit) + " type=24 slot=" + std::to_string(unit) + "\n";
    JOX::IConnectionManager* connections = nullptr;
    // When configure() refuses, the pointer stays null and the test below stops before it calls
    // setup().
    if (JOX::VexoContextExt::configure(options))
        connections = JOX::VexoContext::getConnectionManager();
    if (connections == nullptr || !connections->setup(0, 0, "sa", 0) || !connections->start()) {
        state.SkipWithError("no runtime");
        return;
    }
    JOX::VST3PluginManager plugins;
    {
        // The inner block destroys the app before the plug-in manager it refers to, and before the
        // connections are released.
        TickApp app(plugins, connections);
        plugins.setSessionManager(&app.session());
        plugins.discover();
        if (!app.session().createSession(dataFolder() + "tick.joxp", true))
            std::abort();
        app.setSessionOpen(true);
        app.addConnectedDevices();
        // Stored once every unit is connected: the tick then compares
        // every plug-in's whole state, the case of a session not modified.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto allConnected = [&] {
            for (int unit = 0; unit < Units; ++unit)
                if (!plugins.isDeviceConnected(static_cast<std::uint32_t>(3000 + unit)))
                    return false;
            return true;
        };
        // Polls every 20 ms and gives up after 30 seconds, so a unit that does not connect cannot
        // hang the run.
        while (!allConnected() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        plugins.storeSessionStates(connections);
        // An error set before the loop makes it run zero times, while the shutdown and release
        // below still happen.
        if (plugins.providerCount() != Units)
            state.SkipWithError("not every unit has its plug-in");
        for (auto _ : state) {
            app.addConnectedDevices();
            benchmark::DoNotOptimize(app.getDevices());
            benchmark::DoNotOptimize(app.isSessionModified());
        }
        state.counters["rows"] = static_cast<double>(app.getDevices().size());
        state.counters["plugins"] = static_cast<double>(plugins.providerCount());
        // A value of 0 confirms that the session still matched the plug-ins after the loop; 1
        // means the timing may belong to another case.
        state.counters["modified"] = app.isSessionModified() ? 1 : 0;
        // Done while the app is alive, because the plug-in manager was given the app's session.
        plugins.shutdown();
    }
    connections->release();
}
BENCHMARK(BM_PageTick)->Unit(benchmark::kMillisecond);

/// A fresh data folder holding the bundle and a configuration that names it.
void prepareDataFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vexo-bench-host-XXXXXX";
    // mkdtemp() replaces the six X characters in place, so afterwards the string holds the name of
    // the new folder.
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    dataFolder() = pattern + "/";
    ::setenv("VEXO_DATA_DIR", dataFolder().c_str(), 1);
    fs::create_directories(dataFolder() + "config");
    fs::create_directories(dataFolder() + "vst3");
    // The copy is recursive because a VST3 bundle is a directory. Its new name must equal the vst3
    // entry in the configuration below.
    fs::copy(VEXO_BENCH_CRESTOR_VST3_BUNDLE, dataFolder() + "vst3/vtcrestor_x64.vst3", fs::copy_options::recursive);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // runtime or host looks for it.
    std::ofstream(dataFolder() + "config/joxconfig.xml")
        << "<jox-config><logs><level>1</level></logs><plugins><plugin HWType=\"24\" HWVersion=\"1\">"
           "<vst3>vtcrestor_x64.vst3</vst3></plugin></plugins></jox-config>";
}

} // namespace

int main(int argc, char** argv)
{
    // Comes first because the benchmarks need the folder path, the environment variable and the
    // copied bundle.
    prepareDataFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing, so it does not change the exit
    // code.
    fs::remove_all(dataFolder(), ignored);
    return 0;
}

// Bulk application of a 16-channel instance: every channel parameter's
// current value to the host copy, the editor and the unit, the unit writes
// going through the real unit link to a simulated unit in this process.
#include <bench_support/allocation_counter.h>
#include <plugin_controller/default_plugin_controller.h>
#include <plugin_controller/main_thread.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/preset_holder.h>
#include <plugin_model/app_context.h>
#include <plugin_model/config_param_container.h>
#include <plugin_model/copy_factory.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/plugin_generic_param_config.h>
#include <runtime/iconnection_manager.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context_ext.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>
#include <unit/message_type.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <set>
#include <thread>

namespace {

using namespace JOX;

constexpr std::uint32_t unitId = 2002;
constexpr std::uint32_t channels = 16;
constexpr std::uint32_t paramsPerChannel = 24;

/// A format adapter whose host and editor accept everything at once.
class QuietController : public DefaultPluginController {
public:
    bool hostCheck() override { return false; }
    bool beginEditHost(std::uint32_t) override { return true; }
    bool endEditHost(std::uint32_t) override { return true; }
    bool performEditHost(std::uint32_t, double) override { return true; }
    void setParamNormalizedHost(std::uint32_t, double, bool) override {}
    bool applyParamNormalizedHost(std::uint32_t, double) override { return true; }
    void unitModeChanged(std::uint32_t, std::uint8_t, std::uint8_t, std::uint8_t) override {}
    void queueLocalNotification(std::shared_ptr<INotification>) override {}
    void invokeTagCallback(std::uint32_t) override {}
    void syncFromUnitChannel(std::uint32_t, int) override {}
    void setSetupExternal(std::uint32_t) override {}
    std::uint8_t setCEXTClientMode(bool) override { return 0; }
    void setChannelLink(std::uint32_t, int) override {}
    void savePresetAs() override {}
    std::map<std::string, std::vector<PluginConnectionInfo>> getAvailableConnections(std::uint16_t, bool) override
    {
        return {};
    }
    void selectConnection(std::uint32_t, std::uint8_t, std::uint8_t) override {}
    void unpair(std::uint32_t) override {}
    std::vector<MenuItem> getMenuItems(bool) override { return {}; }
    int onMenuItemSelected(std::uint32_t, bool) override { return 0; }
    double getParamPlain(std::uint32_t) override { return 0; }
    void guiAttached() override {}
    void guiInitCurrentParams() override {}
    std::map<std::int32_t, std::uint32_t> getGainModes() override { return {}; }
    bool getParameterConfig(std::uint32_t, DefaultParameterConfig&) override { return false; }
    bool setParamNormalizedLinked(std::uint32_t, double) override { return false; }
    void sendUnitEvent(std::uint32_t, std::uint16_t) override {}
    bool getParamStringByValue(std::uint32_t, double, std::string&) override { return false; }
    bool getParamValueByString(std::uint32_t, const std::string&, double&) override { return false; }
    std::string getParamName(std::uint32_t) override { return {}; }
    void registerNotifyManager(INotifyManager*) override {}
    void unregisterNotifyManager() override {}
    void pushNotification(std::shared_ptr<INotification>) override {}
};

void registerProduct()
{
    ConnectionParamOptions connection;
    connection.virtualChannel = true; // a multichannel unit
    auto prototype =
        std::make_unique<ConfigParamContainer>(connection, 3, std::map<int, GuiLayoutDefaults>{}, 0, 2);
    prototype->setParameterChannels(channels);
    for (std::uint32_t i = 0; i < paramsPerChannel; ++i)
        (void)prototype->setParameterConfig(i, DefaultParameterConfig(0, "P" + std::to_string(i), "dB", true,
                                                                      static_cast<std::int32_t>(i), -12, 12, 0, 0.5,
                                                                      1, 0, 48, 24, 1, true));
    prototype->sortParameters(false);
    prototype->setChannelCount(channels);
    auto& beans = AppContext::get();
    beans.clear();
    beans.registerBean<IFactory<IParamContainer>>(
        BeanKeys::ParamContainer,
        std::make_unique<CopyFactory<IParamContainer, ConfigParamContainer>>(std::move(prototype)));
    beans.registerBean<IPluginGenericParamConfig>(BeanKeys::GenericParams,
                                                  std::make_unique<PluginGenericParamConfig>());
    beans.registerBean<IFactory<IPresetHolder>>(BeanKeys::PresetHolder, std::make_unique<PresetHolderFactory>());
    beans.registerBean<IFactory<IConnectPluginMaster>>(BeanKeys::PluginMaster,
                                                       std::make_unique<ConnectPluginMasterFactory>(24));
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bulk benchmark: %s failed\n", what);
    std::abort();
}

/// A multichannel instance whose master is paired with a simulated unit,
/// made once per process: the runtime starts only once, and the benchmark
/// function runs more than once.
struct Instance {
    Instance()
    {
        (void)getMainThreadId();
        RuntimeOptions options;
        options.mode = RuntimeOptions::Mode::Direct;
        options.scenarioText = "unit id=2002 type=24 slot=3 channels=16\n";
        IConnectionManager* manager = VexoContext::getConnectionManager();
        if (!VexoContextExt::configure(options))
            fail("configure");
        if (!manager->setup(0, 0, nullptr, 0))
            fail("setup");
        if (!manager->start())
            fail("start");
        if (!JOXTimer::setMessageLoopBackend(&backend))
            fail("timer backend");
        registerProduct();
        controller = std::make_unique<QuietController>(); // reads the product's beans
        if (!controller->initializePlugin(PluginType::Multichannel))
            fail("initialisation");
        controller->getMasterEntry().setReady(true); // as the format adapter does
        std::shared_ptr<ConnectionEntry> entry;
        while (!manager->getConnectionEntry(entry, unitId))
            std::this_thread::yield();
        IConnectPluginMaster* master = controller->getMaster(0);
        master->connect(unitId, 250);
        // The drain is never ticked: what the master reports about its link
        // stays queued, so the benchmark keeps the link it set up here.
        while (master->getConnectionState() != ConnectionState::CONNECTION_ACTIVE)
            std::this_thread::yield();
    }

    ManualTimerBackend backend;
    std::unique_ptr<QuietController> controller;
};

/// The channels of the unit that received one list of all their
/// parameters among the frames it received last (its journal is capped, so
/// the check reads the tail): channel-wrapped parameter writes, each
/// {vid, type, count, 0, entries}.
std::size_t channelsWritten()
{
    constexpr std::size_t wrapperType = 41;
    constexpr std::size_t vidAt = 13;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto frames = SimulationControl::receivedFrames(unitId);
        std::set<std::uint8_t> vids;
        for (std::size_t i = frames.size() > 64 ? frames.size() - 64 : 0; i < frames.size(); ++i) {
            const auto& f = frames[i];
            if (f.size() > vidAt + 2 && f[1] == wrapperType && f[vidAt + 1] == MessageType::ParamChange &&
                f[vidAt + 2] == paramsPerChannel)
                vids.insert(f[vidAt]);
        }
        if (vids.size() == channels)
            return vids.size();
        if (attempt == 999)
            return vids.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

/// `setParams` of every channel parameter (16 x 24 ids); the values
/// alternate so that each round changes them all.
void BM_SetParams16Channels(benchmark::State& state)
{
    static Instance instance;
    IParamContainer* container = instance.controller->getParamContainer();
    const std::vector<std::uint32_t> ids = container->getAllChannelParameterIds();
    std::size_t allocations = 0;
    bool high = false;
    for (auto _ : state) {
        state.PauseTiming();
        high = !high;
        for (const std::uint32_t id : ids)
            container->setParameterValue(id, high ? 0.75 : 0.25);
        state.ResumeTiming();
        const std::size_t before = vexo::bench::allocationCount();
        instance.controller->setParams(ids, false);
        allocations += vexo::bench::allocationCount() - before;
    }
    state.counters["allocs/op"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    // One more round, untimed, to see each channel's write reach the unit.
    instance.controller->setParams(ids, false);
    state.counters["channels written"] = static_cast<double>(channelsWritten());
    state.counters["ids"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_SetParams16Channels)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();

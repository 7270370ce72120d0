// vtMeldra's plug-in library measured beside vtCrestor's in one run, so that
// the figures compare as ratios on a loaded machine: module start-up to one
// initialised instance (ModuleEntry, the factory, both classes created and
// initialised), one host change (vtMeldra: Level of the first channel with
// all 16 channels in one group; vtCrestor: its input trim), the controller
// state saved and restored, a project opened (both states restored as a
// host does) and saved, and a copy of as many bytes as those states. The
// last lines print each vtMeldra/vtCrestor ratio of the real times, and the
// project's load and save as multiples of the copy of its bytes.
#include <os/shared_library.h>
#include <test_support_vst3/host_objects.h>
#include <test_support_vst3/test_host.h>

#include <vst3/icomponent.h>
#include <vst3/iedit_controller.h>
#include <vst3/iplugin_factory.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;

struct Product {
    const char* name;
    const char* library;
    /// The parameter one host change moves.
    Vst::ParamID changed;
    /// Parameters set before the changes (id, normalized): the links.
    std::vector<std::pair<Vst::ParamID, double>> setUp;
};

const Product products[] = {
    {"crestor", VEXO_BENCH_CRESTOR_SO, 1, {}},
    {"meldra", VEXO_BENCH_MELDRA_SO, 9, [] {
         // The unit's binary configuration switches Level linking on (bit 0).
         std::vector<std::pair<Vst::ParamID, double>> group{{130, 7.0 / 65535.0}};
         for (Vst::ParamID c = 0; c < 16; ++c)
             group.push_back({c * 2000 + 15, 1.0 / 8.0}); // Group 1
         return group;
     }()},
};

struct Module {
    explicit Module(const char* path) : library(vexo::os::SharedLibrary::open(path)) {}
    vexo::os::SharedLibrary library;
    bool (*entry)(void*) = library.function<bool(void*)>("ModuleEntry");
    bool (*exit)() = library.function<bool()>("ModuleExit");
    IPluginFactory* (*factory)() = library.function<IPluginFactory*()>("GetPluginFactory");
};

/// The class id of the factory's first class of `category`.
std::optional<std::vector<int8>> classOf(IPluginFactory* factory, const char* category)
{
    for (int32 i = 0; i < factory->countClasses(); ++i) {
        PClassInfo info{};
        if (factory->getClassInfo(i, &info) == kResultOk && std::string(info.category) == category)
            return std::vector<int8>(info.cid, info.cid + 16);
    }
    return std::nullopt;
}

void startUp(benchmark::State& state, const Product& product)
{
    Module module(product.library);
    auto* host = new vexo::test::vst3::TestHostApplication;
    FUnknown* context = static_cast<Vst::IHostApplication*>(host);
    for (auto _ : state) {
        module.entry(module.library.nativeHandle());
        IPluginFactory* factory = module.factory();
        const auto processor = classOf(factory, "Audio Module Class");
        const auto controllerClass = classOf(factory, "Component Controller Class");
        void* obj = nullptr;
        Vst::IComponent* component = nullptr;
        Vst::IEditController* controller = nullptr;
        if (processor && factory->createInstance(processor->data(), Vst::IComponent::iid, &obj) == kResultOk) {
            component = static_cast<Vst::IComponent*>(obj);
            component->initialize(context);
        }
        if (controllerClass &&
            factory->createInstance(controllerClass->data(), Vst::IEditController::iid, &obj) == kResultOk) {
            controller = static_cast<Vst::IEditController*>(obj);
            controller->initialize(context);
        }
        state.PauseTiming();
        if (component == nullptr || controller == nullptr)
            state.SkipWithError("an instance half was not created");
        if (controller != nullptr) {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr) {
            component->terminate();
            component->release();
        }
        factory->release();
        module.exit();
        state.ResumeTiming();
    }
    host->release();
}

/// One instance of the product in the test host, its set-up applied.
struct HostedInstance {
    explicit HostedInstance(const Product& product) : module(product.library)
    {
        if (!module.loaded())
            return;
        const auto cid = module.classIdOf("Audio Module Class");
        if (cid)
            instance = std::make_unique<vexo::test::vst3::PluginInstance>(module, *cid);
        if (instance && instance->ready())
            for (const auto& [id, value] : product.setUp)
                (void)instance->controller()->setParamNormalized(id, value);
    }
    bool ready() const { return instance && instance->ready(); }
    vexo::test::vst3::Vst3Module module;
    std::unique_ptr<vexo::test::vst3::PluginInstance> instance;
};

void hostChange(benchmark::State& state, const Product& product)
{
    HostedInstance hosted(product);
    if (!hosted.ready()) {
        state.SkipWithError("no instance");
        return;
    }
    Vst::IEditController& controller = *hosted.instance->controller();
    double value = 0.3;
    for (auto _ : state) {
        value = value == 0.3 ? 0.7 : 0.3;
        controller.setParamNormalized(product.changed, value);
    }
    // The group took the change along (vtMeldra): the last channel's Level.
    if (!product.setUp.empty() && std::abs(controller.getParamNormalized(15 * 2000 + 9) - value) > 1e-6)
        state.SkipWithError("the group did not follow the change");
}

void stateRoundTrip(benchmark::State& state, const Product& product)
{
    HostedInstance hosted(product);
    if (!hosted.ready()) {
        state.SkipWithError("no instance");
        return;
    }
    for (auto _ : state) {
        const auto saved = hosted.instance->controllerState();
        if (!saved || hosted.instance->setControllerState(*saved) != kResultOk) {
            state.SkipWithError("the state did not round-trip");
            break;
        }
        state.counters["bytes"] = static_cast<double>(saved->size());
    }
}

/// Both states of a project (component, controller), as a host keeps them.
struct ProjectStates {
    std::vector<std::uint8_t> component;
    std::vector<std::uint8_t> controller;
    std::size_t bytes() const { return component.size() + controller.size(); }
};

std::optional<ProjectStates> savedStates(vexo::test::vst3::PluginInstance& instance)
{
    auto component = instance.componentState();
    auto controller = instance.controllerState();
    if (!component || !controller)
        return std::nullopt;
    return ProjectStates{std::move(*component), std::move(*controller)};
}

/// A project opened: the host hands the component state to both halves,
/// then the controller state to the controller.
void projectOpen(benchmark::State& state, const Product& product)
{
    HostedInstance hosted(product);
    const auto saved = hosted.ready() ? savedStates(*hosted.instance) : std::nullopt;
    if (!saved) {
        state.SkipWithError("no instance or no state");
        return;
    }
    for (auto _ : state) {
        if (hosted.instance->setComponentState(saved->component) != kResultOk ||
            hosted.instance->setControllerState(saved->controller) != kResultOk) {
            state.SkipWithError("the state was refused");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(saved->bytes());
}

/// A project saved: both states asked for.
void projectSave(benchmark::State& state, const Product& product)
{
    HostedInstance hosted(product);
    if (!hosted.ready()) {
        state.SkipWithError("no instance");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto saved = savedStates(*hosted.instance);
        if (!saved) {
            state.SkipWithError("no state");
            break;
        }
        bytes = saved->bytes();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

/// The reference: a copy of as many bytes as the product's project states.
void stateCopy(benchmark::State& state, const Product& product)
{
    HostedInstance hosted(product);
    const auto saved = hosted.ready() ? savedStates(*hosted.instance) : std::nullopt;
    if (!saved) {
        state.SkipWithError("no instance or no state");
        return;
    }
    std::vector<std::uint8_t> from = saved->component;
    from.insert(from.end(), saved->controller.begin(), saved->controller.end());
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(from.size());
}

/// The console report, then the vtMeldra/vtCrestor ratio of each figure.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* figure : {"StartUp", "HostChange", "StateRoundTrip", "ProjectOpen", "ProjectSave"}) {
            const auto crestor = times_.find(std::string(figure) + "/crestor");
            const auto meldra = times_.find(std::string(figure) + "/meldra");
            if (crestor != times_.end() && meldra != times_.end() && crestor->second > 0)
                std::printf("ratio %s meldra/crestor: %.2f\n", figure, meldra->second / crestor->second);
        }
        // Load and save against a copy of the same bytes, measured in this run.
        for (const char* product : {"crestor", "meldra"})
            for (const char* figure : {"ProjectOpen", "ProjectSave"}) {
                const auto time = times_.find(std::string(figure) + "/" + product);
                const auto copy = times_.find(std::string("StateCopy/") + product);
                if (time != times_.end() && copy != times_.end() && copy->second > 0)
                    std::printf("ratio %s/%s to a copy of its bytes: %.0f\n", figure, product,
                                time->second / copy->second);
            }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv)
{
    // The libraries' log and boot lines go below a data folder of their own.
    if (std::getenv("VEXO_DATA_DIR") == nullptr) {
        char folder[] = "/tmp/vexo-bench-XXXXXX";
        if (mkdtemp(folder) != nullptr)
            setenv("VEXO_DATA_DIR", folder, 1);
    }
    for (const Product& product : products) {
        const std::string name = product.name;
        benchmark::RegisterBenchmark(("StartUp/" + name).c_str(), startUp, product)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("HostChange/" + name).c_str(), hostChange, product)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("StateRoundTrip/" + name).c_str(), stateRoundTrip, product)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("ProjectOpen/" + name).c_str(), projectOpen, product)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("ProjectSave/" + name).c_str(), projectSave, product)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("StateCopy/" + name).c_str(), stateCopy, product)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

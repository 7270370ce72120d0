// The product library's module start-up as a host sees it (ModuleEntry, the
// factory, both classes created and initialised) and one instance's
// teardown (both halves terminated and released, ModuleExit), in ms. The
// library stays loaded: only the entry and exit work is measured.
#include <products_crestor/crestor_classes.h>

#include <os/shared_library.h>
#include <test_support_vst3/host_objects.h>

#include <bench_support/temp_data_folder.h>

#include <vst3/icomponent.h>
#include <vst3/iedit_controller.h>
#include <vst3/iplugin_factory.h>
#include <vst3/kit/fuid.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

using namespace Steinberg;

struct Module {
    vexo::os::SharedLibrary library = vexo::os::SharedLibrary::open(VEXO_BENCH_CRESTOR_SO);
    bool (*entry)(void*) = library.function<bool(void*)>("ModuleEntry");
    bool (*exit)() = library.function<bool()>("ModuleExit");
    IPluginFactory* (*factory)() = library.function<IPluginFactory*()>("GetPluginFactory");
};

/// One instance as a host holds it.
struct Instance {
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
};

FUID id(const std::string& text)
{
    FUID fuid;
    fuid.fromString(text.c_str());
    return fuid;
}

Instance start(Module& module, FUnknown* context)
{
    Instance i;
    module.entry(module.library.nativeHandle());
    i.factory = module.factory();
    void* obj = nullptr;
    if (i.factory->createInstance(id(JOX::getProcessorClassId()).data(), Vst::IComponent::iid, &obj) == kResultOk) {
        i.component = static_cast<Vst::IComponent*>(obj);
        i.component->initialize(context);
    }
    obj = nullptr;
    // Null while the controller core is incomplete; then only the processor
    // half is measured.
    if (i.factory->createInstance(id(JOX::getControllerClassId()).data(), Vst::IEditController::iid, &obj) ==
        kResultOk) {
        i.controller = static_cast<Vst::IEditController*>(obj);
        i.controller->initialize(context);
    }
    return i;
}

void stop(Module& module, Instance& i)
{
    if (i.controller != nullptr) {
        i.controller->terminate();
        i.controller->release();
    }
    if (i.component != nullptr) {
        i.component->terminate();
        i.component->release();
    }
    i.factory->release();
    module.exit();
}

void BM_ModuleStartUp(benchmark::State& state)
{
    Module module;
    auto* host = new vexo::test::vst3::TestHostApplication;
    for (auto _ : state) {
        Instance i = start(module, static_cast<Vst::IHostApplication*>(host));
        state.PauseTiming();
        if (i.component == nullptr)
            state.SkipWithError("the processor was not created");
        stop(module, i);
        state.ResumeTiming();
    }
    host->release();
}
BENCHMARK(BM_ModuleStartUp)->Unit(benchmark::kMillisecond);

void BM_InstanceTeardown(benchmark::State& state)
{
    Module module;
    auto* host = new vexo::test::vst3::TestHostApplication;
    for (auto _ : state) {
        state.PauseTiming();
        Instance i = start(module, static_cast<Vst::IHostApplication*>(host));
        state.ResumeTiming();
        stop(module, i);
    }
    host->release();
}
BENCHMARK(BM_InstanceTeardown)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The library's log and boot lines go below a data folder of its own.
    if (std::getenv("VEXO_DATA_DIR") == nullptr)
        (void)vexo::bench::makeTempDataFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The AAX adapter's hot paths: the pass-through algorithm's process call on
// 512-sample stereo blocks with the analyser off and on (the VST3 processor
// core's figure is bench_plugin_processor's BM_Process512Stereo), the
// state chunk of a vtCrestor instance saved (GetChunk) and restored
// (SetChunk), and vtCrestor's bundle from ACFStartup to a live instance.
#include <plugin_aax/algorithm.h>
#include <plugin_aax/contracts.h>
#include <plugin_aax/generic_parameters.h>

#include <products_crestor/plugin_init.h>

#include <bench_support/allocation_counter.h>
#include <os/shared_library.h>
#include <test_support_aax/test_host.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

/// One algorithm instance's context with 512-sample stereo buffers.
struct Context {
    std::vector<float> left = std::vector<float>(512);
    std::vector<float> right = std::vector<float>(512);
    std::vector<float> outLeft = std::vector<float>(512);
    std::vector<float> outRight = std::vector<float>(512);
    // These arrays point into the vectors' heap storage, so they must stay declared after the
    // vectors: members initialise in declaration order, and the vectors must not be resized later.
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    std::int32_t length = 512;
    JOX::AAXParamPacket packet{};
    std::uint32_t id = 0;
    std::unique_ptr<JOX::AAXSpectrumBlock[]> blocks = std::make_unique<JOX::AAXSpectrumBlock[]>(2);
    float meters[2]{};
    std::uint32_t port0 = 0, port2 = 0;
    // The algorithm gets its data only through this table, so the position of each entry matters.
    // in, out and meters decay to pointers to their first elements, the other entries are plain
    // addresses, and the two spectrum blocks are passed as separate entries. The addresses belong
    // to this very object, so a copied Context would still point at the original's members.
    void* fields[10] = {&port0, &packet, &port2, in, out, &length, meters, &id, &blocks[0], &blocks[1]};
};

void BM_AaxProcess512Stereo(benchmark::State& state)
{
    Context context;
    for (int i = 0; i < 512; ++i) {
        // The offset shifts the sine to roughly -0.49 to 0.51, so sample 0 is 0.01 rather than
        // zero. The right channel runs at twice the left's step.
        context.left[static_cast<std::size_t>(i)] = 0.5f * std::sin(0.01f * static_cast<float>(i)) + 0.01f;
        context.right[static_cast<std::size_t>(i)] = 0.5f * std::sin(0.02f * static_cast<float>(i)) + 0.01f;
    }
    context.packet.sampleRate = 48000.0f;
    context.packet.drawEqPlot = state.range(0) != 0 ? 1.0f : 0.0f;
    (void)JOX::AAXGenericAlgorithmInitializationFunctionStereo(context.fields, AAX::InitActionAdding);
    // The process function takes a begin and an end pointer, so this one-element array and
    // instances + 1 describe a single instance.
    void* const instances[1] = {context.fields};
    std::uint64_t published = 0;
    // Taken after the context is built and the instance added, so only allocations from here on
    // are reported.
    const std::size_t before = vexo::bench::allocationCount();
    for (auto _ : state) {
        JOX::AAXGenericAlgorithmProcessFunctionStereo(instances, instances + 1);
        // The direct data empties the blocks between wake-ups.
        published += context.blocks[0].count != 0 ? 1 : 0;
        // Cleared after the count above has been read; a block left filled would be counted again
        // in the next round. Only block 0 is counted, but both are emptied.
        context.blocks[0].count = 0;
        context.blocks[1].count = 0;
        benchmark::DoNotOptimize(context.outRight[511]);
    }
    vexo::bench::reportAllocations(state, before);
    // A total over the whole run, not a figure per call.
    state.counters["spectra"] = static_cast<double>(published);
    (void)JOX::AAXGenericAlgorithmInitializationFunctionStereo(context.fields, AAX::InitActionRemoving);
}
BENCHMARK(BM_AaxProcess512Stereo)->ArgName("analyser")->Arg(0)->Arg(1);

/// A host without automation and UI loop, for a vtCrestor instance in this
/// process (its unit runtime off).
class QuietHost : public AAX_IController {
public:
    AAX::Result GetEffectID(AAX_CString* id) const override
    {
        id->Set(VEXO_BENCH_AAX_EFFECT);
        return AAX_SUCCESS;
    }
    AAX::Result GetSampleRate(float* rate) const override
    {
        *rate = 48000.0f;
        return AAX_SUCCESS;
    }
    AAX::Result PostPacket(AAX::CFieldIndex, const void*, std::uint32_t) override { return AAX_SUCCESS; }
    AAX_IAutomationHost* AutomationHost() override { return nullptr; }
    AAX_IHostRunLoop* HostRunLoop() override { return nullptr; }
};

void useScratchDataFolder()
{
    // The static initialiser creates the folder once per process, while the environment is set
    // again on every call, replacing earlier values. The process id keeps parallel runs apart:
    // with /tmp and id 123 the folder is /tmp/vexo_bench_aax_123/.
    static const std::string folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("vexo_bench_aax_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string() + "/";
    }();
    ::setenv("VEXO_DATA_DIR", folder.c_str(), 1);
    ::setenv("VEXO_RUNTIME_MODE", "none", 1);
}

// Both chunk benchmarks share this one instance, made on first use and never deleted. The host is
// static because Initialize receives its address.
JOX::AAXGenericParameters& crestorInstance()
{
    static QuietHost host;
    static JOX::AAXGenericParameters* parameters = [] {
        // The environment comes first, so that whatever initPlugin or the constructor reads from
        // it is already the scratch setup.
        useScratchDataFolder();
        JOX::initPlugin();
        auto* made = new JOX::AAXGenericParameters(0);
        (void)made->Initialize(&host);
        return made;
    }();
    return *parameters;
}

std::vector<unsigned char> chunkBuffer(JOX::AAXGenericParameters& parameters)
{
    std::uint32_t size = 0;
    (void)parameters.GetChunkSize(JOX::AAXChunkId, &size);
    // The extra struct at the end means that the buffer holds a whole AAX_SPlugInChunk even when
    // the reported size is 0.
    return std::vector<unsigned char>(AAX_CHUNK_HEADER_SIZE + size + sizeof(AAX_SPlugInChunk));
}

void BM_AaxGetChunk(benchmark::State& state)
{
    JOX::AAXGenericParameters& parameters = crestorInstance();
    auto buffer = chunkBuffer(parameters);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(buffer.data());
    for (auto _ : state) {
        // Each timed round is the pair of size query and GetChunk. The buffer was sized once
        // before the loop, so the state must not grow in between.
        std::uint32_t size = 0;
        (void)parameters.GetChunkSize(JOX::AAXChunkId, &size);
        if (parameters.GetChunk(JOX::AAXChunkId, chunk) != AAX_SUCCESS)
            state.SkipWithError("GetChunk failed");
        benchmark::DoNotOptimize(chunk->fSize);
    }
    state.counters["bytes"] = static_cast<double>(chunk->fSize);
}
BENCHMARK(BM_AaxGetChunk)->Unit(benchmark::kMicrosecond);

void BM_AaxSetChunk(benchmark::State& state)
{
    JOX::AAXGenericParameters& parameters = crestorInstance();
    auto buffer = chunkBuffer(parameters);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(buffer.data());
    std::uint32_t size = 0;
    (void)parameters.GetChunkSize(JOX::AAXChunkId, &size);
    (void)parameters.GetChunk(JOX::AAXChunkId, chunk);
    // Blanked once, outside the timing; every round then restores the same chunk into the same
    // instance.
    std::memset(chunk->fName, 0, sizeof chunk->fName);
    for (auto _ : state) {
        if (parameters.SetChunk(JOX::AAXChunkId, chunk) != AAX_SUCCESS)
            state.SkipWithError("SetChunk failed");
    }
}
BENCHMARK(BM_AaxSetChunk)->Unit(benchmark::kMicrosecond);

/// ACFStartup, the registration and one instance's three objects (its
/// algorithm instance added); the teardown is not timed. The library stays
/// mapped between rounds (held open here), as in a host that keeps it.
void BM_AaxStartupToLiveInstance(benchmark::State& state)
{
    useScratchDataFolder();
    const std::string bundle = VEXO_BENCH_CRESTOR_AAX;
    auto held = vexo::os::SharedLibrary::open(vexo::test::aax::bundleBinaryPath(bundle));
    if (!held.loaded()) {
        state.SkipWithError("the bundle does not load");
        return;
    }
    for (auto _ : state) {
        auto module = std::make_unique<vexo::test::aax::AaxModule>(bundle);
        (void)module->registerPlugin();
        auto instance = std::make_unique<vexo::test::aax::AaxInstance>(
            *module, vexo::test::aax::InstanceOptions{.effectId = VEXO_BENCH_AAX_EFFECT, .gui = false});
        // SkipWithError does not leave the body, so the teardown below still runs for this round.
        if (!instance->ready())
            state.SkipWithError("no instance");
        state.PauseTiming();
        // The instance was built on *module, so it goes first. Both are reset explicitly because
        // leaving it to the end of the scope would destroy them after timing has resumed.
        instance.reset();
        module.reset();
        state.ResumeTiming();
    }
}
// The fixed count replaces the library's own search for an iteration count, so each run makes
// exactly 20 startups.
BENCHMARK(BM_AaxStartupToLiveInstance)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();

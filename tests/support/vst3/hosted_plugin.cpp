/*
 * Loads a plug-in bundle and creates an instance for a test, and supplies sample data with a
 * strict comparison for checking audio output.
 */
#include <test_support_vst3/hosted_plugin.h>

#include <vst3/icomponent.h>

#include <cstring>
#include <random>

namespace vexo::test::vst3 {

void HostedPluginTest::open(const std::string& bundle, std::optional<std::vector<int8>> classId,
                            Linux::IRunLoop* runLoop)
{
    module = std::make_unique<Vst3Module>(bundle);
    // A failed ASSERT only returns from this function, so the calling test has to check for fatal
    // failures itself.
    ASSERT_TRUE(module->loaded()) << module->error();
    if (!classId)
        classId = module->classIdOf(Steinberg::Vst::kVstAudioEffectClass);
    ASSERT_TRUE(classId) << "no audio processor class in " << bundle;
    instance = std::make_unique<PluginInstance>(*module, *classId, runLoop);
    ASSERT_TRUE(instance->ready()) << instance->error();
}

void HostedPluginTest::close()
{
    // The instance was made from the module, so it goes first.
    instance.reset();
    module.reset();
}

BusSamples noise(std::size_t channels, std::size_t samples, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.f, 1.f);
    BusSamples bus(channels, std::vector<float>(samples));
    for (auto& channel : bus) {
        for (auto& s : channel)
            s = value(random);
        // Adds a subnormal and a negative zero, values that flushing or sign loss would alter.
        if (samples >= 2) {
            channel[0] = 1e-40f;
            channel[1] = -0.f;
        }
    }
    return bus;
}

bool bitExact(const std::vector<float>& a, const std::vector<float>& b)
{
    // Compares bits: 0.f and -0.f differ here although == calls them equal.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace vexo::test::vst3

// The adapter's audio processor in the project's test host: loaded from its
// bundle, connected through proxies, processing on the host's audio thread.
#include "adapter_plugin/adapter_plugin_ids.h"

#include <test_support/wait.h>
#include <test_support_vst3/test_host.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

using namespace Steinberg;
using namespace vexo::test::vst3;

class AdapterInHost : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.loaded()) << module.error();
        const auto cid = module.classIdOf(Vst::kVstAudioEffectClass);
        ASSERT_TRUE(cid);
        instance = std::make_unique<PluginInstance>(module, *cid);
        ASSERT_TRUE(instance->ready()) << instance->error();
    }

    static BusSamples noise(std::size_t channels, std::size_t samples, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> value(-1.f, 1.f);
        BusSamples bus(channels, std::vector<float>(samples));
        for (auto& channel : bus)
            for (auto& s : channel)
                s = value(random);
        bus[0][0] = 1e-40f;
        bus[1][1] = -0.f;
        return bus;
    }

    static bool bitExact(const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    }

    Vst3Module module{VEXO_TEST_ADAPTER_BUNDLE};
    std::unique_ptr<PluginInstance> instance;
};

TEST_F(AdapterInHost, PassThroughIsBitExactAndSilenceFlagsHold)
{
    ASSERT_EQ(instance->activate(48000., 512), kResultOk);
    for (unsigned block = 0; block < 8; ++block) {
        BlockInput input;
        input.buses.push_back(noise(2, 512, block + 1));
        const auto out = instance->process(input, 512);
        ASSERT_EQ(out.result, kResultOk);
        ASSERT_EQ(out.buses.size(), 1u);
        for (std::size_t c = 0; c < 2; ++c)
            EXPECT_TRUE(bitExact(out.buses[0][c], input.buses[0][c])) << "block " << block << " channel " << c;
        EXPECT_EQ(out.silenceFlags.at(0), 0u);
    }
    BlockInput silent;
    silent.buses.push_back(noise(2, 256, 9));
    silent.silenceFlags = {0b10};
    const auto out = instance->process(silent, 256);
    EXPECT_EQ(out.silenceFlags.at(0), 0b10u);
    EXPECT_TRUE(bitExact(out.buses[0][0], silent.buses[0][0]));
    EXPECT_TRUE(std::all_of(out.buses[0][1].begin(), out.buses[0][1].end(), [](float s) { return s == 0.0f; }));
}

TEST_F(AdapterInHost, UnitSampleRateIsWrittenOnceTheUnitAnswers)
{
    ASSERT_EQ(instance->activate(48000., 256), kResultOk);
    BlockInput input;
    input.buses.push_back(noise(2, 256, 3));
    for (int block = 0; block < 2; ++block)
        instance->process(input, 256);
    const auto linked = [&] {
        const auto ids = instance->componentProxy()->forwardedIds();
        return std::count(ids.begin(), ids.end(), std::string("JOX_PARAM_LINKED_31"));
    };
    EXPECT_EQ(linked(), 0) << "the unit has not answered yet";
    instance->process(input, 256);
    EXPECT_TRUE(vexo::test::waitUntil([&] { return linked() == 1; })) << "sent from the messenger thread";
    for (int block = 0; block < 4; ++block)
        instance->process(input, 256);
    EXPECT_EQ(linked(), 1) << "written once";
}

TEST_F(AdapterInHost, SecondInitializeIsRefused)
{
    auto context = IPtr<FUnknown>(static_cast<Vst::IHostApplication*>(&instance->host()));
    EXPECT_EQ(instance->component()->initialize(context.get()), kResultFalse);
}

} // namespace

// The adapter's audio processor in the project's test host: loaded from its
// bundle, connected through proxies, processing on the host's audio thread.
#include "adapter_plugin/adapter_plugin_ids.h"

#include <test_support/wait.h>
#include <test_support_vst3/hosted_plugin.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Steinberg;
using namespace vexo::test::vst3;

class AdapterInHost : public HostedPluginTest {
protected:
    void SetUp() override { open(VEXO_TEST_ADAPTER_BUNDLE); }
};

// Audio must come out unchanged bit for bit, and a channel flagged silent must come out as zeros
// with its flag kept.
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
    // Bit 1 marks the second channel as silent although its buffer holds noise. Zeros at the
    // output therefore show that the flag was followed and the buffer not simply copied, while
    // channel 0 still passes through.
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
    // The plug-in's servants answer the sample rate only on the third question, so two blocks must
    // leave nothing written.
    for (int block = 0; block < 2; ++block)
        instance->process(input, 256);
    const auto linked = [&] {
        const auto ids = instance->componentProxy()->forwardedIds();
        return std::count(ids.begin(), ids.end(), std::string("JOX_PARAM_LINKED_31"));
    };
    EXPECT_EQ(linked(), 0) << "the unit has not answered yet";
    instance->process(input, 256);
    // The message leaves on another thread, so it may arrive after process has returned.
    EXPECT_TRUE(vexo::test::waitUntil([&] { return linked() == 1; })) << "sent from the messenger thread";
    // Further blocks with the answer known must not send it again.
    for (int block = 0; block < 4; ++block)
        instance->process(input, 256);
    EXPECT_EQ(linked(), 1) << "written once";
}

TEST_F(AdapterInHost, SecondInitializeIsRefused)
{
    // Passes a valid host context, so the refusal comes from the repeated call and not from a
    // missing argument.
    auto context = IPtr<FUnknown>(static_cast<Vst::IHostApplication*>(&instance->host()));
    EXPECT_EQ(instance->component()->initialize(context.get()), kResultFalse);
}

} // namespace

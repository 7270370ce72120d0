// The project's test host on the pass-through test plug-in: two halves
// connected through proxies, processing on the host's audio thread.
#include "pass_through_ids.h"

#include <test_support_vst3/hosted_plugin.h>

#include <vst3/iplug_view.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace Steinberg;
using namespace vexo::test::vst3;
namespace ids = vexo::test::pass_through;

class TestHost : public HostedPluginTest {
protected:
    // Opens the bundle anew for each test, and the bodies then work on the instance it provides.
    void SetUp() override { open(VEXO_TEST_PASS_THROUGH_BUNDLE); }
};

TEST_F(TestHost, ConnectsBothHalvesThroughProxies)
{
    EXPECT_TRUE(instance->separateController());
    ASSERT_NE(instance->componentProxy(), nullptr);
    ASSERT_EQ(instance->activate(48000., 512), kResultOk);
    // Activation alone sets off the exchange: the component's message passes its proxy and the
    // controller replies. Whole lists are compared, so an extra or repeated message fails as well.
    EXPECT_EQ(instance->componentProxy()->forwardedIds(), std::vector<std::string>{ids::kActivatedMessage});
    EXPECT_EQ(instance->controllerProxy()->forwardedIds(), std::vector<std::string>{ids::kAcknowledgedMessage})
        << "the controller's answer went back through its own proxy";
}

TEST_F(TestHost, PassThroughIsBitExactOnTheAudioThread)
{
    ASSERT_EQ(instance->activate(44100., 512), kResultOk);
    for (unsigned block = 0; block < 4; ++block) {
        BlockInput input;
        input.buses.push_back(noise(2, 512, block));
        const BlockOutput output = instance->process(input, 512);
        // These stop the test before the indexing below can reach a bus or channel that is not
        // there.
        ASSERT_EQ(output.result, kResultOk);
        ASSERT_EQ(output.buses.size(), 1u);
        ASSERT_EQ(output.buses[0].size(), 2u);
        EXPECT_TRUE(bitExact(output.buses[0][0], input.buses[0][0])) << "block " << block;
        EXPECT_TRUE(bitExact(output.buses[0][1], input.buses[0][1])) << "block " << block;
        // Neither channel of noise may be flagged as silent, so the whole mask is 0.
        EXPECT_EQ(output.silenceFlags[0], 0u);
    }
}

TEST_F(TestHost, SilenceFlagsFollowTheInput)
{
    ASSERT_EQ(instance->activate(48000., 256), kResultOk);
    BlockInput input;
    // Channel 0 is all zeros and channel 1 is noise. Bit n of the mask stands for channel n, so
    // 0b01 marks channel 0 alone, and the same mask must come back.
    input.buses.push_back({std::vector<float>(256, 0.f), noise(1, 256, 9)[0]});
    input.silenceFlags = {0b01};
    const BlockOutput output = instance->process(input, 256);
    ASSERT_EQ(output.result, kResultOk);
    EXPECT_EQ(output.silenceFlags[0], 0b01u);
    EXPECT_TRUE(bitExact(output.buses[0][1], input.buses[0][1]));
}

TEST_F(TestHost, ParameterChangesReachTheProcessor)
{
    ASSERT_EQ(instance->activate(48000., 128), kResultOk);
    BlockInput input;
    input.buses.push_back(noise(2, 128, 3));
    input.parameterChanges = {{ids::kMuteParamId, 1.0}};
    BlockOutput output = instance->process(input, 128);
    // Muting sets all 64 bits and not just the two for the channels in use, so a comparison with
    // 0b11 would fail.
    EXPECT_EQ(output.silenceFlags[0], ~uint64_t(0));
    EXPECT_EQ(output.buses[0][0], std::vector<float>(128, 0.f));
    // The input is reused with its noise unchanged, so the old change has to be replaced or the
    // mute would be sent again. The exact copy afterwards shows that muting leaves nothing behind.
    input.parameterChanges = {{ids::kMuteParamId, 0.0}};
    output = instance->process(input, 128);
    EXPECT_TRUE(bitExact(output.buses[0][0], input.buses[0][0]));
}

TEST_F(TestHost, ComponentStateRoundTripsAndReachesTheController)
{
    ASSERT_EQ(instance->activate(48000., 64), kResultOk);
    BlockInput input;
    // No audio bus is given: the block only carries the parameter change to the processor.
    input.parameterChanges = {{ids::kMuteParamId, 1.0}};
    instance->process(input, 64);
    const auto state = instance->componentState();
    ASSERT_TRUE(state);
    ASSERT_EQ(state->size(), std::size_t(ids::kStateSize));
    // The last byte of the state holds the mute switch, here 1 after the change to 1.0.
    EXPECT_EQ(state->back(), 1);
    // A change sent with a block reaches the processor only. The controller stays at 0.0 until
    // setComponentState hands it the saved state, after which it reads 1.0.
    EXPECT_EQ(instance->controller()->getParamNormalized(ids::kMuteParamId), 0.0);
    EXPECT_EQ(instance->setComponentState(*state), kResultOk);
    EXPECT_EQ(instance->controller()->getParamNormalized(ids::kMuteParamId), 1.0);
    EXPECT_EQ(instance->setComponentState({'V', 'X'}), kResultFalse) << "a truncated state is refused";
    Vst::String128 text;
    ASSERT_EQ(instance->controller()->getParamStringByValue(ids::kMuteParamId, 1.0, text), kResultTrue);
    // The conversion reads up to the first zero character, so the controller has to terminate the
    // text it writes.
    EXPECT_EQ(std::u16string(text), u"On");
}

TEST_F(TestHost, ArrangementsAreCheckedBeforeProcessing)
{
    using Arr = std::vector<Vst::SpeakerArrangement>;
    // Mono in with stereo out is refused, and the same instance must still accept mono on both
    // sides right after.
    EXPECT_EQ(instance->activate(48000., 64, std::make_pair(Arr{Vst::SpeakerArr::kMono}, Arr{Vst::SpeakerArr::kStereo})),
              kResultFalse);
    ASSERT_EQ(instance->activate(48000., 64, std::make_pair(Arr{Vst::SpeakerArr::kMono}, Arr{Vst::SpeakerArr::kMono})),
              kResultOk);
    BlockInput input;
    input.buses.push_back(noise(1, 64, 5));
    const BlockOutput output = instance->process(input, 64);
    // One channel comes back where the default arrangement gives two, so the accepted arrangement
    // is really the one used for processing.
    ASSERT_EQ(output.buses[0].size(), 1u);
    EXPECT_TRUE(bitExact(output.buses[0][0], input.buses[0][0]));
}

TEST_F(TestHost, EditorViewTakesAnX11ParentOnly)
{
    EXPECT_EQ(instance->controller()->createView("other"), nullptr);
    // The caller owns the returned view, which is why the test ends with a release.
    IPlugView* view = instance->controller()->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kInvalidArgument);
    ViewRect size{};
    EXPECT_EQ(view->getSize(&size), kResultTrue);
    EXPECT_EQ(size.getWidth(), ids::kEditorWidth);
    // X11 parents are passed as a window number inside the pointer, not as an address. The test
    // creates no window, so attaching must succeed without one.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x400001), kPlatformTypeX11EmbedWindowID), kResultOk);
    // The view is detached before its last reference is given up.
    EXPECT_EQ(view->removed(), kResultOk);
    view->release();
}

TEST(AudioThread, RunsJobsOnItsOwnThreadInOrder)
{
    AudioThread thread;
    std::vector<int> order;
    std::thread::id seen;
    // The jobs write to locals of this test, which are read after the loop without a lock, so run
    // has to return only once its job is done. The index is captured by value and the rest by
    // reference.
    for (int i = 0; i < 3; ++i)
        thread.run([&, i] {
            order.push_back(i);
            seen = std::this_thread::get_id();
        });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(seen, thread.id());
    // Comparing with the calling thread as well rules out jobs that are simply run in place.
    EXPECT_NE(seen, std::this_thread::get_id());
}

} // namespace

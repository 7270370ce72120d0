// The VST3 audio processor class: buses by layout, arrangements, messages in
// and out, the class id text, and processing through the interface.
#include "processor_fixtures.h"
#include "recording_peer_point.h"

#include "../../src/plugin/vst3/vst3_processor_p.h"

#include <plugin_vst3/vst3_classes.h>

#include <test_support/log_capture.h>
#include <test_support/wait.h>
#include <test_support_vst3/host_objects.h>

#include <vst3/kit/host_message.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using JOX::Vst::VST3ProcessorCon;
using vexo::test::Vst3AudioBlock;
using vexo::test::RecordingPoint;
using vexo::test::ServantScript;

/// A processor initialized with the test host's context and connected to a
/// recording peer.
struct ProcessorUnderTest {
    // The script and the beans are registered before the processor is initialized, because
    // initialize fails when the servants are not there. The result of initialize is stored instead
    // of asserted, so a test can also build this fixture to look at a failed start.
    explicit ProcessorUnderTest(int type, ServantScript& script, const vexo::test::ProcessorBuild& build = {})
    {
        vexo::test::registerProcessorBeans(script, build);
        processor = new VST3ProcessorCon(type, "0123456789ABCDEF0123456789ABCDEF");
        host = new vexo::test::vst3::TestHostApplication();
        peer = new RecordingPoint();
        initialized = processor->initialize(static_cast<IHostApplication*>(host));
        processor->connect(peer);
    }
    // Terminate runs while the peer is still connected, then the connection is dropped, and the
    // references taken by new in the constructor are released last.
    ~ProcessorUnderTest()
    {
        processor->terminate();
        processor->disconnect(peer);
        processor->release();
        peer->release();
        host->release();
        // The context is reached through a static accessor, so beans left in it would still be
        // registered when the next test starts.
        JOX::AppContext::get().clear();
    }
    // Calls notify directly, as the controller's side would, and returns its answer. Leaving out
    // both optionals sends a message that has an id but no attributes, which is how the missing
    // "ID" case is made.
    tresult send(const char* id, std::optional<double> value = std::nullopt, std::optional<std::int64_t> number = {})
    {
        auto* message = new HostMessage();
        message->setMessageID(id);
        if (value)
            message->getAttributes()->setFloat("VALUE", *value);
        if (number)
            message->getAttributes()->setInt("ID", *number);
        const tresult result = processor->notify(message);
        // Gives back the reference from new; a receiver that wants the message longer must hold
        // its own.
        message->release();
        return result;
    }

    VST3ProcessorCon* processor;
    vexo::test::vst3::TestHostApplication* host;
    RecordingPoint* peer;
    // Result of the constructor's initialize call. Tests that need a working processor assert it
    // first.
    tresult initialized;
};

// One row of the bus table. A null auxName means that no second input bus is looked up, and
// auxChannels is then not read.
struct BusCase {
    const char* name;
    int type;
    bool sideChain;
    int inputs;
    int outputs;
    const char16_t* auxName;
    int auxChannels;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BusCase. Failures then show the row's name instead of its raw bytes.
void PrintTo(const BusCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProcessorBuses : public ::testing::TestWithParam<BusCase> {};

TEST_P(ProcessorBuses, FollowTheLayout)
{
    const auto& c = GetParam();
    ServantScript script;
    // Has to be set before the fixture is built, since the buses are created during initialize.
    script.sideChain = c.sideChain;
    ProcessorUnderTest p(c.type, script);
    ASSERT_EQ(p.initialized, kResultOk);
    EXPECT_EQ(p.processor->getBusCount(kAudio, kInput), c.inputs);
    EXPECT_EQ(p.processor->getBusCount(kAudio, kOutput), c.outputs);
    // Rows without inputs have no bus 0 to ask about.
    if (c.inputs > 0) {
        BusInfo info{};
        ASSERT_EQ(p.processor->getBusInfo(kAudio, kInput, 0, info), kResultOk);
        EXPECT_EQ(std::u16string(info.name), u"AudioInput");
        EXPECT_EQ(info.busType, kMain);
        // The main input is stereo in the type 0 rows as well; just the aux bus changes its width
        // with the type.
        EXPECT_EQ(info.channelCount, 2);
    }
    if (c.auxName != nullptr) {
        BusInfo aux{};
        ASSERT_EQ(p.processor->getBusInfo(kAudio, kInput, 1, aux), kResultOk);
        EXPECT_EQ(std::u16string(aux.name), c.auxName);
        EXPECT_EQ(aux.busType, kAux);
        EXPECT_EQ(aux.channelCount, c.auxChannels);
        EXPECT_EQ(aux.flags & BusInfo::kDefaultActive, 0u) << "the host activates it";
    }
}

// The type decides over the side chain setting: type 4 asks for a side chain and still gets no
// buses. Where there is an aux bus, types 0 and 2 make it mono, types 1 and 5 stereo. The row
// names become test names, so they may hold letters and digits but no spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, ProcessorBuses,
    ::testing::Values(BusCase{"Mono", 0, false, 1, 1, nullptr, 0},
                      BusCase{"MonoSideChain", 0, true, 2, 1, u"Mono Aux In", 1},
                      BusCase{"StereoSideChain", 1, true, 2, 1, u"Stereo Aux In", 2},
                      BusCase{"StereoSingleSideChain", 2, true, 2, 1, u"Mono Aux In", 1},
                      BusCase{"QuadChannelHasNone", 4, true, 0, 0, nullptr, 0},
                      BusCase{"MultichannelSideChain", 5, true, 2, 1, u"Stereo Aux In", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A terminate in between does not make the processor ready for another initialize. The bus count
// proves that the refusal comes before any bus is added: it stays at 1 and does not become 2.
TEST(VST3Processor, SecondInitializeIsRefused)
{
    ServantScript script;
    ProcessorUnderTest p(2, script);
    ASSERT_EQ(p.initialized, kResultOk);
    p.processor->terminate();
    EXPECT_EQ(p.processor->initialize(static_cast<IHostApplication*>(p.host)), kResultFalse);
    EXPECT_EQ(p.processor->getBusCount(kAudio, kInput), 1) << "no bus added twice";
}

// With no servants registered, initialize has to fail without leaving a half-built bus list
// behind.
TEST(VST3Processor, MissingServantFailsInitialize)
{
    ServantScript script;
    vexo::test::ProcessorBuild build;
    build.servants = false;
    ProcessorUnderTest p(2, script, build);
    EXPECT_EQ(p.initialized, kResultFalse);
    EXPECT_EQ(p.processor->getBusCount(kAudio, kInput), 0);
}

// The rows together describe the rule: one or two inputs, exactly one output, and a main input
// equal to the output. An aux arrangement may be left out, as StereoInOut does although this
// processor has two input buses.
TEST(VST3Processor, BusArrangementsAndActivation)
{
    ServantScript script;
    script.sideChain = true;
    ProcessorUnderTest p(2, script);
    const struct {
        const char* name;
        std::vector<SpeakerArrangement> inputs;
        std::vector<SpeakerArrangement> outputs;
        tresult expected;
    } cases[] = {
        {"StereoInOut", {SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultTrue},
        {"MainAndMonoAux", {SpeakerArr::kStereo, SpeakerArr::kMono}, {SpeakerArr::kStereo}, kResultTrue},
        {"TwoOutputs", {SpeakerArr::kStereo}, {SpeakerArr::kStereo, SpeakerArr::kStereo}, kResultFalse},
        {"MainDiffersFromOutput", {SpeakerArr::kMono}, {SpeakerArr::kStereo}, kResultFalse},
        {"ThreeInputs", {SpeakerArr::kStereo, SpeakerArr::kMono, SpeakerArr::kMono}, {SpeakerArr::kStereo},
         kResultFalse},
        {"NoInput", {}, {SpeakerArr::kStereo}, kResultFalse},
    };
    // Each row is copied because setBusArrangements takes pointers to non-const arrangements,
    // which the const table cannot give.
    for (auto c : cases)
        EXPECT_EQ(p.processor->setBusArrangements(c.inputs.data(), static_cast<int32>(c.inputs.size()),
                                                  c.outputs.data(), static_cast<int32>(c.outputs.size())),
                  c.expected)
            << c.name;
    EXPECT_EQ(p.processor->setActive(true), kResultOk);
    ServantScript none;
    // Type 4 has no buses, so activating it must fail where the stereo processor succeeded.
    ProcessorUnderTest quad(4, none);
    EXPECT_EQ(quad.processor->setActive(true), kResultFalse) << "no output bus";
    EXPECT_EQ(p.processor->getLatencySamples(), 0u);
    EXPECT_EQ(p.processor->getTailSamples(), 0u);
}

TEST(VST3Processor, MessagesFromTheController)
{
    ServantScript script;
    ProcessorUnderTest p(2, script);
    EXPECT_EQ(p.send("PluginId"), kResultFalse) << "no ID";
    EXPECT_EQ(p.send("PluginId", std::nullopt, 41), kResultFalse) << "the base's answer";
    // The id reached the servant although notify answered kResultFalse, so that answer alone does
    // not tell whether a "PluginId" message was used.
    EXPECT_EQ(script.ids[0], 41u);
    EXPECT_EQ(p.send("PluginId", std::nullopt, 65530), kResultFalse);
    // 65530 must not replace the 41 that was taken before.
    EXPECT_EQ(script.ids[0], 41u);
    p.send("JOX_PARAM_139", 1.0);
    EXPECT_TRUE(p.processor->core().spectrum().isEnabled());
    // The switch needs more than the midpoint: 1.0 turned the spectrum on, 0.5 turns it off again.
    p.send("JOX_PARAM_139", 0.5);
    EXPECT_FALSE(p.processor->core().spectrum().isEnabled());
    p.send("JOX_PARAM_121", 0.5);
    EXPECT_EQ(p.processor->core().spectrum().getProcessing(), JOX::FFTCalculator::Processing::MixToMid);
    // A value sent this way arrives unchanged in the parameter container.
    p.send("JOX_PARAM_101", 0.25);
    EXPECT_DOUBLE_EQ(p.processor->core().container()->getParameterValue(101), 0.25);
    EXPECT_EQ(p.processor->notify(nullptr), kInvalidArgument);
}

TEST(VST3Processor, LinkedValuesAndSpectraReachThePeer)
{
    ServantScript script;
    script.modes = {6};
    ProcessorUnderTest p(2, script);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    ASSERT_EQ(p.processor->setupProcessing(setup), kResultOk);
    // Spectra are off until this parameter is sent; without it the two EQData messages would not
    // be there to wait for.
    p.send("JOX_PARAM_139", 1.0);
    Vst3AudioBlock b(512);
    for (int i = 0; i < 2; ++i) {
        for (auto& channel : b.in)
            for (std::size_t s = 0; s < channel.size(); ++s)
                channel[s] = 0.25f * static_cast<float>((s % 7) + 1);
        EXPECT_EQ(p.processor->process(b.data), kResultOk);
    }
    // The messages need not be there when process returns, so the test polls for them. More than
    // three may arrive; the checks below look at the first three.
    ASSERT_TRUE(vexo::test::waitUntil([&] { return p.peer->messages().size() >= 3; }));
    const auto messages = p.peer->messages();
    EXPECT_EQ(messages[0].id, "JOX_PARAM_LINKED_31");
    // The fallback of -1 makes a message without a value fail the comparison.
    EXPECT_NEAR(messages[0].value.value_or(-1), 0.6, 1e-6);
    EXPECT_EQ(messages[1].id, "EQData");
    EXPECT_EQ(messages[1].channel.value_or(-1), 0);
    // 512 entries of 4 bytes, 2048 bytes for one channel.
    EXPECT_EQ(messages[1].binarySize.value_or(0), 512u * 4);
    EXPECT_EQ(messages[2].channel.value_or(-1), 1);
}

TEST(VST3Processor, StateIsEmpty)
{
    ServantScript script;
    ProcessorUnderTest p(2, script);
    // A null stream is accepted in both directions, so neither call may touch the stream.
    EXPECT_EQ(p.processor->getState(nullptr), kResultOk);
    EXPECT_EQ(p.processor->setState(nullptr), kResultOk);
    TUID controller;
    ASSERT_EQ(p.processor->getControllerClassId(controller), kResultTrue);
    const auto expected = JOX::Vst::fuidFromString("0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(std::memcmp(controller, expected.data(), 16), 0);
}

// Two digits make one byte, in the order of the text and with no swapping of the leading groups:
// "00000001" gives 0, 0, 0, 1. Lower-case digits count too. A text of 31 or 33 digits, or one with
// a "G" in it, gives sixteen zero bytes and no partial result.
TEST(FuidFromString, TheBytesInTextOrder)
{
    const struct {
        const char* text;
        std::array<std::uint8_t, 16> bytes;
    } cases[] = {
        {"0123456789ABCDEF0123456789ABCDEF",
         {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
        {"00000001000200030405060708090a0b", {0, 0, 0, 1, 0, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"0123456789ABCDEF0123456789ABCDE", {}},
        {"0123456789ABCDEF0123456789ABCDEF0", {}},
        {"0123456789ABCDEF0123456789ABCDEG", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JOX::Vst::fuidFromString(c.text), c.bytes) << c.text;
}

} // namespace

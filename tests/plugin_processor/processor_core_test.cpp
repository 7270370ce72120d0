// The audio processor's own work: pass-through, silence flags, the unit's
// sample rate and side chain, the messages it handles, the spectrum feed, and
// a processing call that never locks or allocates.
#include "lock_counter.h"
#include "processor_fixtures.h"

#include <plugin_model/iparam_container.h>

#include <test_support/allocation_counter.h>
#include <test_support/log_capture.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <thread>
#include <cstring>
#include <limits>
#include <random>

namespace {

using namespace JOX::Processing;
using vexo::test::AudioBlockBuffers;
using vexo::test::LogCapture;
using vexo::test::ProcessorBuild;
using vexo::test::RecordingPeer;
using vexo::test::SampleRateTag;
using vexo::test::ServantScript;
using vexo::test::SideChainTag;

// These are the type values handed to ProcessorCore. A core built with Stereo asks the factory for
// two servants, one per unit, which PluginIdMessages relies on.
constexpr int StereoSingle = 2;
constexpr int Stereo = 1;

// The core is declared after the script and the peer it refers to, so it is destroyed before them
// even without TearDown. Tests set up the script first and then call build; the servants keep a
// reference to the script, so its answers can still be changed between blocks.
class ProcessorCoreTest : public ::testing::Test {
protected:
    // The beans have to be registered before initialize, which looks them up. The result is kept
    // in a member instead of being asserted, because one test expects it to be false.
    void build(int type = StereoSingle, const ProcessorBuild& options = {})
    {
        vexo::test::registerProcessorBeans(script, options);
        core = std::make_unique<ProcessorCore>(type, false);
        initialized = core->initialize(&peer);
    }
    // Brings the first unit's connection up from the processor's point of view. Parameter 103
    // carries the broken state: later tests send 1.0 to take the unit away and 0.0 to bring it
    // back.
    void connectChannel1()
    {
        core->onParam(101, 0.5f);
        core->onParam(103, 0.0f);
    }
    // The registry is process-wide, so it is emptied for the next test. The core goes first, while
    // the beans it was built from still exist.
    void TearDown() override
    {
        core.reset();
        JOX::AppContext::get().clear();
    }

    ServantScript script;
    RecordingPeer peer;
    std::unique_ptr<ProcessorCore> core;
    bool initialized = false;
};

// Fills the input with repeatable noise and the output with 99, a value outside the noise range,
// so that a sample the processor did not write stands out. Needs two input channels and at least
// one sample, since the positions are taken modulo the length.
void fillNoise(AudioBlockBuffers& b, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (auto& channel : b.in)
        for (auto& s : channel)
            s = value(random);
    // Values a copy through arithmetic would change: a denormal, negative
    // zero and a NaN with a payload.
    const std::size_t n = b.in[0].size();
    // With one sample the three positions all become 0, so channel 1 ends up holding the NaN,
    // which replaces the negative zero. From eight samples on they are 3, 5 and 7.
    b.in[0][3 % n] = std::numeric_limits<float>::denorm_min();
    b.in[1][5 % n] = -0.0f;
    // The bits are copied in with memcpy so that no float conversion can alter the payload.
    const std::uint32_t nanBits = 0x7FC01234u;
    std::memcpy(&b.in[1][7 % n], &nanBits, sizeof nanBits);
    for (auto& channel : b.out)
        std::fill(channel.begin(), channel.end(), 99.0f);
}

// Compares bytes because float comparison would fail on the planted NaN, which is unequal to
// itself, and would take -0.0 for 0.0. The lengths are compared first, so memcmp does not read
// past the shorter channel.
bool sameBits(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t c = 0; c < a.size(); ++c)
        if (a[c].size() != b[c].size() || std::memcmp(a[c].data(), b[c].data(), a[c].size() * sizeof(float)) != 0)
            return false;
    return true;
}

TEST_F(ProcessorCoreTest, PassThroughIsBitExact)
{
    build();
    ASSERT_TRUE(initialized);
    for (const int samples : {1, 64, 512, 1024}) {
        AudioBlockBuffers b(samples);
        fillNoise(b, static_cast<unsigned>(samples));
        // Both channel bits are set beforehand. The input flags are 0, so the core has to
        // overwrite the old value and not merely add bits to it.
        b.outSilence = 3; // stale flags from the host
        core->process(b.block);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(std::memcmp(b.in[c].data(), b.out[c].data(), b.in[c].size() * sizeof(float)), 0)
                << samples << " samples, channel " << c;
        EXPECT_EQ(b.outSilence, 0u);
    }
}

// The output bus is pointed at the input's channel pointers, as a host does when it processes in
// place. The block refers to the bus by address, so the change takes effect although the block was
// built earlier.
TEST_F(ProcessorCoreTest, InPlaceBuffersAreLeftAlone)
{
    build();
    AudioBlockBuffers b(256);
    fillNoise(b, 7);
    const auto before = b.in;
    b.outBus.channels = b.inPtr;
    core->process(b.block);
    EXPECT_TRUE(sameBits(b.in, before));
}

// Bit n of the flags stands for channel n: 0b10 silences channel 1. A flagged channel must come
// out as zeros even though its input buffer holds noise. 0b100 names no channel of a stereo bus,
// so both channels are copied, yet the flag value is still handed on unchanged.
TEST_F(ProcessorCoreTest, SilenceFlagsHold)
{
    build();
    const struct {
        const char* name;
        std::uint64_t flags;
        bool channelZeroSilent;
        bool channelOneSilent;
    } cases[] = {
        {"SecondSilent", 0b10, false, true},
        {"FirstSilent", 0b01, true, false},
        {"BothSilent", 0b11, true, true},
        {"HigherBitOnly", 0b100, false, false},
    };
    for (const auto& c : cases) {
        AudioBlockBuffers b(128);
        fillNoise(b, 3);
        b.inSilence = c.flags;
        core->process(b.block);
        EXPECT_EQ(b.outSilence, c.flags) << c.name;
        const bool silent[2] = {c.channelZeroSilent, c.channelOneSilent};
        for (int ch = 0; ch < 2; ++ch) {
            if (silent[ch])
                EXPECT_TRUE(std::all_of(b.out[ch].begin(), b.out[ch].end(), [](float s) { return s == 0.0f; }))
                    << c.name << " channel " << ch;
            else
                EXPECT_EQ(std::memcmp(b.in[ch].data(), b.out[ch].data(), b.in[ch].size() * sizeof(float)), 0)
                    << c.name << " channel " << ch;
        }
    }
}

TEST_F(ProcessorCoreTest, OutputWithFewerChannelsGetsOnlyThose)
{
    build();
    AudioBlockBuffers b(32);
    fillNoise(b, 5);
    // The second output buffer still exists but is no longer part of the bus, so it must keep the
    // 99 that fillNoise put there.
    b.outBus.numChannels = 1;
    core->process(b.block);
    EXPECT_EQ(std::memcmp(b.in[0].data(), b.out[0].data(), 32 * sizeof(float)), 0);
    EXPECT_TRUE(std::all_of(b.out[1].begin(), b.out[1].end(), [](float s) { return s == 99.0f; }));
}

// Three incomplete blocks in turn: no main input bus, no samples, and a bus without channel
// pointers. Each earlier gap is closed before the next one is opened, so every call has one reason
// to return early.
TEST_F(ProcessorCoreTest, BlocksWithoutBuffersArePassedOver)
{
    build();
    AudioBlockBuffers b(32);
    b.block.mainIn = nullptr;
    core->process(b.block);
    b.block.mainIn = &b.inBus;
    b.block.numSamples = 0;
    core->process(b.block);
    b.block.numSamples = 32;
    b.inBus.channels = nullptr;
    core->process(b.block);
    EXPECT_TRUE(std::all_of(b.out[0].begin(), b.out[0].end(), [](float s) { return s == 0.0f; }));
}

TEST_F(ProcessorCoreTest, UnitSampleRateWriteIsRetriedUntilTheUnitAnswers)
{
    // Each block takes one answer: 0 means that the unit gave no mode, so three blocks fail and
    // the fourth gets 6. The sample-rate parameter runs from 0 to 10, which makes the written
    // value 6 / 10 = 0.6.
    script.modes = {0, 0, 0, 6};
    build();
    ASSERT_TRUE(core->isProcessingEnabled());
    core->setupProcessing(48000.0);
    AudioBlockBuffers b(512);
    for (int block = 0; block < 3; ++block) {
        core->process(b.block);
        core->deliverPending();
        EXPECT_FALSE(core->isSampleRateSet()) << block;
    }
    EXPECT_EQ(peer.linkedCount(), 0u);
    core->process(b.block);
    EXPECT_TRUE(core->isSampleRateSet());
    // The rate counts as set now, so this block must not ask the servant. That keeps the query
    // count at 4 and the peer at one message.
    core->process(b.block); // nothing more to write
    core->deliverPending();
    ASSERT_EQ(peer.linked.size(), 1u);
    EXPECT_EQ(peer.linked[0].first, SampleRateTag);
    EXPECT_FLOAT_EQ(peer.linked[0].second, 0.6f);
    EXPECT_DOUBLE_EQ(core->container()->getParameterValue(SampleRateTag), 0.6);
    EXPECT_EQ(script.rateQueries.load(), 4);

    // A new host rate is written again once the unit answers.
    script.modes = {5};
    // Setting up a rate makes the write due again although the previous one succeeded. Mode 5 of
    // 10 arrives as 0.5.
    core->setupProcessing(44100.0);
    core->process(b.block);
    core->deliverPending();
    ASSERT_EQ(peer.linked.size(), 2u);
    EXPECT_FLOAT_EQ(peer.linked[1].second, 0.5f);
}

TEST_F(ProcessorCoreTest, ARateSetUpWhileTheUnitIsAwayWaitsForItsReturn)
{
    script.modes = {6};
    build();
    connectChannel1();
    core->setupProcessing(48000.0);
    AudioBlockBuffers b(64);
    core->process(b.block);
    ASSERT_TRUE(core->isSampleRateSet());

    // The controller reports the connection broken; the host sets up a new
    // rate meanwhile. The servant still knows the unit's rates, but the unit
    // would not get the write.
    core->onParam(103, 1.0f);
    script.modes = {5};
    core->setupProcessing(44100.0);
    // Taken after the set-up, so the comparison below covers just the blocks processed while the
    // unit is away.
    const int queries = script.rateQueries.load();
    for (int block = 0; block < 3; ++block)
        core->process(b.block);
    // Nothing was delivered before this point. The one message is the first rate, 0.6, queued
    // while the unit was still connected.
    core->deliverPending();
    EXPECT_EQ(peer.linkedCount(), 1u);
    EXPECT_EQ(script.rateQueries.load(), queries) << "the servant is not asked while the unit is away";

    // The unit is back: the next block writes the new rate, once.
    core->onParam(103, 0.0f);
    core->process(b.block);
    // The second block after the return checks that the new rate is not queued twice.
    core->process(b.block);
    core->deliverPending();
    ASSERT_EQ(peer.linked.size(), 2u);
    EXPECT_EQ(peer.linked[1].first, SampleRateTag);
    EXPECT_FLOAT_EQ(peer.linked[1].second, 0.5f);
}

TEST_F(ProcessorCoreTest, SampleRateWriteWithoutADescriptionIsRetried)
{
    script.modes = {6};
    ProcessorBuild options;
    // The settings name tag 77, while the container has rows for 30 and 31. The servant answers
    // with a usable mode, but without a parameter description the write cannot be completed, so it
    // stays due.
    options.sampleRateTag = 77; // the container does not know it
    build(StereoSingle, options);
    core->setupProcessing(48000.0);
    AudioBlockBuffers b(64);
    for (int block = 0; block < 5; ++block)
        core->process(b.block);
    EXPECT_FALSE(core->isSampleRateSet());
    EXPECT_EQ(script.rateQueries.load(), 5) << "asked again on every block";
    LogCapture log;
    // The retry reaches the log through the outbox, at delivery and not from within process.
    core->deliverPending();
    EXPECT_TRUE(log.has(4, "Can't set sample rate, re-trigger..."));
}

TEST_F(ProcessorCoreTest, WithoutTagsOnlyAudioIsCopied)
{
    ProcessorBuild options;
    // 255 stands for "no such parameter". Without either tag the processing stays disabled, and
    // the servant is not asked even though a rate is set up and an answer is ready.
    options.sideChainTag = 255;
    options.sampleRateTag = 255;
    script.modes = {6};
    build(StereoSingle, options);
    EXPECT_FALSE(core->isProcessingEnabled());
    core->setupProcessing(48000.0);
    AudioBlockBuffers b(64);
    fillNoise(b, 1);
    core->process(b.block);
    EXPECT_EQ(script.rateQueries.load(), 0);
    EXPECT_TRUE(sameBits(b.in, b.out));
}

TEST_F(ProcessorCoreTest, SideChainStreamsWhileTheAuxBusIsActiveAndTheRateIsSet)
{
    script.modes = {6};
    script.sideChain = true;
    build();
    core->setupProcessing(48000.0);
    // The aux bus is part of each block here, so the switch to streaming depends on the
    // connection, the written rate and setAuxActive, not on a missing buffer.
    AudioBlockBuffers b(128, true);
    std::fill(b.auxIn[0].begin(), b.auxIn[0].end(), 0.5f);
    core->process(b.block);
    EXPECT_FALSE(core->isSampleRateSet()) << "not before the unit connection is up";
    connectChannel1();
    core->process(b.block); // writes the rate
    ASSERT_TRUE(core->isSampleRateSet());
    core->process(b.block); // aux bus not active yet
    EXPECT_FALSE(core->isSideChainStreaming());
    core->setAuxActive(true);
    // Each of these blocks sends its aux audio, the first one included, hence the count of 3.
    for (int i = 0; i < 3; ++i)
        core->process(b.block);
    EXPECT_TRUE(core->isSideChainStreaming());
    EXPECT_EQ(script.audioBlocks.load(), 3);
    core->setAuxActive(false);
    // The first block after deactivation queues the switch-off and sends no audio, so the count
    // stays at 3.
    core->process(b.block);
    EXPECT_FALSE(core->isSideChainStreaming());
    EXPECT_EQ(script.audioBlocks.load(), 3);
    core->deliverPending();
    // The order matters: the rate is written first, then the side chain goes on and off, each
    // change once however many blocks ran in between.
    const std::vector<std::pair<std::uint32_t, float>> expected{{SampleRateTag, 0.6f}, {SideChainTag, 1.0f},
                                                                 {SideChainTag, 0.0f}};
    EXPECT_EQ(peer.linked, expected);
}

TEST_F(ProcessorCoreTest, PluginIdMessages)
{
    LogCapture log;
    // This core is never initialised and makes no servant, so the count of 2 below belongs to the
    // fixture's core alone. The message is still answered with true; the failure shows in the log.
    ProcessorCore early(Stereo, false);
    EXPECT_TRUE(early.onPluginId(false, 12));
    EXPECT_TRUE(log.has(1, "Can't set PluginID because processor isn't yet initialized!"));

    build(Stereo);
    ASSERT_EQ(script.made.load(), 2) << "two-unit stereo has two servants";
    const struct {
        const char* name;
        bool stereo;
        std::optional<std::int64_t> id;
        bool answer;
        std::uint32_t first;
        std::uint32_t second;
    } cases[] = {
        {"FirstChannel", false, 17, true, 17, 0},
        {"SecondChannel", true, 23, true, 17, 23},
        {"NoElementKeepsTheId", false, 65530, true, 17, 23},
        {"MissingId", false, std::nullopt, false, 17, 23},
    };
    // The cases share one core and build on each other: 17 from the first row must survive the
    // later ones, and a refused or ignored id must leave both servants as they were.
    for (const auto& c : cases) {
        EXPECT_EQ(core->onPluginId(c.stereo, c.id), c.answer) << c.name;
        EXPECT_EQ(script.ids[0], c.first) << c.name;
        EXPECT_EQ(script.ids[1], c.second) << c.name;
    }
    EXPECT_TRUE(log.has(1, "Controller sent wrong ID!"));
}

TEST_F(ProcessorCoreTest, SpectrumIsFedOnlyWhileTheEditorAsksForIt)
{
    build();
    core->setupProcessing(44100.0);
    AudioBlockBuffers b(512);
    // Processes the given number of 512-sample blocks and then delivers on this thread, so the
    // frame counts can be read right after it returns.
    const auto feed = [&](int blocks) {
        for (int i = 0; i < blocks; ++i) {
            fillNoise(b, static_cast<unsigned>(i) + 1);
            core->process(b.block);
        }
        core->deliverPending();
    };
    feed(4);
    EXPECT_EQ(peer.frameCount(), 0u) << "off until the editor attaches";
    core->onDrawEqPlot(1.0);
    // 4 x 512 = 2048 samples make two frames of 1024 for each of the two channels, so 4 in all.
    // The blocks fed while the spectrum was off must not count towards them.
    feed(4);
    EXPECT_EQ(peer.frameCount(), 4u) << "two frame pairs from 2048 samples";
    core->onDrawEqPlot(0.5); // the editor's teardown
    feed(4);
    EXPECT_EQ(peer.frameCount(), 4u);
    core->onDrawEqPlot(1.0);
    core->onDrawEqPlot(std::nullopt); // a message without value changes nothing
    // 2 x 512 = 1024 samples add one frame per channel, which takes the count from 4 to 6 and
    // shows that the empty message left the spectrum on.
    feed(2);
    EXPECT_EQ(peer.frameCount(), 6u);
    ASSERT_FALSE(peer.frames.empty());
    EXPECT_EQ(peer.frames[0].first, 0u);
    EXPECT_EQ(peer.frames[1].first, 1u);
    // 24000 x 1024 / 44100 is about 557.3, and the whole part is the expected number of levels.
    EXPECT_EQ(peer.frames[0].second.size(), 557u) << "the levels below 24 kHz at the host rate";
}

TEST_F(ProcessorCoreTest, UnitModeSelectsTheSpectrumMix)
{
    build();
    const struct {
        std::optional<double> value;
        JOX::FFTCalculator::Processing expected;
    } cases[] = {{0.0, JOX::FFTCalculator::Processing::None},
                 {0.5, JOX::FFTCalculator::Processing::MixToMid},
                 {std::nullopt, JOX::FFTCalculator::Processing::MixToMid},
                 {0.7, JOX::FFTCalculator::Processing::MixToMid},
                 {1.0, JOX::FFTCalculator::Processing::ToMidSide}};
    // The rows run on one core, so their order matters: the message without a value is checked
    // against the mix that 0.5 selected just before.
    for (const auto& c : cases) {
        core->onUnitMode(c.value);
        EXPECT_EQ(core->spectrum().getProcessing(), c.expected);
    }
}

TEST_F(ProcessorCoreTest, MissingBeansFailTheInitialisation)
{
    LogCapture log;
    ProcessorBuild options;
    // With both beans left out, each lookup failure is logged by itself. The core has to remain
    // usable for plain audio afterwards, because the host may go on calling process.
    options.servants = false;
    options.settings = false;
    build(StereoSingle, options);
    EXPECT_FALSE(initialized);
    EXPECT_FALSE(core->isProcessingEnabled());
    EXPECT_TRUE(log.has(2, "Exception: bean_not_found: JOX_GLOBAL_GENERIC_PARAMS_ID"));
    EXPECT_TRUE(log.has(1, "Exception : bean_not_found: JOX_GLOBAL_PLUGIN_SERVANT_ID"));
    AudioBlockBuffers b(16);
    fillNoise(b, 2);
    core->process(b.block);
    EXPECT_TRUE(sameBits(b.in, b.out)) << "audio still passes";
}

// Steady state on the audio thread: streaming side chain, spectrum on, the
// hand-off delivered by the messenger thread.
TEST(ProcessorCoreSteadyState, ProcessTakesNoLockAndAllocatesNothing)
{
    ServantScript script;
    script.modes = {6};
    script.sideChain = true;
    vexo::test::registerProcessorBeans(script);
    RecordingPeer peer;
    // The peer is declared before the core and so outlives it. Nobody calls deliverPending here;
    // the frames arrive from another thread while the audio thread runs.
    ProcessorCore core(StereoSingle, true);
    ASSERT_TRUE(core.initialize(&peer));
    core.onParam(101, 0.5f);
    core.onParam(103, 0.0f);
    core.onDrawEqPlot(1.0);
    core.setAuxActive(true);
    core.setupProcessing(48000.0);

    std::size_t locks = 0;
    std::size_t allocations = 0;
    // Both counters are read on the thread that calls process. The lock count is kept per thread,
    // so locks taken by the peer on the delivering thread do not disturb it.
    std::thread audio([&] {
        AudioBlockBuffers b(512, true);
        fillNoise(b, 11);
        std::fill(b.auxIn[0].begin(), b.auxIn[0].end(), 0.25f);
        for (int i = 0; i < 8; ++i) // rate and side-chain switch-on: the rare writes
            core.process(b.block);
        // Buffers, noise and the switch-on blocks are done by now, so the counted stretch holds
        // nothing but process calls.
        const std::size_t locksBefore = vexo::test::threadLockCalls();
        const vexo::test::AllocationCounter counter;
        for (int i = 0; i < 1000; ++i)
            core.process(b.block);
        allocations = counter.count();
        locks = vexo::test::threadLockCalls() - locksBefore;
    });
    // The two results are plain variables written by the audio thread; they may be read once join
    // has returned.
    audio.join();
    EXPECT_EQ(locks, 0u);
    EXPECT_EQ(allocations, 0u);
    // 8 + 1000 = 1008 blocks ran. The first wrote the sample rate, and the other 1007 streamed
    // side-chain audio.
    EXPECT_EQ(script.audioBlocks.load(), 1007);
    // 1008 blocks of 512 samples make 504 frame pairs, or 1008 frames. Frames refused by a full
    // ring count as well, since the audio thread may outrun delivery.
    EXPECT_TRUE(vexo::test::waitUntil([&] { return peer.frameCount() + core.outbox().droppedFrames() >= 1000; }))
        << "a frame pair per 1024 samples";
    core.terminate();
    EXPECT_GT(peer.frameCount(), 0u);
}

TEST(LockCounter, SeesTheLocksOfThisThreadOnly)
{
    std::mutex mutex;
    // The count runs from the start of the thread, so the test works with differences.
    const std::size_t before = vexo::test::threadLockCalls();
    {
        std::lock_guard<std::mutex> guard(mutex);
    }
    (void)mutex.try_lock();
    // The guard has released the mutex by now, so try_lock succeeds and this unlock has a lock to
    // release. Unlocking is not counted: one lock and one attempt give 2.
    mutex.unlock();
    EXPECT_EQ(vexo::test::threadLockCalls() - before, 2u);
    // This lock raises the other thread's own counter and leaves the difference here at 2.
    std::thread other([&] { std::lock_guard<std::mutex> guard(mutex); });
    other.join();
    EXPECT_EQ(vexo::test::threadLockCalls() - before, 2u);
}

TEST(ProcessorOutbox, FullRingsRefuseWithoutWaiting)
{
    ProcessorOutbox outbox;
    int accepted = 0;
    // The limit of 1000 ends the loop should the ring never refuse. The 64th push is the one
    // turned down.
    while (outbox.pushLinkedParam(1, 0.5, 1) && accepted < 1000)
        ++accepted;
    EXPECT_EQ(accepted, 63);
    const float levels[4] = {1, 2, 3, 4};
    int frames = 0;
    // Eight frames fit; the ninth push ends the loop and is the single dropped frame.
    while (outbox.pushSpectrum(0, levels, 4) && frames < 1000)
        ++frames;
    EXPECT_EQ(frames, 8);
    EXPECT_EQ(outbox.droppedFrames(), 1u);

    struct Sink : IOutboxSink {
        void deliverLinkedParam(std::uint32_t, double, std::uint16_t, std::uint16_t, float) override { ++params; }
        void deliverSpectrum(std::uint64_t, const float* l, std::uint64_t count) override
        {
            ++spectra;
            // Copies the levels during the call, so the check after deliver does not depend on how
            // long the pointer stays valid.
            last.assign(l, l + count);
        }
        void deliverSampleRateRetry() override { ++retries; }
        int params = 0;
        int spectra = 0;
        int retries = 0;
        std::vector<float> last;
    } sink;
    outbox.noteSampleRateRetry();
    // Two notes before one delivery merge into a single retry call.
    outbox.noteSampleRateRetry();
    outbox.deliver(sink);
    EXPECT_EQ(sink.params, 63);
    EXPECT_EQ(sink.spectra, 8);
    EXPECT_EQ(sink.retries, 1);
    EXPECT_EQ(sink.last, (std::vector<float>{1, 2, 3, 4}));
    // Delivery has emptied the ring, so a push that was refused before is accepted again.
    EXPECT_TRUE(outbox.pushLinkedParam(1, 0.5, 1)) << "room again";
}

} // namespace

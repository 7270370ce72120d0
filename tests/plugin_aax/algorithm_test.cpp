// The pass-through algorithm, its instance ids and analyser blocks, and the
// direct-data wake-ups that empty the blocks.
#include "adapter_fixture.h"

#include <plugin_aax/algorithm.h>
#include <plugin_aax/contracts.h>

#include <test_support/allocation_counter.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

namespace {

using namespace vexo::test;
using namespace vexo::test::aaxadapter;

/// Samples of every kind a bit-exact copy must keep: random bit patterns
/// (NaNs and denormals among them), infinities, signed zeros.
std::vector<float> oddSamples(std::size_t n, unsigned seed)
{
    // A fixed seed gives the same samples in every run, so a failure can be repeated.
    std::mt19937 random(seed);
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t bits = random();
        // Copies the bits; an assignment would convert the integer to a number and never produce a
        // NaN.
        std::memcpy(&samples[i], &bits, sizeof bits);
    }
    const float specials[] = {std::numeric_limits<float>::infinity(), -0.0f, std::numeric_limits<float>::denorm_min(),
                              std::numeric_limits<float>::quiet_NaN()};
    // The special values replace the first four random ones, so a block of one sample holds just
    // the infinity.
    for (std::size_t i = 0; i < n && i < 4; ++i)
        samples[i] = specials[i];
    return samples;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    // Compares bytes because == would reject equal NaNs and accept 0.0 for -0.0. The test for
    // empty keeps memcmp away from the null pointers an empty vector may return.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

/// A context of this test's own, for calling the procedures directly.
struct OwnContext {
    std::vector<float> left = std::vector<float>(512, 0.25f);
    std::vector<float> right = std::vector<float>(512, -0.25f);
    std::vector<float> outLeft = std::vector<float>(512);
    std::vector<float> outRight = std::vector<float>(512);
    // These pointers, like those in fields, refer to this object's own members. A copied context
    // would still point into the original, so contexts are used in place, and the vectors must be
    // declared first.
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    std::int32_t length = 512;
    JOX::AAXParamPacket packet{};
    std::uint32_t id = 0;
    JOX::AAXSpectrumBlock blocks[2]{};
    std::uint32_t meters[2]{};
    std::uint32_t port0 = 0, port2 = 0;
    // The algorithm finds its data by position in this table, so the order is fixed. Entries are
    // addresses: in and out pass the arrays of channel pointers, not the samples.
    void* fields[10] = {&port0, &packet, &port2, in, out, &length, meters, &id, &blocks[0], &blocks[1]};
};

class AaxAlgorithm : public AdapterTest {};

TEST_F(AaxAlgorithm, OutputIsTheInputBitForBitForEveryLength)
{
    struct Case {
        const char* effect;
        std::size_t channels;
        std::size_t length;
    };
    const Case cases[] = {{"mono", 1, 0}, {"mono", 1, 1}, {"mono", 1, 512},
                          {"stereo", 2, 0}, {"stereo", 2, 1}, {"stereo", 2, 512}};
    // Both instances serve all their cases, so the length changes from 0 to 1 to 512 on a running
    // instance.
    auto mono = makeInstance(kMono);
    auto stereo = makeInstance(kStereo);
    ASSERT_TRUE(mono && mono->ready() && stereo && stereo->ready());
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + " n=" + std::to_string(c.length));
        std::vector<std::vector<float>> input;
        // Each channel has its own seed, so swapped channels show up in the blocks of 512. In a
        // block of one sample both channels hold the same infinity.
        for (std::size_t ch = 0; ch < c.channels; ++ch)
            input.push_back(oddSamples(c.length, seed++));
        const auto output = (c.channels == 1 ? mono : stereo)->process(input);
        ASSERT_EQ(output.size(), c.channels);
        for (std::size_t ch = 0; ch < c.channels; ++ch)
            EXPECT_TRUE(sameBits(output[ch], input[ch])) << "channel " << ch;
    }
}

TEST_F(AaxAlgorithm, InstancesGetConsecutiveIdsThatSurviveTheOthersRemoval)
{
    // The count covers the whole process, so the test compares with this starting value instead of
    // zero.
    const std::size_t before = JOX::aaxLiveAlgorithmInstances();
    auto first = makeInstance(kMono);
    auto second = makeInstance(kStereo);
    ASSERT_TRUE(first && first->ready() && second && second->ready());
    const auto idOf = [](aax::AaxInstance& instance) {
        std::uint32_t id = 0;
        std::memcpy(&id, instance.fieldBytes(JOX::AAXFields::InstanceId).data(), sizeof id);
        return id;
    };
    const std::uint32_t firstId = idOf(*first);
    EXPECT_GT(firstId, 0u);
    EXPECT_EQ(idOf(*second), firstId + 1);
    EXPECT_EQ(JOX::aaxLiveAlgorithmInstances(), before + 2);
    first.reset();
    EXPECT_EQ(JOX::aaxLiveAlgorithmInstances(), before + 1);
    // Removing the first instance must not renumber the second, whose id is already in use.
    EXPECT_EQ(idOf(*second), firstId + 1);
    // The direct data hands the id to the parameters object, and the
    // parameter packet carries it.
    ASSERT_EQ(second->wakeDirectData(), AAX_SUCCESS);
    EXPECT_EQ(parametersOf(*second).instanceId(), firstId + 1);
}

TEST(AaxSpectrumCount, FollowsTheRateWithinTheBlockAndKeeps512WithoutARate)
{
    struct Case {
        float rate;
        std::uint64_t count;
    };
    // The expected counts follow 512 * 48000 / rate: 44100 gives 557.3, so 557, and 96000 gives
    // 256. At 16000 the result 1536 exceeds the block and is capped at 1024. A zero, negative or
    // NaN rate falls back to 512.
    const Case cases[] = {{48000.0f, 512}, {44100.0f, 557}, {96000.0f, 256}, {0.0f, 512},
                          {std::nanf(""), 512}, {-48000.0f, 512}, {16000.0f, 1024}, {8000.0f, 1024}};
    for (const Case& c : cases)
        EXPECT_EQ(JOX::aaxSpectrumCount(c.rate), c.count) << c.rate;
}

TEST(AaxSpectrumBlock, AnUnreadBlockKeepsItsValuesAndAFullOneIsCappedAtTheBlock)
{
    JOX::FFTHelper helper;
    auto blocks = std::make_unique<JOX::AAXSpectrumBlock[]>(2);
    // A count of 0 marks a block as empty and free to be written; any other count means its values
    // have not been read yet.
    blocks[0].count = 0;
    blocks[1].count = 0;
    helper.setOutputs(&blocks[0], &blocks[1]);
    std::vector<float> first(2000, 0.5f);
    std::vector<float> second(2000, 0.75f);
    helper.publishBlock(0, first.data(), 512);
    helper.publishBlock(0, second.data(), 512);
    EXPECT_EQ(blocks[0].count, 512u);
    EXPECT_EQ(blocks[0].values[0], 0.5f) << "the second block was dropped, not queued";
    EXPECT_EQ(blocks[1].count, 0u);
    // Plays the reader that has taken the values, which lets the next publish through.
    blocks[0].count = 0;
    helper.publishBlock(0, second.data(), 2000);
    EXPECT_EQ(blocks[0].count, 1024u) << "never more than the block holds";
    // Index 1023 is the last one in the block, so the capped copy filled it to the end, and with
    // the new values.
    EXPECT_EQ(blocks[0].values[1023], 0.75f);
}

TEST_F(AaxAlgorithm, TheAnalyserPublishesWhileTheEqPlotIsOnAndEachBlockIsHandedOnOnce)
{
    auto instance = makeInstance(kStereo);
    ASSERT_TRUE(instance && instance->ready());
    const auto countOf = [&](std::int32_t field) {
        std::uint64_t count = 0;
        // The count follows the 1024 values, and 1024 floats of 4 bytes take 4096 bytes.
        std::memcpy(&count, instance->fieldBytes(field).data() + 4096, sizeof count);
        return count;
    };
    std::vector<std::vector<float>> signal(2, std::vector<float>(512));
    for (std::size_t i = 0; i < 512; ++i) {
        signal[0][i] = std::sin(0.05f * static_cast<float>(i));
        signal[1][i] = std::cos(0.05f * static_cast<float>(i));
    }
    struct Step {
        const char* name;
        float drawEqPlot;
        bool published;
    };
    // The value 0.5 must count as off, so a mere test for non-zero would fail the second step. The
    // publishing step comes last, which keeps the blocks empty during the first two.
    const Step steps[] = {{"off", 0.0f, false}, {"at teardown (0.5)", 0.5f, false}, {"on", 1.0f, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Writes the flag directly into the instance's packet at its byte offset, so this number
        // must follow the packet's layout.
        instance->writeField(JOX::AAXFields::ParamPacket, 76, &step.drawEqPlot, sizeof step.drawEqPlot);
        // Four blocks supply 2048 samples per channel. No wake-up happens in between, so at most
        // one spectrum per channel can be waiting afterwards.
        for (int block = 0; block < 4; ++block)
            (void)instance->process(signal);
        EXPECT_EQ(countOf(JOX::AAXFields::Spectrum0) != 0, step.published);
        EXPECT_EQ(countOf(JOX::AAXFields::Spectrum1) != 0, step.published);
        if (step.published) {
            EXPECT_EQ(countOf(JOX::AAXFields::Spectrum0), 512u) << "48 kHz: the bins below 24 kHz";
        }
        // The wake-up must also succeed in the steps that published nothing.
        ASSERT_EQ(instance->wakeDirectData(), AAX_SUCCESS);
        EXPECT_EQ(countOf(JOX::AAXFields::Spectrum0), 0u);
        EXPECT_EQ(countOf(JOX::AAXFields::Spectrum1), 0u);
    }
}

TEST(AaxAlgorithmCalls, ProcessAllocatesNothingWithTheAnalyserOnOrOff)
{
    OwnContext context;
    // The packet starts zeroed, so without this line the algorithm would run without a sample
    // rate.
    context.packet.sampleRate = 48000.0f;
    ASSERT_EQ(JOX::AAXGenericAlgorithmInitializationFunctionStereo(context.fields, AAX::InitActionAdding), 0);
    // The process function takes a begin and an end pointer over a list of contexts, here a list
    // of one.
    void* const instances[1] = {context.fields};
    for (const float draw : {0.0f, 1.0f}) {
        context.packet.drawEqPlot = draw;
        // Warm-up: the first block hands the consumer over.
        JOX::AAXGenericAlgorithmProcessFunctionStereo(instances, instances + 1);
        const std::size_t allocations = allocationsDuring([&] {
            for (int block = 0; block < 1000; ++block) {
                JOX::AAXGenericAlgorithmProcessFunctionStereo(instances, instances + 1);
                // Emptying both blocks after each call keeps the publishing path in the
                // measurement; with a count left standing, later spectra would be dropped and
                // their copying never measured.
                context.blocks[0].count = 0;
                context.blocks[1].count = 0;
            }
        });
        EXPECT_EQ(allocations, 0u) << "analyser " << draw;
    }
    // The output buffer started as zeros and the input is 0.25 throughout, so equal bytes prove
    // that the copy took place.
    EXPECT_TRUE(std::memcmp(context.outLeft.data(), context.left.data(), 512 * sizeof(float)) == 0);
    // Each Adding call is paired with a Removing call while the context is still alive, because
    // the context is a local object.
    EXPECT_EQ(JOX::AAXGenericAlgorithmInitializationFunctionStereo(context.fields, AAX::InitActionRemoving), 0);
}

TEST(AaxAlgorithmCalls, InstancesAddedAndRemovedWhileProcessRunsKeepTheAudio)
{
    OwnContext running;
    running.packet.sampleRate = 48000.0f;
    running.packet.drawEqPlot = 1.0f;
    // This fatal check comes before the thread starts. Returning from the test with an unjoined
    // std::thread would end the process, so there is no ASSERT between here and the join.
    ASSERT_EQ(JOX::AAXGenericAlgorithmInitializationFunctionStereo(running.fields, AAX::InitActionAdding), 0);
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop.load()) {
            // A new context per round, removed before it is destroyed. It goes through the mono
            // entry point, while the main loop processes a stereo instance.
            OwnContext other;
            (void)JOX::AAXGenericAlgorithmInitializationFunction(other.fields, AAX::InitActionAdding);
            (void)JOX::AAXGenericAlgorithmInitializationFunction(other.fields, AAX::InitActionRemoving);
        }
    });
    void* const instances[1] = {running.fields};
    bool exact = true;
    for (int block = 0; block < 2000; ++block) {
        JOX::AAXGenericAlgorithmProcessFunctionStereo(instances, instances + 1);
        running.blocks[0].count = 0;
        running.blocks[1].count = 0;
        // Collects the outcome in one flag instead of reporting up to 2000 failures; processing
        // goes on after a mismatch, so the thread keeps overlapping with it.
        exact = exact && std::memcmp(running.outRight.data(), running.right.data(), 512 * sizeof(float)) == 0;
    }
    // Must come before the join, since the thread's loop ends only when it sees this flag.
    stop.store(true);
    churn.join();
    EXPECT_TRUE(exact);
    EXPECT_EQ(JOX::AAXGenericAlgorithmInitializationFunctionStereo(running.fields, AAX::InitActionRemoving), 0);
}

} // namespace

// Audio levels cut into windows and blocks, and the level messages' frames.
#include <plugin_link/audio_stream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

namespace {

using namespace JOX;
using Messages = std::vector<std::unique_ptr<AudioStreamLowMsg_v2>>;

// Returns the serialized frame as bytes for comparison, or an empty vector when the message yields
// no frame.
std::vector<std::uint8_t> frameOf(AudioStreamLowMsg_v2& message)
{
    std::uint32_t size = 0;
    const auto frame = message.serialize(size);
    if (!frame)
        return {};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.get());
    return {bytes, bytes + size};
}

// One call to a fresh factory and what it must leave behind: index counts the levels in the block
// that is not full yet, carried the samples too few for a window. With 100 samples, a window of 4
// and blocks of 8 there are 25 levels, so three full blocks, index 1 and carried 0.
struct StreamCase {
    const char* name;
    std::vector<float> samples;
    std::uint32_t window;
    std::uint32_t blockSize;
    std::size_t messages;
    std::uint32_t index;
    std::uint32_t carried;
    /// Levels of the first message, when one is expected.
    std::vector<std::uint16_t> firstLevels;
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

// The active window is counted from 1. For window 4 and number 13 the samples 48 to 51 become 0.5.
// The number must be at least 1, and the active window must lie within count, or the loop writes
// outside the vector.
std::vector<float> silentWithActiveWindow(std::size_t count, std::size_t window, std::size_t activeWindow)
{
    std::vector<float> samples(count, 0.0f);
    for (std::size_t i = 0; i < window; ++i)
        samples[(activeWindow - 1) * window + i] = 0.5f;
    return samples;
}

class AudioStreamCases : public testing::TestWithParam<StreamCase> {};

TEST_P(AudioStreamCases, CutsWindowsAndSendsOnlyBlocksAfterSignal)
{
    const auto& c = GetParam();
    AudioStreamFactory factory;
    Messages out;
    ASSERT_TRUE(factory.createMessages(7, 1234, 3, 0xFFFF, c.samples.data(), static_cast<std::uint32_t>(c.samples.size()),
                                       c.blockSize, c.window, out));
    ASSERT_EQ(out.size(), c.messages);
    EXPECT_EQ(factory.index(), c.index);
    EXPECT_EQ(factory.carried(), c.carried);
    if (!c.firstLevels.empty()) {
        EXPECT_EQ(std::vector<std::uint16_t>(out[0]->getLevels(), out[0]->getLevels() + out[0]->getCount()),
                  c.firstLevels);
    }
}

// A level maps -1..1 to 0..65535 and drops the fraction, so silence is 32767 and 0.5 gives 1.5 *
// 32767.5 = 49151. The 13th window is the fifth of its block, hence the place of that value in the
// list. Ten samples in windows of 4 leave index 2 and 2 carried. Samples of 3.0 stop at 65535, and
// a block of NaN counts as silence, so it is not sent.
INSTANTIATE_TEST_SUITE_P(
    Stream, AudioStreamCases,
    testing::Values(StreamCase{"Silence", std::vector<float>(100, 0.0f), 4, 8, 0, 1, 0, {}},
                    // Windows 9..16 hold the active 13th, so that block and the next are sent.
                    StreamCase{"ThirteenthWindowActive", silentWithActiveWindow(100, 4, 13), 4, 8, 2, 1, 0,
                               {32767, 32767, 32767, 32767, 49151, 32767, 32767, 32767}},
                    StreamCase{"CarriesTheRest", std::vector<float>(10, 0.0f), 4, 8, 0, 2, 2, {}},
                    StreamCase{"FullScaleClampsAboveOne", std::vector<float>(8, 3.0f), 1, 8, 1, 0, 0,
                               {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535}},
                    StreamCase{"NaNIsSilence", std::vector<float>(8, std::numeric_limits<float>::quiet_NaN()), 1, 8, 0,
                               0, 0, {}}));

TEST(AudioStreamFactory, CarriedSamplesStartTheNextCall)
{
    AudioStreamFactory factory;
    Messages out;
    const std::vector<float> first(10, 0.0f);
    // Blocks of 3 levels and windows of 4 samples: ten samples give two levels and leave two over,
    // so the block still lacks one level.
    ASSERT_TRUE(factory.createMessages(1, 2, 3, 0xFFFF, first.data(), 10, 3, 4, out));
    EXPECT_EQ(factory.carried(), 2u);
    // Two carried silent samples and two loud ones make the third window.
    const std::vector<float> second{1.0f, 1.0f};
    ASSERT_TRUE(factory.createMessages(1, 2, 3, 0xFFFF, second.data(), 2, 3, 4, out));
    ASSERT_EQ(out.size(), 1u);
    // The window's level is the mean of its sample levels: 196604 / 4 = 49151. It is the third
    // level and completes the block, which is why this call sends a message at all.
    EXPECT_EQ(out[0]->getLevels()[2], (32767u * 2 + 65535u * 2) / 4);
}

TEST(AudioStreamFactory, ABlockSizeChangeDropsThePartlyFilledBlock)
{
    AudioStreamFactory factory;
    Messages out;
    const std::vector<float> samples(10, 0.0f);
    // Leaves two levels in a block of 8 and two carried samples. Had they survived the change to
    // blocks of 6, the next four samples would give index 3 and carried 2 instead of 1 and 0.
    ASSERT_TRUE(factory.createMessages(1, 2, 3, 0xFFFF, samples.data(), 10, 8, 4, out));
    ASSERT_TRUE(factory.createMessages(1, 2, 3, 0xFFFF, samples.data(), 4, 6, 4, out));
    EXPECT_EQ(factory.blockSize(), 6u);
    EXPECT_EQ(factory.index(), 1u) << "a fresh block with one level, the carried samples dropped";
    EXPECT_EQ(factory.carried(), 0u);
}

TEST(AudioStreamFactory, RefusesSettingsThatCannotBeFramed)
{
    struct Bad {
        std::uint32_t blockSize;
        std::uint32_t window;
    };
    // The refused values lie just outside the limits: a block of 0 or one above the largest, and a
    // window of 0 or 17. A block size of 0 after the call shows that a refusal stores nothing in
    // the factory.
    for (const Bad bad : {Bad{0, 4}, Bad{AudioStreamFactory::MaxBlockSize + 1, 4}, Bad{8, 0}, Bad{8, 17}}) {
        AudioStreamFactory factory;
        Messages out;
        const std::vector<float> samples(64, 1.0f);
        EXPECT_FALSE(factory.createMessages(1, 2, 3, 0xFFFF, samples.data(), 64, bad.blockSize, bad.window, out))
            << bad.blockSize << "/" << bad.window;
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(factory.blockSize(), 0u);
    }
}

TEST(AudioStreamFactory, TheLargestBlockStillFrames)
{
    AudioStreamFactory factory;
    Messages out;
    // With a window of one sample each sample becomes a level, so this many loud samples fill
    // exactly one block of the largest size.
    const std::vector<float> samples(AudioStreamFactory::MaxBlockSize, 1.0f);
    ASSERT_TRUE(factory.createMessages(1, 2, 3, 0xFFFF, samples.data(), AudioStreamFactory::MaxBlockSize,
                                       AudioStreamFactory::MaxBlockSize, 1, out));
    ASSERT_EQ(out.size(), 1u);
    const auto frame = frameOf(*out[0]);
    // Two bytes for each level follow a header of 16 bytes. The length field, low byte first,
    // counts the levels plus the last 3 header bytes, and even here it has to fit into 16 bits.
    ASSERT_EQ(frame.size(), 2u * AudioStreamFactory::MaxBlockSize + 16);
    EXPECT_EQ(frame[2] | (frame[3] << 8), 2 * AudioStreamFactory::MaxBlockSize + 3);
}

TEST(AudioStreamFactory, QuietBandOfASmallScale)
{
    struct Probe {
        float sample;
        bool active;
    };
    // Scale 255: centre 127, quiet band 122..132 exclusive.
    for (const Probe p : {Probe{0.0f, false}, Probe{133.0f / 127.5f - 1, true}, Probe{131.0f / 127.5f - 1, false},
                          Probe{121.0f / 127.5f - 1, true}, Probe{123.0f / 127.5f - 1, false}}) {
        // The level is (sample + 1) * 127.5 without the fraction. The probes are built backwards
        // from it: 133 and 121 lie outside the quiet band and count as signal, 131 and 123 lie
        // inside, and a sample of 0 gives 127.
        std::uint16_t level = 0;
        EXPECT_EQ(AudioStreamFactory::computeLevel(&p.sample, 1, 255, level), p.active) << p.sample;
    }
}

TEST(AudioStreamLowMsg, FrameLayoutAndConsecutiveSequences)
{
    auto levels = std::make_unique<std::uint16_t[]>(4);
    const std::uint16_t values[] = {1, 2, 3, 0x1234};
    std::memcpy(levels.get(), values, sizeof values);
    AudioStreamLowMsg_v2 message(0x01020304, 0x0A0B0C0D, 9, std::move(levels), 4);
    // Built directly after the first message, since the number is handed out at construction and
    // another message in between would take the next one.
    AudioStreamLowMsg_v2 next(1, 2, 3, std::make_unique<std::uint16_t[]>(1), 1);
    // The sequence runs from 255 back to 1, so 0 is skipped.
    const std::uint8_t expectedNext = message.getSequence() == 255 ? 1 : message.getSequence() + 1;
    EXPECT_EQ(next.getSequence(), expectedNext);
    // Multi-byte values are written low byte first, and the second constructor argument comes
    // before the first. The length 11 covers what follows the sequence byte: two bytes of count,
    // the byte 9 and four levels of two bytes each.
    const std::vector<std::uint8_t> expected{1,    12,   11,   0,    0x0D, 0x0C, 0x0B, 0x0A, 0x04, 0x03, 0x02, 0x01,
                                             message.getSequence(), 4, 0, 9, 1, 0, 2, 0, 3, 0, 0x34, 0x12};
    EXPECT_EQ(frameOf(message), expected);
}

TEST(AudioStreamLowMsg, NoBlockNoFrame)
{
    // The count of 4 has no levels behind it. No frame is returned, and the caller's size keeps
    // its 77 instead of being cleared.
    AudioStreamLowMsg_v2 message(1, 2, 3, nullptr, 4);
    std::uint32_t size = 77;
    EXPECT_FALSE(message.serialize(size));
    EXPECT_EQ(size, 77u);
}

} // namespace

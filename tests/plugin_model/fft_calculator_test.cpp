// The spectrum calculator of the audio processor.
#include <plugin_model/fft_calculator.h>

#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

using JOX::FFTCalculator;

constexpr double Pi = 3.14159265358979323846;

// One delivery of the callback, copied out of the raw pointer so that a test can examine it after
// processPending has returned.
struct Spectrum {
    std::uint64_t channel;
    std::vector<float> levels; // all 1024
    // The number of bins the calculator reports, which is independent of the length of levels: at
    // 44100 Hz it is 557 while levels still holds 1024 values.
    std::uint64_t count;
};

/// A calculator that is enabled and records every spectrum it hands out.
class SpectrumTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new calculator is disabled and drops its samples, so without this call no test of the
        // fixture would see a spectrum.
        calculator.setEnabled(true);
        // The whole frame is copied whatever count says. The lambda holds this, so the callback
        // must not run once the fixture is gone.
        calculator.setCallback([this](std::uint64_t channel, const float* levels, std::uint64_t count) {
            spectra.push_back({channel, std::vector<float>(levels, levels + FFTCalculator::FrameSize), count});
        });
    }

    // The bin is the number of cycles in 1024 samples, so bin 64 repeats every 16 samples. A new
    // bin must not put a zero at index 10, because addSamples would then drop the block as silent;
    // bin 64 has the angle 2 * Pi * 64 * 10 / 1024 + 0.3 = 4.23 there, whose sine is about -0.88.
    static std::vector<float> sine(double bin, float amplitude, std::size_t length = FFTCalculator::FrameSize)
    {
        std::vector<float> samples(length);
        for (std::size_t i = 0; i < length; ++i)
            samples[i] = amplitude * static_cast<float>(std::sin(2 * Pi * bin * static_cast<double>(i) / 1024.0 + 0.3));
        return samples;
    }

    // The vector goes in as a single block, so the silence check decides about all of it at once.
    void feed(std::uint64_t channel, const std::vector<float>& samples)
    {
        calculator.addSamples(channel, samples.data(), samples.size());
    }

    // Returns copies in order of delivery, so a result stays valid when later spectra make the
    // member vector grow.
    std::vector<Spectrum> spectraOf(std::uint64_t channel) const
    {
        std::vector<Spectrum> result;
        for (const auto& s : spectra)
            if (s.channel == channel)
                result.push_back(s);
        return result;
    }

    FFTCalculator calculator;
    std::vector<Spectrum> spectra;
};

TEST(FFTWindow, PeriodicBlackmanHarris)
{
    // Periodic means that the cosines divide by 1024 and not by 1023. The single peak is therefore
    // exactly at 512, and 256 and 768 mirror each other around it; a symmetric window would peak
    // between 511 and 512.
    const auto& w = JOX::fftWindowTable();
    ASSERT_EQ(w.size(), 1024u);
    EXPECT_EQ(std::max_element(w.begin(), w.end()) - w.begin(), 512);
    EXPECT_NEAR(w[512], 1.0, 1e-6);
    EXPECT_NEAR(w[0], 0.00006, 1e-6);
    // A quarter of the way in, the first and third cosine terms are zero and the second is -1,
    // which leaves 0.35875 - 0.14128 = 0.21747.
    EXPECT_NEAR(w[256], 0.21747, 1e-5);
    EXPECT_NEAR(w[256], w[768], 1e-5);
    EXPECT_NEAR(w[1023], 0.00006049, 1e-6);
    EXPECT_EQ(&w, &JOX::fftWindowTable()) << "built once";
}

TEST(SpectrumLevel, MapsDecibelsOntoTheLevelScale)
{
    // The values follow 1 + (20 * log10(magnitude) + third argument) / second argument. A
    // magnitude of 1e-6 is -120 dB and gives 1 - 120 / 120 = 0; 1e-9 is -180 dB and gives -0.5, so
    // levels below zero are not cut off there.
    EXPECT_EQ(JOX::spectrumLevel(1.0f, 120, 0), 1.0f);
    EXPECT_NEAR(JOX::spectrumLevel(1e-6f, 120, 0), 0.0f, 1e-5);
    EXPECT_NEAR(JOX::spectrumLevel(1e-9f, 120, 0), -0.5f, 1e-5);
    EXPECT_NEAR(JOX::spectrumLevel(1.0f, 120, 20), 1.0f + 20.0f / 120.0f, 1e-5);
}

struct RateCase {
    const char* name;
    // A float like the setter's argument, so that the table can also hold NaN and infinity.
    float rate;
    std::uint64_t bins;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RateCase. Failures then show the name of the case instead of its raw bytes.
void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

class BinCount : public ::testing::TestWithParam<RateCase> {};

// The count is 1024 * 24000 / rate, rounded down and capped at 1024: 88200 Hz gives 278.6 and so
// 278, and 16000 Hz gives 1536 and so 1024. The setter, the free function and the frame interval
// have to agree on it.
TEST_P(BinCount, IsTheBinsBelow24kHzWithinTheSpectrum)
{
    FFTCalculator calculator;
    calculator.setSampleRate(GetParam().rate);
    EXPECT_EQ(calculator.getBinCount(), GetParam().bins);
    EXPECT_EQ(JOX::rateToBlockCount(calculator, GetParam().rate), GetParam().bins);
    // A second calculator, so that the count can only come from setFrameInterval and not from the
    // rate set above.
    FFTCalculator viaFrameInterval;
    viaFrameInterval.setFrameInterval(GetParam().rate);
    EXPECT_EQ(viaFrameInterval.getBinCount(), GetParam().bins);
}

// Zero, negative and non-finite rates expect 512, which is the count of a fresh calculator: such a
// rate is ignored and the previous count stays.
INSTANTIATE_TEST_SUITE_P(Table, BinCount,
                         ::testing::Values(RateCase{"At48k", 48000, 512}, RateCase{"At44k1", 44100, 557},
                                           RateCase{"At88k2", 88200, 278}, RateCase{"At96k", 96000, 256},
                                           RateCase{"At192k", 192000, 128}, RateCase{"At24k", 24000, 1024},
                                           RateCase{"Below24kIsCapped", 16000, 1024},
                                           RateCase{"TinyRateIsCapped", 1, 1024},
                                           RateCase{"ZeroKeepsTheCount", 0, 512},
                                           RateCase{"NegativeKeepsTheCount", -44100, 512},
                                           RateCase{"NotANumberKeepsTheCount", std::numeric_limits<float>::quiet_NaN(), 512},
                                           RateCase{"InfinityKeepsTheCount", std::numeric_limits<float>::infinity(), 512}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FFTCalculator, FreshCalculator)
{
    FFTCalculator calculator;
    EXPECT_FALSE(calculator.isEnabled());
    EXPECT_EQ(calculator.getBinCount(), 512u);
    // No unit mode has been set yet, and -1 is none of the values 0, 0.5 and 1 that choose a
    // combination. The calculator combines to mid/side all the same.
    EXPECT_EQ(calculator.getUnitModeValue(), -1.0f);
    EXPECT_EQ(calculator.getProcessing(), FFTCalculator::Processing::ToMidSide);
    EXPECT_FALSE(calculator.hasCallback());
    for (std::uint64_t channel = 0; channel < 2; ++channel) {
        EXPECT_EQ(calculator.bufferedSamples(channel), 0u);
        // Room for two frames at least, so a block of nearly two frames can wait in the buffer.
        EXPECT_GE(calculator.bufferCapacity(channel), 2048u);
    }
}

TEST(FFTCalculator, IgnoresSamplesUntilEnabled)
{
    FFTCalculator calculator;
    int spectra = 0;
    calculator.setCallback([&](std::uint64_t, const float*, std::uint64_t) { ++spectra; });
    // A constant other than zero, so that the silence check cannot be what drops the block while
    // the calculator is disabled.
    const std::vector<float> block(1024, 0.25f);
    calculator.addSamples(0, block.data(), block.size());
    calculator.processPending();
    EXPECT_EQ(calculator.bufferedSamples(0), 0u);
    EXPECT_EQ(spectra, 0);
    calculator.setEnabled(true);
    calculator.addSamples(0, block.data(), block.size());
    calculator.processPending();
    // Only channel 0 was fed; the missing channel is filled with silence, and mid and side are
    // then both delivered.
    EXPECT_EQ(spectra, 2) << "mid/side: both channels";
    calculator.setEnabled(false);
    calculator.addSamples(0, block.data(), block.size());
    EXPECT_EQ(calculator.bufferedSamples(0), 0u);
}

TEST(FFTCalculator, DrainComputesEveryCompleteFrame)
{
    FFTCalculator calculator;
    std::vector<std::uint64_t> channels;
    calculator.setCallback([&](std::uint64_t channel, const float*, std::uint64_t) { channels.push_back(channel); });
    calculator.setEnabled(true);
    const std::vector<float> block(512, 0.25f);
    // The first round leaves 512 samples per channel and no frame. The second completes 1024 and
    // delivers one pair, and the third leaves 512 again, because drain does not pad an incomplete
    // frame.
    for (int i = 0; i < 3; ++i) {
        calculator.addSamples(0, block.data(), block.size());
        calculator.addSamples(1, block.data(), block.size());
        calculator.drain();
    }
    EXPECT_EQ(channels, (std::vector<std::uint64_t>{0, 1})) << "one frame pair after 1024 samples";
    EXPECT_EQ(calculator.bufferedSamples(0), 512u);
    EXPECT_EQ(calculator.bufferedSamples(1), 512u);
}

TEST(FFTCalculator, DrawEqPlotRequestFeedsTheSpectrumOnlyAtOne)
{
    // The cases run in this order on one calculator, so a false that follows a true shows that the
    // value switches the spectrum off. 0.999 and 2 show that the test is for exactly 1 and not for
    // a threshold.
    const struct {
        float value;
        bool enabled;
    } cases[] = {{1.0f, true},   {0.5f, false}, {1.0f, true},   {0.0f, false}, {-1.0f, false},
                 {1.0f, true},   {2.0f, false}, {0.999f, false},
                 {std::numeric_limits<float>::quiet_NaN(), false}};
    FFTCalculator calculator;
    for (const auto& c : cases) {
        calculator.setDrawEqPlot(c.value);
        EXPECT_EQ(calculator.isEnabled(), c.enabled) << c.value;
    }
}

// SpectrumTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SinePeak : public SpectrumTest, public ::testing::WithParamInterface<int> {};

TEST_P(SinePeak, PeaksAtItsBin)
{
    const int bin = GetParam();
    calculator.setUnitMode(0.0f); // channels unchanged
    feed(0, sine(bin, 0.5f));
    calculator.processPending();
    const auto left = spectraOf(0);
    ASSERT_EQ(left.size(), 1u);
    const auto& levels = left[0].levels;
    // For real input the bins above 512 mirror those below, so the search stays in the lower half.
    const auto peak = std::max_element(levels.begin(), levels.begin() + 512) - levels.begin();
    EXPECT_EQ(peak, bin);
    EXPECT_GT(levels[static_cast<std::size_t>(bin)], 0.8f);
    EXPECT_TRUE(spectraOf(1).empty());
}

INSTANTIATE_TEST_SUITE_P(Bins, SinePeak, ::testing::Values(3, 10, 64, 200, 333, 500),
                         [](const auto& info) { return "Bin" + std::to_string(info.param); });

// Equal channels cancel exactly in the side signal, which leaves the floor of -0.5. The mid signal
// must equal one channel alone, so it is the average and not the sum: a sum would be 6 dB higher.
TEST_F(SpectrumTest, SideOfIdenticalChannelsIsTheFloor)
{
    const auto left = sine(64, 0.5f);
    feed(0, left);
    feed(1, left);
    calculator.processPending();
    ASSERT_EQ(spectra.size(), 2u);
    // Both results are copied out on purpose, since spectraOf returns a temporary and a reference
    // into it would dangle.
    const auto side = spectraOf(1)[0];
    for (std::size_t k = 0; k < 512; ++k)
        ASSERT_NEAR(side.levels[k], -0.5f, 1e-6) << k;
    const auto mid = spectraOf(0)[0].levels;

    FFTCalculator alone;
    alone.setEnabled(true);
    alone.setUnitMode(0.0f);
    std::vector<float> aloneLevels;
    // The reference calculator leaves channels unchanged, so its channel 0 is the plain spectrum
    // of the left signal.
    alone.setCallback([&](std::uint64_t channel, const float* levels, std::uint64_t) {
        if (channel == 0)
            aloneLevels.assign(levels, levels + 512);
    });
    alone.addSamples(0, left.data(), left.size());
    alone.processPending();
    ASSERT_EQ(aloneLevels.size(), 512u);
    for (std::size_t k = 0; k < 512; ++k)
        EXPECT_NEAR(mid[k], aloneLevels[k], 1e-5) << k;
}

TEST_F(SpectrumTest, ReportedCountFollowsTheSampleRate)
{
    calculator.setSampleRate(44100);
    calculator.setUnitMode(0.0f);
    feed(0, sine(10, 0.5f));
    calculator.processPending();
    ASSERT_EQ(spectra.size(), 1u);
    EXPECT_EQ(spectra[0].count, 557u);
    // The reported count may exceed the 512 bins that a real frame of 1024 samples yields. The
    // excess is filled with -1, which lies below the floor of -0.5.
    for (std::size_t k = 512; k < 557; ++k)
        EXPECT_EQ(spectra[0].levels[k], -1.0f) << k;
}

TEST_F(SpectrumTest, ModeZeroLeavesTheRestBuffered)
{
    calculator.setUnitMode(0.0f);
    // 2047 samples are one frame and 1023 more, one short of a second frame.
    feed(0, sine(10, 0.5f, 2047));
    calculator.processPending();
    EXPECT_EQ(spectraOf(0).size(), 1u);
    EXPECT_TRUE(spectraOf(1).empty());
    EXPECT_EQ(calculator.bufferedSamples(0), 1023u);
}

struct ModeCase {
    const char* name;
    // 0 selects None, 0.5 MixToMid and 1 ToMidSide.
    float unitMode;
    std::size_t spectra;
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name;
}

class CombiningModes : public SpectrumTest, public ::testing::WithParamInterface<ModeCase> {};

// Only channel 0 is fed. The combining modes need a partner, so channel 1 is padded and delivered
// too, even for MixToMid; the padding is used up and must not remain buffered.
TEST_P(CombiningModes, PadTheSilentChannel)
{
    calculator.setUnitMode(GetParam().unitMode);
    feed(0, sine(10, 0.5f));
    calculator.processPending();
    EXPECT_EQ(spectra.size(), GetParam().spectra);
    EXPECT_EQ(calculator.bufferedSamples(1), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, CombiningModes,
                         ::testing::Values(ModeCase{"Unchanged", 0.0f, 1}, ModeCase{"Mid", 0.5f, 2},
                                           ModeCase{"MidSide", 1.0f, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpectrumTest, SilentBlocksAreSkipped)
{
    // One sample decides for the whole block: the other 255 are 0.5, yet the zero at index 10 is
    // enough to drop it.
    std::vector<float> block(256, 0.5f);
    block[10] = 0.0f;
    feed(0, block);
    EXPECT_EQ(calculator.bufferedSamples(0), 0u) << "eleventh sample zero: silent";
    // The leading zero does not make this block silent, so it is not the first sample that is
    // tested when the block has fewer than eleven.
    const std::vector<float> shortBlock = {0.0f, 0.1f, 0.2f};
    feed(0, shortBlock);
    EXPECT_EQ(calculator.bufferedSamples(0), 3u) << "a short block is read within its end";
    const std::vector<float> shortSilence(5, 0.0f);
    feed(0, shortSilence);
    EXPECT_EQ(calculator.bufferedSamples(0), 3u);
    // A null pointer and a channel other than 0 and 1 leave the buffers as they were, and asking
    // for the fill of channel 2 gives 0.
    calculator.addSamples(0, nullptr, 100);
    calculator.addSamples(2, block.data(), block.size());
    EXPECT_EQ(calculator.bufferedSamples(0), 3u);
    EXPECT_EQ(calculator.bufferedSamples(2), 0u);
}

TEST(FFTCalculatorUnitMode, UnknownValuesKeepTheCombination)
{
    FFTCalculator calculator;
    calculator.setUnitMode(0.5f);
    EXPECT_EQ(calculator.getProcessing(), FFTCalculator::Processing::MixToMid);
    // An unknown value is still remembered and returned by getUnitModeValue, but the combination
    // chosen before stays in force.
    calculator.setUnitMode(0.25f);
    EXPECT_EQ(calculator.getProcessing(), FFTCalculator::Processing::MixToMid);
    EXPECT_EQ(calculator.getUnitModeValue(), 0.25f);
    calculator.setUnitMode(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(calculator.getProcessing(), FFTCalculator::Processing::MixToMid);
    calculator.setUnitMode(0.0f);
    EXPECT_EQ(calculator.getProcessing(), FFTCalculator::Processing::None);
    FFTCalculator fresh;
    fresh.setUnitMode(1.0f);
    EXPECT_EQ(fresh.getProcessing(), FFTCalculator::Processing::ToMidSide);
    EXPECT_EQ(fresh.getUnitModeValue(), 1.0f);
}

// The transform works in place, is not scaled by the length and uses the negative exponent. Null
// is refused with false.
TEST(FFT1024, MatchesTheDiscreteFourierTransform)
{
    EXPECT_FALSE(FFTCalculator::fft1024(nullptr));
    std::vector<std::complex<float>> data(1024);
    // A fixed seed makes a failure repeatable, and unsigned overflow wraps as defined. The
    // remainder 0 to 2000 maps to -1 to 1.
    std::uint32_t seed = 12345;
    for (auto& value : data) {
        seed = seed * 1664525u + 1013904223u;
        value = {static_cast<float>(seed % 2001) / 1000.0f - 1.0f, 0.0f};
    }
    // Needed because fft1024 overwrites its input, while the sums below start from the original
    // samples.
    const auto input = data;
    ASSERT_TRUE(FFTCalculator::fft1024(data.data()));
    // The sum takes 1024 terms per bin, so a few telling bins are checked: the constant part 0,
    // the middle 512 with its neighbour, and 1023, which mirrors bin 1.
    for (const int k : {0, 1, 7, 100, 511, 512, 1023}) {
        std::complex<double> expected = 0;
        for (int n = 0; n < 1024; ++n)
            expected += std::complex<double>(input[static_cast<std::size_t>(n)].real(), 0) *
                        std::polar(1.0, -2 * Pi * k * n / 1024.0);
        EXPECT_NEAR(data[static_cast<std::size_t>(k)].real(), expected.real(), 2e-2) << k;
        EXPECT_NEAR(data[static_cast<std::size_t>(k)].imag(), expected.imag(), 2e-2) << k;
    }
}

TEST(FFTCalculatorConsumer, SecondCallbackReplacesTheFirst)
{
    FFTCalculator calculator;
    calculator.setEnabled(true);
    calculator.setUnitMode(0.0f);
    int first = 0;
    int second = 0;
    calculator.setCallback([&](std::uint64_t, const float*, std::uint64_t) { ++first; });
    calculator.setCallback([&](std::uint64_t, const float*, std::uint64_t) { ++second; });
    EXPECT_TRUE(calculator.hasCallback());
    const std::vector<float> block(1024, 0.25f);
    calculator.addSamples(0, block.data(), block.size());
    calculator.processPending();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// One thread plays the audio thread and both adds and processes samples, while this thread keeps
// exchanging the callback. Four blocks of 256 samples make a frame, so 8000 blocks must give
// exactly 2000 deliveries, whichever callback receives them.
TEST(FFTCalculatorConsumer, ReplacingTheCallbackWhileAudioRunsLosesNothing)
{
    FFTCalculator calculator;
    calculator.setEnabled(true);
    calculator.setUnitMode(0.0f);
    // Atomic because the callback counts on the audio thread, and audioDone is polled from this
    // one.
    std::atomic<int> delivered{0};
    std::atomic<bool> audioDone{false};
    constexpr int Frames = 2000;
    calculator.setCallback([&](std::uint64_t, const float*, std::uint64_t) { ++delivered; });
    std::thread audio([&] {
        const std::vector<float> block(256, 0.25f);
        for (int i = 0; i < Frames * 4; ++i) {
            calculator.addSamples(0, block.data(), block.size());
            calculator.processPending();
        }
        audioDone = true;
    });
    int replacements = 0;
    while (!audioDone) {
        calculator.setCallback([&](std::uint64_t, const float*, std::uint64_t) { ++delivered; });
        // 0.25 is an unknown value and keeps None, so the setter is exercised without changing the
        // combination. A combining mode would add spectra of channel 1 and spoil the count.
        calculator.setUnitMode(replacements % 2 == 0 ? 0.0f : 0.25f);
        ++replacements;
        std::this_thread::yield();
    }
    audio.join();
    // Without at least one replacement the run would have shown nothing about replacing.
    EXPECT_GT(replacements, 0);
    EXPECT_EQ(delivered.load(), Frames) << "every spectrum reached exactly one consumer";
}

} // namespace

/*
 * Collects samples of two channels and turns each full frame into a spectrum of levels for a
 * consumer callback. `addSamples` appends to a channel's buffer; `processPending` takes over a
 * newly set consumer, applies the unit mode and analyses frames until both buffers are short of
 * one. The buffers have no lock, so these two calls must not overlap. Setters reach the processing
 * side through atomics, and `setupMutex_` guards the consumer handover and the unit-mode value.
 */
#include <plugin_model/fft_calculator.h>

#include "numeric_p.h"

#include <core/logger/log.h>

#include <algorithm>
#include <cmath>

namespace JOX {

namespace {

constexpr float LevelRange = 120.0f;
constexpr float LevelGain = 0.0f;
// Below any computed level: the 1e-9 floor in `computeSpectrum` gives -180 / 120 + 1 = -0.5 at the
// lowest.
constexpr float UnusedLevel = -1.0f;

struct UnitModeEntry {
    float value;
    FFTCalculator::Processing processing;
};

// The normalized values of the three-valued unit-mode parameter.
constexpr UnitModeEntry unitModeTable[] = {
    {0.0f, FFTCalculator::Processing::None},
    {0.5f, FFTCalculator::Processing::MixToMid},
    {1.0f, FFTCalculator::Processing::ToMidSide},
};

// A four-term Blackman-Harris window. It rises from about 0.00006 at index 0 to 1.0 at index 512,
// which fades the frame's edges and limits spectral leakage.
std::vector<float> buildWindow()
{
    std::vector<float> window;
    window.reserve(FFTCalculator::FrameSize);
    constexpr float scale = 1.0f / 1024.0f;
    for (std::size_t i = 0; i < FFTCalculator::FrameSize; ++i) {
        const float fi = static_cast<float>(i);
        const float w = 0.35875f - 0.48829f * std::cos(fi * 6.2831855f * scale) +
                        0.14128f * std::cos(fi * 12.566371f * scale) - 0.01168f * std::cos(fi * 18.849556f * scale);
        window.push_back(w);
    }
    return window;
}

} // namespace

const std::vector<float>& fftWindowTable()
{
    // Built by the first call; later calls return the same table.
    static const std::vector<float> window = buildWindow();
    return window;
}

// Maps decibels to a scale where 1 is 0 dB and 0 is `-range` dB: with range 120 and gain 0, a
// magnitude of 0.001 is -60 dB and gives 0.5. The magnitude must be above zero, since the
// logarithm of 0 is minus infinity.
float spectrumLevel(float magnitude, float range, float gain)
{
    const auto gainFactor = static_cast<float>(std::pow(10.0, static_cast<double>(gain) / 20.0));
    return 20.0f * std::log10(magnitude * gainFactor) / range + 1.0f;
}

std::uint64_t rateToBlockCount(FFTCalculator& calculator, float sampleRate)
{
    // The test also catches NaN. A rejected rate keeps the count already stored and returns it.
    if (!std::isfinite(sampleRate) || !(sampleRate > 0.0f)) {
        JOX_LOG(LogLevel::Warning, "Spectrum: sample rate " << sampleRate << " ignored.");
        return calculator.binCount_.load(std::memory_order_relaxed);
    }
    // 48000 Hz gives 512 and 96000 Hz gives 256.
    const float blocks = 24576000.0f / sampleRate;
    // Below 24 kHz the count would pass the levels a spectrum holds.
    const std::uint64_t count = std::min<std::uint64_t>(detail::truncToUint64(blocks), FFTCalculator::FrameSize);
    calculator.binCount_.store(count, std::memory_order_relaxed);
    return count;
}

FFTCalculator::FFTCalculator()
{
    fftWindowTable(); // built before the audio thread needs it
    // Space reserved here spares `addSamples` from allocating until a buffer outgrows it.
    for (auto& channel : channels_)
        channel.reserve(ReservedSamples);
}

FFTCalculator::~FFTCalculator() = default;

// The new consumer waits here until `processPending` takes it; a second call before that replaces
// it. Emptying `retiredConsumer_` first means the later handover has no old consumer left to
// destroy on the audio thread.
void FFTCalculator::setCallback(Consumer consumer)
{
    std::lock_guard<std::mutex> lock(setupMutex_);
    retiredConsumer_ = nullptr;
    pendingConsumer_ = std::move(consumer);
    consumerPending_.store(true, std::memory_order_release);
}

bool FFTCalculator::hasCallback() const
{
    std::lock_guard<std::mutex> lock(setupMutex_);
    // A waiting consumer decides the answer, so after setting an empty one this returns false at
    // once, although the old one may still be in use.
    if (consumerPending_.load(std::memory_order_acquire))
        return static_cast<bool>(pendingConsumer_);
    return static_cast<bool>(consumer_);
}

void FFTCalculator::adoptPendingConsumer()
{
    if (!consumerPending_.load(std::memory_order_acquire))
        return;
    // Never wait on the audio thread: when a setter holds the lock, the new
    // consumer is taken on the next call.
    std::unique_lock<std::mutex> lock(setupMutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // Moving a std::function neither allocates nor frees; the old consumer is
    // released by the next setCallback or the destructor.
    retiredConsumer_ = std::move(consumer_);
    consumer_ = std::move(pendingConsumer_);
    // A moved-from `std::function` has an unspecified state, so it is emptied explicitly.
    pendingConsumer_ = nullptr;
    consumerPending_.store(false, std::memory_order_release);
}

void FFTCalculator::setEnabled(bool enabled)
{
    enabled_.store(enabled, std::memory_order_release);
}

void FFTCalculator::setDrawEqPlot(float normalizedValue)
{
    // The editor writes 1 when it attaches and 0.5 when it is torn down.
    setEnabled(normalizedValue == 1.0f);
}

bool FFTCalculator::isEnabled() const
{
    return enabled_.load(std::memory_order_acquire);
}

void FFTCalculator::setSampleRate(float sampleRate)
{
    rateToBlockCount(*this, sampleRate);
}

std::uint64_t FFTCalculator::getBinCount() const
{
    return binCount_.load(std::memory_order_relaxed);
}

void FFTCalculator::setUnitMode(float value)
{
    std::lock_guard<std::mutex> lock(setupMutex_);
    if (value == unitModeValue_)
        return;
    // Stored before the lookup: an unlisted value such as 0.25 is remembered and returned by
    // `getUnitModeValue`, while the processing keeps its previous mode.
    unitModeValue_ = value;
    for (const auto& entry : unitModeTable) {
        if (entry.value == value) {
            processing_.store(static_cast<int>(entry.processing), std::memory_order_release);
            return;
        }
    }
    JOX_LOG(LogLevel::Error, "Unable to match: " << value << " to unit mode!");
}

float FFTCalculator::getUnitModeValue() const
{
    std::lock_guard<std::mutex> lock(setupMutex_);
    return unitModeValue_;
}

FFTCalculator::Processing FFTCalculator::getProcessing() const
{
    return static_cast<Processing>(processing_.load(std::memory_order_acquire));
}

void FFTCalculator::addSamples(std::uint64_t channel, const float* samples, std::uint64_t count)
{
    if (channel >= channels_.size() || samples == nullptr || count == 0 || !isEnabled())
        return;
    // The silence test reads the eleventh sample; a shorter block is silent
    // only when all of it is zero.
    constexpr std::uint64_t probe = 10;
    // Sample index 10 exists only from a count of 11, so a block of 10 takes the full scan.
    if (count > probe) {
        if (samples[probe] == 0.0f)
            return;
    } else if (std::all_of(samples, samples + count, [](float s) { return s == 0.0f; })) {
        return;
    }
    auto& buffer = channels_[channel];
    buffer.insert(buffer.end(), samples, samples + count);
}

void FFTCalculator::processPending()
{
    adoptPendingConsumer();
    // Each pass removes a frame from at least one channel, so the loop ends. The mode is read
    // again for every frame.
    while (channels_[0].size() >= FrameSize || channels_[1].size() >= FrameSize) {
        switch (getProcessing()) {
        case Processing::None: break;
        case Processing::MixToMid: mixToMid(); break;
        case Processing::ToMidSide: toMidSide(); break;
        }
        computeSpectrum(0);
        computeSpectrum(1);
    }
}

// Pads the shorter channel with zeros, so that mixing can read a whole frame from both: lengths
// 1500 and 300 both become 1500.
void FFTCalculator::equalizeChannels()
{
    const std::size_t length = std::max(channels_[0].size(), channels_[1].size());
    for (auto& channel : channels_)
        channel.resize(length, 0.0f);
}

void FFTCalculator::mixToMid()
{
    equalizeChannels();
    auto& left = channels_[0];
    const auto& right = channels_[1];
    // Changes just the first frame, which `computeSpectrum` then removes, so no sample is mixed
    // twice. The right channel stays as it is.
    for (std::size_t i = 0; i < FrameSize; ++i)
        left[i] = (left[i] + right[i]) * 0.5f;
}

void FFTCalculator::toMidSide()
{
    equalizeChannels();
    auto& left = channels_[0];
    auto& right = channels_[1];
    // The side value needs the original left sample, which the loop has already overwritten by
    // then.
    std::array<float, FrameSize> copy;
    std::copy_n(left.begin(), FrameSize, copy.begin());
    for (std::size_t i = 0; i < FrameSize; ++i) {
        left[i] = (left[i] + right[i]) * 0.5f;
        // The difference is not halved: left 1.0 and right 0.5 give mid 0.75 and side 0.5.
        right[i] = copy[i] - right[i];
    }
}

void FFTCalculator::computeSpectrum(std::uint64_t channel)
{
    if (channel >= channels_.size())
        return;
    auto& buffer = channels_[channel];
    if (buffer.size() < FrameSize)
        return;
    std::array<float, FrameSize> levels;
    levels.fill(UnusedLevel);
    std::array<std::complex<float>, FrameSize> data;
    const auto& window = fftWindowTable();
    for (std::size_t i = 0; i < FrameSize; ++i)
        data[i] = std::complex<float>(window[i] * buffer[i], 0.0f);
    fft1024(data.data());
    for (std::size_t k = 0; k < BinCount; ++k) {
        const float re = data[k].real();
        const float im = data[k].imag();
        const float magnitude = std::sqrt(re * re + im * im);
        // The added 1e-9 keeps the logarithm finite for a silent bin.
        levels[k] = spectrumLevel(magnitude * (1.0f / 512.0f) * 3.6f + 1e-9f, LevelRange, LevelGain);
    }
    // `levels` is a local array, so the consumer must copy what it wants to keep. The count passed
    // comes from the sample rate, not from `BinCount`.
    if (consumer_)
        consumer_(channel, levels.data(), getBinCount());
    // Done even without a consumer, otherwise `processPending` would loop forever. Of 1500
    // samples, 476 remain.
    buffer.erase(buffer.begin(), buffer.begin() + FrameSize);
}

std::size_t FFTCalculator::bufferedSamples(std::uint64_t channel) const
{
    return channel < channels_.size() ? channels_[channel].size() : 0;
}

std::size_t FFTCalculator::bufferCapacity(std::uint64_t channel) const
{
    return channel < channels_.size() ? channels_[channel].capacity() : 0;
}

// In-place radix-2 transform without scaling; `data` must hold `FrameSize` elements.
bool FFTCalculator::fft1024(std::complex<float>* data)
{
    if (data == nullptr)
        return false;
    constexpr std::size_t n = FrameSize;
    // `j` counts in step with `i` but with its bits reversed: `i` = 1, 2, 3 gives 512, 256, 768.
    // Swapping only when `i < j` exchanges each pair once; a second swap would undo the first.
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i < j)
            std::swap(data[i], data[j]);
        std::size_t m = n / 2;
        while (m > 0 && (j & m) != 0) {
            j &= ~m;
            m >>= 1;
        }
        j |= m;
    }
    // Joins transforms of length `half` into ones of twice the length, in ten stages from 1 to
    // 512.
    for (std::size_t half = 1; half < n; half *= 2) {
        const float theta = -3.1415927f / static_cast<float>(half);
        const auto s = static_cast<float>(std::sin(static_cast<double>(theta) / 2.0));
        // This equals cos(theta) - 1, in a form that keeps precision for small angles. With it the
        // factor advances by multiplication instead of a sine and cosine per step.
        const float wpr = -2.0f * s * s;
        const float wpi = std::sin(theta);
        float wr = 1.0f;
        float wi = 0.0f;
        for (std::size_t i = 0; i < half; ++i) {
            for (std::size_t k = i; k < n; k += 2 * half) {
                const std::complex<float> odd = data[k + half];
                const std::complex<float> t(wr * odd.real() - wi * odd.imag(), wr * odd.imag() + wi * odd.real());
                // Must come before the next line, which overwrites the `data[k]` used here.
                data[k + half] = data[k] - t;
                data[k] = data[k] + t;
            }
            // Both new parts need the old `wr` and `wi`, hence the temporaries. For `half` = 2 the
            // factor goes from (1, 0) to about (0, -1).
            const float nextWr = wr + (wpr * wr - wpi * wi);
            const float nextWi = wi + (wpi * wr + wpr * wi);
            wr = nextWr;
            wi = nextWi;
        }
    }
    return true;
}

} // namespace JOX

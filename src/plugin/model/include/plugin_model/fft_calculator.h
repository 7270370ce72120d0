#pragma once

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace JOX {

/// Turns the audio of the first two input channels into level spectra for
/// the editor's EQ plot: per channel, every 1024 collected samples are
/// windowed (periodic 4-term Blackman-Harris), transformed by a 1024-point
/// FFT and the lower 512 bins turned into levels (1.0 = 0 dB, 0.0 = -120 dB,
/// an empty bin -0.5); levels 512..1023 read -1.0. Before each pair of
/// spectra the channels may be combined by the unit mode: unchanged (mode 0),
/// mid in channel 0 (mode 1), or mid in channel 0 and side (L - R) in
/// channel 1 (mode 2, the initial one).
///
/// Threading: `addSamples`, `processPending` and `computeSpectrum` run on the
/// audio thread and never wait or allocate (unless more samples arrive before
/// a frame than the buffers hold). `setEnabled`, `setUnitMode` and
/// `setCallback` may be called from one other thread at any time:
/// `setCallback` hands its callable over at the next `processPending`, and
/// the callable it replaces is released on the setter's side, never while it
/// runs. `setSampleRate` runs in the processing set-up, not during
/// processing. The consumer is called on the audio thread.
///
/// The audio processor knows three of these operations by other names: its
/// unit-mode message (parameter 121) selects the combination through
/// `setUnitMode`, its processing set-up sets the reported levels through
/// `setFrameInterval` (= `setSampleRate`), and each block ends with `drain`
/// (= `processPending`).
class FFTCalculator {
public:
    static constexpr std::size_t FrameSize = 1024;
    static constexpr std::size_t BinCount = 512;
    static constexpr std::size_t ReservedSamples = 2048;

    /// Receives (channel, levels, count): `levels` holds 1024 floats of which
    /// `count` are reported; valid during the call only.
    using Consumer = std::function<void(std::uint64_t channel, const float* levels, std::uint64_t count)>;

    /// Channel combinations, chosen by the unit mode.
    enum class Processing : int { None = 0, MixToMid = 1, ToMidSide = 2 };

    /// Disabled, 512 reported levels, unit mode value -1.0 (none yet), the
    /// mid/side combination, both sample buffers empty with room for 2048
    /// samples, no consumer.
    FFTCalculator();
    ~FFTCalculator();

    FFTCalculator(const FFTCalculator&) = delete;
    FFTCalculator& operator=(const FFTCalculator&) = delete;

    /// Installs the consumer of the spectra, replacing an earlier one.
    void setCallback(Consumer consumer);
    /// True when a consumer is installed or waiting to be.
    bool hasCallback() const;

    /// Samples are collected only while enabled. The editor's "DrawEQPlot"
    /// request (parameter 139) turns it on and off.
    void setEnabled(bool enabled);
    bool isEnabled() const;
    /// What the processor calls with the normalized value of the editor's
    /// "DrawEQPlot" request (parameter 139): exactly 1 (the editor is
    /// attached) turns the spectrum on; any other value (0.5 at the editor's
    /// teardown, 0, NaN) turns it off.
    void setDrawEqPlot(float normalizedValue);

    /// Levels reported per spectrum: the bins below 24 kHz at `sampleRate`
    /// (512 at 48 kHz, 557 at 44.1 kHz), at most the 1024 a spectrum holds.
    /// A rate that is not a positive finite number keeps the count.
    void setSampleRate(float sampleRate);
    /// The name the audio processor's set-up uses for `setSampleRate`: the
    /// frame's reported levels follow the host rate (24576000 / rate).
    void setFrameInterval(float sampleRate) { setSampleRate(sampleRate); }
    std::uint64_t getBinCount() const;

    /// Chooses the combination from the normalized unit-mode value (0.0,
    /// 0.5, 1.0); a repeated value does nothing; an unknown one is logged at
    /// ERROR, remembered, and keeps the combination.
    void setUnitMode(float value);
    float getUnitModeValue() const;
    Processing getProcessing() const;

    /// Appends a block of one channel (0 or 1). Ignored while disabled, for
    /// other channels, and for silent blocks: a block whose eleventh sample
    /// is exactly 0, or a shorter block that is all zeros.
    void addSamples(std::uint64_t channel, const float* samples, std::uint64_t count);
    /// Computes every frame that is complete in either channel.
    void processPending();
    /// The name the audio processor uses for `processPending`, once per block
    /// after the samples were added.
    void drain() { processPending(); }
    /// Computes and hands out the spectrum of the channel's oldest 1024
    /// samples and drops them; nothing when fewer are buffered.
    void computeSpectrum(std::uint64_t channel);
    /// Samples waiting in a channel (audio thread).
    std::size_t bufferedSamples(std::uint64_t channel) const;
    /// Sample room of a channel's buffer (audio thread).
    std::size_t bufferCapacity(std::uint64_t channel) const;

    /// In-place forward radix-2 FFT of 1024 values, unscaled; false for null.
    static bool fft1024(std::complex<float>* data);

private:
    friend std::uint64_t rateToBlockCount(FFTCalculator& calculator, float sampleRate);

    void equalizeChannels();
    void mixToMid();
    void toMidSide();
    void adoptPendingConsumer();

    std::atomic<bool> enabled_{false};
    std::atomic<std::uint64_t> binCount_{BinCount};
    std::atomic<int> processing_{static_cast<int>(Processing::ToMidSide)};
    std::array<std::vector<float>, 2> channels_;
    Consumer consumer_; // audio thread only

    mutable std::mutex setupMutex_; // setters; the audio thread only try-locks it
    float unitModeValue_ = -1.0f;
    Consumer pendingConsumer_;
    Consumer retiredConsumer_;
    std::atomic<bool> consumerPending_{false};
};

/// The periodic 4-term Blackman-Harris window of 1024 points, built once per
/// process and shared read-only.
const std::vector<float>& fftWindowTable();

/// 20 * log10(magnitude * 10^(gain / 20)) / range + 1: 1.0 at 0 dB, 0.0 at
/// -range dB. Single precision except the power of ten.
float spectrumLevel(float magnitude, float range, float gain);

/// 24576000 / sampleRate in single precision, truncated (the bins below
/// 24 kHz), at most 1024. Stored into `calculator` and returned. A rate that
/// is not a positive finite number leaves the calculator unchanged and
/// returns its count.
std::uint64_t rateToBlockCount(FFTCalculator& calculator, float sampleRate);

} // namespace JOX

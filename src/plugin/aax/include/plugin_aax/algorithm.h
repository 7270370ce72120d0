#pragma once
// The pass-through algorithm of an AAX effect: the instance-init and
// process procedures (audio out = audio in, bit for bit), the instance ids,
// and each instance's analyser helper that publishes spectra into private
// data while the editor asks for the EQ plot.

#include <plugin_aax/contracts.h>

#include <plugin_model/fft_calculator.h>

#include <cstdint>

namespace JOX {

/// One algorithm instance's analyser: the calculator and the addresses of
/// its two spectrum blocks (refreshed by every process call).
class FFTHelper {
public:
    FFTHelper();
    FFTCalculator& calculator() { return calculator_; }
    void setOutputs(AAXSpectrumBlock* channel0, AAXSpectrumBlock* channel1);
    /// Copies a spectrum into the channel's block when that block is free;
    /// a block still waiting for its reader keeps it, the new one is
    /// dropped. At most a block's 1024 values.
    void publishBlock(std::uint64_t channel, const float* values, std::uint64_t count);

private:
    FFTCalculator calculator_;
    AAXSpectrumBlock* outputs_[2] = {nullptr, nullptr};
};

/// Values per published spectrum for a host rate: 24,576,000 / rate (the
/// bins below 24 kHz), at most 1024; 512 for a rate that is no positive
/// finite number (the packet not posted yet).
std::uint64_t aaxSpectrumCount(float sampleRate);

/// The instance-init procedures (mono and stereo); always 0.
std::int32_t AAXGenericAlgorithmInitializationFunction(void* const* context, std::int32_t action);
std::int32_t AAXGenericAlgorithmInitializationFunctionStereo(void* const* context, std::int32_t action);
/// The native process procedures: for every instance context, its audio
/// copied through and its analyser fed. No lock, no allocation.
void AAXGenericAlgorithmProcessFunction(void* const* first, void* const* end);
void AAXGenericAlgorithmProcessFunctionStereo(void* const* first, void* const* end);

/// Algorithm instances with a helper now (tests).
std::size_t aaxLiveAlgorithmInstances();

} // namespace JOX

#pragma once

#include <plugin_processor/spsc_ring.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace JOX::Processing {

/// Receives what the processing call handed off, on the messenger's thread.
class IOutboxSink {
public:
    virtual ~IOutboxSink() = default;
    /// A unit value the processor set itself (`setUnitParam`): store and
    /// send it. `sampleRateMode` is non-zero when it was the unit's sample
    /// rate (`hostRate` then holds the host rate).
    virtual void deliverLinkedParam(std::uint32_t tag, double normalized, std::uint16_t unitValue,
                                    std::uint16_t sampleRateMode, float hostRate) = 0;
    /// One spectrum frame; `levels` is valid during the call.
    virtual void deliverSpectrum(std::uint64_t channel, const float* levels, std::uint64_t count) = 0;
    /// The unit sample-rate write failed and is retried with the next block.
    virtual void deliverSampleRateRetry() = 0;
};

/// The non-blocking hand-off from the processing call (producer) to the
/// messenger thread (consumer): parameter values and spectrum frames are
/// copied into fixed rings, and the messenger is woken through an atomic
/// (a futex wake, no lock). Producer operations never wait or allocate; a
/// full ring refuses the record. Spectrum frames are for display only, so a
/// refused frame is dropped and counted.
class ProcessorOutbox {
public:
    static constexpr std::size_t MaxLevels = 1024;

    ProcessorOutbox();
    ~ProcessorOutbox();
    ProcessorOutbox(const ProcessorOutbox&) = delete;
    ProcessorOutbox& operator=(const ProcessorOutbox&) = delete;

    // Producer (the audio thread).
    [[nodiscard]] bool pushLinkedParam(std::uint32_t tag, double normalized, std::uint16_t unitValue,
                                       std::uint16_t sampleRateMode = 0, float hostRate = 0.0f);
    bool pushSpectrum(std::uint64_t channel, const float* levels, std::uint64_t count);
    void noteSampleRateRetry();
    /// Frames refused because the ring was full.
    std::uint64_t droppedFrames() const { return dropped_.load(std::memory_order_relaxed); }

    // Consumer.
    /// Hands every waiting record to `sink`, oldest first per kind.
    void deliver(IOutboxSink& sink);
    /// Starts a thread that delivers to `sink` whenever records arrive.
    void startMessenger(IOutboxSink& sink);
    /// Stops and joins that thread after a last delivery. Safe to repeat.
    void stopMessenger();

private:
    struct ParamRecord {
        std::uint32_t tag = 0;
        double normalized = 0.0;
        std::uint16_t unitValue = 0;
        std::uint16_t sampleRateMode = 0;
        float hostRate = 0.0f;
    };
    struct FrameRecord {
        std::uint64_t channel = 0;
        std::uint64_t count = 0;
        std::array<float, MaxLevels> levels;
    };
    void wake();

    SpscRing<ParamRecord, 64> params_;
    std::unique_ptr<SpscRing<FrameRecord, 9>> frames_;
    std::atomic<bool> retry_{false};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint32_t> signal_{0};
    std::atomic<bool> stop_{false};
    std::thread messenger_;
};

} // namespace JOX::Processing

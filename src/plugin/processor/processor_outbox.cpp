/*
 * Carries parameter changes, spectrum frames and a retry mark from the audio thread to a sink.
 * Pushes fill the rings and bump `signal_`; `deliver` empties them, on the messenger thread or on
 * a caller's. Order holds within each ring, not between them.
 */
#include <plugin_processor/processor_outbox.h>

#include <algorithm>
#include <cstring>

namespace JOX::Processing {

// Nine positions hold at most eight waiting frames; a further one is dropped and counted.
ProcessorOutbox::ProcessorOutbox()
    : frames_(std::make_unique<SpscRing<FrameRecord, 9>>())
{
}

ProcessorOutbox::~ProcessorOutbox()
{
    stopMessenger();
}

bool ProcessorOutbox::pushLinkedParam(std::uint32_t tag, double normalized, std::uint16_t unitValue,
                                      std::uint16_t sampleRateMode, float hostRate)
{
    const bool pushed = params_.push([&](ParamRecord& r) { r = ParamRecord{tag, normalized, unitValue, sampleRateMode, hostRate}; });
    if (pushed)
        wake();
    return pushed;
}

bool ProcessorOutbox::pushSpectrum(std::uint64_t channel, const float* levels, std::uint64_t count)
{
    if (levels == nullptr)
        return false;
    // Levels beyond `MaxLevels` are cut off.
    const std::uint64_t kept = std::min<std::uint64_t>(count, MaxLevels);
    const bool pushed = frames_->push([&](FrameRecord& r) {
        r.channel = channel;
        r.count = kept;
        std::memcpy(r.levels.data(), levels, kept * sizeof(float));
    });
    if (pushed)
        wake();
    else
        dropped_.fetch_add(1, std::memory_order_relaxed);
    return pushed;
}

// Repeated notes before the next `deliver` merge into one.
void ProcessorOutbox::noteSampleRateRetry()
{
    if (!retry_.exchange(true, std::memory_order_acq_rel))
        wake();
}

void ProcessorOutbox::wake()
{
    signal_.fetch_add(1, std::memory_order_release);
    signal_.notify_one();
}

void ProcessorOutbox::deliver(IOutboxSink& sink)
{
    while (params_.pop([&](const ParamRecord& r) {
        sink.deliverLinkedParam(r.tag, r.normalized, r.unitValue, r.sampleRateMode, r.hostRate);
    })) {
    }
    while (frames_->pop([&](const FrameRecord& r) { sink.deliverSpectrum(r.channel, r.levels.data(), r.count); })) {
    }
    if (retry_.exchange(false, std::memory_order_acq_rel))
        sink.deliverSampleRateRetry();
}

// `sink` is kept by reference and must outlive the thread. A second call while it runs changes
// nothing.
void ProcessorOutbox::startMessenger(IOutboxSink& sink)
{
    if (messenger_.joinable())
        return;
    stop_.store(false, std::memory_order_release);
    messenger_ = std::thread([this, &sink] {
        for (;;) {
            // Read before delivering: if a push moves the signal from 5 to 6 meanwhile, `wait(5)`
            // returns at once and the record is not left lying.
            const std::uint32_t seen = signal_.load(std::memory_order_acquire);
            deliver(sink);
            if (stop_.load(std::memory_order_acquire))
                return;
            signal_.wait(seen, std::memory_order_acquire);
        }
    });
}

// Must be called from another thread than the messenger, which cannot join itself.
void ProcessorOutbox::stopMessenger()
{
    if (!messenger_.joinable())
        return;
    stop_.store(true, std::memory_order_release);
    wake();
    messenger_.join();
}

} // namespace JOX::Processing

/*
 * Reduces a stream of float samples to blocks of unsigned levels and packs each block into a
 * message frame. createMessages cuts the input into windows, computeLevel averages each one, and
 * the levels fill a block that may span several calls. Leftover samples, the unfinished block and
 * its index stay in the factory between calls, so input must arrive in sample order and separate
 * streams need separate factories.
 */
#include <plugin_link/audio_stream.h>

#include <unit/frame_writer.h>
#include <unit/simple_seq_generator.h>

#include <core/logger/log.h>

#include <algorithm>
#include <cmath>

namespace JOX {

AudioStreamLowMsg_v2::AudioStreamLowMsg_v2(std::uint32_t addressB, std::uint32_t addressA, std::uint8_t slotId,
                                           std::unique_ptr<std::uint16_t[]> levels, std::uint16_t count)
    : levels_(std::move(levels)), slotId_(slotId), count_(count)
{
    addressA_ = addressA;
    addressB_ = addressB;
    type_ = Type;
    sequence_ = SimpleSeqGenerator::getInstance()->next();
}

AudioStreamLowMsg_v2::~AudioStreamLowMsg_v2() = default;

FramePtr AudioStreamLowMsg_v2::serialize(std::uint32_t& size)
{
    // Without levels the result is null and size keeps the caller's value.
    if (!levels_)
        return nullptr;
    MessageHeader header;
    fillHeader(header);
    // The payload is two bytes of count, one of slot and two per level, so 256 levels take 515
    // bytes.
    FrameWriter writer(header, 3 + 2 * std::uint32_t{count_});
    writer.u16(count_);
    writer.u8(slotId_);
    for (std::uint16_t i = 0; i < count_; ++i)
        writer.u16(levels_[i]);
    size = writer.size();
    return writer.finish();
}

bool AudioStreamFactory::computeLevel(const float* samples, std::uint32_t n, std::uint16_t scale, std::uint16_t& level)
{
    const double centre = static_cast<double>(scale / 2);
    bool active = false;
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        float x = samples[i];
        // Host samples may be anything: NaN is silence, the rest is clamped
        // to full scale so the level stays within 0..scale.
        if (std::isnan(x))
            x = 0.0f;
        x = std::clamp(x, -1.0f, 1.0f);
        // Maps -1..1 to 0..scale: at scale 1000, silence gives 500 and 0.5 gives 750.
        const double v = static_cast<double>((x + 1.0f) * static_cast<float>(scale) * 0.5f);
        // One sample at least 5 steps from the centre makes the window active; at scale 1000 that
        // means 495 or less, or 505 or more.
        if (v <= centre - 5 || v >= centre + 5)
            active = true;
        sum += static_cast<std::uint32_t>(v);
    }
    // n must not be zero, which createMessages ensures by refusing an empty window. The mean is
    // cut to a whole number.
    level = static_cast<std::uint16_t>(sum / n);
    return active;
}

bool AudioStreamFactory::createMessages(std::uint32_t addressB, std::uint32_t addressA, std::uint8_t slotId,
                                        std::uint16_t scale, const float* samples, std::uint32_t count,
                                        std::uint32_t blockSize, std::uint32_t window,
                                        std::vector<std::unique_ptr<AudioStreamLowMsg_v2>>& out)
{
    // Above 32766 levels the payload length would wrap and the frame be
    // corrupt; above 16 samples per level the carry store would overflow.
    if (blockSize == 0 || blockSize > MaxBlockSize || window == 0 || window > MaxWindow)
        return false;
    // A null buffer counts as no new samples; carried ones are still looked at.
    if (samples == nullptr)
        count = 0;
    if (blockSize != blockSize_) {
        JOX_LOG(LogLevel::Info, "Samples out configuration just changed, clear everything if necessary (also this is "
                                "possible start up)");
        // A partial block of the old size cannot be continued, so block, index and carry start
        // afresh.
        block_.reset();
        index_ = 0;
        carried_ = 0;
        blockSize_ = blockSize;
    }
    if (index_ == 0 && !block_)
        block_ = std::make_unique<std::uint16_t[]>(blockSize_);

    // The input is the carried samples, then the new ones; a window that
    // straddles both is assembled in a small buffer.
    const std::uint32_t carried = carried_;
    carried_ = 0;
    const std::uint64_t total = std::uint64_t{carried} + count;
    auto sampleAt = [&](std::uint64_t i) { return i < carried ? carry_[i] : samples[i - carried]; };
    bool active = false;
    std::uint64_t at = 0;
    std::array<float, MaxWindow> windowBuffer{};
    while (true) {
        const std::uint64_t left = total - at;
        // With a window of 4, 2 carried and 9 new samples, the total is 11. The first window is
        // assembled in the buffer, the second is read in place from samples + 2, and 3 samples are
        // carried on.
        if (left < window) {
            if (left > 0) {
                // Copying upwards works even when the source is carry_ itself, because at + i is
                // never below i.
                for (std::uint64_t i = 0; i < left; ++i)
                    carry_[i] = sampleAt(at + i);
                carried_ = static_cast<std::uint32_t>(left);
                JOX_LOG(LogLevel::Debug, "SOME Samples are left...Writing to memory.");
            }
            break;
        }
        const float* windowSamples = nullptr;
        if (at >= carried) {
            windowSamples = samples + (at - carried);
        } else {
            for (std::uint32_t i = 0; i < window; ++i)
                windowBuffer[i] = sampleAt(at + i);
            windowSamples = windowBuffer.data();
        }
        std::uint16_t level = 0;
        if (computeLevel(windowSamples, window, scale, level))
            active = true;
        block_[index_++] = level;
        at += window;
        if (index_ == blockSize_) {
            // A block that is not sent keeps its buffer and is overwritten from index 0. A sent
            // one gives its buffer to the message, so a new one is allocated.
            index_ = 0;
            if (active) {
                out.push_back(std::make_unique<AudioStreamLowMsg_v2>(addressB, addressA, slotId, std::move(block_),
                                                                     static_cast<std::uint16_t>(blockSize_)));
                block_ = std::make_unique<std::uint16_t[]>(blockSize_);
            }
        }
    }
    return true;
}

} // namespace JOX

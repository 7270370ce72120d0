#pragma once

#include <unit/default_message.h>
#include <unit/param_list.h>

namespace JOX {

/// Writes a list of hardware-configuration parameters into a unit: type 49
/// (8-bit values) or 60 (16-bit values), unnumbered unless given a sequence
/// (the unit's answer carries it, so that a sender can wait for it).
///
/// Payload for channel 250: {count, 0, entries}; for another channel the frame
/// is wrapped: type 41, payload {channel, 49|60, count, 0, entries}.
///
/// The entries are NOT copied: the caller's array must stay valid until the
/// message has been serialized. Note the argument order: address B first
/// (callers pass 0xFFFC), then the unit's element ID.
class HWConfig : public DefaultMessage {
public:
    HWConfig(std::uint32_t addressB, std::uint32_t addressA, std::uint8_t channel, const NarrowParam* entries,
             std::uint8_t count);
    HWConfig(std::uint32_t addressB, std::uint32_t addressA, std::uint8_t channel, const WideParam* entries,
             std::uint8_t count);
    ~HWConfig() override;

    FramePtr serialize(std::uint32_t& size) override;

    /// 1 to 255 numbers the frame; 0 leaves it unnumbered.
    void setSequence(std::uint8_t sequence) { sequence_ = sequence; }
    std::uint8_t getChannel() const { return channel_; }
    bool isWide() const { return wide_; }

private:
    NarrowParamList narrow_;
    WideParamList wide16_;
    std::uint8_t channel_ = MessageFrame::NoChannel;
    bool wide_ = false;
};

} // namespace JOX

#pragma once

#include <unit/default_reply_message.h>
#include <unit/ihw_config_reply.h>

#include <utility>
#include <vector>

namespace JOX {

/// A unit's hardware configuration for one channel (see `IHWConfigReply`).
///
/// Built by the connection manager from a unit's answer to a 48/61 query, or
/// from stored values. Immutable after construction apart from the reply
/// header fields; any thread may read it.
class HWConfigReply : public DefaultReplyMessage, public IHWConfigReply {
public:
    /// 8-bit form: each value's low byte is the parameter's value. More than
    /// 255 records cannot be described by the 8-bit count: the rest is dropped.
    explicit HWConfigReply(const std::vector<std::pair<std::uint8_t, std::uint16_t>>& records);
    /// 16-bit form.
    explicit HWConfigReply(const std::vector<std::pair<std::uint8_t, std::int16_t>>& records);

    const HWConfigParam* getParams(std::uint8_t& count) const override;
    const HWConfigParam* getSignedParams(std::uint8_t& count) const override;
    std::uint8_t isSigned() const override { return signed_; }
    std::uint8_t getCount() const override { return static_cast<std::uint8_t>(first_.size()); }

private:
    std::vector<HWConfigParam> first_;
    std::vector<HWConfigParam> second_;
    std::uint8_t signed_ = 0;
};

} // namespace JOX

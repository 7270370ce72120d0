#pragma once

#include <unit/default_message.h>
#include <unit/param_list.h>

namespace JOX {

/// One parameter change: type 1 (or the type set by `setMessageType`),
/// unnumbered, payload {1, 0, parameterId, value}, never channel-addressed.
///
/// The entry is held inside the message, so it may be serialized any number
/// of times. Address B comes first (callers pass 0xFFFC).
class ParamChangeMsg : public DefaultMessage {
public:
    ParamChangeMsg(std::uint32_t addressB, std::uint32_t addressA, std::uint8_t parameterId, std::uint8_t value);
    ~ParamChangeMsg() override;

    FramePtr serialize(std::uint32_t& size) override;

    /// Replaces the header type (76 for the factory-page changes).
    virtual void setMessageType(std::uint8_t type);

private:
    std::uint8_t reserved_ = 0;
    NarrowParam entry_;
    NarrowParamList narrow_;
    std::uint8_t channel_ = MessageFrame::NoChannel;
};

} // namespace JOX

/*
 * Sends a single parameter change as a parameter list of one narrow entry, sharing the list writer
 * with HWConfig.
 */
#include <unit/param_change_msg.h>

#include <unit/message_type.h>

#include "param_list_writer_p.h"

namespace JOX {

ParamChangeMsg::ParamChangeMsg(std::uint32_t addressB, std::uint32_t addressA, std::uint8_t parameterId,
                               std::uint8_t value)
    : entry_{parameterId, value}
{
    addressA_ = addressA;
    addressB_ = addressB;
    type_ = MessageType::ParamChange;
    narrow_.count = 1;
    // Points into this object, so the list is valid only as long as the message itself stays in
    // place.
    narrow_.entries = &entry_;
}

ParamChangeMsg::~ParamChangeMsg() = default;

FramePtr ParamChangeMsg::serialize(std::uint32_t& size)
{
    fillHeader(narrow_.header);
    narrow_.reserved = reserved_;
    return detail::serializeParamList(narrow_, type_, channel_, size);
}

void ParamChangeMsg::setMessageType(std::uint8_t type)
{
    // Takes effect at the next serialize; the payload layout stays the same.
    type_ = type;
}

} // namespace JOX

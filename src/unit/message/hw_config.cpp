/*
 * Serializes a parameter list with either narrow or wide values; the constructor overload fixes
 * the message type and the list that serialize uses. The entries are borrowed, not copied, so the
 * caller's array must stay alive and unchanged until serialize has run.
 */
#include <unit/hw_config.h>

#include <unit/message_type.h>

#include "param_list_writer_p.h"

namespace JOX {

HWConfig::HWConfig(std::uint32_t addressB, std::uint32_t addressA, std::uint8_t channel, const NarrowParam* entries,
                   std::uint8_t count)
    : channel_(channel), wide_(false)
{
    addressA_ = addressA;
    addressB_ = addressB;
    type_ = MessageType::HwConfig8;
    narrow_.count = count;
    narrow_.entries = entries;
}

HWConfig::HWConfig(std::uint32_t addressB, std::uint32_t addressA, std::uint8_t channel, const WideParam* entries,
                   std::uint8_t count)
    : channel_(channel), wide_(true)
{
    addressA_ = addressA;
    addressB_ = addressB;
    type_ = MessageType::HwConfig16;
    wide16_.count = count;
    wide16_.entries = entries;
}

HWConfig::~HWConfig() = default;

FramePtr HWConfig::serialize(std::uint32_t& size)
{
    if (wide_) {
        fillHeader(wide16_.header);
        // Two entries take 2 + 2 * 3 = 8 payload bytes here, against 2 + 2 * 2 = 6 in the narrow
        // form; a channel other than 250 adds 2.
        return detail::serializeParamList(wide16_, type_, channel_, size);
    }
    fillHeader(narrow_.header);
    return detail::serializeParamList(narrow_, type_, channel_, size);
}

} // namespace JOX

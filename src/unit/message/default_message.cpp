/*
 * Holds the header fields that the message classes share and copies them into a wire header on
 * request. The timestamp is taken at construction from the steady clock, so it suits measuring
 * intervals, not showing a time of day.
 */
#include <unit/default_message.h>

#include <cstdlib>

namespace JOX {

DefaultMessage::DefaultMessage() : timestamp_(std::chrono::steady_clock::now()) {}

DefaultMessage::~DefaultMessage()
{
    // Released with free, so the payload must come from malloc or its relatives, or be null.
    std::free(payload_);
}

std::chrono::steady_clock::time_point DefaultMessage::getTimestamp() const
{
    return timestamp_;
}

std::uint8_t DefaultMessage::getType() const
{
    return type_;
}

std::uint32_t DefaultMessage::getAddressA() const
{
    return addressA_;
}

std::uint32_t DefaultMessage::getAddressB() const
{
    return addressB_;
}

std::uint8_t DefaultMessage::getSequence() const
{
    return sequence_;
}

void DefaultMessage::fillHeader(MessageHeader& header) const
{
    header.version = version_;
    header.type = type_;
    header.addressA = addressA_;
    header.addressB = addressB_;
    header.sequence = sequence_;
}

} // namespace JOX

#pragma once

#include <cstdint>

namespace JOX {

/// A unit's reply to a request, as the connection manager delivers it.
///
/// Replies are built by the connection manager on its own thread and shared
/// with listeners through shared pointers; they are not modified after
/// delivery except for the free status word, which belongs to whoever holds
/// the reply.
class IReplyMessage {
public:
    virtual ~IReplyMessage() = default;

    /// Sequence number of the request that this reply answers (0: none).
    virtual std::uint8_t getSequence() const = 0;
    /// The reply's message type (the inner type of a channel-wrapped frame).
    virtual std::uint8_t getType() const = 0;
    /// 1 when the unit reports success; any other value is a failure.
    virtual std::uint8_t getResult() const = 0;
    /// A code that accompanies the result.
    virtual std::uint16_t getResultDetail() const = 0;
    virtual std::uint32_t getAddressA() const = 0;
    virtual std::uint32_t getAddressB() const = 0;

    /// A free word for the reply's owner; 0 at construction.
    virtual std::uint32_t getStatus() const { return status_; }
    virtual void setStatus(std::uint32_t value) { status_ = value; }

private:
    std::uint32_t status_ = 0;
};

} // namespace JOX

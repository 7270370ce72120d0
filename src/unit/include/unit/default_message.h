#pragma once

#include <unit/imessage.h>
#include <unit/message_header.h>

namespace JOX {

/// Common base of the message kinds: holds the header fields (address A
/// 0xFFFB, address B 0xFFFC, version 1, sequence 0, type 0 by default) and an
/// optional raw payload block owned by the message.
///
/// `serialize` is left to the subclasses. Not copyable (it may own a block).
class DefaultMessage : public IMessage {
public:
    DefaultMessage();
    ~DefaultMessage() override;

    DefaultMessage(const DefaultMessage&) = delete;
    DefaultMessage& operator=(const DefaultMessage&) = delete;

    std::chrono::steady_clock::time_point getTimestamp() const override;
    std::uint8_t getType() const override;
    std::uint32_t getAddressA() const override;
    std::uint32_t getAddressB() const override;
    std::uint8_t getSequence() const override;

    /// Copies version, type, address A, address B and sequence into `header`;
    /// its length field is left as it was.
    virtual void fillHeader(MessageHeader& header) const;

protected:
    std::uint32_t addressA_ = MessageFrame::DefaultAddressA;
    std::uint32_t addressB_ = MessageFrame::DefaultAddressB;
    std::uint8_t version_ = MessageFrame::Version;
    std::uint8_t sequence_ = 0;
    std::uint8_t type_ = 0;
    /// A malloc() block released with free() by the destructor; no kind of
    /// this library sets it, subclasses may.
    unsigned char* payload_ = nullptr;
    std::chrono::steady_clock::time_point timestamp_;
};

} // namespace JOX

#pragma once

#include <unit/ireply_message.h>
#include <unit/message_header.h>

namespace JOX {

/// Plain reply record: sequence 0, addresses 0xFFFA, type 0, result 1,
/// detail 0 unless set. Not synchronised: filled by its builder, then only
/// read.
class DefaultReplyMessage : public IReplyMessage {
public:
    static constexpr std::uint32_t DefaultAddress = 0xFFFA;

    std::uint8_t getSequence() const override { return sequence_; }
    std::uint8_t getType() const override { return type_; }
    std::uint8_t getResult() const override { return result_; }
    std::uint16_t getResultDetail() const override { return resultDetail_; }
    std::uint32_t getAddressA() const override { return addressA_; }
    std::uint32_t getAddressB() const override { return addressB_; }

    virtual void setType(std::uint8_t type) { type_ = type; }
    virtual void setSequence(std::uint8_t sequence) { sequence_ = sequence; }
    virtual void setResult(std::uint8_t result, std::uint16_t detail)
    {
        result_ = result;
        resultDetail_ = detail;
    }
    virtual void setAddressA(std::uint32_t address) { addressA_ = address; }
    virtual void setAddressB(std::uint32_t address) { addressB_ = address; }
    /// Addresses, sequence and type from a frame header (version and length
    /// are ignored).
    virtual void setFromHeader(const MessageHeader& header)
    {
        addressB_ = header.addressB;
        addressA_ = header.addressA;
        sequence_ = header.sequence;
        type_ = header.type;
    }

private:
    std::uint8_t sequence_ = 0;
    std::uint32_t addressA_ = DefaultAddress;
    std::uint32_t addressB_ = DefaultAddress;
    std::uint8_t type_ = 0;
    std::uint8_t result_ = 1;
    std::uint16_t resultDetail_ = 0;
};

} // namespace JOX

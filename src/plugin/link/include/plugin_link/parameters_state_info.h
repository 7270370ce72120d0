#pragma once

#include <unit/default_message.h>
#include <unit/message_type.h>

#include <cstdint>
#include <vector>

namespace JOX {

/// Writes the parameter values of several setups to a unit in one frame:
/// type 34, or with a virtual channel other than 250 the channel-wrapped
/// type 41 whose payload starts with the channel and 34.
///
/// Payload: active setup, setup count, normal count, high count, 0, then per
/// setup row its id, `normalCount` {paramId u8, value u8} entries and
/// `highCount` {paramId u8, value u16 little-endian} entries. Every row holds
/// the same numbers of entries. Built, filled, serialized and destroyed by
/// the sending thread.
class ParametersStateInfo : public DefaultMessage {
public:
    static constexpr std::uint8_t Type = MessageType::ParametersStateInfo;

    /// Rows start with setup id 0 and zeroed entries. With no setups the
    /// counts are 0.
    ParametersStateInfo(std::uint32_t addressB, std::uint32_t addressA, std::uint8_t virtualId,
                        std::uint8_t setupCount, std::uint8_t activeSetup, std::uint8_t normalCount,
                        std::uint8_t highCount);
    ~ParametersStateInfo() override;

    /// False (nothing written) for a row beyond the setup count.
    [[nodiscard]] bool setSetupId(std::uint8_t row, std::uint8_t setupId);
    /// False (nothing written) outside the rows or the normal count.
    [[nodiscard]] bool setParamNormal(std::uint8_t row, std::uint8_t column, std::uint8_t paramId, std::uint8_t value);
    /// False (nothing written) outside the rows or the high count.
    [[nodiscard]] bool setParamHigh(std::uint8_t row, std::uint8_t column, std::uint8_t paramId, std::uint16_t value);

    /// The frame; empty when it cannot be allocated or its payload would not
    /// fit the 16-bit length (size 0 then).
    FramePtr serialize(std::uint32_t& size) override;

    std::uint8_t getVirtualId() const { return virtualId_; }

private:
    struct Row {
        std::uint8_t setupId = 0;
        std::vector<std::uint8_t> normal; // paramId, value pairs
        std::vector<std::pair<std::uint8_t, std::uint16_t>> high;
    };

    std::uint8_t virtualId_;
    std::uint8_t activeSetup_;
    std::uint8_t normalCount_;
    std::uint8_t highCount_;
    std::vector<Row> rows_;
};

} // namespace JOX

#pragma once

#include <cstdint>

namespace JOX {

class DefaultParameterConfig;

/// One parameter change in unit terms: the parameter's address on the unit,
/// the unit value, and whether the unit takes it as a 16-bit word ("high")
/// or as a byte (only the low byte counts). A small value type, copied
/// freely; any thread may read it.
class ParamChangeBean {
public:
    /// Converts a normalized value for the unit: with an enabled mapper the
    /// mapped plain value goes through `ParamConverter::localToRemote`,
    /// otherwise `normalizedToRemote`. The high flag is the description's
    /// wide-value flag.
    ParamChangeBean(std::uint8_t address, double normalized, const DefaultParameterConfig& description);
    /// A byte value (high flag clear).
    ParamChangeBean(std::uint8_t address, std::uint8_t value);
    /// A value with an explicit width.
    ParamChangeBean(std::uint8_t address, std::uint16_t value, bool high);
    ParamChangeBean(const ParamChangeBean&) = default;
    ParamChangeBean& operator=(const ParamChangeBean&) = default;
    virtual ~ParamChangeBean() = default;

    virtual std::uint8_t getParamId() const { return address_; }
    virtual std::uint16_t getValue() const { return value_; }
    virtual bool isHighParam() const { return high_; }

private:
    std::uint8_t address_;
    std::uint16_t value_;
    bool high_;
};

} // namespace JOX

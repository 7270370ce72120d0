#pragma once

#include <plugin_model/param_state_entry.h>

#include <cstdint>

namespace JOX {

/// A read-only snapshot of a unit's parameter values per setup, split into
/// 8-bit and 16-bit values, with the active setup. Also handed out by the
/// unit link for what the unit reports, so the order of the operations is
/// fixed. Immutable once handed out: any thread may read it.
class IParametersState {
public:
    virtual ~IParametersState() = default;
    virtual std::uint8_t getActiveSetup() const = 0;
    /// Number of setups of the 8-bit table (cut to 8 bits).
    virtual std::uint8_t getSetupCount() const = 0;
    /// Number of 8-bit values of the lowest setup; 0 for an empty table.
    virtual std::uint8_t getByteParamCount() const = 0;
    /// The index-th 8-bit value of a setup, in ascending paramId order;
    /// false (outputs untouched) when absent.
    [[nodiscard]] virtual bool getByteParam(std::uint8_t setup, std::uint8_t index, std::uint8_t& paramId,
                                            std::uint8_t& value) const = 0;
    virtual std::uint8_t getWordParamCount() const = 0;
    [[nodiscard]] virtual bool getWordParam(std::uint8_t setup, std::uint8_t index, std::uint8_t& paramId,
                                            std::uint16_t& value) const = 0;
    virtual bool reservedQuery() const = 0;
    /// Number of distinct paramIds of the lowest setup over both tables.
    virtual std::uint16_t getParamCount() const = 0;
    /// The index-th value of the setup at position `setupPosition`, both
    /// tables merged (see the implementation); false when absent.
    [[nodiscard]] virtual bool getParam(std::uint8_t setupPosition, std::uint8_t index,
                                        ParamStateEntry& entry) const = 0;
};

} // namespace JOX

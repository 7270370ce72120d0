#pragma once

#include <plugin_model/iparameters_state.h>

#include <map>

namespace JOX {

/// The map implementation of `IParametersState`, built by the parameter
/// container (the setup is the configuration index). Filled once through the
/// setters, then handed out as a shared pointer and only read (no lock).
class ParametersState : public IParametersState {
public:
    ParametersState() = default;

    /// Records an 8-bit value (overwrites an earlier one).
    void setByteParam(std::uint8_t setup, std::uint8_t paramId, std::uint8_t value);
    /// Records a 16-bit value (overwrites an earlier one).
    void setWordParam(std::uint8_t setup, std::uint8_t paramId, std::uint16_t value);
    void setActiveSetup(std::uint8_t setup) { activeSetup_ = setup; }

    std::uint8_t getActiveSetup() const override { return activeSetup_; }
    std::uint8_t getSetupCount() const override;
    std::uint8_t getByteParamCount() const override;
    [[nodiscard]] bool getByteParam(std::uint8_t setup, std::uint8_t index, std::uint8_t& paramId,
                                    std::uint8_t& value) const override;
    std::uint8_t getWordParamCount() const override;
    [[nodiscard]] bool getWordParam(std::uint8_t setup, std::uint8_t index, std::uint8_t& paramId,
                                    std::uint16_t& value) const override;
    /// Always false.
    bool reservedQuery() const override { return false; }
    /// 0 whenever the 8-bit table is empty.
    std::uint16_t getParamCount() const override;
    /// The merged list of the setup at `setupPosition` (positions count the
    /// setups of each table in ascending order): its 8-bit values in paramId
    /// order, a paramId also present as a 16-bit value taking that value and
    /// isWord 1 in place, then the remaining 16-bit values. False (logged at
    /// ERROR for an index past the list) when absent, and when the 16-bit
    /// table is non-empty but lists a different number of setups.
    [[nodiscard]] bool getParam(std::uint8_t setupPosition, std::uint8_t index, ParamStateEntry& entry) const override;

private:
    std::uint8_t activeSetup_ = 0;
    std::map<std::uint8_t, std::map<std::uint8_t, std::uint8_t>> bytes_;
    std::map<std::uint8_t, std::map<std::uint8_t, std::uint16_t>> words_;
};

} // namespace JOX

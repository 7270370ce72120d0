#pragma once

#include <cstdint>

namespace JOX {

/// Seven one-byte product settings read by the plug-in core. Immutable once
/// published: any thread may read them.
class IPluginGenericParamConfig {
public:
    /// A parameter-id setting's value when the product names no parameter.
    static constexpr std::uint8_t NoParam = 0xFF;

    virtual ~IPluginGenericParamConfig() = default;
    /// Side-chain state parameter; processing is enabled when this or
    /// parameter B is set.
    virtual std::uint8_t getProcessingParamA() const = 0;
    /// Sample-rate parameter.
    virtual std::uint8_t getProcessingParamB() const = 0;
    virtual std::uint8_t isMultiChannelUnit() const = 0;
    virtual std::uint8_t getGainModeParamA() const = 0;
    virtual std::uint8_t getForwardMetersToHost() const = 0;
    virtual std::uint8_t getGainModeParamB() const = 0;
    virtual std::uint8_t getSetting7() const = 0;
};

} // namespace JOX

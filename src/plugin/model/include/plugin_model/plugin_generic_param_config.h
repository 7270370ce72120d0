#pragma once

#include <plugin_model/iplugin_generic_param_config.h>

namespace JOX {

/// The default generic settings: 0xFF, 0xFF, 0, 0xFF, 0, 0xFF, 0 in getter
/// order. The product adjusts them right after construction, before
/// publishing them.
class PluginGenericParamConfig : public IPluginGenericParamConfig {
public:
    std::uint8_t getProcessingParamA() const override { return processingParamA_; }
    std::uint8_t getProcessingParamB() const override { return processingParamB_; }
    std::uint8_t isMultiChannelUnit() const override { return multiChannelUnit_; }
    std::uint8_t getGainModeParamA() const override { return gainModeParamA_; }
    std::uint8_t getForwardMetersToHost() const override { return forwardMetersToHost_; }
    std::uint8_t getGainModeParamB() const override { return gainModeParamB_; }
    std::uint8_t getSetting7() const override { return setting7_; }

    void setForwardMetersToHost() { forwardMetersToHost_ = 1; }

private:
    std::uint8_t processingParamA_ = 0xFF;
    std::uint8_t processingParamB_ = 0xFF;
    std::uint8_t multiChannelUnit_ = 0;
    std::uint8_t gainModeParamA_ = 0xFF;
    std::uint8_t gainModeParamB_ = 0xFF;
    std::uint8_t setting7_ = 0;
    std::uint8_t forwardMetersToHost_ = 0;
};

} // namespace JOX

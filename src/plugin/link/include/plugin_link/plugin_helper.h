#pragma once

#include <cstdint>

namespace JOX::PluginHelper {

/// The product's container registers the virtual channel parameter (119).
bool isMultichannelPlugin();
/// The product's multi-channel-unit setting; false without settings.
bool isMultiChannelUnit();
/// Gain-mode parameter ids: true and the id, or false and 255 without
/// settings.
bool getGainModeParamId(std::uint8_t& id);
bool getGainModeParamId2(std::uint8_t& id);
/// Always true; `forward` 0 without settings.
bool getForwardMetersToHost(std::uint8_t& forward);

} // namespace JOX::PluginHelper

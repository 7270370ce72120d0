#pragma once

#include <cstdint>

namespace JOX {

/// Message types that the programs and plug-ins put into unit frame headers.
namespace MessageType {
inline constexpr std::uint8_t ParamChange = 1;                 ///< `ParamChangeMsg` default
inline constexpr std::uint8_t BootloaderConfigurator = 17;     ///< firmware upgrade frames
inline constexpr std::uint8_t BootloaderConnector = 19;        ///< firmware upgrade frames
inline constexpr std::uint8_t BootloaderConfiguratorStop = 22; ///< sent when the configurator stops
inline constexpr std::uint8_t ConfigExtSet = 23;               ///< `ConfigExtSetRequest`
inline constexpr std::uint8_t ParametersState = 34;            ///< `ParametersStateInfo`
inline constexpr std::uint8_t ChannelWrapper = 41;             ///< channel-addressed frame
inline constexpr std::uint8_t HwConfigQuery8 = 48;             ///< header-only query, 8-bit values
inline constexpr std::uint8_t HwConfig8 = 49;                  ///< `HWConfig`, 8-bit values
inline constexpr std::uint8_t MinorUpgradeFrame = 52;          ///< network upgrade of a running unit
inline constexpr std::uint8_t MinorUpgradeRequest = 55;        ///< header-only network upgrade request
inline constexpr std::uint8_t HwConfig16 = 60;                 ///< `HWConfig`, 16-bit values
inline constexpr std::uint8_t HwConfigQuery16 = 61;            ///< header-only query, 16-bit values
inline constexpr std::uint8_t ChannelInfo = 66;                ///< `ChannelInfoSend`
inline constexpr std::uint8_t FactoryParamChange = 76;         ///< `ParamChangeMsg` of a factory page
} // namespace MessageType

} // namespace JOX

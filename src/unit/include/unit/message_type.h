#pragma once

#include <cstdint>

namespace JOX {

/// Message types that the manager program puts into unit frame headers. The
/// plug-ins' own message kinds carry types of their own.
namespace MessageType {
inline constexpr std::uint8_t ParamChange = 1;                 ///< `ParamChangeMsg` default
inline constexpr std::uint8_t BootloaderConfigurator = 17;     ///< firmware upgrade frames
inline constexpr std::uint8_t BootloaderConnector = 19;        ///< firmware upgrade frames
inline constexpr std::uint8_t BootloaderConfiguratorStop = 22; ///< sent when the configurator stops
inline constexpr std::uint8_t ConfigExtSet = 23;               ///< `ConfigExtSetRequest`
inline constexpr std::uint8_t ChannelWrapper = 41;             ///< channel-addressed frame
inline constexpr std::uint8_t HwConfigQuery8 = 48;             ///< header-only query, 8-bit values
inline constexpr std::uint8_t HwConfig8 = 49;                  ///< `HWConfig`, 8-bit values
inline constexpr std::uint8_t MinorUpgradeFrame = 52;          ///< network upgrade of a running unit
inline constexpr std::uint8_t MinorUpgradeRequest = 55;        ///< header-only network upgrade request
inline constexpr std::uint8_t HwConfig16 = 60;                 ///< `HWConfig`, 16-bit values
inline constexpr std::uint8_t HwConfigQuery16 = 61;            ///< header-only query, 16-bit values
inline constexpr std::uint8_t FactoryParamChange = 76;         ///< `ParamChangeMsg` of a factory page
} // namespace MessageType

/// Reply message types that units send and the connection manager decodes
/// (<unit/reply_decoder.h>). Units answer hardware-configuration queries (48,
/// 61) with frames of type 49 or 60, wrapped per channel, decoded into
/// `HWConfigReply`; a type not named here arrives as `RawReply`.
namespace ReplyType {
inline constexpr std::uint8_t TunnelPart = 21;         ///< `TunnelReply`
inline constexpr std::uint8_t ConfigExtSetResult = 24; ///< `ConfigExtSetReply`
inline constexpr std::uint8_t ConfigExtValue = 27;     ///< `ConfigExtValueReply`
inline constexpr std::uint8_t Generic = 67;            ///< `GenericReply`
} // namespace ReplyType

} // namespace JOX

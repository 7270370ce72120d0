#pragma once

#include <cstdint>

namespace JOX {

/// The catalogue of unit message types: every type that our programs, plug-ins
/// and the runtime put into a unit frame header, or read from one, is named
/// here and only here (the simulators keep their own copies on purpose, see
/// <sim_units/unit_protocol.h>).
///
/// Types sent to a unit:
namespace MessageType {
inline constexpr std::uint8_t ParamChange = 1;                 ///< `ParamChangeMsg` default
inline constexpr std::uint8_t BootloaderConfigurator = 17;     ///< header only: upgrade start
inline constexpr std::uint8_t StartApplication = 18;           ///< header only: restart / leave the bootloader
inline constexpr std::uint8_t BootloaderConnector = 19;        ///< one part of a tunnelled DFU request
inline constexpr std::uint8_t BootloaderPartRequest = 20;      ///< {part index}: next part of a tunnelled answer
inline constexpr std::uint8_t BootloaderConfiguratorStop = 22; ///< header only: upgrade stop
inline constexpr std::uint8_t ConfigExtSet = 23;               ///< `ConfigExtSetRequest`
inline constexpr std::uint8_t ConfigExtRead = 26;              ///< {index}: one extended configuration block
inline constexpr std::uint8_t UnitSwitch = 30;                 ///< {key u16, state}
inline constexpr std::uint8_t Select = 31;                     ///< {flag}: the unit shown by a program
inline constexpr std::uint8_t AdminAccess = 32;                ///< {flag}
inline constexpr std::uint8_t Switch = 33;                     ///< {type, index, state}
inline constexpr std::uint8_t ParametersStateInfo = 34;        ///< a plug-in's parameter state
inline constexpr std::uint8_t ChannelWrapper = 41;             ///< channel-addressed frame
inline constexpr std::uint8_t HwConfigQuery8 = 48;             ///< header-only query, 8-bit values
inline constexpr std::uint8_t HwConfig8 = 49;                  ///< `HWConfig`, 8-bit values
inline constexpr std::uint8_t MinorUpgradeFrame = 52;          ///< network upgrade of a running unit
inline constexpr std::uint8_t MinorUpgradeRequest = 55;        ///< header-only network upgrade request
inline constexpr std::uint8_t HwConfig16 = 60;                 ///< `HWConfig`, 16-bit values
inline constexpr std::uint8_t HwConfigQuery16 = 61;            ///< header-only query, 16-bit values
inline constexpr std::uint8_t ChannelInfo = 66;                ///< a plug-in's channel names
inline constexpr std::uint8_t FactoryParamChange = 76;         ///< `ParamChangeMsg` of a factory page
} // namespace MessageType

/// Reply types that units send and the connection manager decodes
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

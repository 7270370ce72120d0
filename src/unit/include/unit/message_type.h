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
inline constexpr std::uint8_t SwitchListQuery = 35;            ///< header only: answered by `ReplyType::SwitchList`
inline constexpr std::uint8_t ChannelWrapper = 41;             ///< channel-addressed frame
inline constexpr std::uint8_t HwConfigQuery8 = 48;             ///< header-only query, 8-bit values
inline constexpr std::uint8_t HwConfig8 = 49;                  ///< `HWConfig`, 8-bit values
inline constexpr std::uint8_t MinorUpgradeFrame = 52;          ///< network upgrade of a running unit
inline constexpr std::uint8_t MinorUpgradeRequest = 55;        ///< header-only network upgrade request
inline constexpr std::uint8_t HwConfig16 = 60;                 ///< `HWConfig`, 16-bit values
inline constexpr std::uint8_t HwConfigQuery16 = 61;            ///< header-only query, 16-bit values
inline constexpr std::uint8_t ChannelInfo = 66;                ///< a plug-in's channel names
inline constexpr std::uint8_t FactoryParamChange = 76;         ///< `ParamChangeMsg` of a factory page

// The unit link of a plug-in. Parameter writes keep the `ParamChangeMsg`
// layout {count, reserved 0, entries}; a write to a virtual channel other
// than 250 goes channel-wrapped (41) with the channel and the inner type.
inline constexpr std::uint8_t AudioStreamLow = 12;         ///< `AudioStreamLowMsg_v2`: {count u16, slot, count x u16}
inline constexpr std::uint8_t PairEnd = 44;                ///< `PairEndNotifMsg`'s own type (its frame: see below)
inline constexpr std::uint8_t ParamChangeFlagged = 70;     ///< `ParamChangeMsg` layout, 8-bit entries
inline constexpr std::uint8_t ParamChangeHigh = 71;        ///< {count, 0, count x {address, value u16}}
inline constexpr std::uint8_t PairRequest = 72;            ///< {client u32, priority u32, memory sync, vid, pair mode}
inline constexpr std::uint8_t Unpair = 73;                 ///< {client u32, vid}
inline constexpr std::uint8_t ParamEvent = 74;             ///< {address, event u16, vid}
inline constexpr std::uint8_t SelectSetup = 75;            ///< {setup, vid}
inline constexpr std::uint8_t UnitModeSet = 77;            ///< {mode, submode, vid}
inline constexpr std::uint8_t UnitModeStatus = 78;         ///< {count, count x flag, count x mode}
inline constexpr std::uint8_t ChannelTexts = 79;           ///< {client u32, channel, L1, text1 + 0, L2, text2 + 0}
inline constexpr std::uint8_t UnitStateQuery = 80;         ///< {vid}: answered by `ReplyType::UnitState`
inline constexpr std::uint8_t UnitModesQuery = 81;         ///< {vid}: answered by `ReplyType::UnitModes`
/// `StereoLinkNotifMsg`: {first id u32, second id u32, linked}. It shares its
/// number with the unit-modes query; the payload length (9, not 1) tells them apart.
inline constexpr std::uint8_t StereoLink = 81;
} // namespace MessageType

/// The frame of a pair end carries these two header bytes in place of the
/// version and the type, then the virtual channel as its one payload byte.
namespace PairEndFrame {
inline constexpr std::uint8_t Version = 2;
inline constexpr std::uint8_t Type = 8;
} // namespace PairEndFrame

/// Reply types that units send and the connection manager decodes
/// (<unit/reply_decoder.h>). Units answer hardware-configuration queries (48,
/// 61) with frames of type 49 or 60, wrapped per channel, decoded into
/// `HWConfigReply`; a type not named here arrives as `RawReply`.
namespace ReplyType {
inline constexpr std::uint8_t TunnelPart = 21;         ///< `TunnelReply`
inline constexpr std::uint8_t ConfigExtSetResult = 24; ///< `ConfigExtSetReply`
inline constexpr std::uint8_t ConfigExtValue = 27;     ///< `ConfigExtValueReply`
inline constexpr std::uint8_t Generic = 67;            ///< `GenericReply`
/// {count, count x {type, index, state}}: a chassis' stereo-link (type 0)
/// and slot (type 1) switches; arrives as `RawReply`.
inline constexpr std::uint8_t SwitchList = 36;
inline constexpr std::uint8_t ParameterBulk = 59;      ///< `ParameterBulkRecv`: {data}, at most 255 bytes

// What a unit tells a plug-in's unit link (answers with the request's
// sequence, reports with sequence 0).
inline constexpr std::uint8_t PrimaryPairChanged = 5;  ///< header only: read the primary pairing again
/// {vid, active setup, setup count, byte count, word count, 0, rows as in a
/// `ParametersStateInfo`}; unnumbered: the unit pushes a new state.
inline constexpr std::uint8_t UnitState = 84;
inline constexpr std::uint8_t UnitModes = 85;          ///< {vid, count, count x {mode, submode}}
inline constexpr std::uint8_t ParamFromUnit = 86;      ///< {address, value u16, vid, kind i32}
inline constexpr std::uint8_t ParamListFromUnit = 87;  ///< {vid, kind i32, count, count x {address, value u16, channel}}
inline constexpr std::uint8_t EditEvent = 88;          ///< {address, event u16, vid}
inline constexpr std::uint8_t ConfigSelect = 89;       ///< {setup}
inline constexpr std::uint8_t UnitModeFromUnit = 90;   ///< {mode, unit}
inline constexpr std::uint8_t PairState = 91;          ///< {client u32, status, cause u16}; status 0: pairing ended
inline constexpr std::uint8_t CopyChannels = 92;       ///< {from, to}
inline constexpr std::uint8_t PrimaryPairState = 94;   ///< {count, count x {vid, flag}, L, text}
} // namespace ReplyType

} // namespace JOX

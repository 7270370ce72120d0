#pragma once
// Message types that simulated units understand beyond those they take from
// <unit/message_type.h>, and the types of their replies. Every reply carries
// the request's sequence number, address A = the unit's element ID and
// address B = 0xFFFC.
//
// These numbers are the simulator's own copies, kept apart from the
// production catalogue on purpose: the units are written from the units' side
// of the protocol, so a wrong number in the catalogue makes the tests against
// the simulated units fail instead of agreeing with itself. The tests of the
// simulated units hold both lists against each other.

#include <cstdint>

namespace JOX::sim {

namespace UnitRequest {
inline constexpr std::uint8_t StartApplication = 18; ///< header only: restart / leave the bootloader
inline constexpr std::uint8_t TunnelPart = 20;       ///< {part index}: next part of a tunnelled IN answer
inline constexpr std::uint8_t ConfigExtRead = 26;    ///< {index}
inline constexpr std::uint8_t UnitSwitch = 30;       ///< {key u16, state}
inline constexpr std::uint8_t Select = 31;           ///< {flag}
inline constexpr std::uint8_t AdminAccess = 32;      ///< {flag}
inline constexpr std::uint8_t Switch = 33;           ///< {type, index, state}
inline constexpr std::uint8_t SwitchListQuery = 35;  ///< header only

// From the unit link of plug-ins (address B: the plug-in's element id).
inline constexpr std::uint8_t AudioLevels = 12;        ///< {count u16, slot, count x u16}
inline constexpr std::uint8_t ParametersState = 34;    ///< {active, setups, normal, high, 0, rows}
inline constexpr std::uint8_t ChannelInfo = 66;        ///< {plug-in u32, n, n, n x {key, L, name, 0, 0, 1}}
inline constexpr std::uint8_t ParamChangeFlagged = 70; ///< {count, 0, count x {address, value}}
inline constexpr std::uint8_t ParamChangeHigh = 71;    ///< {count, 0, count x {address, value u16}}
inline constexpr std::uint8_t Pair = 72;               ///< {client u32, priority u32, memory sync, vid, mode}
inline constexpr std::uint8_t Unpair = 73;             ///< {client u32, vid}
inline constexpr std::uint8_t ParamEvent = 74;         ///< {address, event u16, vid}
inline constexpr std::uint8_t SelectSetup = 75;        ///< {setup, vid}
inline constexpr std::uint8_t UnitModeSet = 77;        ///< {mode, submode, vid}
inline constexpr std::uint8_t UnitModeStatus = 78;     ///< {count, count flags, count modes}
inline constexpr std::uint8_t ChannelTexts = 79;       ///< {client u32, channel, L1, text1, L2, text2}
inline constexpr std::uint8_t UnitStateQuery = 80;     ///< {vid}
inline constexpr std::uint8_t UnitModesQuery = 81;     ///< {vid}
/// A pair end comes with these two header bytes in place of version and type.
inline constexpr std::uint8_t PairEndVersion = 2;
inline constexpr std::uint8_t PairEndType = 8;
} // namespace UnitRequest

namespace UnitReply {
inline constexpr std::uint8_t TunnelPart = 21;         ///< {status, part index, part count, length u16, data}
inline constexpr std::uint8_t ConfigExtSetResult = 24; ///< {count, count x (id, applied)}
inline constexpr std::uint8_t ConfigExtValue = 27;     ///< {index, length u16, data}
inline constexpr std::uint8_t Generic = 67;            ///< {value, detail u16, answered type}
inline constexpr std::uint8_t SwitchList = 36;         ///< {count, count x {type, index, state}}
inline constexpr std::uint8_t ParameterBulk = 59;      ///< {parameter, 0, value}: pushed while asked for

// To the unit link of plug-ins.
inline constexpr std::uint8_t PrimaryPairChanged = 5; ///< header only
inline constexpr std::uint8_t UnitState = 84;         ///< {vid, active, setups, bytes, words, 0, rows}
inline constexpr std::uint8_t UnitModes = 85;         ///< {vid, count, count x {mode, submode}}
inline constexpr std::uint8_t ParamFromUnit = 86;     ///< {address, value u16, vid, kind i32}
inline constexpr std::uint8_t ParamListFromUnit = 87; ///< {vid, kind i32, count, count x {address, value u16, channel}}
inline constexpr std::uint8_t EditEvent = 88;         ///< {address, event u16, vid}
inline constexpr std::uint8_t ConfigSelect = 89;      ///< {setup}
inline constexpr std::uint8_t UnitModeFromUnit = 90;  ///< {mode, unit}
inline constexpr std::uint8_t PairState = 91;         ///< {client u32, status, cause u16}
inline constexpr std::uint8_t CopyChannels = 92;      ///< {from, to}
inline constexpr std::uint8_t PrimaryPairState = 94;  ///< {count, count x {vid, flag}, L, text}
} // namespace UnitReply

/// Result details of a generic reply.
namespace ReplyDetail {
inline constexpr std::uint16_t None = 0;
inline constexpr std::uint16_t Refused = 1;
inline constexpr std::uint16_t UnknownParameter = 2;
inline constexpr std::uint16_t NotInBootloader = 3;
inline constexpr std::uint16_t InBootloader = 4;
inline constexpr std::uint16_t VersionUnsupported = 10;
/// A pair request for a channel that has its primary client.
inline constexpr std::uint16_t PairTaken = 2;
} // namespace ReplyDetail

/// Bytes of one tunnelled answer part.
inline constexpr std::uint16_t TunnelPartSize = 1200;

/// Extended configuration indices a unit keeps: 0 to 9 and 101.
/// Index 0 holds the unit's element ID (u32), taken over at the next restart.
namespace ConfigExtIndex {
inline constexpr std::uint8_t ElementId = 0;
inline constexpr std::uint8_t Ip = 1;
inline constexpr std::uint8_t Mac = 2;
inline constexpr std::uint8_t UdpPort = 3;
inline constexpr std::uint8_t DhcpState = 4;
inline constexpr std::uint8_t IpDhcp = 5;
inline constexpr std::uint8_t Uptime = 6;
inline constexpr std::uint8_t CommunicationMode = 7;
inline constexpr std::uint8_t IpMask = 8;
inline constexpr std::uint8_t ServiceId = 9;
inline constexpr std::uint8_t Fuses = 101;
} // namespace ConfigExtIndex

} // namespace JOX::sim

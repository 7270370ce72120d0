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
} // namespace UnitRequest

namespace UnitReply {
inline constexpr std::uint8_t TunnelPart = 21;         ///< {status, part index, part count, length u16, data}
inline constexpr std::uint8_t ConfigExtSetResult = 24; ///< {count, count x (id, applied)}
inline constexpr std::uint8_t ConfigExtValue = 27;     ///< {index, length u16, data}
inline constexpr std::uint8_t Generic = 67;            ///< {value, detail u16, answered type}
} // namespace UnitReply

/// Result details of a generic reply.
namespace ReplyDetail {
inline constexpr std::uint16_t None = 0;
inline constexpr std::uint16_t Refused = 1;
inline constexpr std::uint16_t UnknownParameter = 2;
inline constexpr std::uint16_t NotInBootloader = 3;
inline constexpr std::uint16_t InBootloader = 4;
inline constexpr std::uint16_t VersionUnsupported = 10;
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

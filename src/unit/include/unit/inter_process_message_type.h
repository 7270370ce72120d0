#pragma once

#include <cstdint>

namespace JOX {

/// Commands a client sends as header-only frames {1, 0, type, ~0, ~0}.
namespace InterProcessCommand {
inline constexpr std::uint32_t StatusRequest = 5;       ///< to the service
inline constexpr std::uint32_t HeartbeatRequest = 6;    ///< to the service
inline constexpr std::uint32_t StopService = 7;         ///< to the service
inline constexpr std::uint32_t SupervisorStop = 8;      ///< to the supervisor: stop the service
inline constexpr std::uint32_t SupervisorStart = 9;     ///< to the supervisor
inline constexpr std::uint32_t SupervisorRestart = 10;  ///< to the supervisor
inline constexpr std::uint32_t SupervisorTerminate = 11; ///< to the supervisor
} // namespace InterProcessCommand

/// Messages the service or the supervisor send to a client.
namespace InterProcessMessage {
/// UDP_INFO_MSG: u32 count, then count u32 discovered IDs (length 4 x count + 4).
inline constexpr std::uint32_t UdpInfo = 2;
/// Status answer: at least 4 bytes; the first byte is the status flag.
inline constexpr std::uint32_t StatusAnswer = 5;
/// Heartbeat: no payload.
inline constexpr std::uint32_t Heartbeat = 6;
/// From the supervisor: the client program shall quit. No payload.
inline constexpr std::uint32_t QuitRequest = 11;
/// Alarm: u32 key, u32 state.
inline constexpr std::uint32_t Alarm = 12;
} // namespace InterProcessMessage

} // namespace JOX

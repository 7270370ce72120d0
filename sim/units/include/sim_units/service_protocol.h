#pragma once
// The framed protocol of the local service and its supervisor: a 20-byte
// header of five little-endian u32 words {lead 1, payload length, type,
// 0xFFFFFFFF, 0xFFFFFFFF} and a payload that is empty or at least 4 bytes.
// Types below 100 are the ones the programs' inter-process clients speak;
// 100 and up carry the unit traffic of the runtime's service mode.

#include <core/connection/connection_entry.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace JOX::sim {

namespace ServiceMessage {
inline constexpr std::uint32_t UdpInfo = 2;       ///< service→client: {count, count x u32 ID}
/// Request (none) / answer {flag, 0, 0, 0}: flag 1 when some unit runs
/// incompatible software (a status of 0, or a version the deployment does
/// not accept).
inline constexpr std::uint32_t Status = 5;
inline constexpr std::uint32_t Heartbeat = 6;     ///< request / answer, no payload
inline constexpr std::uint32_t StopService = 7;   ///< client→service
inline constexpr std::uint32_t Stop = 8;          ///< client→supervisor
inline constexpr std::uint32_t Start = 9;         ///< client→supervisor
inline constexpr std::uint32_t Restart = 10;      ///< client→supervisor
inline constexpr std::uint32_t Terminate = 11;    ///< client→supervisor; supervisor→client: quit
inline constexpr std::uint32_t Alarm = 12;        ///< {key u32, state u32}
inline constexpr std::uint32_t UnitListRequest = 100; ///< {0}
inline constexpr std::uint32_t UnitList = 101;        ///< {count u32, entries}
inline constexpr std::uint32_t FrameToUnit = 102;     ///< {element ID u32, unit frame}
inline constexpr std::uint32_t FrameFromUnit = 103;   ///< {element ID u32, unit frame}
inline constexpr std::uint32_t JournalRequest = 104;  ///< {element ID u32}
inline constexpr std::uint32_t Journal = 105;         ///< {element ID, count, count x (length u32, bytes)}
inline constexpr std::uint32_t FaultRequest = 106;    ///< {element ID, kind, type, cause u16, delay u32, count i32}
inline constexpr std::uint32_t FaultResult = 107;     ///< {element ID, ok u32}
/// To the service or the supervisor: sets an alarm {key u32, state u32}
/// (state 2: back to what the units say); every client gets the alarm.
inline constexpr std::uint32_t ScriptAlarm = 108;
/// To the service or the supervisor: the status flag {mode u32}: 0 clear,
/// 1 set, 2 what the units say.
inline constexpr std::uint32_t ScriptIncompatible = 109;
/// To the service: unit {element ID u32} reports a change of its own, as
/// when its panel is used: {element ID, message type u32, payload bytes}.
inline constexpr std::uint32_t ScriptAnnounce = 110;
inline constexpr std::uint32_t AnnounceResult = 111; ///< {element ID, ok u32}
} // namespace ServiceMessage

/// Alarm keys and states.
namespace ServiceAlarm {
/// Two or more units share one ID: state 1 while they do.
inline constexpr std::uint32_t DuplicateIds = 1;
/// The service's run state: 1 running, 0 stopped (to the supervisor's clients).
inline constexpr std::uint32_t ServiceState = 100;
/// ScriptAlarm's state that returns the alarm to the units' own.
inline constexpr std::uint32_t FollowUnits = 2;
} // namespace ServiceAlarm

inline constexpr std::size_t ServiceHeaderSize = 20;
/// The largest payload either side accepts; larger announcements end the
/// connection.
inline constexpr std::uint32_t MaxServicePayload = 1u << 20;
/// Units one list may describe.
inline constexpr std::uint32_t MaxListedUnits = 1024;
/// Fault kind code that clears a unit's faults.
inline constexpr std::uint8_t ClearFaultsCode = 255;

struct ServiceHeader {
    std::uint32_t lead = 1;
    std::uint32_t length = 0;
    std::uint32_t type = 0;
    std::uint32_t tailA = 0xFFFFFFFF;
    std::uint32_t tailB = 0xFFFFFFFF;
};

/// Header and payload as one buffer.
std::vector<std::uint8_t> encodeServiceFrame(std::uint32_t type, std::span<const std::uint8_t> payload = {});
/// The same built in a buffer the caller keeps (so that a frame sent again
/// and again allocates nothing once the buffer held one as large): the
/// header into `out` (replacing what it held), the payload appended by the
/// caller, then its length written into the header.
void beginServiceFrame(std::uint32_t type, std::vector<std::uint8_t>& out);
void finishServiceFrame(std::vector<std::uint8_t>& out);
ServiceHeader decodeServiceHeader(std::span<const std::uint8_t, ServiceHeaderSize> bytes);

/// Blocking socket helpers; false on any error or end of stream.
[[nodiscard]] bool writeAll(int fd, std::span<const std::uint8_t> bytes);
[[nodiscard]] bool readExact(int fd, std::span<std::uint8_t> bytes);
/// Reads one frame; false on a socket error, end of stream, or a payload
/// announcement of 1 to 3 bytes or above `MaxServicePayload`.
[[nodiscard]] bool readServiceFrame(int fd, ServiceHeader& header, std::vector<std::uint8_t>& payload);

/// Reads frames from one connection through a buffer: one `recv` brings in
/// as many bytes as the socket holds, so a frame usually costs one call and
/// several queued frames cost one between them. One reader per connection,
/// used by one thread; its buffer holds at most one frame's worth.
class ServiceFrameReader {
public:
    explicit ServiceFrameReader(int fd) : fd_(fd) {}
    /// Blocks for the next frame; false as `readServiceFrame`.
    [[nodiscard]] bool next(ServiceHeader& header, std::vector<std::uint8_t>& payload);

private:
    /// Reads once more into the buffer; false at end of stream or error.
    bool fill(std::size_t wanted);

    int fd_;
    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0; ///< first unread byte
    std::size_t end_ = 0;   ///< one past the last byte read
};

/// How a bounded read of one frame ended.
enum class FrameReadResult {
    Ok,
    Closed,    ///< end of stream or a socket error
    Malformed, ///< a payload announcement of 1 to 3 bytes or above `MaxServicePayload`
    TimedOut,  ///< the deadline passed first
};
/// As `readServiceFrame`, but gives up at `deadline` however slowly the
/// bytes trickle in.
[[nodiscard]] FrameReadResult readServiceFrameUntil(int fd, std::chrono::steady_clock::time_point deadline,
                                                    ServiceHeader& header, std::vector<std::uint8_t>& payload);
/// True for a payload length the protocol allows (0, or 4 to `MaxServicePayload`).
bool isServicePayloadLength(std::uint32_t length);

/// Little-endian u32 helpers for payloads.
void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value);
std::uint32_t readU32At(std::span<const std::uint8_t> bytes, std::size_t at);

/// The unit list payload: {count, entries}.
std::vector<std::uint8_t> encodeUnitList(const std::vector<ConnectionEntry>& units);
/// False when the count is beyond `MaxListedUnits` or any record runs past
/// the bytes.
[[nodiscard]] bool decodeUnitList(std::span<const std::uint8_t> payload, std::vector<ConnectionEntry>& units);

/// The journal payload.
std::vector<std::uint8_t> encodeJournal(std::uint32_t elementId, const std::vector<std::vector<std::uint8_t>>& frames);
[[nodiscard]] bool decodeJournal(std::span<const std::uint8_t> payload, std::uint32_t& elementId,
                                 std::vector<std::vector<std::uint8_t>>& frames);

/// Fault kind codes 0 to 4 in the order of `SimFault::Kind`.
struct FaultRequest {
    std::uint32_t elementId = 0;
    std::uint8_t kind = 0;
    std::uint8_t messageType = 0;
    std::uint32_t delayMs = 0;
    std::int32_t count = -1;
    /// Refusals: the reason they carry (0: the plain refusal).
    std::uint16_t cause = 0;
};
std::vector<std::uint8_t> encodeFaultRequest(const FaultRequest& request);
[[nodiscard]] bool decodeFaultRequest(std::span<const std::uint8_t> payload, FaultRequest& request);

/// Opens a blocking TCP connection to 127.0.0.1:`port`, waiting at most
/// `timeoutMs`; -1 on failure.
int connectLoopback(std::uint16_t port, std::uint32_t timeoutMs);

} // namespace JOX::sim

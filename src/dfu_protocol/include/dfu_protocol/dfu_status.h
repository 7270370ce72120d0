#pragma once

#include <cstdint>

namespace JOX {

/// DFU class requests.
namespace DFURequest {
inline constexpr std::uint8_t Download = 1;
inline constexpr std::uint8_t Upload = 2;
inline constexpr std::uint8_t GetStatus = 3;
inline constexpr std::uint8_t ClearStatus = 4;
inline constexpr std::uint8_t GetState = 5;
inline constexpr std::uint8_t Abort = 6;
inline constexpr std::uint8_t RequestTypeOut = 0x21;
inline constexpr std::uint8_t RequestTypeIn = 0xA1;
} // namespace DFURequest

/// DFU bStatus values the library acts on.
namespace DFUStatusCode {
inline constexpr std::uint8_t Ok = 0x00;
inline constexpr std::uint8_t ErrWrite = 0x03;
/// Reported by reads of a protected memory.
inline constexpr std::uint8_t ErrTarget = 0x02;
inline constexpr std::uint8_t ErrCheckErased = 0x05;
inline constexpr std::uint8_t ErrNotDone = 0x09;
inline constexpr std::uint8_t ErrAddress = 0x08;
inline constexpr std::uint8_t ErrUnknown = 0x0E;
inline constexpr std::uint8_t ErrStalledPkt = 0x0F;
} // namespace DFUStatusCode

/// DFU bState values.
namespace DFUState {
inline constexpr std::uint8_t Idle = 0x02;
inline constexpr std::uint8_t DownloadSync = 0x03;
inline constexpr std::uint8_t DownloadBusy = 0x04;
inline constexpr std::uint8_t DownloadIdle = 0x05;
inline constexpr std::uint8_t UploadIdle = 0x09;
inline constexpr std::uint8_t Error = 0x0A;
} // namespace DFUState

/// What a DFU_GETSTATUS answer leaves: bytes 0, 4 and 5 of the 6-byte answer.
/// Preset to an error before each request, so a failed request leaves one.
struct DFUStatus {
    std::uint8_t bStatus = DFUStatusCode::ErrUnknown;
    std::uint8_t bState = DFUState::Error;
    std::uint8_t iString = 0;
};

} // namespace JOX

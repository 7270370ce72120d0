#pragma once

#include <cstdint>

namespace JOX {

/// The USB road to a bootloader: control transfers on its DFU interface.
/// The libusb implementation is `LibusbControlTransfer`; simulations supply
/// their own.
///
/// Called from the firmware-upgrade worker thread; blocks for the transfer.
class IDFUControlTransfer {
public:
    virtual ~IDFUControlTransfer() = default;

    /// One control transfer. `data` holds `length` bytes to send (OUT, bit 7
    /// of requestType clear) or receives up to `length` bytes (IN); it may be
    /// null when length is 0. Returns the bytes transferred or a negative
    /// libusb error code (`DFUError`).
    [[nodiscard]] virtual int controlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                              std::uint16_t index, std::uint8_t* data, std::uint16_t length,
                                              std::uint32_t timeoutMs) = 0;
};

/// The negative results of transfers that the library tells apart; they are
/// libusb's codes, passed through unchanged.
namespace DFUError {
inline constexpr int Io = -1;
inline constexpr int NoDevice = -4;
inline constexpr int Timeout = -7;
inline constexpr int Overflow = -8;
/// The device stalled the request.
inline constexpr int Pipe = -9;
} // namespace DFUError

} // namespace JOX

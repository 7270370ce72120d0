#pragma once

#include <dfu_protocol/dfu_status.h>
#include <dfu_protocol/dfu_tunnel_frames.h>

#include <cstddef>
#include <cstdint>

namespace JOX {

struct DFUDevice;

/// The DFU class requests to a bootloader, over USB control transfers or
/// tunnelled through the unit's link (message type 19 per part of up to 1200
/// bytes, type 20 for a further part of an answer).
///
/// Stateless apart from the process-wide block counter that DNLOAD and UPLOAD
/// share as wValue. Results: a byte count or 0 on success, a negative value
/// on failure (USB: libusb's codes unchanged). Called from the
/// firmware-upgrade worker thread, one unit at a time; tunnel calls block for
/// up to 6 reply time-outs per part.
class DFUConnector {
public:
    DFUConnector() = delete;

    /// Most data bytes in one tunnel part.
    static constexpr std::size_t TunnelPartSize = DFUTunnel::MaxPartData;
    /// Most attempts for one tunnel request.
    static constexpr int TunnelAttempts = 6;

    /// DFU_DNLOAD with the next block number. -2 when length > 0 without
    /// data, -3 when length is 0 with data; else `dfu_transfer_out`'s result.
    /// A zero-length DNLOAD without data is valid (it leaves the bootloader).
    [[nodiscard]] static int dfu_download(DFUDevice& device, std::size_t length, const std::uint8_t* data,
                                          bool waitReply, std::uint32_t timeoutMs);

    /// DFU_UPLOAD with the next block number into `data`; bytes received, -2
    /// when length is 0 or data is null.
    [[nodiscard]] static int dfu_upload(DFUDevice& device, std::size_t length, std::uint8_t* data);

    /// DFU_GETSTATUS: 0 when the 6-byte answer came (status filled), -1 when
    /// the transfer failed or returned nothing, -2 for another count; the
    /// status keeps its preset error values on failure.
    [[nodiscard]] static int dfu_get_status(DFUDevice& device, DFUStatus& status, std::uint32_t timeoutMs);

    /// DFU_CLRSTATUS; the transfer's result.
    [[nodiscard]] static int dfu_clear_status(DFUDevice& device);

    /// One OUT request on the device's road (-1 for an unknown kind).
    /// `waitReply` and `timeoutMs` (0: the default) matter on the tunnel only.
    [[nodiscard]] static int dfu_transfer_out(DFUDevice& device, std::uint8_t request, std::uint16_t value,
                                              const std::uint8_t* data, std::size_t length, bool waitReply,
                                              std::uint32_t timeoutMs);

    /// One IN request on the device's road (-1 for an unknown kind).
    [[nodiscard]] static int dfu_transfer_in(DFUDevice& device, std::uint8_t request, std::uint16_t value,
                                             std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs);

    /// Tunnelled OUT transfer in parts of up to 1200 bytes, each its own
    /// frame with its own sequence number. With waitReply every part must be
    /// acknowledged (6 attempts each). `length` on success, -1 on failure
    /// (also for more than 65535 bytes, which the frame cannot describe).
    [[nodiscard]] static int dfu_tunel_send(DFUDevice& device, std::uint8_t request, std::uint16_t value,
                                            const std::uint8_t* data, std::size_t length, bool waitReply,
                                            std::uint32_t timeoutMs);

    /// Tunnelled IN transfer, collecting the answer's parts in order. The
    /// number of bytes received (at most `length`); -1 when the unit did not
    /// answer, refused, sent parts out of order or more bytes than asked for.
    [[nodiscard]] static int dfu_tunel_receive(DFUDevice& device, std::uint8_t request, std::uint16_t value,
                                               std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs);

    /// The block number the next DNLOAD or UPLOAD will carry.
    static std::uint16_t nextBlockNumber();
};

} // namespace JOX

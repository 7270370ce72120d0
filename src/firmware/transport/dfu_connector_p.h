#pragma once

#include <dfu_protocol/dfu_status.h>
#include <dfu_protocol/dfu_tunnel_frames.h>
#include "transport/dfu_result_p.h"

#include <cstddef>
#include <cstdint>

namespace JOX {

struct DFUDevice;

/// The DFU class requests to a bootloader, over USB control transfers or
/// tunnelled through the unit's link (message type 19 per part of up to 1200
/// bytes, type 20 for a further part of an answer).
///
/// Stateless apart from the process-wide block counter that DNLOAD and UPLOAD
/// share as wValue. Every request answers a `DFUResult`: the bytes moved, or
/// the failure by name (a failed USB transfer with libusb's code). Called from the
/// firmware-upgrade worker thread, one unit at a time; tunnel calls block for
/// up to 6 reply time-outs per part, and no more once the sender reports
/// the unit gone.
class DFUConnector {
public:
    DFUConnector() = delete;

    /// Most data bytes in one tunnel part.
    static constexpr std::size_t TunnelPartSize = DFUTunnel::MaxPartData;
    /// Most attempts for one tunnel request (fewer when the unit is gone).
    static constexpr int TunnelAttempts = 6;

    /// DFU_DNLOAD with the next block number. BadArguments (nothing sent)
    /// for a length without data or data without a length; else
    /// `dfu_transfer_out`'s result. A zero-length DNLOAD without data is
    /// valid (it leaves the bootloader).
    static DFUResult dfu_download(DFUDevice& device, std::size_t length, const std::uint8_t* data,
                                          bool waitReply, std::uint32_t timeoutMs);

    /// DFU_UPLOAD with the next block number into `data`: the bytes
    /// received; BadArguments when length is 0 or data is null.
    static DFUResult dfu_upload(DFUDevice& device, std::size_t length, std::uint8_t* data);

    /// DFU_GETSTATUS: 6 bytes when the whole answer came (status filled);
    /// the transfer's failure, or BadAnswer for another count. The status
    /// keeps its preset error values on failure.
    static DFUResult dfu_get_status(DFUDevice& device, DFUStatus& status, std::uint32_t timeoutMs);

    /// DFU_CLRSTATUS; the transfer's result.
    static DFUResult dfu_clear_status(DFUDevice& device);

    /// One OUT request on the device's road (NoRoad for an unknown kind or a
    /// USB device without handle). `waitReply` and `timeoutMs` (0: the
    /// default) matter on the tunnel only.
    static DFUResult dfu_transfer_out(DFUDevice& device, std::uint8_t request, std::uint16_t value,
                                              const std::uint8_t* data, std::size_t length, bool waitReply,
                                              std::uint32_t timeoutMs);

    /// One IN request on the device's road (NoRoad as for OUT).
    static DFUResult dfu_transfer_in(DFUDevice& device, std::uint8_t request, std::uint16_t value,
                                             std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs);

    /// Tunnelled OUT transfer in parts of up to 1200 bytes, each its own
    /// frame with its own sequence number. With waitReply every part must be
    /// acknowledged (6 attempts each): `length` bytes on success; NoRoad
    /// without sender or when a part could not be handed over, NoReply,
    /// Refused, or BadArguments (also for more than 65535 bytes, which the
    /// frame cannot describe).
    static DFUResult dfu_tunel_send(DFUDevice& device, std::uint8_t request, std::uint16_t value,
                                            const std::uint8_t* data, std::size_t length, bool waitReply,
                                            std::uint32_t timeoutMs);

    /// Tunnelled IN transfer, collecting the answer's parts in order: the
    /// bytes received (at most `length`); NoReply, Refused, or BadAnswer for
    /// parts out of order or more bytes than asked for.
    static DFUResult dfu_tunel_receive(DFUDevice& device, std::uint8_t request, std::uint16_t value,
                                               std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs);

    /// The block number the next DNLOAD or UPLOAD will carry.
    static std::uint16_t nextBlockNumber();
};

} // namespace JOX

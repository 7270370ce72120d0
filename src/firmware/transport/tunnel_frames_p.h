#pragma once
// Building the frames of the DFU tunnel (<dfu_protocol/dfu_tunnel_frames.h>)
// and the header-only frames of an upgrade's start and stop.

#include <dfu_protocol/dfu_tunnel_frames.h>

#include <cstdint>
#include <memory>

namespace JOX {
class DefaultSendMsg;
}

namespace JOX::detail {

/// One part of a tunnelled DFU request: its fixed fields and, for an OUT
/// part, `fields.dataLength` bytes at `data`.
struct TunnelRequest {
    std::uint32_t elementId = 0;
    DFUTunnelRequestFields fields;
    const std::uint8_t* data = nullptr;
};

/// Builds the frame with the next sequence number (returned in `sequence`);
/// empty when it cannot be allocated.
[[nodiscard]] std::unique_ptr<DefaultSendMsg> buildTunnelRequest(const TunnelRequest& request, std::uint8_t& sequence);

/// Builds the request for part `partIndex` of an answer.
[[nodiscard]] std::unique_ptr<DefaultSendMsg> buildPartRequest(std::uint32_t elementId, std::uint8_t partIndex);

/// A 13-byte frame without payload to the unit (SW UPGRADE START, upgrade
/// stop) with the next sequence number, returned in `sequence`.
[[nodiscard]] std::unique_ptr<DefaultSendMsg> buildHeaderOnly(std::uint8_t type, std::uint32_t elementId,
                                                              std::uint8_t& sequence);

} // namespace JOX::detail

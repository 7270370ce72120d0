#pragma once
// The frames of the DFU tunnel: type 19 carries one part of a DFU request,
// type 20 asks for a further part of an answer. Little-endian after the
// 13-byte unit header; address B is 0xFFFC.

#include <cstdint>
#include <memory>

namespace JOX {
class DefaultSendMsg;
}

namespace JOX::detail {

inline constexpr std::uint8_t TunnelRequestType = 19;
inline constexpr std::uint8_t TunnelPartRequestType = 20;
/// Bytes of a type-19 payload before the data.
inline constexpr std::uint32_t TunnelRequestFixedPayload = 12;

/// The fields of one type-19 frame.
struct TunnelRequest {
    std::uint32_t elementId = 0;
    std::uint8_t partCount = 1;
    std::uint8_t partIndex = 0;
    std::uint8_t requestType = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint16_t totalLength = 0;
    const std::uint8_t* data = nullptr;
    std::uint16_t dataLength = 0;
};

/// Builds the frame with the next sequence number (returned in `sequence`);
/// empty when it cannot be allocated.
std::unique_ptr<DefaultSendMsg> buildTunnelRequest(const TunnelRequest& request, std::uint8_t& sequence);

/// Builds the type-20 request for part `partIndex`.
std::unique_ptr<DefaultSendMsg> buildPartRequest(std::uint32_t elementId, std::uint8_t partIndex);

} // namespace JOX::detail

namespace JOX::detail {

/// A 13-byte frame without payload to the unit (SW UPGRADE START, upgrade
/// stop) with the next sequence number, returned in `sequence`.
std::unique_ptr<DefaultSendMsg> buildHeaderOnly(std::uint8_t type, std::uint32_t elementId, std::uint8_t& sequence);

} // namespace JOX::detail

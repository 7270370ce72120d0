#pragma once
// The DFU tunnel through a unit's link, as the host's DFU library writes it
// and a unit's bootloader reads it. Little-endian after the 13-byte unit
// header; address A is the unit's element ID, address B 0xFFFC.

#include <unit/message_type.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace JOX {

namespace DFUTunnel {
/// One part of a DFU request: the fixed fields of `DFUTunnelRequestFields`,
/// then `dataLength` data bytes.
inline constexpr std::uint8_t RequestType = MessageType::BootloaderConnector;
/// {part index}: asks for a further part of the answer to an IN request.
inline constexpr std::uint8_t PartRequestType = MessageType::BootloaderPartRequest;
/// One part of the answer to an IN request (the unit's reply).
inline constexpr std::uint8_t PartReplyType = ReplyType::TunnelPart;
/// Data bytes one part carries at most, in either direction.
inline constexpr std::size_t MaxPartData = 1200;
} // namespace DFUTunnel

/// The fixed fields at the start of a tunnelled request's payload. The
/// control-transfer fields (`requestType` .. `index`) are those of the USB
/// request that the unit hands to its bootloader; `totalLength` is the
/// length of the whole transfer, `dataLength` the data bytes of this part.
struct DFUTunnelRequestFields {
    /// Bytes of the fixed fields on the wire.
    static constexpr std::size_t Size = 12;

    std::uint8_t partCount = 1;
    std::uint8_t partIndex = 0;
    std::uint8_t requestType = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint16_t totalLength = 0;
    std::uint16_t dataLength = 0;

    /// The fields in wire order: partCount, partIndex, requestType, request,
    /// then value, index, totalLength and dataLength as 16-bit little-endian.
    constexpr std::array<std::uint8_t, Size> encode() const
    {
        const auto low = [](std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
        const auto high = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
        return {partCount,        partIndex,         requestType,     request,
                low(value),       high(value),       low(index),      high(index),
                low(totalLength), high(totalLength), low(dataLength), high(dataLength)};
    }
};

} // namespace JOX

#pragma once

#include <unit/message_type.h>

#include <cstdint>

namespace JOX {

/// Fixed values of the unit message frame: a 13-byte little-endian header
/// {version, type, payload length, address A, address B, sequence} followed
/// by the payload.
namespace MessageFrame {
inline constexpr std::uint32_t HeaderSize = 13;
inline constexpr std::uint8_t Version = 1;
/// Header type of a frame addressed to one channel; its payload starts with
/// the channel byte and the inner message type.
inline constexpr std::uint8_t ChannelWrapperType = MessageType::ChannelWrapper;
/// Channel value meaning "no particular channel": the frame is not wrapped.
inline constexpr std::uint8_t NoChannel = 250;
/// Address A of a message that was not given a unit's element ID.
inline constexpr std::uint32_t DefaultAddressA = 0xFFFB;
/// Address B of every message this system builds.
inline constexpr std::uint32_t DefaultAddressB = 0xFFFC;
/// The largest payload the 16-bit length field can describe.
inline constexpr std::uint32_t MaxPayloadLength = 0xFFFF;
} // namespace MessageFrame

/// The frame header as a record. Serializers fill one and write its fields in
/// wire order; `length` counts the payload bytes only (never the header).
struct MessageHeader {
    std::uint8_t version = MessageFrame::Version;
    std::uint8_t type = 0;
    std::uint16_t length = 0;
    std::uint32_t addressA = MessageFrame::DefaultAddressA;
    std::uint32_t addressB = MessageFrame::DefaultAddressB;
    std::uint8_t sequence = 0; ///< 0 = not numbered

    friend bool operator==(const MessageHeader&, const MessageHeader&) = default;
};

} // namespace JOX

#pragma once

#include <unit/message_header.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace JOX {

/// Outcome of decoding bytes received from a peer.
enum class FrameStatus {
    Ok,
    NeedMoreData, ///< the bytes end inside the header or the announced payload
    BadVersion,   ///< version byte is not 1: the stream cannot be trusted any more
    BadWrapper,   ///< type 41 with fewer than the two wrapper bytes
    BadLength,    ///< a payload whose size does not match its own counts
};

const char* toString(FrameStatus status);

/// One decoded unit frame. The spans point into the caller's bytes and live
/// as long as they do.
struct UnitFrame {
    MessageHeader header;
    /// Channel of a wrapped frame (type 41), else 250.
    std::uint8_t channel = MessageFrame::NoChannel;
    /// The message type that the payload belongs to: the inner type of a
    /// wrapped frame, else the header type.
    std::uint8_t type = 0;
    /// All payload bytes after the header.
    std::span<const std::uint8_t> payload;
    /// The payload without the two wrapper bytes of a wrapped frame.
    std::span<const std::uint8_t> body;
    /// 13 + payload length: where the next frame of a stream starts.
    std::size_t frameSize = 0;
};

/// Decodes unit frames from received bytes without allocating.
///
/// Stateless; any thread. A byte stream is read by calling `parse` on the
/// unread bytes and advancing by `frameSize` while it returns Ok; NeedMoreData
/// means wait for more bytes; any other status means the stream is corrupt.
class UnitFrameParser {
public:
    /// Decodes the frame at the start of `bytes`; bytes after it are left to
    /// the caller. On any status other than Ok, `frame` is unspecified.
    [[nodiscard]] static FrameStatus parse(std::span<const std::uint8_t> bytes, UnitFrame& frame);

    /// Decodes exactly one frame: bytes after the frame give BadLength.
    [[nodiscard]] static FrameStatus parseExact(std::span<const std::uint8_t> bytes, UnitFrame& frame);

    /// Reads the 13 header bytes (no checks beyond their count).
    [[nodiscard]] static bool readHeader(std::span<const std::uint8_t> bytes, MessageHeader& header);
};

} // namespace JOX

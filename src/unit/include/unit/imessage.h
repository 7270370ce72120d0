#pragma once

#include <unit/custom_free.h>

#include <chrono>
#include <cstdint>

namespace JOX {

/// A message to a unit: a 13-byte header and a payload (see <unit/message_header.h>).
///
/// Messages are built on the caller's thread, handed to a sender that calls
/// `serialize` while its send call runs, and destroyed by their owner. A
/// message object is not shared between threads.
class IMessage {
public:
    virtual ~IMessage() = default;

    /// The frame bytes: 13 + payload length of them, reported through `size`.
    /// An empty pointer means nothing may be sent: the frame could not be
    /// allocated (size still reported) or does not fit the 16-bit length field
    /// (size 0). The frame may outlive the message.
    [[nodiscard]] virtual FramePtr serialize(std::uint32_t& size) = 0;

    /// Steady-clock time of construction.
    virtual std::chrono::steady_clock::time_point getTimestamp() const = 0;
    virtual std::uint8_t getType() const = 0;
    virtual std::uint32_t getAddressA() const = 0;
    virtual std::uint32_t getAddressB() const = 0;
    /// 1 to 255 when numbered, 0 otherwise.
    virtual std::uint8_t getSequence() const = 0;
};

} // namespace JOX

#pragma once

#include <unit/default_message.h>

namespace JOX {

/// A message that carries an already built frame (firmware upgrade frames
/// assembled byte by byte, header-only requests made by `buildRequest`).
///
/// `serialize` returns a further share of the stored frame (no copy) and the
/// stored size, any number of times. Single-threaded like every message.
class DefaultSendMsg : public DefaultMessage {
public:
    /// An empty message (no frame, size 0), filled by `buildRequest`.
    DefaultSendMsg();

    /// Keeps `frame` and `size` and copies the header fields out of the frame
    /// (version byte 0, type byte 1, address A bytes 4-7, address B bytes
    /// 8-11, sequence byte 12; the length field is not read). A frame that is
    /// empty or shorter than 13 bytes leaves the default header fields.
    DefaultSendMsg(FramePtr frame, std::int32_t size);

    ~DefaultSendMsg() override;

    FramePtr serialize(std::uint32_t& size) override;

    /// Replaces the frame with a header-only request to `addressA`:
    /// channel 250 gives a 13-byte frame of `type`; any other channel a
    /// 15-byte frame of type 41 whose payload is {channel, type}. The sequence
    /// is drawn from the process's `SimpleSeqGenerator` when `withSequence`,
    /// else 0. The message's own type field is left as it was: only the frame
    /// carries `type`. Returns false (and keeps no frame) when the frame
    /// cannot be allocated.
    [[nodiscard]] bool buildRequest(std::uint32_t addressA, std::uint8_t channel, std::uint8_t type, bool withSequence);

private:
    FramePtr frame_;
    std::int32_t size_ = 0;
};

} // namespace JOX

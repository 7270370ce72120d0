#pragma once

#include <unit/default_message.h>
#include <unit/message_type.h>

#include <cstdint>
#include <map>
#include <string>

namespace JOX {

/// Tells a unit the names of the plug-in's channels: type 66, address A the
/// plug-in id, address B 0xFFFC. The frame is built once by the constructor
/// and every `serialize` hands out the same frame.
///
/// Payload: plug-in id (u32 little-endian), the channel count twice, then per
/// channel in key order: key, name length L (with the terminating zero), the
/// name and a zero byte, 0 (an empty second text), 1.
class ChannelInfoSend : public DefaultMessage {
public:
    static constexpr std::uint8_t Type = MessageType::ChannelInfo;
    /// A name's length byte counts its terminating zero.
    static constexpr std::size_t MaxNameLength = 254;
    /// The channel count travels in one byte.
    static constexpr std::size_t MaxChannels = 255;

    /// Names longer than 254 bytes are cut; channels beyond the first 255
    /// are left out (logged). `secondNames` is accepted and not carried.
    ChannelInfoSend(std::uint32_t pluginId, const std::map<std::uint8_t, std::string>& names,
                    const std::map<std::uint8_t, std::string>& secondNames = {});
    ~ChannelInfoSend() override;

    /// The stored frame; empty (size 0) when the names do not fit one frame.
    FramePtr serialize(std::uint32_t& size) override;

private:
    FramePtr frame_;
    std::uint32_t size_ = 0;
};

} // namespace JOX

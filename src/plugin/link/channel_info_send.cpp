/*
 * Builds one frame with a plug-in's channel names in the constructor, and serialize hands out that
 * same frame and its size on each call. Names are taken in key order up to MaxChannels, each cut
 * to MaxNameLength bytes.
 */
#include <plugin_link/channel_info_send.h>

#include <core/logger/log.h>
#include <unit/frame_writer.h>
#include <unit/message_header.h>

#include <algorithm>

namespace JOX {

ChannelInfoSend::ChannelInfoSend(std::uint32_t pluginId, const std::map<std::uint8_t, std::string>& names,
                                 const std::map<std::uint8_t, std::string>& /*secondNames*/)
{
    addressA_ = pluginId;
    addressB_ = MessageFrame::DefaultAddressB;
    version_ = MessageFrame::Version;
    sequence_ = 0;
    type_ = Type;
    if (names.size() > MaxChannels)
        JOX_LOG(LogLevel::Warning, "ChannelInfoSend: " << names.size() << " channel names, the first "
                                                       << MaxChannels << " are sent.");
    const std::size_t count = std::min(names.size(), MaxChannels);
    // This length must match the writes below byte for byte: 6 for the id and the two counts, then
    // per name four single bytes, the text and its closing zero. A three-letter name adds 8.
    std::uint32_t length = 6;
    std::size_t taken = 0;
    for (const auto& [key, name] : names) {
        if (taken++ == count)
            break;
        length += 4 + static_cast<std::uint32_t>(std::min(name.size(), MaxNameLength)) + 1;
    }
    MessageHeader header;
    fillHeader(header);
    FrameWriter writer(header, length);
    size_ = writer.size();
    writer.u32(pluginId);
    writer.u8(static_cast<std::uint8_t>(count));
    writer.u8(static_cast<std::uint8_t>(count));
    taken = 0;
    for (const auto& [key, name] : names) {
        if (taken++ == count)
            break;
        const std::size_t nameLength = std::min(name.size(), MaxNameLength);
        writer.u8(key);
        // The length sent includes the closing zero, so a four-letter name is announced as 5.
        writer.u8(static_cast<std::uint8_t>(nameLength + 1));
        writer.bytes(name.data(), nameLength);
        writer.u8(0);
        writer.u8(0); // the second text is empty
        writer.u8(1);
    }
    frame_ = writer.finish();
    if (!frame_)
        size_ = 0;
}

ChannelInfoSend::~ChannelInfoSend() = default;

FramePtr ChannelInfoSend::serialize(std::uint32_t& size)
{
    size = size_;
    return frame_;
}

} // namespace JOX

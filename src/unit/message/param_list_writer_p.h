#pragma once
// The parameter-list frame shared by HWConfig and ParamChangeMsg.

#include <unit/frame_writer.h>
#include <unit/param_list.h>

namespace JOX::detail {

inline void writeEntry(FrameWriter& writer, const NarrowParam& entry)
{
    writer.u8(entry.id);
    writer.u8(entry.value);
}

inline void writeEntry(FrameWriter& writer, const WideParam& entry)
{
    writer.u8(entry.id);
    writer.i16(entry.value);
}

/// Channel 250: {count, reserved, entries} under `type`. Any other channel:
/// type 41 and {channel, type, count, reserved, entries}. `list.header` must
/// already hold the message's header fields.
template <class Entry>
FramePtr serializeParamList(ParamList<Entry>& list, std::uint8_t type, std::uint8_t channel, std::uint32_t& size)
{
    constexpr std::uint32_t entrySize = sizeof(Entry) == 2 ? 2 : 3;
    const bool wrapped = channel != MessageFrame::NoChannel;
    const std::uint32_t payloadLength = (wrapped ? 4u : 2u) + entrySize * list.count;
    list.header.type = wrapped ? MessageFrame::ChannelWrapperType : type;
    list.header.length = static_cast<std::uint16_t>(payloadLength);

    FrameWriter writer(list.header, payloadLength);
    size = writer.size();
    if (wrapped) {
        writer.u8(channel);
        writer.u8(type);
    }
    writer.u8(list.count);
    writer.u8(list.reserved);
    if (list.entries != nullptr)
        for (std::uint32_t i = 0; i < list.count; ++i)
            writeEntry(writer, list.entries[i]);
    return writer.finish();
}

} // namespace JOX::detail

// The unit frame parser against arbitrary received bytes: splitting a stream,
// the payload views, the ready-frame message, and a re-encoding check: a
// parameter list that parses must serialize back to the very same bytes.
#include <unit/config_ext_view.h>
#include <unit/custom_free.h>
#include <unit/default_send_msg.h>
#include <unit/hw_config.h>
#include <unit/message_type.h>
#include <unit/param_list_view.h>
#include <unit/unit_frame_parser.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Parses the frame body as a parameter list, rebuilds the message from the decoded entries and
// compares the result with the received bytes. The bytes must be exactly the one frame that was
// parsed. A body that is no valid list is left alone.
void checkReencoding(const JOX::UnitFrame& frame, std::span<const std::uint8_t> bytes)
{
    const bool wide = frame.type == JOX::MessageType::HwConfig16;
    JOX::ParamListView list;
    if (JOX::ParamListView::parse(frame.body, wide, list) != JOX::FrameStatus::Ok)
        return;
    // HWConfig always writes reserved 0 and sequence 0, and wraps every
    // channel but 250.
    const bool wrapped = frame.header.type == JOX::MessageFrame::ChannelWrapperType;
    // Frames the serializer could not reproduce are left out. The last test drops a wrapped frame
    // whose channel is NoChannel and an unwrapped one that carries another channel.
    if (list.reserved() != 0 || frame.header.sequence != 0 || frame.header.version != JOX::MessageFrame::Version ||
        wrapped == (frame.channel == JOX::MessageFrame::NoChannel))
        return;
    // Only the vector matching the entry width is filled. The entries are copied out of the view
    // because HWConfig takes a pointer to consecutive entries and a count.
    std::vector<JOX::NarrowParam> narrow;
    std::vector<JOX::WideParam> wideEntries;
    for (std::size_t i = 0; i < list.count(); ++i) {
        if (wide)
            wideEntries.push_back(list.wideAt(i));
        else
            narrow.push_back(list.narrowAt(i));
    }
    std::uint32_t size = 0;
    JOX::FramePtr out;
    if (wide) {
        JOX::HWConfig message(frame.header.addressB, frame.header.addressA, frame.channel, wideEntries.data(),
                              list.count());
        out = message.serialize(size);
    } else {
        JOX::HWConfig message(frame.header.addressB, frame.header.addressA, frame.channel, narrow.data(),
                              list.count());
        out = message.serialize(size);
    }
    // The size is compared before the contents, so memcmp stays inside both buffers.
    if (!out || size != frame.frameSize || std::memcmp(out.get(), bytes.data(), size) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> rest(data, size);
    JOX::UnitFrame frame;
    // Stops at the first status other than Ok, which includes an incomplete frame at the end.
    // Progress depends on a parsed frame having a size above zero.
    while (JOX::UnitFrameParser::parse(rest, frame) == JOX::FrameStatus::Ok) {
        if (frame.type == JOX::MessageType::HwConfig8 || frame.type == JOX::MessageType::HwConfig16)
            checkReencoding(frame, rest.first(frame.frameSize));
        // The narrow view is tried on every parsed frame, whatever its type, so it also meets
        // bodies that were never meant as parameter lists.
        JOX::ParamListView list;
        if (JOX::ParamListView::parse(frame.body, false, list) == JOX::FrameStatus::Ok)
            for (std::size_t i = 0; i < list.count(); ++i)
                (void)list.narrowAt(i);
        JOX::ConfigExtView config;
        if (JOX::ConfigExtView::parse(frame.body, config) == JOX::FrameStatus::Ok) {
            JOX::ConfigExtEntry entry;
            // Summing forces a read of each data byte, so an entry reaching outside the input can
            // show up under a memory checker. The sum itself has no use.
            std::size_t total = 0;
            while (config.next(entry))
                for (std::uint8_t byte : entry.data)
                    total += byte;
            (void)total;
        }
        rest = rest.subspan(frame.frameSize);
    }

    // The same bytes as a ready frame: header fields are copied, never read past.
    JOX::FramePtr copy(static_cast<char*>(std::malloc(size == 0 ? 1 : size)), JOX::CustomFree{});
    // An empty input may come with a null pointer, which memcpy must not get even for zero bytes.
    // The allocation above asks for at least one byte, since malloc(0) may return null.
    if (size != 0)
        std::memcpy(copy.get(), data, size);
    JOX::DefaultSendMsg message(copy, static_cast<std::int32_t>(size));
    std::uint32_t out = 0;
    (void)message.serialize(out);
    return 0;
}

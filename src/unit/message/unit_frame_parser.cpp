/*
 * Decodes received bytes in two stages: UnitFrameParser splits off the header and the optional
 * channel wrapper, then ParamListView or ConfigExtView checks a frame's body against its own
 * counts. The views keep spans into the caller's bytes, so those must outlive them. Each view's
 * parse writes to the view only after all checks have passed, and the accessors rely on that.
 */
#include <unit/unit_frame_parser.h>

#include <unit/config_ext_view.h>
#include <unit/param_list_view.h>

#include "le_bytes_p.h"

namespace JOX {

const char* toString(FrameStatus status)
{
    switch (status) {
    case FrameStatus::Ok: return "ok";
    case FrameStatus::NeedMoreData: return "incomplete frame";
    case FrameStatus::BadVersion: return "bad version";
    case FrameStatus::BadWrapper: return "bad channel wrapper";
    case FrameStatus::BadLength: return "bad length";
    }
    return "unknown";
}

bool UnitFrameParser::readHeader(std::span<const std::uint8_t> bytes, MessageHeader& header)
{
    if (bytes.size() < MessageFrame::HeaderSize)
        return false;
    const std::uint8_t* p = bytes.data();
    header.version = p[0];
    header.type = p[1];
    header.length = detail::readU16(p + 2);
    header.addressA = detail::readU32(p + 4);
    header.addressB = detail::readU32(p + 8);
    header.sequence = p[12];
    return true;
}

FrameStatus UnitFrameParser::parse(std::span<const std::uint8_t> bytes, UnitFrame& frame)
{
    if (!readHeader(bytes, frame.header))
        return FrameStatus::NeedMoreData;
    // Checked before the length is used: under another version the length could be meaningless and
    // keep the caller waiting for bytes.
    if (frame.header.version != MessageFrame::Version)
        return FrameStatus::BadVersion;
    const std::size_t total = MessageFrame::HeaderSize + frame.header.length;
    if (bytes.size() < total)
        return FrameStatus::NeedMoreData;

    // Set before the wrapper check, but meaningful to callers only on Ok.
    frame.frameSize = total;
    frame.payload = bytes.subspan(MessageFrame::HeaderSize, frame.header.length);
    if (frame.header.type == MessageFrame::ChannelWrapperType) {
        if (frame.payload.size() < 2)
            return FrameStatus::BadWrapper;
        frame.channel = frame.payload[0];
        frame.type = frame.payload[1];
        frame.body = frame.payload.subspan(2);
    } else {
        frame.channel = MessageFrame::NoChannel;
        frame.type = frame.header.type;
        frame.body = frame.payload;
    }
    return FrameStatus::Ok;
}

FrameStatus UnitFrameParser::parseExact(std::span<const std::uint8_t> bytes, UnitFrame& frame)
{
    const FrameStatus status = parse(bytes, frame);
    if (status == FrameStatus::Ok && frame.frameSize != bytes.size())
        return FrameStatus::BadLength;
    return status;
}

FrameStatus ParamListView::parse(std::span<const std::uint8_t> body, bool wide, ParamListView& view)
{
    if (body.size() < 2)
        return FrameStatus::BadLength;
    const std::size_t entrySize = wide ? 3 : 2;
    const std::uint8_t count = body[0];
    // The size must match exactly: three wide entries need 2 + 3 * 3 = 11 bytes. A count of 0 is
    // valid with a body of just 2 bytes.
    if (body.size() != 2 + entrySize * count)
        return FrameStatus::BadLength;
    view.count_ = count;
    view.reserved_ = body[1];
    view.wide_ = wide;
    view.entries_ = body.subspan(2);
    return FrameStatus::Ok;
}

NarrowParam ParamListView::narrowAt(std::size_t index) const
{
    // Asking in the wrong width or past the end yields a value-initialized entry instead of
    // reading at a wrong offset.
    if (wide_ || index >= count_)
        return {};
    return {entries_[2 * index], entries_[2 * index + 1]};
}

WideParam ParamListView::wideAt(std::size_t index) const
{
    if (!wide_ || index >= count_)
        return {};
    const std::uint8_t* p = entries_.data() + 3 * index;
    // The cast restores the sign: bytes 0xFE, 0xFF read as 0xFFFE and become -2.
    return {p[0], static_cast<std::int16_t>(detail::readU16(p + 1))};
}

FrameStatus ConfigExtView::parse(std::span<const std::uint8_t> body, ConfigExtView& view)
{
    if (body.empty())
        return FrameStatus::BadLength;
    const std::uint8_t count = body[0];
    std::size_t position = 1;
    for (std::uint8_t i = 0; i < count; ++i) {
        // position never passes the end of the body, so this unsigned subtraction cannot wrap;
        // comparing the remainder also avoids adding an unchecked length.
        if (body.size() - position < 3)
            return FrameStatus::BadLength;
        const std::uint16_t length = detail::readU16(body.data() + position + 1);
        position += 3;
        if (body.size() - position < length)
            return FrameStatus::BadLength;
        position += length;
    }
    // Expects the trailing 3 bytes per entry that ConfigExtSetRequest writes as zeros; their
    // values are not checked. With lengths 4 and 0, position ends at 1 + 7 + 3 = 11, so the body
    // must have 17 bytes.
    if (body.size() - position != 3u * count)
        return FrameStatus::BadLength;
    view.count_ = count;
    // Drops the count byte and the trailer, so position_ counts from the first entry, unlike
    // position above.
    view.entries_ = body.subspan(1, position - 1);
    view.position_ = 0;
    view.read_ = 0;
    return FrameStatus::Ok;
}

bool ConfigExtView::next(ConfigExtEntry& entry)
{
    if (read_ >= count_)
        return false;
    // parse() has checked every length against the bytes.
    const std::uint8_t* p = entries_.data() + position_;
    const std::uint16_t length = detail::readU16(p + 1);
    entry.id = p[0];
    // Borrowed from the parsed bytes, not copied; empty when the length is 0.
    entry.data = entries_.subspan(position_ + 3, length);
    position_ += 3u + length;
    ++read_;
    return true;
}

} // namespace JOX

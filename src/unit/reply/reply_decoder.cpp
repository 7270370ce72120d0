/*
 * Turns the bytes of one received frame into the reply object that fits its type, or null when the
 * bytes do not hold together. decodeReply sends one frame type down a path of its own; other
 * frames go through the exact parser, then decodeBody picks the class by type, and the header
 * fields and type are filled in last. Body lengths are checked case by case before the body is
 * indexed, so a new case needs its own check.
 */
#include <unit/reply_decoder.h>

#include <unit/hw_config_reply.h>
#include <unit/minor_upgrade_read_reply.h>
#include <unit/message_type.h>
#include <unit/param_list_view.h>
#include <unit/reply_messages.h>
#include <unit/unit_frame_parser.h>

#include "message/le_bytes_p.h"

namespace JOX {
namespace {

// Does no bounds check: callers first make sure that at + 2 bytes are there.
std::uint16_t u16At(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return detail::readU16(bytes.data() + at);
}

std::shared_ptr<DefaultReplyMessage> decodeBody(const UnitFrame& frame)
{
    const auto body = frame.body;
    switch (frame.type) {
    case MessageType::HwConfig8:
    case MessageType::HwConfig16: {
        const bool wide = frame.type == MessageType::HwConfig16;
        ParamListView list;
        // The list is parsed as a whole first, so a malformed one yields no partial reply.
        if (ParamListView::parse(body, wide, list) != FrameStatus::Ok)
            return nullptr;
        if (wide) {
            std::vector<std::pair<std::uint8_t, std::int16_t>> records;
            for (std::size_t i = 0; i < list.count(); ++i)
                records.emplace_back(list.wideAt(i).id, list.wideAt(i).value);
            return std::make_shared<HWConfigReply>(records);
        }
        std::vector<std::pair<std::uint8_t, std::uint16_t>> records;
        for (std::size_t i = 0; i < list.count(); ++i)
            records.emplace_back(list.narrowAt(i).id, list.narrowAt(i).value);
        return std::make_shared<HWConfigReply>(records);
    }
    case ReplyType::Generic: {
        // Byte 3 is the highest one read, hence four; longer bodies pass and the rest is ignored.
        if (body.size() < 4)
            return nullptr;
        auto reply = std::make_shared<GenericReply>();
        reply->setValue(body[0]);
        reply->setAnsweredType(body[3]);
        reply->setResult(body[0], u16At(body, 1));
        return reply;
    }
    case ReplyType::ConfigExtSetResult: {
        // The first byte counts two-byte items: 2 items need 1 + 2 * 2 = 5 bytes, with the flags
        // at 2 and 4. A lone 0 byte is a valid empty list.
        if (body.empty() || body.size() != 1 + 2 * std::size_t{body[0]})
            return nullptr;
        std::vector<ConfigExtSetReply::Item> items;
        for (std::size_t i = 0; i < body[0]; ++i)
            items.push_back({body[1 + 2 * i], body[2 + 2 * i] != 0});
        return std::make_shared<ConfigExtSetReply>(std::move(items));
    }
    case ReplyType::ConfigExtValue: {
        // The 3-byte test guards the u16 read at offset 1; after that the size must match exactly,
        // so an announced 4 needs a body of 7.
        if (body.size() < 3 || body.size() != 3 + std::size_t{u16At(body, 1)})
            return nullptr;
        return std::make_shared<ConfigExtValueReply>(body[0], std::vector<std::uint8_t>(body.begin() + 3, body.end()));
    }
    case ReplyType::TunnelPart: {
        // The payload starts at 5 and its length sits at 3, so an announced 10 needs 15 bytes.
        if (body.size() < 5 || body.size() != 5 + std::size_t{u16At(body, 3)})
            return nullptr;
        auto reply = std::make_shared<TunnelReply>(body[0], body[1], body[2],
                                                   std::vector<std::uint8_t>(body.begin() + 5, body.end()));
        reply->setResult(body[0], 0);
        return reply;
    }
    case ReplyType::ParameterBulk:
        if (body.size() > 255)
            return nullptr;
        return std::make_shared<ParameterBulkRecv>(std::vector<std::uint8_t>(body.begin(), body.end()));
    // An unlisted type is not an error: its body is kept raw together with the channel.
    default:
        return std::make_shared<RawReply>(frame.channel, std::vector<std::uint8_t>(body.begin(), body.end()));
    }
}

// Type-52 frames do not count their two marker bytes in the length field,
// so the ordinary frame parser would cut them short. Bytes that are not
// exactly one such frame (cut off, or followed by more) are dropped: a reply
// built from them would answer a read with the sequence of a frame that never
// arrived whole.
std::shared_ptr<IReplyMessage> decodeMinorUpgradeFrame(std::span<const std::uint8_t> bytes)
{
    MessageHeader header;
    if (!UnitFrameParser::readHeader(bytes, header) ||
        bytes.size() != JOXMinorUpgradeReadReply::FixedSize + std::size_t{header.length})
        return nullptr;
    return JOXMinorUpgradeReadReply::decode(bytes);
}

} // namespace

std::shared_ptr<IReplyMessage> decodeReply(std::span<const std::uint8_t> bytes)
{
    // Input of fewer than two bytes skips this peek and is left to parseExact.
    if (bytes.size() > 1 && bytes[1] == MessageType::MinorUpgradeFrame)
        return decodeMinorUpgradeFrame(bytes);
    UnitFrame frame;
    if (UnitFrameParser::parseExact(bytes, frame) != FrameStatus::Ok)
        return nullptr;
    auto reply = decodeBody(frame);
    if (!reply)
        return nullptr;
    // Set before the type, so that the inner type has the last word.
    reply->setFromHeader(frame.header);
    // A channel-wrapped reply is known by its inner type.
    reply->setType(frame.type);
    return reply;
}

} // namespace JOX

/*
 * Builds a reply object from the bytes of one whole frame. A wrong fixed part gives null, while a
 * good fixed part whose block does not add up still gives a reply, only without a block.
 */
#include <unit/minor_upgrade_read_reply.h>

#include <unit/message_header.h>
#include <unit/unit_frame_parser.h>

#include "message/le_bytes_p.h"

namespace JOX {

JOXMinorUpgradeReadReply::JOXMinorUpgradeReadReply(std::optional<MinorUpgradeReadBlock> block)
    : block_(std::move(block))
{
}

std::shared_ptr<JOXMinorUpgradeReadReply> JOXMinorUpgradeReadReply::decode(std::span<const std::uint8_t> frame)
{
    MessageHeader header;
    // The size test stands first because the marker bytes at 13 and 14 are read by plain indexing.
    if (frame.size() < FixedSize || !UnitFrameParser::readHeader(frame, header) ||
        header.version != MessageFrame::Version || header.type != Type || frame[13] != MarkerA ||
        frame[14] != MarkerB)
        return nullptr;

    std::optional<MinorUpgradeReadBlock> block;
    const std::span<const std::uint8_t> body = frame.subspan(FixedSize);
    // Both announced lengths must agree with the bytes present; the size test has to precede
    // readU16.
    if (header.length == body.size() && body.size() >= BlockHeaderSize &&
        detail::readU16(body.data() + 3) == body.size() - BlockHeaderSize) {
        block.emplace();
        block->valid = body[0];
        block->chunkIndex = detail::readU16(body.data() + 1);
        block->bytes.assign(body.begin() + BlockHeaderSize, body.end());
    }
    auto reply = std::make_shared<JOXMinorUpgradeReadReply>(std::move(block));
    reply->setFromHeader(header);
    return reply;
}

} // namespace JOX

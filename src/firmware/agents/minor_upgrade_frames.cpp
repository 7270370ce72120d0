/*
 * Serializes the messages of the network upgrade. The init and data messages fill a common flash
 * record and go through one serializer, while the read request writes its own short body; both
 * paths end in a step that corrects the length field in the finished bytes. Activation has no body
 * and is built by the message class itself. Failure to build a message comes back as a null
 * pointer, so callers have to check the result before sending.
 */
#include "agents/minor_upgrade_frames_p.h"

#include <unit/default_send_msg.h>
#include <unit/frame_writer.h>
#include <unit/message_header.h>

namespace JOX {

namespace {

constexpr std::uint32_t flashWordBytes = 16; ///< words 0 to 6 and the data length

MessageHeader header(std::uint8_t type, std::uint32_t addressA, std::uint32_t addressB, std::uint8_t sequence,
                     std::uint8_t version = MessageFrame::Version)
{
    MessageHeader h;
    h.version = version;
    h.type = type;
    h.addressA = addressA;
    h.addressB = addressB;
    h.sequence = sequence;
    return h;
}

/// Finishes a type-52 frame: its length field counts only the bytes after
/// the two markers, which the frame writer counted as payload.
std::unique_ptr<DefaultSendMsg> finishTypeFiftyTwo(FrameWriter& writer, std::uint32_t lengthField)
{
    // The size handed to the message covers header, markers and body, unlike the length field
    // patched below.
    const std::uint32_t size = writer.size();
    FramePtr frame = writer.finish();
    if (!frame)
        return nullptr;
    // Bytes 2 and 3 hold the length, low byte first. For the init message the writer was given 2 +
    // 24 = 26 payload bytes, and 24 is stored here instead, while the frame stays 39 bytes long.
    frame.get()[2] = static_cast<char>(lengthField & 0xFF);
    frame.get()[3] = static_cast<char>(lengthField >> 8);
    return std::make_unique<DefaultSendMsg>(frame, static_cast<std::int32_t>(size));
}

void putLE16(std::uint8_t* out, std::uint16_t value)
{
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

} // namespace

std::unique_ptr<DefaultSendMsg> buildMinorUpgradeFrame(const MinorUpgradeFrameRecord& record)
{
    // The subtraction keeps room for the 16 word bytes and the 2 markers. It stands on the
    // constant side, so a large data length cannot wrap the comparison.
    if (record.dataLength > MessageFrame::MaxPayloadLength - flashWordBytes - 2 ||
        (record.dataLength > 0 && record.data == nullptr))
        return nullptr;
    const std::uint32_t length = flashWordBytes + record.dataLength;
    FrameWriter writer(header(MinorUpgrade::FrameType, record.addressA, record.addressB, record.sequence,
                              record.version),
                       2 + length);
    writer.u8(MinorUpgrade::FlashMarkerA);
    writer.u8(MinorUpgrade::FlashMarkerB);
    for (std::uint16_t word : record.words)
        writer.u16(word);
    // Three variable words, these four and the data length make up the 16 bytes counted in
    // flashWordBytes; changing the number written here means changing that constant too.
    for (int i = 0; i < 4; ++i)
        writer.u16(MinorUpgrade::FixedWord);
    writer.u16(record.dataLength);
    if (record.dataLength > 0)
        writer.bytes(record.data, record.dataLength);
    return finishTypeFiftyTwo(writer, length);
}

std::unique_ptr<DefaultSendMsg> buildMinorInitMessage(std::uint32_t elementId, std::uint8_t sequence,
                                                      std::uint16_t pages, std::uint16_t major, std::uint16_t minor,
                                                      std::uint16_t build)
{
    // The record merely points at this local array, so the frame has to be serialized before the
    // function returns. Four 16-bit values fill the 8 bytes, and words 1 and 2 of the record stay
    // 0.
    std::uint8_t data[8];
    putLE16(data, pages);
    putLE16(data + 2, major);
    putLE16(data + 4, minor);
    putLE16(data + 6, build);
    MinorUpgradeFrameRecord record;
    record.addressA = elementId;
    record.sequence = sequence;
    record.words[0] = MinorUpgrade::InitWord;
    record.dataLength = sizeof data;
    record.data = data;
    return buildMinorUpgradeFrame(record);
}

std::unique_ptr<DefaultSendMsg> buildMinorDataMessage(std::uint32_t elementId, std::uint8_t sequence,
                                                      std::uint16_t chunkCount, std::uint16_t chunkIndex,
                                                      const std::uint8_t* data, std::uint16_t length)
{
    MinorUpgradeFrameRecord record;
    record.addressA = elementId;
    record.sequence = sequence;
    record.words[0] = MinorUpgrade::DataWord;
    record.words[1] = chunkCount;
    record.words[2] = chunkIndex;
    record.dataLength = length;
    record.data = data;
    return buildMinorUpgradeFrame(record);
}

std::unique_ptr<DefaultSendMsg> buildMinorReadRequest(std::uint32_t elementId, std::uint8_t sequence,
                                                      std::uint16_t chunkCount, std::uint16_t chunkIndex,
                                                      std::uint16_t size)
{
    // Three 16-bit fields: 13 header bytes + 2 markers + 6 gives the 21-byte request.
    constexpr std::uint32_t length = 6;
    FrameWriter writer(header(MinorUpgrade::FrameType, elementId, MessageFrame::DefaultAddressB, sequence),
                       2 + length);
    writer.u8(MinorUpgrade::ReadMarkerA);
    writer.u8(MinorUpgrade::ReadMarkerB);
    writer.u16(chunkCount);
    writer.u16(chunkIndex);
    writer.u16(size);
    return finishTypeFiftyTwo(writer, length);
}

std::unique_ptr<DefaultSendMsg> buildMinorActivation(std::uint32_t elementId)
{
    auto message = std::make_unique<DefaultSendMsg>();
    if (!message->buildRequest(elementId, MessageFrame::NoChannel, MinorUpgrade::ActivationType, false))
        return nullptr;
    return message;
}

std::string hexText(const std::uint8_t* data, std::uint16_t count)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(std::size_t{count} * 2);
    // The high half of the byte comes first, so 0x3A becomes "3a".
    for (std::uint16_t i = 0; i < count; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

} // namespace JOX

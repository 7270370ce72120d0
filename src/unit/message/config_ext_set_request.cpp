/*
 * Builds a request that carries a fixed number of id/data slots. The constructor sizes the slots
 * and draws a sequence number, push fills them in order, and serialize writes them all, so slots
 * never pushed go out too and the leading count byte is the capacity.
 */
#include <unit/config_ext_set_request.h>

#include <unit/frame_writer.h>
#include <unit/message_type.h>
#include <unit/simple_seq_generator.h>

namespace JOX {

ConfigExtSetRequest::ConfigExtSetRequest(std::uint32_t addressB, std::uint32_t addressA, std::uint8_t capacity)
    : capacity_(capacity), entries_(capacity)
{
    addressA_ = addressA;
    addressB_ = addressB;
    type_ = MessageType::ConfigExtSet;
    sequence_ = SimpleSeqGenerator::getInstance()->next();
}

ConfigExtSetRequest::~ConfigExtSetRequest() = default;

bool ConfigExtSetRequest::push(std::uint8_t id, std::uint16_t length, const void* data)
{
    // A null pointer passes only with length 0, which stores an empty entry; a refused push
    // changes nothing.
    if (count_ >= capacity_ || (data == nullptr && length != 0))
        return false;
    Entry& entry = entries_[count_];
    const auto* bytes = static_cast<const unsigned char*>(data);
    entry.data.assign(bytes, bytes + length);
    entry.id = id;
    entry.length = length;
    ++count_;
    return true;
}

FramePtr ConfigExtSetRequest::serialize(std::uint32_t& size)
{
    fillHeader(header_);
    // Each slot occupies 3 + length bytes, but the unit expects 6 + length per
    // slot to be announced: the difference goes out as trailing zero bytes.
    std::uint32_t payloadLength = 1;
    for (const Entry& entry : entries_)
        payloadLength += 6u + entry.length;
    header_.length = static_cast<std::uint16_t>(payloadLength);

    FrameWriter writer(header_, payloadLength);
    size = writer.size();
    writer.u8(capacity_);
    for (const Entry& entry : entries_) {
        writer.u8(entry.id);
        writer.u16(entry.length);
        writer.bytes(entry.data.data(), entry.data.size());
    }
    // Makes up the announced length: with capacity 2 and data lengths 4 and 0, 1 + 10 + 6 = 17
    // bytes are announced, 1 + 7 + 3 are written above and 6 zeros follow.
    writer.zeros(3u * capacity_);
    return writer.finish();
}

} // namespace JOX

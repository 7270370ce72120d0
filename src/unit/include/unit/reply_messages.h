#pragma once
// The replies that the connection manager builds from unit frames
// (`decodeReply`, <unit/reply_decoder.h>) besides `HWConfigReply`: one class
// per reply type of <unit/message_type.h>, and `RawReply` for any other.

#include <unit/default_reply_message.h>
#include <unit/message_type.h>

#include <cstdint>
#include <vector>

namespace JOX {

/// The unit's acknowledgement of a request: a value/flag byte (1: carried
/// out), a detail code and the type of the request it answers.
/// Payload on the wire: {value u8, detail u16 LE, answered type u8}.
class GenericReply : public DefaultReplyMessage {
public:
    /// 1 when the unit carried the request out.
    std::uint8_t getValue() const { return value_; }
    std::uint8_t getAnsweredType() const { return answeredType_; }
    void setValue(std::uint8_t value) { value_ = value; }
    void setAnsweredType(std::uint8_t type) { answeredType_ = type; }

private:
    std::uint8_t value_ = 0;
    std::uint8_t answeredType_ = 0;
};

/// Result of an extended configuration set (type 23) per entry.
/// Payload: {count, count x (id, applied u8)}.
class ConfigExtSetReply : public DefaultReplyMessage {
public:
    struct Item {
        std::uint8_t id = 0;
        bool applied = false;
    };
    explicit ConfigExtSetReply(std::vector<Item> items) : items_(std::move(items)) {}

    using DefaultReplyMessage::getResult; // the reply's own result byte
    /// Entry `index` in request order was applied; false past the end.
    bool getResult(std::size_t index) const { return index < items_.size() && items_[index].applied; }
    /// The entry with block id `id` was applied.
    bool isParameterSet(std::uint8_t id) const
    {
        for (const Item& item : items_)
            if (item.id == id)
                return item.applied;
        return false;
    }
    const std::vector<Item>& items() const { return items_; }

private:
    std::vector<Item> items_;
};

/// The stored value of one extended configuration block.
/// Payload: {index, length u16 LE, data}.
class ConfigExtValueReply : public DefaultReplyMessage {
public:
    ConfigExtValueReply(std::uint8_t index, std::vector<std::uint8_t> data) : index_(index), data_(std::move(data)) {}
    std::uint8_t getIndex() const { return index_; }
    const std::vector<std::uint8_t>& getData() const { return data_; }

private:
    std::uint8_t index_;
    std::vector<std::uint8_t> data_;
};

/// One part of the answer to a tunnelled bootloader IN request.
/// Payload: {status u8 (1 OK), part index, part count, length u16 LE, data}.
class TunnelReply : public DefaultReplyMessage {
public:
    TunnelReply(std::uint8_t status, std::uint8_t partIndex, std::uint8_t partCount, std::vector<std::uint8_t> data)
        : status_(status), partIndex_(partIndex), partCount_(partCount), data_(std::move(data))
    {
    }
    std::uint8_t getTunnelStatus() const { return status_; }
    std::uint8_t getPartIndex() const { return partIndex_; }
    std::uint8_t getPartCount() const { return partCount_; }
    const std::uint8_t* getData() const { return data_.data(); }
    std::uint16_t getDataLength() const { return static_cast<std::uint16_t>(data_.size()); }

private:
    std::uint8_t status_;
    std::uint8_t partIndex_;
    std::uint8_t partCount_;
    std::vector<std::uint8_t> data_;
};

/// A unit's bulk parameter report (type 59): data bytes as the unit sends
/// them, the first naming the parameter (0x34: an ADC monitoring value, 53:
/// a pushed panel value) and the third carrying its value. At most 255 bytes
/// (the count is one byte); a longer payload is not decoded.
class ParameterBulkRecv : public DefaultReplyMessage {
public:
    explicit ParameterBulkRecv(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
    /// The data bytes (null when empty); `count` receives their number.
    const std::uint8_t* getData(std::uint8_t& count) const
    {
        count = static_cast<std::uint8_t>(data_.size());
        return data_.empty() ? nullptr : data_.data();
    }

private:
    std::vector<std::uint8_t> data_;
};

/// Any other reply: the header fields and the payload bytes as received
/// (without the wrapper bytes of a channel-addressed frame).
class RawReply : public DefaultReplyMessage {
public:
    RawReply(std::uint8_t channel, std::vector<std::uint8_t> payload) : channel_(channel), payload_(std::move(payload)) {}
    /// Channel of a wrapped frame, else 250.
    std::uint8_t getChannel() const { return channel_; }
    const std::vector<std::uint8_t>& getPayload() const { return payload_; }

private:
    std::uint8_t channel_;
    std::vector<std::uint8_t> payload_;
};

} // namespace JOX

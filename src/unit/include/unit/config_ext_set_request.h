#pragma once

#include <unit/default_message.h>

#include <vector>

namespace JOX {

/// A numbered set of extended configuration blocks (network and
/// communication settings of a unit): type 23, sequence drawn from the
/// process's `SimpleSeqGenerator` at construction, never channel-addressed.
///
/// Payload: {capacity, then per slot id u8, length u16, data}, then
/// 3 x capacity zero bytes; the length field is 1 + sum(6 + length). Slots
/// never pushed go out as id 0, length 0. Callers create it with the number of
/// entries they will push and push exactly that many before sending.
class ConfigExtSetRequest : public DefaultMessage {
public:
    ConfigExtSetRequest(std::uint32_t addressB, std::uint32_t addressA, std::uint8_t capacity);
    ~ConfigExtSetRequest() override;

    FramePtr serialize(std::uint32_t& size) override;

    /// Copies `length` bytes from `data` into the next free slot. Returns false
    /// and changes nothing when the request is full, or when `data` is null
    /// while `length` is not 0.
    [[nodiscard]] virtual bool push(std::uint8_t id, std::uint16_t length, const void* data);

    std::uint8_t capacity() const { return capacity_; }
    std::uint8_t count() const { return count_; }

private:
    struct Entry {
        std::uint8_t id = 0;
        std::uint16_t length = 0;
        std::vector<unsigned char> data;
    };

    MessageHeader header_;
    std::uint8_t capacity_;
    std::vector<Entry> entries_;
    std::uint8_t count_ = 0;
};

} // namespace JOX

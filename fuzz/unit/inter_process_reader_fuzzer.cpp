// The inter-process frame reader against an arbitrary byte stream from the
// peer: headers, payload lengths (huge ones included), and the payload
// decoders of every message type. The stream is served with the connector's
// rules: exactly the requested count, fewer than 4 bytes never delivered, a
// one-byte read or the end of the bytes ends the connection.
#include <unit/inter_process_base.h>
#include <unit/inter_process_message_type.h>
#include <unit/inter_process_payload.h>

#include <cstring>
#include <vector>

namespace {

class StreamClient : public JOX::InterProcessBase {
public:
    StreamClient(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    ~StreamClient() override { stop(); }

    std::uint32_t getPort() override { return 0; }

    void readAll()
    {
        char header[JOX::InterProcessHeader::Size];
        while (open_) {
            const std::uint32_t n = receive(header, sizeof header);
            if (n != 0)
                processFrame(header, n);
        }
    }

protected:
    std::uint32_t receive(char* buffer, std::uint32_t size) override
    {
        const std::size_t left = size_ - position_;
        if (size == 1 || left < size) {
            open_ = false;
            position_ = size_;
            return 0;
        }
        std::memcpy(buffer, data_ + position_, size);
        position_ += size;
        return size < 4 ? 0 : size;
    }

    void onMessage(const JOX::InterProcessHeader* header, const char* payload, std::uint32_t length) override
    {
        if ((payload == nullptr) != (length == 0) || length > MaxPayloadLength)
            __builtin_trap();
        std::vector<std::uint32_t> ids;
        bool flag = false;
        std::uint32_t key = 0, state = 0;
        switch (header->type) {
        case JOX::InterProcessMessage::UdpInfo:
            if (JOX::InterProcessPayload::decodeUdpInfo(payload, length, ids) && 4 + 4 * ids.size() != length)
                __builtin_trap();
            break;
        case JOX::InterProcessMessage::StatusAnswer:
            if (JOX::InterProcessPayload::decodeStatus(payload, length, flag) && length < 4)
                __builtin_trap();
            break;
        case JOX::InterProcessMessage::Alarm:
            if (JOX::InterProcessPayload::decodeAlarm(payload, length, key, state) && length < 8)
                __builtin_trap();
            break;
        default:
            if (length != 0)
                (void)payload[length - 1];
        }
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool open_ = true;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    StreamClient client(data, size);
    client.readAll();
    return 0;
}

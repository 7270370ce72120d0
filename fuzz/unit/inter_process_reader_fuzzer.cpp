// The inter-process frame reader against an arbitrary byte stream from the
// peer: headers, payload lengths (huge ones included), and the payload
// decoders of every message type (the stream as fuzz_support serves it).
#include <fuzz_support/inter_process_stream.h>
#include <unit/inter_process_base.h>
#include <unit/inter_process_message_type.h>
#include <unit/inter_process_payload.h>

#include <vector>

namespace {

class Decoding : public JOX::InterProcessBase {
public:
    ~Decoding() override { stop(); }

protected:
    void onMessage(const JOX::InterProcessHeader* header, const char* payload, std::uint32_t length) override
    {
        if ((payload == nullptr) != (length == 0) || length > MaxPayloadLength)
            __builtin_trap();
        std::vector<std::uint32_t> ids;
        bool flag = false;
        std::uint32_t key = 0, state = 0;
        switch (header->type) {
        case JOX::InterProcessMessage::UdpInfo: JOX::InterProcessPayload::decodeUdpInfo(payload, length, ids); break;
        case JOX::InterProcessMessage::StatusAnswer: JOX::InterProcessPayload::decodeStatus(payload, length, flag); break;
        case JOX::InterProcessMessage::Alarm: JOX::InterProcessPayload::decodeAlarm(payload, length, key, state); break;
        default:
            if (length != 0)
                (void)payload[length - 1];
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vexo::fuzz::InterProcessStream<Decoding> client(data, size);
    client.readAll();
    return 0;
}

// Answers of a unit to tunnelled IN requests, from anywhere: collecting the
// parts must never crash, never write past the caller's buffer and never
// report more bytes than were asked for.
#include "transport/dfu_connector_p.h"
#include "transport/dfu_device_p.h"
#include "transport/idfu_element_p.h"
#include "transport/idfu_sender_p.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

/// Replies taken from the fuzz input: per reply {status, index, count,
/// length, data...}; the input running out means no reply.
class ScriptedElement : public JOX::IDFUElement, public JOX::IDFUSender {
public:
    ScriptedElement(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::shared_ptr<JOX::IDFUSender> getSender() override { return nullptr; }
    std::shared_ptr<const JOX::DFUTunnelReply> request(JOX::IMessage&, std::uint32_t) override
    {
        if (size_ - at_ < 4)
            return nullptr;
        auto reply = std::make_shared<JOX::DFUTunnelReply>();
        reply->status = data_[at_];
        reply->partIndex = data_[at_ + 1];
        reply->partCount = data_[at_ + 2];
        std::size_t length = data_[at_ + 3];
        at_ += 4;
        length = std::min(length, size_ - at_);
        reply->data.assign(data_ + at_, data_ + at_ + length);
        at_ += length;
        return reply;
    }
    bool send(JOX::IMessage&) override { return true; }
    std::optional<bool> sendAndWait(JOX::IMessage&, std::uint32_t) override { return true; }
    void startApplication(std::uint32_t) override {}

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t wanted = data[0] % 64 + 1;
    auto element = std::make_shared<ScriptedElement>(data + 1, size - 1);
    JOX::DFUDevice device;
    device.kind = JOX::DFUTransportKind::Tunnel;
    device.element = element;
    device.sender = element;
    // A guard byte after the caller's buffer must stay untouched.
    std::vector<std::uint8_t> buffer(wanted + 1, 0xA5);
    const JOX::DFUResult result = JOX::DFUConnector::dfu_tunel_receive(device, 2, 0, buffer.data(), wanted, 0);
    if (result.bytes() > wanted || (!result.ok() && result.bytes() != 0) || buffer[wanted] != 0xA5)
        std::abort();
    return 0;
}

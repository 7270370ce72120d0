// A unit's answer to a read request of the network minor upgrade, from
// anywhere: decoding it and taking the read-back bytes from it must never
// crash, never write past the caller's chunk and never accept an answer
// that does not hold the bytes asked for.
#include "agents/jox_minor_upgrade_p.h"
#include <unit/minor_upgrade_read_reply.h>
#include <runtime/iunit_proxy.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {

/// Answers every request with the frame of the fuzz input, decoded.
class ScriptedProxy : public JOX::IUnitProxy {
public:
    explicit ScriptedProxy(std::shared_ptr<JOX::IReplyMessage> reply) : reply_(std::move(reply)) {}
    std::uint32_t getElementId() const override { return 300; }
    bool isValid() const override { return true; }
    bool send(JOX::IMessage&) override { return true; }
    std::shared_ptr<JOX::IReplyMessage> sendAndWait(JOX::IMessage&, std::uint32_t) override { return reply_; }
    void startApplication(std::uint32_t) override {}
    std::shared_ptr<JOX::ConnectionEntry> getConnectionEntry() const override { return nullptr; }
    bool addReplyListener(JOX::IReplyListener*, std::uint8_t) override { return false; }
    bool addTypeListener(JOX::IReplyListener*, std::uint32_t, std::uint8_t) override { return false; }
    void removeReplyListener(JOX::IReplyListener*) override {}

private:
    std::shared_ptr<JOX::IReplyMessage> reply_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes pick the chunk asked for: its index and the image
    // length; the rest is the unit's frame.
    const std::uint32_t chunkIndex = data[0] % 4;
    const std::uint32_t length = 1 + std::uint32_t{data[1]} * 2;
    const std::span<const std::uint8_t> frame(data + 2, size - 2);

    const auto reply = JOX::JOXMinorUpgradeReadReply::decode(frame);
    if (reply && reply->getBlock() != nullptr) {
        const std::size_t count = reply->getBlock()->bytes.size();
        if (count != reply->getCount() || frame.size() != JOX::JOXMinorUpgradeReadReply::FixedSize +
                                                               JOX::JOXMinorUpgradeReadReply::BlockHeaderSize + count)
            std::abort();
    }

    constexpr std::size_t chunk = 132;
    const std::size_t first = std::size_t{chunkIndex} * chunk;
    const std::size_t wanted = first < length ? std::min<std::size_t>(length - first, chunk) : 0;
    // Guard bytes after the chunk must stay untouched.
    std::vector<std::uint8_t> destination(chunk + 8, 0xA5);
    JOX::UpgradeTimings timings;
    timings.minorSends = 1;
    JOX::JOXMinorUpgrade minor(nullptr, timings);
    auto proxy = std::make_shared<ScriptedProxy>(reply);
    bool read = true;
    try {
        minor.readBackChunk(proxy, 300, destination.data(), length, chunkIndex, 4);
    } catch (const std::runtime_error&) {
        read = false;
    }
    for (std::size_t i = wanted; i < destination.size(); ++i)
        if (destination[i] != 0xA5)
            std::abort();
    if (read) {
        const JOX::MinorUpgradeReadBlock* block = reply ? reply->getBlock() : nullptr;
        if (wanted == 0 || block == nullptr || block->valid == 0 || block->bytes.size() < wanted ||
            !std::equal(destination.begin(), destination.begin() + static_cast<std::ptrdiff_t>(wanted),
                        block->bytes.begin()))
            std::abort();
    }
    return 0;
}

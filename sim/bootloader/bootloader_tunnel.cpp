/*
 * Simulates the tunnel through which firmware upgrade requests reach a bootloader model. Each
 * message is serialized and parsed again by decode(), which also logs it; send(), sendAndWait()
 * and request() then act on frames addressed to elementId_. OUT data is collected in outTransfer_
 * until its last part arrives, and IN answers are split into answerParts_ for later part requests.
 * The setters plant dropped, refused or replaced replies for the calls that follow. One mutex
 * guards all this state.
 */
#include <bootloader/bootloader_model.h>
#include <bootloader/bootloader_tunnel.h>

#include <firmware/dfu_status.h>

#include <unit/imessage.h>
#include <unit/unit_frame_parser.h>

#include <algorithm>

namespace JOX::sim {

namespace {
constexpr std::uint8_t upgradeStartType = 17;
constexpr std::uint8_t tunnelRequestType = 19;
constexpr std::uint8_t partRequestType = 20;
constexpr std::uint8_t upgradeStopType = 22;

std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    // Low byte first: 0xB0 0x04 reads as 0x04B0, which is 1200. The caller must have checked that
    // at + 1 is within the span.
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
} // namespace

// Adds to the logged Frame what only the model needs: the request's value, index and data bytes.
struct BootloaderTunnel::Decoded {
    Frame frame;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::vector<std::uint8_t> data;
};

BootloaderTunnel::BootloaderTunnel(std::shared_ptr<BootloaderModel> model, std::uint32_t elementId)
    : model_(std::move(model)), elementId_(elementId)
{
}

BootloaderTunnel::~BootloaderTunnel() = default;

std::shared_ptr<JOX::IDFUSender> BootloaderTunnel::getSender()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (withoutSender_)
        return nullptr;
    // Needs the tunnel itself to be owned by a shared_ptr; the sender returned shares that
    // ownership.
    return shared_from_this();
}

// Called with mutex_ held, because it appends to frames_. Frames that do not parse or have the
// wrong payload size are neither logged nor answered.
std::optional<BootloaderTunnel::Decoded> BootloaderTunnel::decode(JOX::IMessage& message, std::uint32_t timeoutMs)
{
    std::uint32_t size = 0;
    JOX::FramePtr frame = message.serialize(size);
    if (!frame || size == 0)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.get());
    JOX::UnitFrame unit;
    if (JOX::UnitFrameParser::parseExact(std::span<const std::uint8_t>(bytes, size), unit) != JOX::FrameStatus::Ok)
        return std::nullopt;
    Decoded decoded;
    decoded.frame.type = unit.header.type;
    decoded.frame.sequence = unit.header.sequence;
    decoded.frame.addressA = unit.header.addressA;
    decoded.frame.timeoutMs = timeoutMs;
    const std::span<const std::uint8_t> payload = unit.payload;
    if (unit.header.type == tunnelRequestType) {
        // The fixed fields take 12 bytes, four single bytes and four 16-bit values, and must be
        // there before they are read.
        if (payload.size() < 12)
            return std::nullopt;
        decoded.frame.partCount = payload[0];
        decoded.frame.partIndex = payload[1];
        decoded.frame.requestType = payload[2];
        decoded.frame.request = payload[3];
        decoded.value = le16(payload, 4);
        decoded.index = le16(payload, 6);
        decoded.frame.totalLength = le16(payload, 8);
        decoded.frame.dataLength = le16(payload, 10);
        // The data must fill the rest of the payload exactly: a dataLength of 100 needs a payload
        // of 112 bytes.
        if (payload.size() != 12u + decoded.frame.dataLength)
            return std::nullopt;
        decoded.data.assign(payload.begin() + 12, payload.end());
    } else if (unit.header.type == partRequestType) {
        if (payload.size() != 1)
            return std::nullopt;
        decoded.frame.wantedPart = payload[0];
    }
    // Logged before the callers check the address, so frames() also shows frames meant for other
    // elements.
    frames_.push_back(decoded.frame);
    return decoded;
}

// Uses up one planned drop. Callers hold mutex_ and ask only after the address check, so frames
// for other elements do not count.
bool BootloaderTunnel::takeDropped()
{
    if (dropReplies_ == 0)
        return false;
    --dropReplies_;
    return true;
}

bool BootloaderTunnel::takeRefused()
{
    if (refuseReplies_ == 0)
        return false;
    --refuseReplies_;
    return true;
}

bool BootloaderTunnel::send(JOX::IMessage& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<Decoded> decoded = decode(message, 0);
    if (!decoded || decoded->frame.addressA != elementId_)
        return false;
    // Without a wait there is no reply to report, so the model's answer is ignored and planned
    // drops or refusals are left untouched. Only transfers that fit into one part reach the model
    // this way.
    if (decoded->frame.type == tunnelRequestType && decoded->frame.requestType == JOX::DFURequest::RequestTypeOut &&
        decoded->frame.partCount == 1) {
        model_->controlTransfer(JOX::DFURequest::RequestTypeOut, decoded->frame.request, decoded->value,
                                decoded->index, decoded->data, 0);
    }
    return true;
}

std::optional<bool> BootloaderTunnel::sendAndWait(JOX::IMessage& message, std::uint32_t timeoutMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<Decoded> decoded = decode(message, timeoutMs);
    // An empty result means no reply at all, whereas false is a reply that refuses. A dropped
    // frame stores none of its data, so the sender can repeat the same part.
    if (!decoded || decoded->frame.addressA != elementId_ || takeDropped())
        return std::nullopt;
    if (takeRefused())
        return false;
    const Frame& frame = decoded->frame;
    if (frame.type == upgradeStartType)
        return upgradeStartReply_;
    if (frame.type != tunnelRequestType || frame.requestType != JOX::DFURequest::RequestTypeOut)
        return false;

    // Part 0 starts a new transfer and discards whatever an unfinished one left behind.
    if (frame.partIndex == 0)
        outTransfer_.clear();
    // Parts must come in order and be full except for the last: part 2 is taken only when exactly
    // 2400 bytes have been collected.
    if (frame.partIndex >= frame.partCount || outTransfer_.size() != std::size_t{frame.partIndex} * 1200)
        return false;
    outTransfer_.insert(outTransfer_.end(), decoded->data.begin(), decoded->data.end());
    // Parts before the last are acknowledged here; the model sees the transfer only once it is
    // complete.
    if (frame.partIndex + 1 < frame.partCount)
        return true;
    if (outTransfer_.size() != frame.totalLength)
        return false;
    const BootloaderReply reply = model_->controlTransfer(JOX::DFURequest::RequestTypeOut, frame.request,
                                                          decoded->value, decoded->index, outTransfer_, 0);
    outTransfer_.clear();
    if (reply.outcome == BootloaderReply::Outcome::NoAnswer)
        return std::nullopt;
    return reply.outcome == BootloaderReply::Outcome::Ack;
}

std::shared_ptr<const JOX::DFUTunnelReply> BootloaderTunnel::request(JOX::IMessage& message, std::uint32_t timeoutMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<Decoded> decoded = decode(message, timeoutMs);
    if (!decoded || decoded->frame.addressA != elementId_ || takeDropped())
        return nullptr;
    auto reply = std::make_shared<JOX::DFUTunnelReply>();
    // A refusal is the default reply, whose status is not set to 1, while a null pointer stands
    // for no reply.
    if (takeRefused())
        return reply;
    const Frame& frame = decoded->frame;

    if (frame.type == partRequestType) {
        // Counts part requests only, in addition to the planned drops that takeDropped() has
        // already applied to both kinds of frame.
        if (dropPartReplies_ > 0) {
            --dropPartReplies_;
            return nullptr;
        }
        if (frame.wantedPart >= answerParts_.size())
            return nullptr;
        reply->status = 1;
        reply->data = answerParts_[frame.wantedPart];
        reply->partIndex = frame.wantedPart;
        reply->partCount = static_cast<std::uint8_t>(answerParts_.size());
        return reply;
    }
    if (frame.type != tunnelRequestType || frame.requestType != JOX::DFURequest::RequestTypeIn)
        return reply;

    // A new IN request makes the parts of the previous answer unavailable, also when the override
    // or a failed transfer leaves nothing to replace them.
    answerParts_.clear();
    if (inOverride_) {
        *reply = *inOverride_;
        inOverride_.reset();
        return reply;
    }
    BootloaderReply answer = model_->controlTransfer(JOX::DFURequest::RequestTypeIn, frame.request, decoded->value,
                                                     decoded->index, {}, frame.totalLength);
    if (answer.outcome == BootloaderReply::Outcome::NoAnswer)
        return nullptr;
    if (answer.outcome == BootloaderReply::Outcome::Stall)
        return reply;
    // With a part size of 100, an answer of 250 bytes gives parts of 100, 100 and 50. The step is
    // never 0, because setAnswerPartSize() raises it to at least 1.
    for (std::size_t at = 0; at < answer.data.size(); at += answerPartSize_) {
        const std::size_t end = std::min(answer.data.size(), at + answerPartSize_);
        answerParts_.emplace_back(answer.data.begin() + static_cast<std::ptrdiff_t>(at),
                                  answer.data.begin() + static_cast<std::ptrdiff_t>(end));
    }
    // An empty answer still counts as one part, so answerParts_[0] below exists.
    if (answerParts_.empty())
        answerParts_.emplace_back();
    reply->status = 1;
    reply->data = answerParts_[0];
    reply->partIndex = 0;
    reply->partCount = static_cast<std::uint8_t>(std::min<std::size_t>(answerParts_.size(), 255));
    return reply;
}

void BootloaderTunnel::startApplication(std::uint32_t elementId)
{
    {
        // The lock covers only the log entry and ends before the model is called, unlike the
        // control transfers, which run with it held.
        std::lock_guard<std::mutex> lock(mutex_);
        started_.push_back(elementId);
    }
    if (elementId == elementId_)
        model_->startApplication();
}

std::vector<BootloaderTunnel::Frame> BootloaderTunnel::frames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

std::vector<std::uint32_t> BootloaderTunnel::startedElements() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

void BootloaderTunnel::dropReplies(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    dropReplies_ = count;
}

void BootloaderTunnel::dropPartReplies(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    dropPartReplies_ = count;
}

void BootloaderTunnel::refuseReplies(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    refuseReplies_ = count;
}

void BootloaderTunnel::setUpgradeStartReply(std::optional<bool> status)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // No value makes an upgrade start go unanswered; true or false is returned as the reply.
    upgradeStartReply_ = status;
}

void BootloaderTunnel::overrideNextInReply(JOX::DFUTunnelReply reply)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Used for one IN request and then cleared; the model is not asked for that request.
    inOverride_ = std::move(reply);
}

void BootloaderTunnel::setAnswerPartSize(std::size_t size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answerPartSize_ = std::max<std::size_t>(1, size);
}

void BootloaderTunnel::setWithoutSender(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    withoutSender_ = on;
}

} // namespace JOX::sim

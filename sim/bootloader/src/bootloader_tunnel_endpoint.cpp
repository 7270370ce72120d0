/*
 * Carries DFU requests that arrive in unit frames to a bootloader model and shapes its replies
 * into answers. Frames are first decoded and checked, then handled by type. An OUT request gathers
 * in outTransfer_ over several frames and reaches the model as one transfer with its last part. An
 * IN request reaches the model at once; its reply is cut into answerParts_, the first part is
 * returned and the others wait for part requests. Both buffers live between calls, so frame order
 * matters, and a start or stop frame empties them.
 */
#include <sim_bootloader/bootloader_model.h>
#include <sim_bootloader/bootloader_tunnel_endpoint.h>

#include <dfu_protocol/dfu_status.h>

#include <unit/unit_frame_parser.h>

#include <algorithm>

namespace JOX::sim {

namespace {

// The model's own reading of a type-19 payload (see the class comment).
constexpr std::size_t requestHeaderSize = 12;

// Reads the low byte first, so 0x34 0x12 gives 0x1234. It does no bounds check: the caller must
// ensure that at + 1 lies inside the span.
std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

} // namespace

BootloaderTunnelEndpoint::Answer BootloaderTunnelEndpoint::Answer::acknowledge(bool done)
{
    Answer answer;
    answer.kind = Kind::Flag;
    answer.flag = done;
    return answer;
}

// Status 0 marks the failure; part 0 of 1 without data keeps the shape of an ordinary part answer.
BootloaderTunnelEndpoint::Answer BootloaderTunnelEndpoint::Answer::failedPart()
{
    Answer answer;
    answer.kind = Kind::Part;
    answer.status = 0;
    answer.partIndex = 0;
    answer.partCount = 1;
    return answer;
}

bool BootloaderTunnelEndpoint::isTunnelType(std::uint8_t type)
{
    return type == UpgradeStartType || type == RequestType || type == PartRequestType || type == UpgradeStopType;
}

std::optional<BootloaderTunnelEndpoint::Frame> BootloaderTunnelEndpoint::decode(std::span<const std::uint8_t> bytes)
{
    JOX::UnitFrame unit;
    if (JOX::UnitFrameParser::parseExact(bytes, unit) != JOX::FrameStatus::Ok)
        return std::nullopt;
    return decode(unit);
}

std::optional<BootloaderTunnelEndpoint::Frame> BootloaderTunnelEndpoint::decode(const JOX::UnitFrame& unit)
{
    if (unit.channel != JOX::MessageFrame::NoChannel || !isTunnelType(unit.type))
        return std::nullopt;
    Frame frame;
    frame.type = unit.type;
    frame.sequence = unit.header.sequence;
    frame.addressA = unit.header.addressA;
    const std::span<const std::uint8_t> payload = unit.payload;
    if (frame.type == RequestType) {
        // Must precede the reads below, the last of which takes bytes 10 and 11 of the header.
        if (payload.size() < requestHeaderSize)
            return std::nullopt;
        frame.partCount = payload[0];
        frame.partIndex = payload[1];
        frame.requestType = payload[2];
        frame.request = payload[3];
        frame.value = le16(payload, 4);
        frame.index = le16(payload, 6);
        frame.totalLength = le16(payload, 8);
        frame.dataLength = le16(payload, 10);
        // The length must match exactly: a dataLength of 5 needs a payload of 17 bytes, and both
        // 16 and 18 are refused.
        if (payload.size() != requestHeaderSize + frame.dataLength)
            return std::nullopt;
        frame.data.assign(payload.begin() + requestHeaderSize, payload.end());
    } else if (frame.type == PartRequestType) {
        if (payload.size() != 1)
            return std::nullopt;
        frame.wantedPart = payload[0];
    }
    return frame;
}

BootloaderTunnelEndpoint::BootloaderTunnelEndpoint(std::shared_ptr<BootloaderModel> model) : model_(std::move(model))
{
}

BootloaderTunnelEndpoint::~BootloaderTunnelEndpoint() = default;

void BootloaderTunnelEndpoint::reset()
{
    outTransfer_.clear();
    answerParts_.clear();
}

// The lower bound of 1 matters: with a size of 0 the loop that cuts a reply would never advance.
// Parts already cut keep their size.
void BootloaderTunnelEndpoint::setAnswerPartSize(std::size_t size)
{
    answerPartSize_ = std::clamp<std::size_t>(size, 1, MaxPartSize);
}

BootloaderTunnelEndpoint::Answer BootloaderTunnelEndpoint::handle(const Frame& frame)
{
    switch (frame.type) {
    case UpgradeStartType:
    case UpgradeStopType:
        reset();
        return Answer::acknowledge(true);
    case RequestType:
        return handleRequest(frame);
    case PartRequestType: {
        // Also refuses every index while no reply is stored. Parts stay stored after being sent,
        // so the same one can be asked for again.
        if (frame.wantedPart >= answerParts_.size())
            return Answer::failedPart();
        Answer answer;
        answer.kind = Answer::Kind::Part;
        answer.status = 1;
        answer.partIndex = frame.wantedPart;
        answer.partCount = static_cast<std::uint8_t>(answerParts_.size());
        answer.data = answerParts_[frame.wantedPart];
        return answer;
    }
    default:
        return Answer::acknowledge(false);
    }
}

BootloaderTunnelEndpoint::Answer BootloaderTunnelEndpoint::handleRequest(const Frame& frame)
{
    if (frame.requestType == JOX::DFURequest::RequestTypeOut) {
        // Part 0 begins a new transfer, whatever an unfinished one had gathered.
        if (frame.partIndex == 0)
            outTransfer_.clear();
        // Parts come in order, each but the last one full.
        if (frame.partIndex >= frame.partCount || frame.data.size() > MaxPartSize ||
            outTransfer_.size() != std::size_t{frame.partIndex} * MaxPartSize ||
            outTransfer_.size() + frame.data.size() > frame.totalLength) {
            // The bytes gathered so far must equal partIndex full parts. If part 1 comes twice,
            // the second copy finds two parts' worth instead of one and ends up here. With the
            // buffer empty, later parts fail too until a part 0 starts again.
            outTransfer_.clear();
            return Answer::acknowledge(false);
        }
        outTransfer_.insert(outTransfer_.end(), frame.data.begin(), frame.data.end());
        if (frame.partIndex + 1 < frame.partCount)
            return Answer::acknowledge(true);
        // The swap empties outTransfer_ before the model runs, so a repeated last part of a
        // multi-part transfer is refused rather than carried out twice.
        std::vector<std::uint8_t> whole;
        whole.swap(outTransfer_);
        if (whole.size() != frame.totalLength)
            return Answer::acknowledge(false);
        // Sampled before the transfer so that the answer reports a start only for the request that
        // caused it, not for later ones.
        const bool wasStarted = model_->applicationStarted();
        const BootloaderReply reply = model_->controlTransfer(JOX::DFURequest::RequestTypeOut, frame.request,
                                                              frame.value, frame.index, whole, 0);
        if (reply.outcome == BootloaderReply::Outcome::NoAnswer)
            return Answer::none();
        Answer answer = Answer::acknowledge(reply.outcome == BootloaderReply::Outcome::Ack);
        answer.applicationStarted = !wasStarted && model_->applicationStarted();
        return answer;
    }
    if (frame.requestType != JOX::DFURequest::RequestTypeIn)
        return Answer::acknowledge(false);

    // Cleared before the model is asked, so that after a stall or a missing answer no part of an
    // earlier reply can be fetched.
    answerParts_.clear();
    // For an IN request totalLength is the number of bytes asked for, and the frame's own data is
    // not used.
    BootloaderReply reply = model_->controlTransfer(JOX::DFURequest::RequestTypeIn, frame.request, frame.value,
                                                    frame.index, {}, frame.totalLength);
    if (reply.outcome == BootloaderReply::Outcome::NoAnswer)
        return Answer::none();
    if (reply.outcome == BootloaderReply::Outcome::Stall)
        return Answer::failedPart();
    // A reply of 10 bytes with a part size of 4 becomes parts of 4, 4 and 2 bytes.
    for (std::size_t at = 0; at < reply.data.size(); at += answerPartSize_) {
        const std::size_t end = std::min(reply.data.size(), at + answerPartSize_);
        answerParts_.emplace_back(reply.data.begin() + static_cast<std::ptrdiff_t>(at),
                                  reply.data.begin() + static_cast<std::ptrdiff_t>(end));
    }
    // An empty reply is still a success: one empty part makes the count 1 and keeps the access to
    // answerParts_[0] below valid.
    if (answerParts_.empty())
        answerParts_.emplace_back();
    // The part count is one byte; only a small test part size can need more.
    if (answerParts_.size() > 255)
        answerParts_.resize(255);
    Answer answer;
    answer.kind = Answer::Kind::Part;
    answer.status = 1;
    answer.partIndex = 0;
    // The limit of 255 keeps this cast exact; 256 would turn into 0.
    answer.partCount = static_cast<std::uint8_t>(answerParts_.size());
    answer.data = answerParts_[0];
    return answer;
}

} // namespace JOX::sim

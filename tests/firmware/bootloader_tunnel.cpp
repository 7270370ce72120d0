/*
 * Plays the unit's end of the link: a message is serialized, decoded, logged in frames_ and, if it
 * is addressed to this unit, handed to the endpoint, whose answer is translated into what the
 * library's interface returns. send, sendAndWait and request share this road and differ in how
 * they report the outcome. The faults a test has set up are applied between decoding and the
 * endpoint, so a dropped or refused frame does not change the model. One mutex guards the log, the
 * fault settings and the endpoint; it is not recursive, so the private helpers expect the caller
 * to hold it.
 */
#include "bootloader_tunnel.h"

#include <sim_bootloader/bootloader_model.h>

#include <dfu_protocol/dfu_status.h>

#include <unit/imessage.h>
#include <unit/unit_frame_parser.h>

namespace JOX::sim {

using Endpoint = BootloaderTunnelEndpoint;

// The copy into model_ has to come before the move into endpoint_. Members are initialized in the
// order of their declaration, and model_ is declared first.
BootloaderTunnel::BootloaderTunnel(std::shared_ptr<BootloaderModel> model, std::uint32_t elementId)
    : model_(model), elementId_(elementId), endpoint_(std::move(model))
{
}

BootloaderTunnel::~BootloaderTunnel() = default;

std::shared_ptr<JOX::IDFUSender> BootloaderTunnel::getSender()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (withoutSender_)
        return nullptr;
    // The element is its own sender. This needs an object already owned by a shared_ptr; otherwise
    // shared_from_this throws std::bad_weak_ptr.
    return shared_from_this();
}

// Logs the message and returns it only if it is a tunnel frame. The log entry is made before the
// callers compare the address, so frames() also shows frames meant for another element. The
// time-out is only recorded, not waited for.
std::optional<Endpoint::Frame> BootloaderTunnel::decode(JOX::IMessage& message, std::uint32_t timeoutMs)
{
    std::uint32_t size = 0;
    JOX::FramePtr bytes = message.serialize(size);
    if (!bytes || size == 0)
        return std::nullopt;
    // The view borrows the buffer held by bytes, so bytes has to stay in scope until both parsers
    // are done.
    const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.get()), size);
    std::optional<Endpoint::Frame> decoded = Endpoint::decode(view);
    Frame record;
    if (decoded) {
        record.type = decoded->type;
        record.sequence = decoded->sequence;
        record.addressA = decoded->addressA;
        record.partCount = decoded->partCount;
        record.partIndex = decoded->partIndex;
        record.requestType = decoded->requestType;
        record.request = decoded->request;
        record.totalLength = decoded->totalLength;
        record.dataLength = decoded->dataLength;
        record.wantedPart = decoded->wantedPart;
    } else {
        // Not a tunnel frame: noted as received, never carried out.
        JOX::UnitFrame unit;
        if (JOX::UnitFrameParser::parseExact(view, unit) != JOX::FrameStatus::Ok)
            return std::nullopt;
        record.type = unit.type;
        record.sequence = unit.header.sequence;
        record.addressA = unit.header.addressA;
    }
    record.timeoutMs = timeoutMs;
    frames_.push_back(record);
    return decoded;
}

// Uses up one pending drop per call: after dropReplies(2) it answers true twice, then false.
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
    const std::optional<Endpoint::Frame> frame = decode(message, 0);
    // A frame for another element is logged but not carried out. Drops and refusals are not
    // consulted here, so a plain send uses none of them up.
    if (!frame || frame->addressA != elementId_)
        return false;
    // The unit carries the frame out all the same; nobody waits for its answer.
    (void)endpoint_.handle(*frame);
    return true;
}

std::optional<bool> BootloaderTunnel::sendAndWait(JOX::IMessage& message, std::uint32_t timeoutMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::optional<Endpoint::Frame> frame = decode(message, timeoutMs);
    // The order of the conditions matters: takeDropped runs last, so an unreadable frame or one
    // for another element does not use up a drop.
    if (!frame || frame->addressA != elementId_ || takeDropped())
        return std::nullopt;
    if (takeRefused())
        return false;
    // Only a scripted true reaches the endpoint. With false or no value the caller gets that reply
    // and the model does not see the upgrade start.
    if (frame->type == Endpoint::UpgradeStartType) {
        // The scripted reply stands for the unit's answer.
        if (upgradeStartReply_.value_or(false))
            (void)endpoint_.handle(*frame);
        return upgradeStartReply_;
    }
    const Endpoint::Answer answer = endpoint_.handle(*frame);
    switch (answer.kind) {
    case Endpoint::Answer::Kind::None:
        return std::nullopt;
    case Endpoint::Answer::Kind::Part:
        // Status 1 is the one value that counts as carried out.
        return answer.status == 1;
    case Endpoint::Answer::Kind::Flag:
        break;
    }
    return answer.flag;
}

std::shared_ptr<const JOX::DFUTunnelReply> BootloaderTunnel::request(JOX::IMessage& message, std::uint32_t timeoutMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::optional<Endpoint::Frame> frame = decode(message, timeoutMs);
    if (!frame || frame->addressA != elementId_ || takeDropped())
        return nullptr;
    auto reply = std::make_shared<JOX::DFUTunnelReply>();
    // The refused request gets the reply as constructed, without the endpoint being asked.
    if (takeRefused())
        return reply;
    // Checked by frame type, so the first request of a transfer passes and only the fetching of
    // further answer parts fails.
    if (frame->type == Endpoint::PartRequestType && dropPartReplies_ > 0) {
        --dropPartReplies_;
        return nullptr;
    }
    if (frame->type == Endpoint::RequestType && frame->requestType == JOX::DFURequest::RequestTypeIn && inOverride_) {
        // The endpoint is not asked for this request; resetting it keeps an earlier answer from
        // supplying further parts to the replaced one.
        endpoint_.reset();
        *reply = *inOverride_;
        // Makes the override work once; without this the next IN request would get it too.
        inOverride_.reset();
        return reply;
    }
    const Endpoint::Answer answer = endpoint_.handle(*frame);
    switch (answer.kind) {
    case Endpoint::Answer::Kind::None:
        return nullptr;
    case Endpoint::Answer::Kind::Part:
        reply->status = answer.status;
        reply->data = answer.data;
        reply->partIndex = answer.partIndex;
        reply->partCount = answer.partCount;
        return reply;
    case Endpoint::Answer::Kind::Flag:
        break;
    }
    // An acknowledgement is no part: the request failed, as the runtime
    // reports it.
    reply->partCount = 1;
    return reply;
}

void BootloaderTunnel::startApplication(std::uint32_t elementId)
{
    {
        // The lock covers the list alone and is released before the model is called. An ID of
        // another element is recorded but starts nothing.
        std::lock_guard<std::mutex> lock(mutex_);
        started_.push_back(elementId);
    }
    if (elementId == elementId_)
        model_->startApplication();
}

std::vector<BootloaderTunnel::Frame> BootloaderTunnel::frames() const
{
    // The caller gets a copy made under the lock, so it can read the list while the library goes
    // on sending.
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

std::vector<BootloaderTunnel::Frame> BootloaderTunnel::frames(std::uint8_t type) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Frame> result;
    for (const Frame& frame : frames_)
        if (frame.type == type)
            result.push_back(frame);
    return result;
}

std::vector<std::uint32_t> BootloaderTunnel::startedElements() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

void BootloaderTunnel::dropReplies(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Sets the number and does not add to it, so a call with 0 cancels drops still pending.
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
    // Stays in force until it is set again, unlike the counted faults and the IN override.
    upgradeStartReply_ = status;
}

void BootloaderTunnel::overrideNextInReply(JOX::DFUTunnelReply reply)
{
    std::lock_guard<std::mutex> lock(mutex_);
    inOverride_ = std::move(reply);
}

void BootloaderTunnel::setAnswerPartSize(std::size_t size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    endpoint_.setAnswerPartSize(size);
}

void BootloaderTunnel::setWithoutSender(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    withoutSender_ = on;
}

} // namespace JOX::sim

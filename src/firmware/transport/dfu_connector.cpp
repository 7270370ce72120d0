/*
 * Carries DFU class requests to a bootloader, either as USB control transfers or as frames
 * tunnelled through the unit's link. The request functions check their arguments, choose wValue
 * and call dfu_transfer_out or dfu_transfer_in, which branch on the device's kind. On the tunnel
 * an OUT request is cut into parts sent one after another, and an IN answer is collected part by
 * part into the caller's buffer. Failures come back as a DFUResult. The state kept between calls
 * is the block counter that downloads and uploads share.
 */
#include "transport/dfu_connector_p.h"
#include "transport/dfu_device_p.h"
#include "transport/idfu_control_transfer_p.h"
#include "transport/idfu_element_p.h"
#include "transport/idfu_sender_p.h"

#include "log_p.h"
#include "transport/tunnel_frames_p.h"

#include <core/jox_config_manager.h>
#include <unit/default_send_msg.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>

namespace JOX {

namespace {

// Shared by DNLOAD and UPLOAD; wraps at 65536.
std::atomic<std::uint16_t> blockCounter{0};

// Returns the value from before the increment, so the first transfer carries 0 and the one after
// 65535 carries 0 again. Relaxed order is enough because no other data is published through the
// counter.
std::uint16_t takeBlockNumber()
{
    return blockCounter.fetch_add(1, std::memory_order_relaxed);
}

/// Whether the runtime no longer lists the unit: retries of a request it
/// did not answer would each wait out their time-out for nothing.
bool unitGone(const DFUDevice& device)
{
    // A device without a sender counts as not gone, so the caller's loop runs on to its attempt
    // limit.
    if (!device.sender || !device.sender->unitGone())
        return false;
    JOX_LOG(LogLevel::Error, "Unit " << device.elementId << " is gone: the request is not tried again.");
    return true;
}

// An explicit time-out wins; 0 selects a default from the device's timings, where one MCU type has
// its own value. mcuType must therefore be set before the request.
std::uint32_t tunnelTimeout(const DFUDevice& device, std::uint32_t timeoutMs)
{
    if (timeoutMs != 0)
        return timeoutMs;
    return device.mcuType == McuType::Stm32H7S7L8H6H ? device.timings.tunnelReplyFastMs : device.timings.tunnelReplyMs;
}

} // namespace

// Only peeks: the number is not reserved, so a transfer started in the meantime takes it.
std::uint16_t DFUConnector::nextBlockNumber()
{
    return blockCounter.load(std::memory_order_relaxed);
}

const char* dfuFailureText(DFUFailure failure)
{
    // Without a default branch, compilers can warn about an enumerator that has no text; the
    // return after the switch covers values outside the enum.
    switch (failure) {
    case DFUFailure::None: return "no failure";
    case DFUFailure::BadArguments: return "bad arguments";
    case DFUFailure::NoRoad: return "no road to the unit";
    case DFUFailure::Transfer: return "USB transfer failed";
    case DFUFailure::NoReply: return "no reply";
    case DFUFailure::Refused: return "refused by the unit";
    case DFUFailure::BadAnswer: return "bad answer";
    }
    return "unknown failure";
}

namespace {

/// A USB control transfer's result: bytes, or libusb's negative code.
DFUResult usbResult(int result)
{
    // Zero counts as success, since a request without a data stage moves no bytes.
    return result >= 0 ? DFUResult::transferred(static_cast<std::size_t>(result)) : DFUResult::usbFailed(result);
}

} // namespace

DFUResult DFUConnector::dfu_download(DFUDevice& device, std::size_t length, const std::uint8_t* data, bool waitReply,
                                     std::uint32_t timeoutMs)
{
    JOX_LOG(LogLevel::Trace, "JOX::DFUConnector::dfu_download");
    // Length and pointer must agree: both set, or both empty for the zero-length request. The
    // check comes before a block number is taken, so a rejected call leaves the counter unchanged.
    if ((length > 0 && data == nullptr) || (length == 0 && data != nullptr)) {
        JOX_LOG(LogLevel::Error, "WRONG ARGUMENTs!");
        return DFUResult::failed(DFUFailure::BadArguments);
    }
    // The number is used up even when the transfer fails, so calling again sends the data under a
    // new one. Retries inside the tunnel keep the same number.
    const std::uint16_t block = takeBlockNumber();
    const DFUResult result = dfu_transfer_out(device, DFURequest::Download, block, data, length, waitReply, timeoutMs);
    JOX_LOG(LogLevel::Debug, "DFU TRANSFER OUT size: " << length << ", RESULT: " << result);
    return result;
}

DFUResult DFUConnector::dfu_upload(DFUDevice& device, std::size_t length, std::uint8_t* data)
{
    JOX_LOG(LogLevel::Trace, "JOX::DFUConnector::dfu_upload");
    if (length == 0 || data == nullptr) {
        JOX_LOG(LogLevel::Error, "WRONG ARGUMENTs!");
        return DFUResult::failed(DFUFailure::BadArguments);
    }
    const std::uint16_t block = takeBlockNumber();
    // The 0 selects the tunnel's default time-out; the USB road takes its time-out from the
    // device's timings whatever is passed.
    const DFUResult result = dfu_transfer_in(device, DFURequest::Upload, block, data, length, 0);
    JOX_LOG(LogLevel::Debug, "DFU TRANSFER IN: " << length << ", RESULT: " << result);
    return result;
}

DFUResult DFUConnector::dfu_get_status(DFUDevice& device, DFUStatus& status, std::uint32_t timeoutMs)
{
    JOX_LOG(LogLevel::Trace, "JOX::DFUConnector::dfu_get_status");
    // Reset first, so that a caller who reuses the struct does not read an earlier answer after a
    // failure.
    status = DFUStatus{};
    std::uint8_t answer[6] = {};
    const DFUResult result = dfu_transfer_in(device, DFURequest::GetStatus, 0, answer, sizeof answer, timeoutMs);
    JOX_LOG(LogLevel::Debug, "DFU RESULT: " << result);
    if (result.moved(sizeof answer)) {
        // Bytes 1 to 3, the poll time-out in a DFU status answer, are not copied into the status.
        status.bStatus = answer[0];
        status.bState = answer[4];
        status.iString = answer[5];
        JOX_LOG(LogLevel::Debug, "DFU STATUS: " << static_cast<int>(status.bStatus));
        JOX_LOG(LogLevel::Debug, "DFU STATE: " << static_cast<int>(status.bState));
        return result;
    }
    // A failed transfer keeps its own reason; a successful one with the wrong count goes on to
    // become BadAnswer. An answer of 4 bytes is logged first, an empty one is not.
    if (!result.ok())
        return result;
    if (result.bytes() > 0)
        JOX_LOG(LogLevel::Error, "DFU ERROR: " << result.bytes());
    return DFUResult::failed(DFUFailure::BadAnswer);
}

DFUResult DFUConnector::dfu_clear_status(DFUDevice& device)
{
    JOX_LOG(LogLevel::Trace, "JOX::DFUConnector::dfu_clear_status");
    // There is no data stage, so the tunnel sends one empty part, and success means 0 bytes. On
    // the tunnel the unit has to acknowledge it.
    const DFUResult result = dfu_transfer_out(device, DFURequest::ClearStatus, 0, nullptr, 0, true, 0);
    JOX_LOG(LogLevel::Debug, "DFU RESULT: " << result);
    return result;
}

DFUResult DFUConnector::dfu_transfer_out(DFUDevice& device, std::uint8_t request, std::uint16_t value,
                                         const std::uint8_t* data, std::size_t length, bool waitReply,
                                         std::uint32_t timeoutMs)
{
    JOX_LOG(LogLevel::Debug, "dfu_transfer_out");
    // The kind is a plain integer, so the default branch is what catches values that name neither
    // road.
    switch (device.kind) {
    case DFUTransportKind::Usb:
        if (!device.usb)
            return DFUResult::failed(DFUFailure::NoRoad);
        // libusb takes a mutable buffer for both directions; an OUT transfer
        // only reads it.
        return usbResult(device.usb->controlTransfer(DFURequest::RequestTypeOut, request, value, device.interfaceNumber,
                                                     const_cast<std::uint8_t*>(data),
                                                     static_cast<std::uint16_t>(length),
                                                     device.timings.usbTransferTimeoutMs));
    case DFUTransportKind::Tunnel:
        return dfu_tunel_send(device, request, value, data, length, waitReply, timeoutMs);
    default:
        return DFUResult::failed(DFUFailure::NoRoad);
    }
}

DFUResult DFUConnector::dfu_transfer_in(DFUDevice& device, std::uint8_t request, std::uint16_t value,
                                        std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs)
{
    JOX_TRACE_SCOPE("JOX::DFUConnector::dfu_transfer_in", LogLevel::Trace);
    switch (device.kind) {
    case DFUTransportKind::Usb:
        if (!device.usb)
            return DFUResult::failed(DFUFailure::NoRoad);
        // A shorter answer than asked for is still a success, with the smaller count;
        // dfu_get_status uses moved() to tell the two apart.
        return usbResult(device.usb->controlTransfer(DFURequest::RequestTypeIn, request, value, device.interfaceNumber,
                                                     data, static_cast<std::uint16_t>(length),
                                                     device.timings.usbTransferTimeoutMs));
    case DFUTransportKind::Tunnel:
        return dfu_tunel_receive(device, request, value, data, length, timeoutMs);
    default:
        return DFUResult::failed(DFUFailure::NoRoad);
    }
}

namespace {

/// One part of a tunnelled OUT transfer, acknowledged when `waitReply`.
DFUResult sendTunnelPart(DFUDevice& device, const detail::TunnelRequest& part, std::size_t index, std::size_t parts,
                         bool waitReply, std::uint32_t timeoutMs)
{
    std::uint8_t sequence = 0;
    // Built once, so every attempt below resends the same message with the same sequence number.
    std::unique_ptr<DefaultSendMsg> message = detail::buildTunnelRequest(part, sequence);
    if (!message)
        return DFUResult::failed(DFUFailure::BadArguments);
    // Without waiting, success means only that the sender accepted the message. There is no retry,
    // and whether the unit carried it out stays unknown.
    if (!waitReply) {
        if (device.sender->send(*message))
            return DFUResult::transferred(part.fields.dataLength);
        JOX_LOG(LogLevel::Error, "Part " << index + 1 << " of " << parts << " could not be sent.");
        return DFUResult::failed(DFUFailure::NoRoad);
    }
    const std::uint32_t timeout = tunnelTimeout(device, timeoutMs);
    std::optional<bool> reply;
    // Only silence is retried: any reply, good or bad, ends the loop. With a time-out of 1000 ms,
    // a listed but silent unit can hold the thread for about 6 seconds per part.
    for (int attempt = 1; attempt <= DFUConnector::TunnelAttempts; ++attempt) {
        reply = device.sender->sendAndWait(*message, timeout);
        if (reply)
            break;
        JOX_LOG(LogLevel::Info, "Reply NOT received, SEQ=" << static_cast<int>(sequence) << " attempt=" << attempt
                                                           << "/" << DFUConnector::TunnelAttempts << ", continue....");
        // Asked only after a missed reply, so a unit that is already gone still costs one attempt.
        if (unitGone(device))
            break;
    }
    if (!reply) {
        JOX_LOG(LogLevel::Error, "Reply NOT received even with re-trying...");
        return DFUResult::failed(DFUFailure::NoReply);
    }
    // The optional has two levels: empty means that no reply came, false that the unit answered
    // and refused.
    if (!*reply) {
        JOX_LOG(LogLevel::Info, "Reply received, FAILURE marked by remote endpoint!");
        return DFUResult::failed(DFUFailure::Refused);
    }
    JOX_LOG(LogLevel::Trace, "Sending success...");
    return DFUResult::transferred(part.fields.dataLength);
}

} // namespace

DFUResult DFUConnector::dfu_tunel_send(DFUDevice& device, std::uint8_t request, std::uint16_t value,
                                       const std::uint8_t* data, std::size_t length, bool waitReply,
                                       std::uint32_t timeoutMs)
{
    JOX_TRACE_SCOPE("dfu_tunel_send: " + std::to_string(length), LogLevel::Debug);
    if (!device.sender) {
        JOX_LOG(LogLevel::Error, "PROXY is NULL!");
        return DFUResult::failed(DFUFailure::NoRoad);
    }
    // Rounds up, while a length of 0 still needs one part to carry the request. With parts of 1200
    // bytes, 1201 bytes give (1201 + 1199) / 1200 = 2 parts.
    const std::size_t parts = length == 0 ? 1 : (length + TunnelPartSize - 1) / TunnelPartSize;
    // At 1200 bytes per part the length limit is reached first, as 65535 bytes make 55 parts. The
    // count check matters if the part size shrinks, because partCount is a single byte.
    if (length > 0xFFFF || parts > 255) {
        // Neither the total length field nor the part count could describe it.
        JOX_LOG(LogLevel::Error, "Something went wrong during parts calculation, this upgrade can fall!");
        return DFUResult::failed(DFUFailure::BadArguments);
    }
    // dfu_download refuses this already, but dfu_transfer_out can also be called directly.
    if (length > 0 && data == nullptr)
        return DFUResult::failed(DFUFailure::BadArguments);

    // Parts go out in index order. With waitReply each one is acknowledged before the next is
    // sent.
    for (std::size_t index = 0; index < parts; ++index) {
        const std::size_t offset = TunnelPartSize * index;
        // The last part takes the remainder: 2500 bytes go as 1200, 1200 and 100, from offsets 0,
        // 1200 and 2400.
        const std::size_t n = length == 0 ? 0 : std::min(TunnelPartSize, length - offset);
        detail::TunnelRequest part;
        part.elementId = device.elementId;
        part.fields.partCount = static_cast<std::uint8_t>(parts);
        part.fields.partIndex = static_cast<std::uint8_t>(index);
        part.fields.requestType = DFURequest::RequestTypeOut;
        part.fields.request = request;
        part.fields.value = value;
        part.fields.index = device.interfaceNumber;
        // Every part repeats the length of the whole transfer and the same wValue; only partIndex,
        // dataLength and the data differ between parts.
        part.fields.totalLength = static_cast<std::uint16_t>(length);
        part.fields.dataLength = static_cast<std::uint16_t>(n);
        part.data = length == 0 ? nullptr : data + offset;
        // The first failed part ends the transfer with its reason. Parts sent before it are not
        // withdrawn, so the unit may hold an incomplete block.
        if (const DFUResult sent = sendTunnelPart(device, part, index, parts, waitReply, timeoutMs); !sent.ok())
            return sent;
    }
    return DFUResult::transferred(length);
}

namespace {

/// The first answer to a tunnelled IN request, asked up to
/// `TunnelAttempts` times; null when none came.
std::shared_ptr<const DFUTunnelReply> firstTunnelReply(DFUDevice& device, IMessage& message, std::uint32_t timeoutMs)
{
    const std::uint32_t timeout = tunnelTimeout(device, timeoutMs);
    std::shared_ptr<const DFUTunnelReply> reply;
    for (int attempt = 0; attempt < DFUConnector::TunnelAttempts; ++attempt) {
        // Without a sender or an element nothing is sent and the passes do not wait; the caller
        // then reports NoReply.
        if (device.sender && device.element)
            reply = device.element->request(message, timeout);
        if (reply) {
            JOX_LOG(LogLevel::Debug, "Reply received!");
            // A refusal is an answer too and is not retried: it is returned as it is, and
            // dfu_tunel_receive turns it into Refused.
            if (reply->status != 1)
                JOX_LOG(LogLevel::Error, "Status ERROR received, continueing anyway...");
            return reply;
        }
        if (unitGone(device))
            break;
        JOX_LOG(LogLevel::Info, "Reply not received, re-trying...");
    }
    JOX_LOG(LogLevel::Info, "Reply NOT received, continue....");
    return nullptr;
}

} // namespace

DFUResult DFUConnector::dfu_tunel_receive(DFUDevice& device, std::uint8_t request, std::uint16_t value,
                                          std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs)
{
    JOX_TRACE_SCOPE("dfu_tunel_receive: " + std::to_string(length), LogLevel::Debug);
    if (length > 0xFFFF || (length > 0 && data == nullptr))
        return DFUResult::failed(DFUFailure::BadArguments);

    // An IN request brings no data of its own, so one part is enough; totalLength tells the unit
    // how many bytes are wanted.
    detail::TunnelRequest ask;
    ask.elementId = device.elementId;
    ask.fields.partCount = 1;
    ask.fields.partIndex = 0;
    ask.fields.requestType = DFURequest::RequestTypeIn;
    ask.fields.request = request;
    ask.fields.value = value;
    ask.fields.index = device.interfaceNumber;
    ask.fields.totalLength = static_cast<std::uint16_t>(length);
    std::uint8_t sequence = 0;
    std::unique_ptr<DefaultSendMsg> message = detail::buildTunnelRequest(ask, sequence);
    if (!message)
        return DFUResult::failed(DFUFailure::BadArguments);
    JOX_LOG(LogLevel::Debug, "Sending message with SEQ: " << static_cast<int>(sequence));

    std::shared_ptr<const DFUTunnelReply> reply = firstTunnelReply(device, *message, timeoutMs);
    if (!reply)
        return DFUResult::failed(DFUFailure::NoReply);

    std::size_t received = 0;
    // Each pass checks one part, appends it and asks for the next. The loop ends only through a
    // return: at the last part or on a failure.
    for (unsigned expected = 0;; ++expected) {
        if (reply->status != 1)
            return DFUResult::failed(DFUFailure::Refused);
        // Data is appended without an offset, so order is essential. With 1 expected, a repeated
        // part 0 or an early part 2 is rejected.
        if (reply->partIndex != expected || reply->partCount == 0 || reply->partIndex >= reply->partCount) {
            JOX_LOG(LogLevel::Error, "Unexpected part " << static_cast<int>(reply->partIndex) << " of "
                                                        << static_cast<int>(reply->partCount) << ", expected "
                                                        << expected);
            return DFUResult::failed(DFUFailure::BadAnswer);
        }
        // Checked before copying, so nothing is written past the caller's buffer. With length 6
        // and 4 bytes received, a part of 3 bytes fails; the first 4 stay in the buffer.
        if (received + reply->data.size() > length) {
            JOX_LOG(LogLevel::Error, "Buffer Overflow!");
            return DFUResult::failed(DFUFailure::BadAnswer);
        }
        // An empty part is accepted, and skipping the copy keeps a null buffer, valid for length
        // 0, away from memcpy.
        if (!reply->data.empty())
            std::memcpy(data + received, reply->data.data(), reply->data.size());
        received += reply->data.size();
        JOX_LOG(LogLevel::Trace, "Received part : " << static_cast<int>(reply->partIndex) << " of "
                                                    << static_cast<int>(reply->partCount));
        // With a partCount of 3, index 2 is the last part. Fewer bytes than asked for still count
        // as success.
        if (reply->partIndex + 1 == reply->partCount)
            return DFUResult::transferred(received);

        // Fits a byte: this point is reached only while partIndex + 1 is below partCount, which is
        // at most 255.
        const auto wanted = static_cast<std::uint8_t>(expected + 1);
        JOX_LOG(LogLevel::Trace, "Requesting part : " << static_cast<int>(wanted));
        std::unique_ptr<DefaultSendMsg> partRequest = detail::buildPartRequest(device.elementId, wanted);
        if (!partRequest)
            return DFUResult::failed(DFUFailure::BadArguments);
        // The element is set here, since the first reply could only come through it. Unlike the
        // first request, this one is made once, and a missing part fails the whole transfer.
        reply = device.element->request(*partRequest, device.timings.tunnelPartRequestMs);
        if (!reply) {
            JOX_LOG(LogLevel::Info, "Reply NOT received, continue....");
            return DFUResult::failed(DFUFailure::NoReply);
        }
    }
}

} // namespace JOX

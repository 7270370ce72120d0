// The DFU class requests on both roads: USB control transfers and the tunnel
// through the unit's link (parts, retries, answers in parts).
#include "firmware_test_support.h"
#include "bootloader_control_transfer.h"
#include "bootloader_tunnel.h"

#include "transport/dfu_connector_p.h"
#include "transport/dfu_device_p.h"
#include "transport/idfu_control_transfer_p.h"
#include <sim_bootloader/bootloader_model.h>

#include <gtest/gtest.h>

#include <deque>

namespace {

using JOX::DFUFailure;
using JOX::DFUResult;

using JOX::DFUConnector;
using JOX::DFUDevice;
using JOX::DFUStatus;
using JOX::sim::BootloaderModel;
using JOX::sim::BootloaderTunnel;

/// Records each control transfer and answers from a script (default: all
/// bytes transferred).
class ScriptedTransfer : public JOX::IDFUControlTransfer {
public:
    // The arguments of one transfer, kept in the order of the calls so that tests can check them
    // by position.
    struct Call {
        std::uint8_t requestType;
        std::uint8_t request;
        std::uint16_t value;
        std::uint16_t index;
        std::uint16_t length;
        std::uint32_t timeoutMs;
    };
    // The result is returned as it stands, either a byte count or a USB error code. It is
    // independent of the data, so a row can script a count that does not match its bytes.
    struct Answer {
        int result;
        std::vector<std::uint8_t> data;
    };

    int controlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        std::uint8_t* data, std::uint16_t length, std::uint32_t timeoutMs) override
    {
        calls.push_back({requestType, request, value, index, length, timeoutMs});
        if (answers.empty())
            return length;
        // Copied before pop_front, since a reference to the front element would dangle once it is
        // removed.
        Answer answer = answers.front();
        answers.pop_front();
        // The length is not consulted here, so a script must keep its data within what the request
        // asks for. The status rows stay within six bytes, and an empty vector copies nothing.
        std::copy(answer.data.begin(), answer.data.end(), data);
        return answer.result;
    }

    std::vector<Call> calls;
    // Used up from the front; once it is empty, transfers report their full length and leave the
    // buffer as it was.
    std::deque<Answer> answers;
};

// Interface number 2 is picked up again by the check of each transfer's index, where a forgotten
// interface would show.
DFUDevice usbDevice(std::shared_ptr<JOX::IDFUControlTransfer> transfer)
{
    DFUDevice device;
    device.kind = JOX::DFUTransportKind::Usb;
    device.usb = std::move(transfer);
    device.interfaceNumber = 2;
    return device;
}

// Downloads and uploads draw from one running number, and an empty download uses one up as well.
// The test expects the counter to stand at 0 when it begins.
TEST(DfuUsb, BlockCounterIsSharedByDownloadAndUpload)
{
    auto transfer = std::make_shared<ScriptedTransfer>();
    DFUDevice device = usbDevice(transfer);
    const std::uint8_t command[] = {1, 2, 3};
    std::uint8_t buffer[4] = {};
    ASSERT_EQ(DFUConnector::dfu_download(device, 3, command, true, 0), DFUResult::transferred(3));
    ASSERT_EQ(DFUConnector::dfu_upload(device, 4, buffer), DFUResult::transferred(4));
    ASSERT_EQ(DFUConnector::dfu_download(device, 0, nullptr, false, 0), DFUResult::transferred(0));
    ASSERT_EQ(transfer->calls.size(), 3u);
    EXPECT_EQ(transfer->calls[0].value, 0);
    EXPECT_EQ(transfer->calls[1].value, 1);
    EXPECT_EQ(transfer->calls[2].value, 2);
    for (const auto& call : transfer->calls) {
        EXPECT_EQ(call.index, 2);
        // The downloads pass 0 as time-out and the upload has no such parameter; both end up with
        // the 22000 ms of the USB road.
        EXPECT_EQ(call.timeoutMs, 22000u);
    }
    // The top bit of the request type gives the direction: 0x21 goes to the device, 0xA1 comes
    // from it.
    EXPECT_EQ(transfer->calls[0].requestType, 0x21);
    EXPECT_EQ(transfer->calls[0].request, 1);
    EXPECT_EQ(transfer->calls[1].requestType, 0xA1);
    EXPECT_EQ(transfer->calls[1].request, 2);
    EXPECT_EQ(DFUConnector::nextBlockNumber(), 3);
}

// Length and pointer have to agree: bytes without a buffer are refused, and so is a buffer without
// bytes. An upload of nothing is refused too, whereas a download of nothing with a null pointer is
// valid, as the test above shows.
TEST(DfuUsb, WrongArgumentsSendNothing)
{
    vexo::test::FirmwareLog log;
    auto transfer = std::make_shared<ScriptedTransfer>();
    DFUDevice device = usbDevice(transfer);
    const std::uint8_t byte = 0;
    std::uint8_t buffer[2];
    EXPECT_EQ(DFUConnector::dfu_download(device, 1, nullptr, true, 0), DFUResult::failed(DFUFailure::BadArguments));
    EXPECT_EQ(DFUConnector::dfu_download(device, 0, &byte, true, 0), DFUResult::failed(DFUFailure::BadArguments));
    EXPECT_EQ(DFUConnector::dfu_upload(device, 0, buffer), DFUResult::failed(DFUFailure::BadArguments));
    EXPECT_EQ(DFUConnector::dfu_upload(device, 2, nullptr), DFUResult::failed(DFUFailure::BadArguments));
    // The arguments are checked before the road is used, so a refused call leaves no trace on the
    // bus.
    EXPECT_TRUE(transfer->calls.empty());
    EXPECT_EQ(log.count("WRONG ARGUMENTs!"), 4u);
}

struct StatusCase {
    const char* name;
    friend void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }
    ScriptedTransfer::Answer answer;
    DFUResult result;
    // For the failing rows this is a default-built status, because a failed request must not leave
    // old values behind.
    DFUStatus status;
};

class DfuGetStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(DfuGetStatus, KeepsStatusStateAndString)
{
    const StatusCase& c = GetParam();
    auto transfer = std::make_shared<ScriptedTransfer>();
    transfer->answers.push_back(c.answer);
    DFUDevice device = usbDevice(transfer);
    DFUStatus status;
    // A stale value that has to be gone afterwards, whether the request succeeds or fails.
    status.bStatus = 0x42;
    EXPECT_EQ(DFUConnector::dfu_get_status(device, status, 0), c.result);
    EXPECT_EQ(status.bStatus, c.status.bStatus);
    EXPECT_EQ(status.bState, c.status.bState);
    EXPECT_EQ(status.iString, c.status.iString);
    EXPECT_EQ(transfer->calls.at(0).length, 6);
    EXPECT_EQ(transfer->calls.at(0).request, 3);
}

// Status, state and string index come from bytes 0, 4 and 5 of the answer. Five bytes are a
// failure even though status and state would both be present, and a stall keeps its USB error code
// in the result.
INSTANTIATE_TEST_SUITE_P(
    Answers, DfuGetStatus,
    ::testing::Values(StatusCase{"Six", {6, {0x09, 1, 2, 3, 0x04, 57}}, DFUResult::transferred(6), {0x09, 0x04, 57}},
                      StatusCase{"Five", {5, {0, 0, 0, 0, 2}}, DFUResult::failed(DFUFailure::BadAnswer), {}},
                      StatusCase{"Nothing", {0, {}}, DFUResult::failed(DFUFailure::BadAnswer), {}},
                      StatusCase{"Stalled", {JOX::DFUError::Pipe, {}}, DFUResult::usbFailed(JOX::DFUError::Pipe), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DfuUsb, UnknownKindFailsEveryTransfer)
{
    auto transfer = std::make_shared<ScriptedTransfer>();
    DFUDevice device = usbDevice(transfer);
    // The USB transfer object stays in place, so the test shows that the kind alone decides on the
    // road and that a usable pointer is not taken as a substitute.
    device.kind = 7;
    const std::uint8_t command[] = {1};
    std::uint8_t buffer[1];
    EXPECT_EQ(DFUConnector::dfu_download(device, 1, command, true, 0), DFUResult::failed(DFUFailure::NoRoad));
    EXPECT_EQ(DFUConnector::dfu_upload(device, 1, buffer), DFUResult::failed(DFUFailure::NoRoad));
    EXPECT_EQ(DFUConnector::dfu_clear_status(device), DFUResult::failed(DFUFailure::NoRoad));
    EXPECT_TRUE(transfer->calls.empty());
}

/// A unit reached through its link, with its bootloader model.
class DfuTunnel : public ::testing::Test {
protected:
    // The members have been built by their initialisers when this body runs, model before tunnel,
    // so the device can be pointed at them. The element id has to match the tunnel's, otherwise
    // sends fail.
    DfuTunnel()
    {
        device.kind = JOX::DFUTransportKind::Tunnel;
        device.elementId = 4711;
        device.element = tunnel;
        device.sender = tunnel->getSender();
        device.mcuType = 1;
    }

    vexo::test::FirmwareLog log;
    std::shared_ptr<BootloaderModel> model =
        std::make_shared<BootloaderModel>(JOX::sim::BootloaderChip::forMcuType(1));
    std::shared_ptr<BootloaderTunnel> tunnel = std::make_shared<BootloaderTunnel>(model, 4711);
    DFUDevice device;
};

TEST_F(DfuTunnel, LongTransferIsSplitIntoNumberedParts)
{
    // A program command of 2500 bytes: header block, 2420 data bytes, suffix.
    const std::vector<std::uint8_t> firmware = vexo::test::patternBytes(2420, 1);
    std::vector<std::uint8_t> data(64, 0);
    // Header of the program command: the start address stays zero, and 0x09 0x73 is the end
    // address, high byte first. That is 2419, the last of 2420 bytes.
    data[0] = 0x01;
    data[4] = 0x09;
    data[5] = 0x73;
    data.insert(data.end(), firmware.begin(), firmware.end());
    // Header and data make 2484 bytes; 16 bytes of 0xFF fill up the suffix to 2500.
    data.resize(2500, 0xFF);
    EXPECT_EQ(DFUConnector::dfu_tunel_send(device, 1, 9, data.data(), data.size(), true, 0), DFUResult::transferred(2500));
    EXPECT_EQ(model->flash(0, 2420), firmware);
    const auto parts = tunnel->frames(19);
    ASSERT_EQ(parts.size(), 3u);
    // A part carries at most 1200 bytes, so 2500 bytes leave 100 for the third. Each part also
    // names the total length.
    const std::uint16_t sizes[] = {1200, 1200, 100};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].partCount, 3);
        EXPECT_EQ(parts[i].partIndex, i);
        EXPECT_EQ(parts[i].dataLength, sizes[i]);
        EXPECT_EQ(parts[i].totalLength, 2500);
        EXPECT_EQ(parts[i].requestType, 0x21);
        EXPECT_EQ(parts[i].addressA, 4711u);
        EXPECT_NE(parts[i].sequence, 0);
        // A new part gets a new sequence number; repeating an unanswered part keeps the old one,
        // as tested further down.
        if (i > 0) {
            EXPECT_NE(parts[i].sequence, parts[i - 1].sequence);
        }
    }
}

TEST_F(DfuTunnel, EmptyTransferIsOneEmptyPart)
{
    // With no data there is still one frame to send, because the request itself is the message. A
    // part count of 0 would mean that nothing is sent at all.
    EXPECT_EQ(DFUConnector::dfu_tunel_send(device, 4, 0, nullptr, 0, true, 0), DFUResult::transferred(0));
    const auto parts = tunnel->frames(19);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].dataLength, 0);
    EXPECT_EQ(parts[0].partCount, 1);
}

TEST_F(DfuTunnel, WithoutWaitingNothingIsAwaited)
{
    // Far more lost replies than there are attempts, so any waiting would end in a failure. The
    // transfer counts as done once its frame has gone out.
    tunnel->dropReplies(100);
    const std::uint8_t command[] = {4, 3, 0};
    EXPECT_EQ(DFUConnector::dfu_download(device, 3, command, false, 0), DFUResult::transferred(3));
    ASSERT_EQ(tunnel->frames(19).size(), 1u);
    EXPECT_EQ(tunnel->frames(19)[0].timeoutMs, 0u);
}

// Not waiting for the unit's answer is no reason to take a frame that never
// went out for one that did.
TEST_F(DfuTunnel, FrameThatCannotBeSentFailsAlsoWithoutWaiting)
{
    // The device is still addressed as 4711, but this link serves 4712 and does not take the
    // frame.
    device.sender = std::make_shared<BootloaderTunnel>(model, 4712);
    const std::uint8_t command[] = {4, 3, 0};
    EXPECT_EQ(DFUConnector::dfu_download(device, 3, command, false, 0), DFUResult::failed(DFUFailure::NoRoad));
    EXPECT_TRUE(log.contains("Part 1 of 1 could not be sent."));
    EXPECT_TRUE(model->commands().empty());
}

struct TimeoutCase {
    const char* name;
    friend void PrintTo(const TimeoutCase& c, std::ostream* out) { *out << c.name; }
    int mcuType;
    // 0 asks for the default of the MCU type; any other value is used unchanged.
    std::uint32_t given;
    std::uint32_t used;
};

class DfuTunnelTimeout : public DfuTunnel, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(DfuTunnelTimeout, DefaultDependsOnMcuType)
{
    const TimeoutCase& c = GetParam();
    // This changes the type noted in the device; the simulated chip behind the tunnel remains type
    // 1. The default is therefore chosen from the device's field.
    device.mcuType = c.mcuType;
    const std::uint8_t command[] = {6, 3, 0, 0};
    DFUStatus status;
    ASSERT_EQ(DFUConnector::dfu_download(device, 4, command, true, c.given), DFUResult::transferred(4));
    ASSERT_EQ(DFUConnector::dfu_get_status(device, status, c.given), DFUResult::transferred(6));
    // The frames of the download and of the status request are checked together, so both
    // directions have to follow the same rule.
    for (const auto& frame : tunnel->frames(19)) {
        EXPECT_EQ(frame.timeoutMs, c.used);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, DfuTunnelTimeout,
                         ::testing::Values(TimeoutCase{"Fast", 3, 0, 200}, TimeoutCase{"Other", 1, 0, 1200},
                                           TimeoutCase{"Given", 3, 5000, 5000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DfuTunnel, UnansweredPartIsSentSixTimesWithItsSequence)
{
    // Six lost replies use up the first attempt and its five repeats.
    tunnel->dropReplies(6);
    const std::uint8_t command[] = {6, 3, 0, 0};
    EXPECT_EQ(DFUConnector::dfu_tunel_send(device, 1, 0, command, 4, true, 0), DFUResult::failed(DFUFailure::NoReply));
    const auto parts = tunnel->frames(19);
    ASSERT_EQ(parts.size(), 6u);
    for (const auto& part : parts) {
        EXPECT_EQ(part.sequence, parts[0].sequence);
    }
    EXPECT_EQ(log.count("Reply NOT received, SEQ="), 6u);
    EXPECT_TRUE(log.contains("attempt=6/6, continue...."));
    EXPECT_TRUE(log.contains("Reply NOT received even with re-trying..."));
}

TEST_F(DfuTunnel, FifthRetryStillSucceeds)
{
    // One lost reply fewer than there are attempts: the sixth frame is answered and the transfer
    // reports its full length.
    tunnel->dropReplies(5);
    const std::uint8_t command[] = {6, 3, 0, 0};
    EXPECT_EQ(DFUConnector::dfu_tunel_send(device, 1, 0, command, 4, true, 0), DFUResult::transferred(4));
    EXPECT_EQ(tunnel->frames(19).size(), 6u);
}

TEST_F(DfuTunnel, RefusedPartStopsTheTransfer)
{
    tunnel->refuseReplies(1);
    // Enough data for three parts, so a single frame shows two things: a refused part is not
    // repeated, and the parts after it are not sent.
    const std::vector<std::uint8_t> data(2500, 0);
    EXPECT_EQ(DFUConnector::dfu_tunel_send(device, 1, 0, data.data(), data.size(), true, 0), DFUResult::failed(DFUFailure::Refused));
    EXPECT_EQ(tunnel->frames(19).size(), 1u);
    EXPECT_TRUE(log.contains("Reply received, FAILURE marked by remote endpoint!"));
}

TEST_F(DfuTunnel, NoSenderSendsNothing)
{
    // The element remains set, but the sender is what a transfer needs. Sending then reports
    // NoRoad while receiving reports NoReply, so callers cannot rely on one common failure.
    device.sender.reset();
    const std::uint8_t command[] = {1};
    EXPECT_EQ(DFUConnector::dfu_tunel_send(device, 1, 0, command, 1, true, 0), DFUResult::failed(DFUFailure::NoRoad));
    std::uint8_t buffer[6];
    EXPECT_EQ(DFUConnector::dfu_tunel_receive(device, 3, 0, buffer, 6, 0), DFUResult::failed(DFUFailure::NoReply));
    EXPECT_TRUE(tunnel->frames().empty());
    EXPECT_TRUE(log.contains("PROXY is NULL!"));
}

TEST_F(DfuTunnel, TooLongForTheFrameIsRefused)
{
    // 65536 bytes, one more than a 16-bit length can express. The call is refused as a whole
    // before a first part goes out.
    const std::vector<std::uint8_t> data(0x10000, 0);
    EXPECT_EQ(DFUConnector::dfu_tunel_send(device, 1, 0, data.data(), data.size(), true, 0), DFUResult::failed(DFUFailure::BadArguments));
    EXPECT_TRUE(tunnel->frames().empty());
}

TEST_F(DfuTunnel, AnswerInPartsIsCollectedInOrder)
{
    const std::vector<std::uint8_t> flash = vexo::test::patternBytes(1024, 2);
    model->setFlash(0, flash);
    tunnel->setAnswerPartSize(300);
    // Reads from address 0 to 0x03FF inclusive, which makes 1024 bytes.
    const std::uint8_t read[] = {0x03, 0x00, 0x00, 0x00, 0x03, 0xFF};
    ASSERT_EQ(DFUConnector::dfu_download(device, sizeof read, read, true, 0), DFUResult::transferred(6));
    std::vector<std::uint8_t> buffer(1024);
    EXPECT_EQ(DFUConnector::dfu_upload(device, buffer.size(), buffer.data()), DFUResult::transferred(1024));
    EXPECT_EQ(buffer, flash);
    const auto partRequests = tunnel->frames(20);
    // 1024 bytes in parts of 300 make four: 300, 300, 300 and 124. The first arrives as the answer
    // to the upload itself, so three more are asked for, by their index from 1 to 3.
    ASSERT_EQ(partRequests.size(), 3u);
    for (std::uint8_t k = 0; k < 3; ++k) {
        EXPECT_EQ(partRequests[k].wantedPart, k + 1);
    }
}

// A short answer or one longer than the buffer is never reported as the
// requested length.
struct InReplyCase {
    const char* name;
    friend void PrintTo(const InReplyCase& c, std::ostream* out) { *out << c.name; }
    // Given in the rows as status, data, part index and part count, with 1 as the good status.
    JOX::DFUTunnelReply reply;
    DFUResult result;
    std::string logged;
};

class DfuTunnelInReply : public DfuTunnel, public ::testing::WithParamInterface<InReplyCase> {};

TEST_P(DfuTunnelInReply, ReportsWhatArrived)
{
    const InReplyCase& c = GetParam();
    tunnel->overrideNextInReply(c.reply);
    // Filler that makes a write visible: after a failure the whole buffer must still hold 0xEE, so
    // an overlong answer may not be copied even in part.
    std::vector<std::uint8_t> buffer(6, 0xEE);
    EXPECT_EQ(DFUConnector::dfu_tunel_receive(device, 3, 0, buffer.data(), 6, 0), c.result);
    if (!c.result.ok()) {
        EXPECT_EQ(buffer, std::vector<std::uint8_t>(6, 0xEE));
    }
    if (!c.logged.empty()) {
        EXPECT_TRUE(log.contains(c.logged));
    }
}

// A short answer is a success with its real length, 2 out of 6, so the caller has to compare the
// count. An error status ends in Refused, whatever its log text says about continuing. A part
// count of 0 is rejected even though index 0 is the expected one.
INSTANTIATE_TEST_SUITE_P(
    Replies, DfuTunnelInReply,
    ::testing::Values(InReplyCase{"Exact", {1, {1, 2, 3, 4, 5, 6}, 0, 1}, DFUResult::transferred(6), ""},
                      InReplyCase{"Short", {1, {1, 2}, 0, 1}, DFUResult::transferred(2), ""},
                      InReplyCase{"Overflow", {1, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 1}, DFUResult::failed(DFUFailure::BadAnswer), "Buffer Overflow!"},
                      InReplyCase{"ErrorStatus", {0, {}, 0, 1}, DFUResult::failed(DFUFailure::Refused),
                                  "Status ERROR received, continueing anyway..."},
                      InReplyCase{"PartOutOfOrder", {1, {1}, 1, 2}, DFUResult::failed(DFUFailure::BadAnswer), "Unexpected part"},
                      InReplyCase{"NoParts", {1, {1}, 0, 0}, DFUResult::failed(DFUFailure::BadAnswer), "Unexpected part"}),
    [](const auto& info) { return std::string(info.param.name); });

// The tunnel accepts five bytes as a short answer; it is dfu_get_status that insists on six. The
// status then reads as an error and cannot be mistaken for a unit that is ready.
TEST_F(DfuTunnel, ShortStatusAnswerIsNotAStatus)
{
    tunnel->overrideNextInReply({1, {0, 0, 0, 0, 2}, 0, 1});
    DFUStatus status;
    EXPECT_EQ(DFUConnector::dfu_get_status(device, status, 0), DFUResult::failed(DFUFailure::BadAnswer));
    EXPECT_EQ(status.bStatus, JOX::DFUStatusCode::ErrUnknown);
    EXPECT_EQ(status.bState, JOX::DFUState::Error);
}

TEST_F(DfuTunnel, UnansweredInRequestIsRetriedSixTimes)
{
    tunnel->dropReplies(6);
    std::uint8_t buffer[6];
    EXPECT_EQ(DFUConnector::dfu_tunel_receive(device, 3, 0, buffer, 6, 0), DFUResult::failed(DFUFailure::NoReply));
    // Requests for data have the same limit of six attempts as sent parts.
    EXPECT_EQ(tunnel->frames(19).size(), 6u);
    EXPECT_EQ(log.count("Reply not received, re-trying..."), 6u);
    EXPECT_TRUE(log.contains("Reply NOT received, continue...."));
}

// Lost follow-up parts are handled more strictly than lost first answers: one request with a
// time-out of 2000 ms, no repeat, and the part already received does not count as a short success.
TEST_F(DfuTunnel, LostFurtherPartFailsAtOnce)
{
    model->setFlash(0, vexo::test::patternBytes(64, 3));
    tunnel->setAnswerPartSize(32);
    const std::uint8_t read[] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x3F};
    ASSERT_EQ(DFUConnector::dfu_download(device, sizeof read, read, true, 0), DFUResult::transferred(6));
    // Set after the read command has gone through. 64 bytes in parts of 32 leave one part to ask
    // for, and the reply to that request is the one lost.
    tunnel->dropPartReplies(1);
    std::vector<std::uint8_t> buffer(64);
    EXPECT_EQ(DFUConnector::dfu_upload(device, 64, buffer.data()), DFUResult::failed(DFUFailure::NoReply));
    const auto partRequests = tunnel->frames(20);
    ASSERT_EQ(partRequests.size(), 1u);
    EXPECT_EQ(partRequests[0].timeoutMs, 2000u);
    EXPECT_TRUE(log.contains("Reply NOT received, continue...."));
}

} // namespace

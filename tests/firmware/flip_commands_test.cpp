// The bootloader commands: memory and page selection, erase with status
// polling, blank checks, start of the application and the CRC32 command,
// against the bootloader model on the USB road.
#include "firmware_test_support.h"
#include "bootloader_control_transfer.h"

#include <dfu_protocol/dfu_crc32.h>
#include <dfu_protocol/dfu_status.h>
#include "transport/dfu_device_p.h"
#include "flip/dfu_proxy_p.h"
#include <firmware/progress_monitor_publication.h>
#include <sim_bootloader/bootloader_model.h>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using JOX::DFUProxy;
using JOX::sim::BootloaderModel;

class FlipCommands : public ::testing::Test {
protected:
    FlipCommands()
    {
        // Tests wrap or replace this pointer to lose replies or to put another chip on the road,
        // while `proxy` keeps working on the same `device`.
        device.usb = std::make_shared<JOX::sim::BootloaderControlTransfer>(model);
        device.clock = clock;
        // Has to agree with the chip type the model below is built with.
        device.mcuType = 1;
    }

    vexo::test::FirmwareLog log;
    std::shared_ptr<BootloaderModel> model =
        std::make_shared<BootloaderModel>(JOX::sim::BootloaderChip::forMcuType(1));
    std::shared_ptr<vexo::test::FakeClock> clock = std::make_shared<vexo::test::FakeClock>();
    JOX::DFUDevice device;
    DFUProxy proxy;
};

struct EraseCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and shows the case's name in a failure
    // instead of a dump of the struct's bytes.
    friend void PrintTo(const EraseCase& c, std::ostream* out) { *out << c.name; }
    // The size handed to `erase`; 0 asks for the plain command, which carries no size bytes.
    std::uint32_t size;
    Bytes command;
    // The highest address that must read 0xFF afterwards; the one after it must still hold its old
    // 0x00.
    std::uint32_t lastErased;
    bool exact = false; ///< the model erases exactly the size, not whole pages
};

class FlipErase : public FlipCommands, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(FlipErase, SendsSizeLittleEndian)
{
    const EraseCase& c = GetParam();
    // Filled with 0x00, since erased flash reads 0xFF and the two must differ. The length reaches
    // beyond 0x3FFFF so that the byte after the largest erase, at 0x40000, is programmed too.
    const Bytes programmed(0x42000, 0x00);
    model->setFlash(0, programmed);
    model->setExactErase(c.exact);
    ASSERT_TRUE(proxy.erase(&device, 0, c.size));
    const auto commands = model->commands();
    // Exactly two: the selection of memory 0, then the erase. A repeated or additional command
    // would fail here.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], (Bytes{0x06, 0x03, 0x00, 0x00}));
    EXPECT_EQ(commands[1], c.command);
    EXPECT_EQ(model->flashByte(c.lastErased), 0xFF);
    EXPECT_EQ(model->flashByte(c.lastErased + 1), 0x00);
}

// 0x20001 goes out lowest byte first, as 01 00 02 00. It covers one byte of the page at 0x20000,
// so a model erasing whole pages clears up to 0x201FF, while the exact model stops at 0x20000. In
// the same way size 0x3FFFF ends at 0x3FFFE when exact but at 0x3FFFF with whole pages, and the
// plain command reaches 0x3FFFF in both.
INSTANTIATE_TEST_SUITE_P(Sizes, FlipErase,
                         ::testing::Values(EraseCase{"Plain", 0, {0x04, 0x00, 0xFF}, 0x3FFFF},
                                           EraseCase{"WithSize", 0x3FFFF, {0x04, 0x00, 0xFF, 0xFF, 0xFF, 0x03, 0x00},
                                                     0x3FFFF},
                                           EraseCase{"Partial", 0x20000, {0x04, 0x00, 0xFF, 0x00, 0x00, 0x02, 0x00},
                                                     0x1FFFF},
                                           EraseCase{"PartialPageRoundedUp", 0x20001,
                                                     {0x04, 0x00, 0xFF, 0x01, 0x00, 0x02, 0x00}, 0x201FF},
                                           EraseCase{"PartialPageExact", 0x20001,
                                                     {0x04, 0x00, 0xFF, 0x01, 0x00, 0x02, 0x00}, 0x20000, true},
                                           EraseCase{"OneShortExact", 0x3FFFF,
                                                     {0x04, 0x00, 0xFF, 0xFF, 0xFF, 0x03, 0x00}, 0x3FFFE, true},
                                           EraseCase{"PlainExact", 0, {0x04, 0x00, 0xFF}, 0x3FFFF, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlipCommands, EraseReportsTheBootloadersPercentage)
{
    vexo::test::RecordingMonitor monitor;
    JOX::ProgressMonitorPublication published(&monitor);
    // Four busy answers give the shares 0/4 to 3/4, thus 0, 25, 50 and 75, each followed by a 100
    // ms pause. The answer that ends the erase adds neither a value nor a pause.
    model->setEraseBusyPolls(4);
    ASSERT_TRUE(proxy.erase(&device, 0, 0));
    EXPECT_EQ(monitor.calls(), (std::vector<std::string>{"setPartialValue(0)", "setPartialValue(25)",
                                                         "setPartialValue(50)", "setPartialValue(75)"}));
    EXPECT_EQ(clock->sleeps(), std::vector<std::chrono::milliseconds>(4, std::chrono::milliseconds(100)));
}

TEST_F(FlipCommands, LostEraseAcknowledgeIsPolledThrough)
{
    model->setEraseBusyPolls(0);
    // The select memory command goes through, the erase command's reply is lost.
    auto transfer = device.usb;
    // Forwards the erase first and only then replaces its result with a timeout, so the model has
    // really received it. The selection starts with 0x06 and keeps its true result.
    struct LoseErase : JOX::IDFUControlTransfer {
        std::shared_ptr<JOX::IDFUControlTransfer> inner;
        int controlTransfer(std::uint8_t t, std::uint8_t r, std::uint16_t v, std::uint16_t i, std::uint8_t* d,
                            std::uint16_t l, std::uint32_t ms) override
        {
            const int result = inner->controlTransfer(t, r, v, i, d, l, ms);
            return (r == 1 && l >= 3 && d[0] == 0x04 && d[1] == 0x00) ? JOX::DFUError::Timeout : result;
        }
    };
    auto lose = std::make_shared<LoseErase>();
    lose->inner = transfer;
    device.usb = lose;
    EXPECT_TRUE(proxy.erase(&device, 0, 0));
    // One erase shows that the proxy went on to poll and did not send the command a second time.
    EXPECT_EQ(model->eraseCount(), 1u);
    EXPECT_TRUE(log.contains("DFU erase command ACK lost - will poll to verify if device started erasing"));
}

/// Loses status answers: the first `before` polls after the erase command,
/// and `whileRunning` polls in a row once the erase was reported running.
class LoseStatusPolls : public JOX::IDFUControlTransfer {
public:
    LoseStatusPolls(std::shared_ptr<JOX::IDFUControlTransfer> inner, int before, int whileRunning)
        : inner_(std::move(inner)), before_(before), whileRunning_(whileRunning)
    {
    }

    int controlTransfer(std::uint8_t t, std::uint8_t r, std::uint16_t v, std::uint16_t i, std::uint8_t* d,
                        std::uint16_t l, std::uint32_t ms) override
    {
        // Losing starts with the erase command, so status polls that belong to the memory
        // selection before it are answered normally.
        if (r == 1 && l >= 3 && d[0] == 0x04 && d[1] == 0x00)
            erasing_ = true;
        if (r == 3 && erasing_) {
            // A reference, so the countdown below lowers whichever member applies: `before_` until
            // a busy answer has gone through, `whileRunning_` from then on.
            int& budget = seenBusy_ ? whileRunning_ : before_;
            if (budget > 0) {
                // A lost poll is not passed to the model, so it doesn't use up one of the model's
                // busy answers.
                --budget;
                return JOX::DFUError::Timeout;
            }
        }
        const int result = inner_->controlTransfer(t, r, v, i, d, l, ms);
        // A full DFU status answer has 6 bytes with the state in byte 4; the length is checked
        // before that byte is trusted. The busy answer itself is still delivered, so losses of the
        // second kind begin with the next poll.
        if (r == 3 && result == 6 && d[4] == JOX::DFUState::DownloadBusy)
            seenBusy_ = true;
        return result;
    }

private:
    std::shared_ptr<JOX::IDFUControlTransfer> inner_;
    int before_;
    int whileRunning_;
    bool erasing_ = false;
    bool seenBusy_ = false;
};

struct PollCase {
    const char* name;
    friend void PrintTo(const PollCase& c, std::ostream* out) { *out << c.name; }
    int busyPolls;
    int lostBefore;
    int lostWhileRunning;
    bool ok;
};

class FlipErasePolling : public FlipCommands, public ::testing::WithParamInterface<PollCase> {};

// Before the bootloader reports the erase running, 10 unanswered polls end
// it; once running, up to 59 unanswered polls in a row are tolerated.
TEST_P(FlipErasePolling, ToleratesUnansweredPolls)
{
    const PollCase& c = GetParam();
    model->setEraseBusyPolls(c.busyPolls);
    device.usb = std::make_shared<LoseStatusPolls>(device.usb, c.lostBefore, c.lostWhileRunning);
    EXPECT_EQ(proxy.erase(&device, 0, 0), c.ok);
    // A lost poll is logged exactly once, including the one that makes the erase give up: the case
    // with 10 losses ends with 10 lines, not 9.
    EXPECT_EQ(log.count("ERASE: poll failed"), static_cast<std::size_t>(c.lostBefore + c.lostWhileRunning));
}

// The cases stand on both sides of each limit: 9 losses before the start pass and 10 fail, 59
// while running pass and 60 fail. The running cases need 2 busy polls, because without a busy
// answer the second count would never apply.
INSTANTIATE_TEST_SUITE_P(Polls, FlipErasePolling,
                         ::testing::Values(PollCase{"NineLostBeforeStart", 0, 9, 0, true},
                                           PollCase{"TenLostBeforeStart", 0, 10, 0, false},
                                           PollCase{"FiftyNineLostWhileRunning", 2, 0, 59, true},
                                           PollCase{"SixtyLostWhileRunning", 2, 0, 60, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlipCommands, EraseGivesUpAtTheTimeLimit)
{
    device.timings.eraseTimeLimit = std::chrono::seconds(180);
    // Far more than can be used up: at the 100 ms pause between polls this would take 10000 s, so
    // the 180 s limit ends the erase first. The wait is simulated time, and the test allows less
    // than a second beyond the limit.
    model->setEraseBusyPolls(100000);
    EXPECT_FALSE(proxy.erase(&device, 0, 0));
    EXPECT_GE(clock->elapsed(), std::chrono::seconds(180));
    EXPECT_LT(clock->elapsed(), std::chrono::seconds(181));
}

TEST_F(FlipCommands, EraseRefusesBadArguments)
{
    EXPECT_FALSE(proxy.erase(nullptr, 0, 0));
    EXPECT_FALSE(proxy.erase(&device, 2, 0));
    // Bad arguments have to be caught before anything is sent to the unit.
    EXPECT_TRUE(model->commands().empty());
    EXPECT_TRUE(log.contains("WRONG ARGUMENTS!"));
}

TEST_F(FlipCommands, RefusedSelectionClearsTheErrorState)
{
    auto eepromless = std::make_shared<BootloaderModel>(JOX::sim::BootloaderChip::forMcuType(3));
    device.usb = std::make_shared<JOX::sim::BootloaderControlTransfer>(eepromless);
    EXPECT_FALSE(proxy.selectMemoryType(&device, 1));
    // Request 4 is the DFU clear-status request. A bootloader that refused a command stays in
    // dfuERROR until it gets one, and further commands would fail.
    EXPECT_EQ(eepromless->requestCount(4), 1u);
    // The next command starts from dfuIDLE again.
    EXPECT_TRUE(proxy.selectMemoryType(&device, 0));
}

TEST_F(FlipCommands, PageEmptyChecksItsArgumentsFirst)
{
    // Addresses are offsets in a 64 KiB page, so 0xFFFF is the last valid one and 0x10000, logged
    // as 65536, is one too far. The result -1 marks an error.
    EXPECT_EQ(proxy.isPageEmpty(&device, 0, 0x10000), -1);
    // A range whose start lies after its end; the message checked below names the two the other
    // way round, as 4-5.
    EXPECT_EQ(proxy.isPageEmpty(&device, 5, 4), -1);
    EXPECT_EQ(proxy.isPageEmpty(nullptr, 0, 1), -1);
    EXPECT_TRUE(model->commands().empty());
    EXPECT_TRUE(log.contains("Address out of range: 65536"));
    EXPECT_TRUE(log.contains("ADDR wrongly set: 4-5"));
}

struct BlankCase {
    const char* name;
    friend void PrintTo(const BlankCase& c, std::ostream* out) { *out << c.name; }
    std::uint32_t first;
    std::uint32_t last;
    std::vector<Bytes> blankChecks; ///< the 03 01 commands expected
    // 0 when the range is blank, otherwise the address of the first byte with data plus one. The
    // added one keeps data at address 0 apart from a blank range.
    std::int64_t result;
};

class FlipBlankCheck : public FlipCommands, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(FlipBlankCheck, ChecksPageByPage)
{
    const BlankCase& c = GetParam();
    // One programmed byte that lies beyond the first two cases' ranges, which end at 0x200FF and
    // 0x20000, and inside the third's.
    model->setFlash(0x20123, Bytes{0x00});
    EXPECT_EQ(proxy.isBlank(&device, c.first, c.last), c.result);
    std::vector<Bytes> checks;
    // Keeps the blank checks only; other commands, such as page selections, are not compared here.
    for (const auto& command : model->commands())
        if (command.size() == 6 && command[0] == 0x03 && command[1] == 0x01)
            checks.push_back(command);
    EXPECT_EQ(checks, c.blankChecks);
}

// A range is cut at the 64 KiB boundary, and a command holds inclusive 16-bit offsets, highest
// byte first. 0x1F000 to 0x200FF thus becomes F000-FFFF and 0000-00FF. In the last case the byte
// at 0x20123 sits in the second piece, giving 0x20123 + 1 = 0x20124.
INSTANTIATE_TEST_SUITE_P(
    Ranges, FlipBlankCheck,
    ::testing::Values(
        BlankCase{"TwoPieces", 0x1F000, 0x1FFFF + 0x100, {{3, 1, 0xF0, 0x00, 0xFF, 0xFF}, {3, 1, 0, 0, 0x00, 0xFF}}, 0},
        BlankCase{"OneByteEachSide", 0x1FFFF, 0x20000, {{3, 1, 0xFF, 0xFF, 0xFF, 0xFF}, {3, 1, 0, 0, 0, 0}}, 0},
        BlankCase{"FindsDataInSecondPage", 0x1F000, 0x21FFF,
                  {{3, 1, 0xF0, 0x00, 0xFF, 0xFF}, {3, 1, 0, 0, 0x1F, 0xFF}}, 0x20124}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlipCommands, StartAppSendsCommandThenEmptyDownload)
{
    EXPECT_TRUE(proxy.startApp(&device));
    EXPECT_EQ(model->commands(), (std::vector<Bytes>{{0x04, 0x03, 0x00}}));
    // Two downloads but one recorded command: the second download is the empty one that makes the
    // bootloader act on the first. No status request may follow.
    EXPECT_EQ(model->requestCount(1), 2u);
    EXPECT_EQ(model->requestCount(3), 0u);
    EXPECT_TRUE(model->applicationStarted());
}

TEST_F(FlipCommands, Crc32ComparesWithTheUnitsValue)
{
    const Bytes firmware = vexo::test::patternBytes(5000, 4);
    model->setFlash(0x100, firmware);
    const std::uint32_t crc = JOX::DFUCrc32::compute(firmware.data(), firmware.size());
    EXPECT_EQ(proxy.crc32Validate(&device, 0x100, 5000, crc), 1);
    EXPECT_EQ(proxy.crc32Validate(&device, 0x100, 5000, crc ^ 1), 0);
    // After 04 01 come address and length, both lowest byte first: 0x100 is 00 01 00 00, and 5000
    // = 0x1388 is 88 13 00 00.
    EXPECT_EQ(model->commands().front(), (Bytes{0x04, 0x01, 0x00, 0x01, 0x00, 0x00, 0x88, 0x13, 0x00, 0x00}));
    EXPECT_TRUE(log.contains("CRC32 validation PASSED"));
    // The unit's value is logged without leading zeros, so the expected text is formatted with the
    // same plain "%x".
    EXPECT_TRUE(log.contains("CRC32 MISMATCH: device=0x" + [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%x", crc);
        return std::string(text);
    }()));
}

TEST_F(FlipCommands, Crc32WithShortAnswerComparesZeroUpperBytes)
{
    const Bytes firmware = vexo::test::patternBytes(64, 5);
    model->setFlash(0, firmware);
    const std::uint32_t crc = JOX::DFUCrc32::compute(firmware.data(), firmware.size());
    // Answers are cut to 2 bytes, so only the lower half of the CRC arrives. The missing half
    // counts as zero, which is why the masked value matches.
    model->setShortUploads(2);
    EXPECT_EQ(proxy.crc32Validate(&device, 0, 64, crc & 0xFFFF), 1);
}

TEST_F(FlipCommands, Crc32OutsideTheMemoryIsACommunicationError)
{
    // The range would end at 0x43000, past the flash. The unit answers with DFU status 8, the
    // address error, and the result is -1, not the 0 of a mismatch.
    EXPECT_EQ(proxy.crc32Validate(&device, 0x41000, 0x2000, 0), -1);
    EXPECT_TRUE(log.contains("CRC32: device returned status 8"));
    EXPECT_EQ(proxy.crc32Validate(nullptr, 0, 1, 0), -1);
}

} // namespace

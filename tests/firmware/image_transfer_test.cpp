// Whole images between the library and a bootloader: read blocks, program
// sectors with their header, alignment and suffix.
#include "firmware_test_support.h"
#include "bootloader_control_transfer.h"
#include "bootloader_tunnel.h"

#include "image/dfu_buffer_reader_p.h"
#include "image/dfu_buffer_writer_p.h"
#include "transport/dfu_device_p.h"
#include "flip/dfu_proxy_reader_p.h"
#include "flip/dfu_proxy_writer_p.h"
#include <firmware/progress_monitor_publication.h>
#include <sim_bootloader/bootloader_model.h>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using JOX::DFUBufferReader;
using JOX::DFUBufferWriter;
using JOX::DFUProxyReader;
using JOX::DFUProxyWriter;
using JOX::sim::BootloaderModel;

/// Records the DNLOAD data and answers OK to everything.
class RecordingTransfer : public JOX::IDFUControlTransfer {
public:
    // A download is copied, so a test can look at it after the caller's buffer is gone. An empty
    // download would add an empty entry and so change the count. The status request is answered
    // with six bytes, all zero. Anything else reports the full length as transferred.
    int controlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t, std::uint16_t,
                        std::uint8_t* data, std::uint16_t length, std::uint32_t) override
    {
        if (requestType == 0x21 && request == 1)
            downloads.emplace_back(data, data + length);
        if (request == 3) {
            std::fill(data, data + length, 0);
            return 6;
        }
        return length;
    }
    std::vector<Bytes> downloads;
};

class ImageTransfer : public ::testing::Test {
protected:
    // The model is created by its member initializer before this body runs, so it can be handed to
    // the transfer here. The mcuType must agree with the chip type given to the model, which is 1
    // in both places.
    ImageTransfer()
    {
        device.usb = std::make_shared<JOX::sim::BootloaderControlTransfer>(model);
        device.mcuType = 1;
    }

    /// The (first, last) 16-bit addresses of the read block commands sent.
    std::vector<std::pair<int, int>> readBlocks() const
    {
        std::vector<std::pair<int, int>> blocks;
        // Addresses are sent high byte first: 03 00 01 00 04 FF becomes (0x100, 0x4FF). They are
        // only the low 16 bits; the 64 KiB page they belong to has to be taken from
        // pageSelections().
        for (const auto& c : model->commands())
            if (c.size() == 6 && c[0] == 0x03 && c[1] == 0x00)
                blocks.emplace_back(c[2] << 8 | c[3], c[4] << 8 | c[5]);
        return blocks;
    }

    // Lists the 64 KiB pages selected, in the order sent and with repeats kept. The page number
    // stands high byte first in bytes 3 and 4, so 00 01 there gives page 1. Byte 1 is not checked.
    std::vector<std::uint16_t> pageSelections() const
    {
        std::vector<std::uint16_t> pages;
        for (const auto& c : model->commands())
            if (c.size() == 5 && c[0] == 0x06 && c[2] == 0x01)
                pages.push_back(static_cast<std::uint16_t>(c[3] << 8 | c[4]));
        return pages;
    }

    vexo::test::FirmwareLog log;
    std::shared_ptr<BootloaderModel> model =
        std::make_shared<BootloaderModel>(JOX::sim::BootloaderChip::forMcuType(1));
    JOX::DFUDevice device;
};

// Calls writeSector directly and checks the raw bytes of its one download. The start address
// 0x1003C ends in 0x3C = 60, so 60 bytes of padding stand between the 64-byte header and the data.
// The total is 64 + 60 + 64 + 16 = 204 bytes.
TEST(ProgramCommand, AlignsDataAndEndsWithTheSuffix)
{
    auto transfer = std::make_shared<RecordingTransfer>();
    JOX::DFUDevice device;
    device.usb = transfer;
    DFUBufferWriter image;
    ASSERT_TRUE(image.init(0x20000, 512));
    const Bytes data = vexo::test::patternBytes(64, 8);
    for (std::uint32_t i = 0; i < 64; ++i)
        image.setCell(0x1003C + i, data[i]);
    image.cursorStart = 0x1003C;
    // The end is inclusive: 0x1003C + 64 - 1 = 0x1007B.
    image.cursorEnd = 0x1007B;
    DFUProxyWriter writer(image);
    ASSERT_TRUE(writer.writeSector(&device));
    ASSERT_EQ(transfer->downloads.size(), 1u);
    const Bytes& command = transfer->downloads[0];
    // This must stop the test on a wrong size, because the slices below use fixed offsets into the
    // command.
    ASSERT_EQ(command.size(), 64u + 60 + 64 + 16);
    // The command holds only the low 16 bits, 0x003C and 0x007B. That the image lies in page 1 is
    // not visible here, and the single download shows that writeSector does not select the page
    // itself.
    EXPECT_EQ(Bytes(command.begin(), command.begin() + 6), (Bytes{0x01, 0x00, 0x00, 0x3C, 0x00, 0x7B}));
    // The 58 header bytes after the six of the command and the 60 bytes of padding make 118 zeros,
    // so the data starts at 124 and the suffix at 124 + 64 = 188.
    EXPECT_EQ(Bytes(command.begin() + 6, command.begin() + 124), Bytes(118, 0x00));
    EXPECT_EQ(Bytes(command.begin() + 124, command.begin() + 188), data);
    EXPECT_EQ(Bytes(command.begin() + 188, command.end()),
              (Bytes{0, 0, 0, 0, 0x10, 0x44, 0x46, 0x55, 0x01, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// Cell 0x305 lies in the 512-byte page from 0x200 to 0x3FF. That page must be filled completely,
// and the pages without data must stay empty so that they are not programmed.
TEST_F(ImageTransfer, InitBufferFillsPagesThatHoldData)
{
    DFUBufferWriter image;
    ASSERT_TRUE(image.init(0x1000, 512));
    image.setCell(0x305, 0x12);
    DFUProxyWriter writer(image);
    writer.initBuffer();
    for (std::uint32_t i = 0; i < 0x1000; ++i) {
        if (i >= 0x200 && i < 0x400) {
            ASSERT_TRUE(image.hasData(i)) << i;
        }
        else {
            ASSERT_FALSE(image.hasData(i)) << i;
        }
    }
    // A padded cell holds 0xFF and counts as data, which is different from an empty cell. The byte
    // that was set must survive the padding.
    EXPECT_EQ(image.cell(0x200), 0xFF);
    EXPECT_EQ(image.cell(0x305), 0x12);
}

// The data range and the page padding follow every way a cell is written or
// emptied again, compared with a scan of every cell.
struct WriteStep {
    // Put goes through putByte and Set through setCell, so both ways of writing are covered. Init
    // sets up the image again and ignores index and value.
    enum Kind { Put, Set, Init } kind;
    std::uint32_t index;
    // Sixteen bits are needed because 0xFFFF empties a cell, while 0xFF is an ordinary data byte.
    std::uint16_t value;
};

// The steps run in order on one fresh image. Both ends of the expected range are inclusive.
struct RangeCase {
    const char* name;
    friend void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }
    std::vector<WriteStep> steps;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> range; ///< none: no data
};

class ImageDataRange : public ::testing::TestWithParam<RangeCase> {};

// Replays the steps, compares findDataRange with the range written in the case, and then compares
// the padding done by initBuffer with a plain scan of the cells. Bounds that are kept up to date
// wrongly on a write or an emptying show up in one of the two.
TEST_P(ImageDataRange, FollowsEveryWrite)
{
    constexpr std::uint32_t cells = 0x1000;
    constexpr std::uint32_t page = 0x200;
    DFUBufferWriter image;
    ASSERT_TRUE(image.init(cells, page));
    for (const WriteStep& step : GetParam().steps) {
        switch (step.kind) {
        // The result is dropped on purpose: one case writes outside the image, and only the effect
        // on the range is judged.
        case WriteStep::Put: (void)image.putByte(static_cast<std::uint8_t>(step.value), 0, step.index); break;
        case WriteStep::Set: image.setCell(step.index, step.value); break;
        case WriteStep::Init: ASSERT_TRUE(image.init(cells, page)); break;
        }
    }
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    const bool found = image.findDataRange(first, last);
    // Stopping here on a mismatch keeps the code below from reading an optional without a value.
    ASSERT_EQ(found, GetParam().range.has_value());
    if (found) {
        EXPECT_EQ(first, GetParam().range->first);
        EXPECT_EQ(last, GetParam().range->second);
    }

    // The scan must come before initBuffer, which turns empty cells into data. There are 0x1000 /
    // 0x200 = 8 pages.
    std::vector<bool> pageHasData(cells / page);
    for (std::uint32_t i = 0; i < cells; ++i)
        pageHasData[i / page] = pageHasData[i / page] || image.hasData(i);
    // Lets the whole image be used, since one case has data in the very last cell, 0xFFF.
    image.allowedLast = cells - 1;
    DFUProxyWriter writer(image);
    writer.initBuffer();
    std::size_t wrong = 0;
    // Every cell of a page that held data must now have data, and no cell of another page may.
    for (std::uint32_t i = 0; i < cells; ++i)
        wrong += image.hasData(i) != pageHasData[i / page];
    EXPECT_EQ(wrong, 0u);
}

// The cases that empty a cell again need the range to shrink: with 0x100 and 0x200 set, emptying
// 0x200 must bring the end back to 0x100. SetBelowLoaded writes 0xFF, which must still count as
// data. Index 0x1000 is the first one outside the image.
INSTANTIATE_TEST_SUITE_P(
    Writes, ImageDataRange,
    ::testing::Values(
        RangeCase{"NothingWritten", {}, std::nullopt},
        RangeCase{"BothEnds", {{WriteStep::Set, 0xFFF, 1}, {WriteStep::Set, 0, 2}}, std::pair{0u, 0xFFFu}},
        RangeCase{"LoadedThenSetHigher", {{WriteStep::Put, 0x10, 7}, {WriteStep::Set, 0x900, 0x33}},
                  std::pair{0x10u, 0x900u}},
        RangeCase{"SetBelowLoaded", {{WriteStep::Put, 0x700, 7}, {WriteStep::Set, 0x3, 0xFF}}, std::pair{0x3u, 0x700u}},
        RangeCase{"HighestEmptiedAgain",
                  {{WriteStep::Set, 0x100, 1}, {WriteStep::Set, 0x200, 2}, {WriteStep::Set, 0x200, 0xFFFF}},
                  std::pair{0x100u, 0x100u}},
        RangeCase{"LowestEmptiedAgain",
                  {{WriteStep::Put, 0x100, 1}, {WriteStep::Put, 0x200, 2}, {WriteStep::Set, 0x100, 0xFFFF}},
                  std::pair{0x200u, 0x200u}},
        RangeCase{"AllEmptiedAgain", {{WriteStep::Set, 0x100, 1}, {WriteStep::Set, 0x100, 0xFFFF}}, std::nullopt},
        RangeCase{"InitForgetsEarlierData",
                  {{WriteStep::Set, 0x800, 1}, {WriteStep::Init, 0, 0}, {WriteStep::Put, 0x10, 1}},
                  std::pair{0x10u, 0x10u}},
        RangeCase{"InitLeavesNoData", {{WriteStep::Set, 0x800, 1}, {WriteStep::Init, 0, 0}}, std::nullopt},
        RangeCase{"WritesOutsideAreIgnored",
                  {{WriteStep::Set, 0x1000, 1}, {WriteStep::Put, 0x1000, 1}, {WriteStep::Set, 0x400, 5}},
                  std::pair{0x400u, 0x400u}}),
    [](const auto& info) { return std::string(info.param.name); });

// Blocks hold at most 1024 bytes, so 3000 bytes from 0x100 are read as 1024, 1024 and 952, the
// last ending at 0x100 + 2999 = 0xCB7.
TEST_F(ImageTransfer, ReadsInBlocksThatStayInA64KPage)
{
    const Bytes flash = vexo::test::patternBytes(0x42000, 6);
    model->setFlash(0, flash);
    DFUBufferReader reader(0x42000, 512);
    reader.dataFirst = 0x100;
    reader.dataLast = 0x100 + 3000 - 1;
    DFUProxyReader proxy(reader);
    ASSERT_TRUE(proxy.read(&device, 0));
    EXPECT_EQ(readBlocks(), (std::vector<std::pair<int, int>>{{0x100, 0x4FF}, {0x500, 0x8FF}, {0x900, 0xCB7}}));
    for (std::uint32_t i = reader.dataFirst; i <= reader.dataLast; ++i) {
        ASSERT_EQ(reader.byte(i), flash[i]) << i;
    }
    // The byte just after the range must keep the blank value, as nothing may be stored beyond
    // dataLast.
    EXPECT_EQ(reader.byte(reader.dataLast + 1), 0xFF);

    DFUBufferReader across(0x42000, 512);
    // These 512 bytes would fit into one block, so only the 64 KiB line at 0x10000 can cause the
    // split into two.
    across.dataFirst = 0xFF00;
    across.dataLast = 0x100FF;
    DFUProxyReader acrossProxy(across);
    ASSERT_TRUE(acrossProxy.read(&device, 0));
    const auto blocks = readBlocks();
    // The model keeps the commands of both reads, so the blocks of the second one are the last
    // two.
    const std::vector<std::pair<int, int>> lastTwo(blocks.end() - 2, blocks.end());
    EXPECT_EQ(lastTwo, (std::vector<std::pair<int, int>>{{0xFF00, 0xFFFF}, {0x0000, 0x00FF}}));
    EXPECT_EQ(pageSelections().back(), 1);
}

// The range is 0x40000 bytes, which is 256 blocks of 1024, yet the bar takes 33 steps, so it does
// not move on each block. The number of steps must equal the announced range for the bar to end
// full.
TEST_F(ImageTransfer, ReadStepsThePartialBar)
{
    vexo::test::RecordingMonitor monitor;
    // Declared after the monitor and so destroyed before it, which keeps the published pointer
    // valid for as long as it is in use.
    JOX::ProgressMonitorPublication published(&monitor);
    DFUBufferReader reader(0x42000, 512);
    reader.dataFirst = 0;
    reader.dataLast = 0x3FFFF;
    DFUProxyReader proxy(reader);
    ASSERT_TRUE(proxy.read(&device, 0));
    EXPECT_EQ(monitor.count("setPartialRange(33)"), 1u);
    EXPECT_EQ(monitor.count("stepPartial()"), 33u);
}

TEST_F(ImageTransfer, ShortReadIsAFailure)
{
    model->setShortUploads(1);
    DFUBufferReader reader(0x42000, 512);
    reader.dataFirst = 0;
    // The range of 100 bytes fits into one block, so the short answer concerns the only data block
    // of this read.
    reader.dataLast = 99;
    DFUProxyReader proxy(reader);
    EXPECT_FALSE(proxy.read(&device, 0));
    EXPECT_TRUE(log.contains("Exception : READ ERROR!"));
}

// The cursor bounds of one block, both inclusive.
struct ReadBlockCase {
    const char* name;
    friend void PrintTo(const ReadBlockCase& c, std::ostream* out) { *out << c.name; }
    std::uint32_t start;
    std::uint32_t end;
};

// ImageTransfer already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class ImageTransferBadBlock : public ImageTransfer, public ::testing::WithParamInterface<ReadBlockCase> {};

// readBlock must check the cursor before it sends anything, so the model may not have seen a
// single command.
TEST_P(ImageTransferBadBlock, RefusedWithoutTransfer)
{
    DFUBufferReader reader(0x42000, 512);
    reader.cursorStart = GetParam().start;
    reader.cursorEnd = GetParam().end;
    DFUProxyReader proxy(reader);
    EXPECT_FALSE(proxy.readBlock(&device));
    EXPECT_TRUE(model->commands().empty());
}

// TooBig covers 0 to 1024, which is 1025 bytes and one more than a block holds. BeyondImage starts
// at 0x42000, the first address after the image.
INSTANTIATE_TEST_SUITE_P(Blocks, ImageTransferBadBlock,
                         ::testing::Values(ReadBlockCase{"Reversed", 10, 9}, ReadBlockCase{"TooBig", 0, 1024},
                                           ReadBlockCase{"BeyondImage", 0x42000, 0x42001}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 0x1200 bytes from 0xF000 reach 0x101FF. They go out as four sectors of 0x400 bytes up to
// 0xFFFF and one of 0x200 bytes in the next 64 KiB page.
TEST_F(ImageTransfer, WritesSectorsThatStopAtPageEnds)
{
    vexo::test::RecordingMonitor monitor;
    JOX::ProgressMonitorPublication published(&monitor);
    DFUBufferWriter image;
    ASSERT_TRUE(image.init(0x42000, 512));
    image.allowedLast = 0x3FFFF;
    const Bytes data = vexo::test::patternBytes(0x1200, 12);
    for (std::uint32_t i = 0; i < data.size(); ++i)
        image.setCell(0xF000 + i, data[i]);
    DFUProxyWriter writer(image);
    ASSERT_TRUE(writer.write(&device, 0, false));

    // Program commands carry a header, data and a suffix after their six command bytes, so the
    // size check leaves out the short commands.
    std::vector<std::pair<int, int>> sectors;
    for (const auto& c : model->commands())
        if (c.size() > 6 && c[0] == 0x01)
            sectors.emplace_back(c[2] << 8 | c[3], c[4] << 8 | c[5]);
    ASSERT_FALSE(sectors.empty());
    EXPECT_EQ(sectors.front(), std::make_pair(0xF000, 0xF3FF));
    // The run stops at the end of the 64 KiB page; the next starts with a
    // page selection.
    const auto lastOfPage = std::find(sectors.begin(), sectors.end(), std::make_pair(0xFC00, 0xFFFF));
    ASSERT_NE(lastOfPage, sectors.end());
    EXPECT_EQ(*(lastOfPage + 1), std::make_pair(0x0000, 0x01FF));
    // Pages 0 and 1 for the blank check, then again for the sectors.
    EXPECT_EQ(pageSelections(), (std::vector<std::uint16_t>{0, 1, 0, 1}));
    // The flash is read by full address. From i = 0x1000 on the bytes belong above 0x10000, so a
    // missing page selection would show there.
    for (std::uint32_t i = 0; i < data.size(); ++i) {
        ASSERT_EQ(model->flashByte(0xF000 + i), data[i]);
    }
    // Progress lines only when the whole percentage changes, ending at 100.
    const auto calls = monitor.calls();
    EXPECT_EQ(calls.back(), "setPartialValue(100)");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "setPartialValue(100)"), 2);
    // One line for each of the five sectors, as each of them moves the whole percentage: 1024 of
    // 4608 bytes is already 22 percent.
    EXPECT_EQ(log.count("DFU write progress: "), 5u);
}

// The last argument of write is true, so the blank check cannot be the cause of either refusal.
// Both must come before any command is sent. Cell 0x40000 is just one past allowedLast.
TEST_F(ImageTransfer, WriteRefusesImagesItCannotProgram)
{
    DFUBufferWriter empty;
    ASSERT_TRUE(empty.init(0x42000, 512));
    DFUProxyWriter emptyWriter(empty);
    EXPECT_FALSE(emptyWriter.write(&device, 0, true));
    EXPECT_TRUE(log.contains("ERROR: DATA INITIALIZATION PROBLEM!"));

    DFUBufferWriter outside;
    ASSERT_TRUE(outside.init(0x42000, 512));
    outside.allowedLast = 0x3FFFF;
    outside.setCell(0x40000, 1);
    DFUProxyWriter outsideWriter(outside);
    EXPECT_FALSE(outsideWriter.write(&device, 0, true));
    EXPECT_TRUE(log.contains("TOO MUCH DATA!"));
    EXPECT_TRUE(model->commands().empty());
}

TEST_F(ImageTransfer, WriteNeedsBlankFlashUnlessTold)
{
    // The image has data only at 0x200, but its 512-byte page is padded up to 0x3FF and so covers
    // this used byte at 0x300.
    model->setFlash(0x300, Bytes{0x00});
    DFUBufferWriter image;
    ASSERT_TRUE(image.init(0x42000, 512));
    image.setCell(0x200, 0xAA);
    DFUProxyWriter writer(image);
    EXPECT_FALSE(writer.write(&device, 0, false));
    EXPECT_TRUE(log.contains("Sectors are not blank, quit!"));
    // The refused write must not have programmed anything. The same writer can then be used again,
    // this time with the blank check turned off.
    EXPECT_EQ(model->flashByte(0x200), 0xFF);
    EXPECT_TRUE(writer.write(&device, 0, true));
    EXPECT_EQ(model->flashByte(0x200), 0xAA);
}

// The blank check is skipped so that the failure comes from programming. The monitor must get the
// reason and the ERROR line once each, while the exception text goes to the log.
TEST_F(ImageTransfer, WriteProtectionIsReported)
{
    vexo::test::RecordingMonitor monitor;
    JOX::ProgressMonitorPublication published(&monitor);
    model->setWriteProtected(true);
    DFUBufferWriter image;
    ASSERT_TRUE(image.init(0x42000, 512));
    image.setCell(0, 1);
    DFUProxyWriter writer(image);
    EXPECT_FALSE(writer.write(&device, 0, true));
    EXPECT_EQ(monitor.count("log(Can't write _ WRITE PROTECTION IS ON.)"), 1u);
    EXPECT_EQ(monitor.count("log(ERROR)"), 1u);
    EXPECT_TRUE(log.contains("Exception : Can't write sector"));
}

// One tunnel object serves as both element and sender, and elementId must match the 9 it was
// created with. Request 3 is the status request, and its count of 0 shows that the sector is
// accepted without asking for a status.
TEST(ImageTransferTunnel, SectorNeedsOnlyTheUnitsAcknowledge)
{
    auto model = std::make_shared<BootloaderModel>(JOX::sim::BootloaderChip::forMcuType(1));
    auto tunnel = std::make_shared<JOX::sim::BootloaderTunnel>(model, 9);
    JOX::DFUDevice device;
    device.kind = JOX::DFUTransportKind::Tunnel;
    device.element = tunnel;
    device.sender = tunnel;
    device.elementId = 9;
    DFUBufferWriter image;
    ASSERT_TRUE(image.init(0x42000, 512));
    image.setCell(0x10, 0x42);
    image.cursorStart = 0;
    image.cursorEnd = 511;
    DFUProxyWriter writer(image);
    // writeSector is called directly here, so the page has to be padded first: the cursor covers
    // 512 cells and only one of them was set.
    writer.initBuffer();
    ASSERT_TRUE(writer.writeSector(&device));
    EXPECT_EQ(model->requestCount(3), 0u);
    EXPECT_EQ(model->flashByte(0x10), 0x42);
}

} // namespace

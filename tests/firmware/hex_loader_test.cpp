// Loading Intel HEX into a writer image: the strict line syntax, the record
// checks, the address records and the refusal of bytes outside the image.
#include "firmware_test_support.h"

#include "image/dfu_buffer_writer_p.h"
#include <firmware/progress_monitor_publication.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

namespace {

using JOX::DFUBufferWriter;
using vexo::test::hexLine;

// The end record: no data, address 0, type 01 and checksum FF. The line feed is part of it because
// the loader refuses a last line without one.
const std::string eof = ":00000001FF\n";

struct RefusedCase {
    const char* name;
    // Keeps GoogleTest's failure output to the case name, as the HEX texts would swamp it.
    friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
    std::string text;
    std::string failure;  ///< the load's failure text
    std::string detail;   ///< a per-record message logged before it ("" for none)
};

class HexLoadRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(HexLoadRefused, FailsWithClearError)
{
    const RefusedCase& c = GetParam();
    vexo::test::FirmwareLog log;
    vexo::test::RecordingMonitor monitor;
    JOX::ProgressMonitorPublication published(&monitor);
    DFUBufferWriter image;
    ASSERT_TRUE(image.init(0x100, 32));
    // The last argument turns on reporting to the monitor, which the check of the printed text
    // below depends on.
    EXPECT_FALSE(image.loadHexText(c.text, 0, true));
    // One failure text has to reach two places: the log, after "Exception: ", and the user's
    // monitor, after " Error while loading file: ".
    EXPECT_TRUE(log.contains("Exception: " + c.failure)) << log.text();
    EXPECT_NE(monitor.printed().find(" Error while loading file: " + c.failure + "\n"), std::string::npos);
    if (!std::string(c.detail).empty()) {
        EXPECT_TRUE(log.contains(c.detail)) << log.text();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HexLoadRefused,
    ::testing::Values(
        RefusedCase{"NoTrailingLineFeed", hexLine(0, 0, {1, 2}) + "\n:00000001FF", "Error reading line 2",
                    "FILE isn't correctly ended."},
        RefusedCase{"BadChecksum", ":0200000001020A\n" + eof, "LINE ERROR:  1", "Checksum check FAILED!"},
        RefusedCase{"MissingColon", "0200000001020A\n" + eof, "Error reading line 1", ""},
        RefusedCase{"NotHexDigit", ":02000000010G00\n" + eof, "Error reading line 1", ""},
        RefusedCase{"ShortLine", ":0200\n" + eof, "Error reading line 1", ""},
        RefusedCase{"DataShorterThanLength", ":0400000001020304\n" + eof, "Error reading line 1", ""},
        RefusedCase{"TrailingBlank", hexLine(0, 0, {1}) + " \n" + eof, "Error reading line 1",
                    "FILE isn't correctly ended."},
        RefusedCase{"NoEndRecord", hexLine(0, 0, {1}) + "\n", "Error reading line 2", ""},
        RefusedCase{"EndRecordWithData", hexLine(1, 0, {1}) + "\n", "LINE ERROR:  1", "EOF ERROR!"},
        RefusedCase{"SegmentLowBitsSet", hexLine(2, 0, {0x12, 0x39}) + "\n" + eof, "LINE ERROR:  1",
                    "Intel2 ERROR"},
        RefusedCase{"LinearWrongLength", hexLine(4, 0, {0x00}) + "\n" + eof, "LINE ERROR:  1",
                    "Extended Linear Address Record Format Error"},
        RefusedCase{"StartLinearWrongLength", hexLine(5, 0, {0, 0}) + "\n" + eof, "LINE ERROR:  1",
                    "Return -6 error type."},
        RefusedCase{"UnknownType", hexLine(6, 0, {1}) + "\n" + eof, "LINE ERROR:  1", "Unsupported type. 6"},
        RefusedCase{"ByteBeyondImage", hexLine(0, 0xFE, {1, 2, 3}) + "\n" + eof, "ADDRESS OUT OF IMAGE in line 1",
                    "Address ERROR!"},
        RefusedCase{"ByteInHigherSegment", hexLine(4, 0, {0, 1}) + "\n" + hexLine(0, 0, {1}) + "\n" + eof,
                    "ADDRESS OUT OF IMAGE in line 2", "There is some problem with address"},
        RefusedCase{"EmptyText", "", "Error reading line 1", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct OutsideCase {
    const char* name;
    friend void PrintTo(const OutsideCase& c, std::ostream* out) { *out << c.name; }
    std::string text;
    std::uint32_t base;
    std::size_t refused; ///< bytes of the record outside the image
};

class HexLoadOutside : public ::testing::TestWithParam<OutsideCase> {};

// Every byte that does not fit is named in the log, not just the first.
TEST_P(HexLoadOutside, LogsEveryRefusedByteOfTheRecord)
{
    const OutsideCase& c = GetParam();
    vexo::test::FirmwareLog log;
    const std::string addressMessage =
        "There is some problem with address, most probably program reaches regions which it isn't allowed to";
    // Counted before and after the load, so that the difference belongs to this load alone.
    const std::size_t errorsBefore = log.count("Address ERROR!");
    const std::size_t messagesBefore = log.count(addressMessage);
    DFUBufferWriter image;
    ASSERT_TRUE(image.init(0x100, 32));
    // Reporting is off here, and the refused bytes must still be logged.
    EXPECT_FALSE(image.loadHexText(c.text, c.base, false));
    EXPECT_TRUE(log.contains("Exception: ADDRESS OUT OF IMAGE in line 1")) << log.text();
    EXPECT_EQ(log.count("Address ERROR!") - errorsBefore, c.refused) << log.text();
    EXPECT_EQ(log.count(addressMessage) - messagesBefore, c.refused);
}

// PastTheEnd puts two bytes at 0xFE and 0xFF and has two left over. BelowTheBase runs from 0x0C to
// 0x11 with base 0x10: four bytes lie below the base, the last two land in cells 0 and 1. In the
// third case all 16 bytes lie beyond the 0x100 cells.
INSTANTIATE_TEST_SUITE_P(
    Records, HexLoadOutside,
    ::testing::Values(OutsideCase{"PastTheEnd", hexLine(0, 0xFE, {1, 2, 3, 4}) + "\n" + eof, 0, 2},
                      OutsideCase{"BelowTheBase", hexLine(0, 0x0C, {1, 2, 3, 4, 5, 6}) + "\n" + eof, 0x10, 4},
                      OutsideCase{"WholeRecordOutside",
                                  hexLine(0, 0x200, std::vector<std::uint8_t>(16, 0x77)) + "\n" + eof, 0, 16}),
    [](const auto& info) { return std::string(info.param.name); });

struct AddressCase {
    const char* name;
    friend void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }
    std::string text;
    std::uint32_t base;
    std::uint32_t firstIndex; ///< where the data byte 0xA5 lands
};

class HexLoadAddresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(HexLoadAddresses, PlacesBytes)
{
    const AddressCase& c = GetParam();
    DFUBufferWriter image;
    // Large enough for the highest index among the cases, 0x12385.
    ASSERT_TRUE(image.init(0x20000, 256));
    ASSERT_TRUE(image.loadHexText(c.text, c.base, false));
    EXPECT_EQ(image.cell(c.firstIndex), 0xA5);
    EXPECT_EQ(image.cell(c.firstIndex + 1), 0x5A);
    // The range is checked twice: as the loader noted it while reading, and as `findDataRange`
    // returns it below. Both ends are inclusive, and both ways must agree.
    EXPECT_EQ(image.dataFirst, c.firstIndex);
    EXPECT_EQ(image.dataLast, c.firstIndex + 1);
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    ASSERT_TRUE(image.findDataRange(first, last));
    EXPECT_EQ(first, c.firstIndex);
    EXPECT_EQ(last, c.firstIndex + 1);
}

// A segment value counts 16-byte steps: 0x1238 * 16 + 4 = 0x12384. A linear value is the upper
// half of the address: 0x0001 gives 0x10000 + 0x20 = 0x10020, and 0x8000 would set bit 31, which
// is dropped. A start linear record moves the offset as well, here to 0x10000 + 0x40, whereas a
// start segment record changes nothing. With base 0x70000000 the address 0x70000060 lands in cell
// 0x60. Text after the end record is not read.
INSTANTIATE_TEST_SUITE_P(
    Records, HexLoadAddresses,
    ::testing::Values(
        AddressCase{"Plain", hexLine(0, 0x0010, {0xA5, 0x5A}) + "\n" + eof, 0, 0x10},
        AddressCase{"LowerCaseCrLf", ":02001000a55aef\r\n:00000001ff\r\n", 0, 0x10},
        AddressCase{"ExtendedSegment", hexLine(2, 0, {0x12, 0x38}) + "\n" + hexLine(0, 0x4, {0xA5, 0x5A}) + "\n" + eof,
                    0, 0x12384},
        AddressCase{"ExtendedLinear", hexLine(4, 0, {0x00, 0x01}) + "\n" + hexLine(0, 0x20, {0xA5, 0x5A}) + "\n" + eof,
                    0, 0x10020},
        AddressCase{"LinearBit31Dropped",
                    hexLine(4, 0, {0x80, 0x00}) + "\n" + hexLine(0, 0x30, {0xA5, 0x5A}) + "\n" + eof, 0, 0x30},
        AddressCase{"StartLinearMovesOffset",
                    hexLine(5, 0, {0x00, 0x01, 0x00, 0x00}) + "\n" + hexLine(0, 0x40, {0xA5, 0x5A}) + "\n" + eof, 0,
                    0x10040},
        AddressCase{"StartSegmentIgnored",
                    hexLine(3, 0, {0x12, 0x34, 0x56, 0x78}) + "\n" + hexLine(0, 0x50, {0xA5, 0x5A}) + "\n" + eof, 0,
                    0x50},
        AddressCase{"BaseAddressSubtracted",
                    hexLine(4, 0, {0x70, 0x00}) + "\n" + hexLine(0, 0x60, {0xA5, 0x5A}) + "\n" + eof, 0x70000000,
                    0x60},
        AddressCase{"NothingAfterEndRead", hexLine(0, 0, {0xA5, 0x5A}) + "\n" + eof + "garbage", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

/// A record of 21 data bytes (two runs of eight and a rest) at 0x10, every
/// byte value distinct and digits of both cases.
std::string longRecordLine(const std::vector<std::uint8_t>& data)
{
    std::string line = hexLine(0, 0x10, data);
    // Data digits start at position 9, after the colon and 8 header digits. Steps of 3 over
    // two-digit bytes alternate between high and low digits, so many bytes mix both cases.
    // `tolower` leaves 0 to 9 alone, and the cast keeps its argument in the range it accepts.
    for (std::size_t i = 9; i < line.size(); i += 3)
        line[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    return line;
}

std::vector<std::uint8_t> longRecordData()
{
    std::vector<std::uint8_t> data;
    // An odd factor never repeats a value within 256 steps, so a byte that lands in the wrong cell
    // shows. The row begins 0F, 5C, A9, F6 and then wraps to 43.
    for (unsigned i = 0; i < 21; ++i)
        data.push_back(static_cast<std::uint8_t>(i * 0x4D + 0x0F));
    return data;
}

TEST(HexLoad, LongRecordsOfEitherCaseLoadEveryByte)
{
    const std::vector<std::uint8_t> data = longRecordData();
    DFUBufferWriter image;
    ASSERT_TRUE(image.init(0x40, 16));
    ASSERT_TRUE(image.loadHexText(longRecordLine(data) + "\n" + eof, 0, false)) << longRecordLine(data);
    for (std::size_t i = 0; i < data.size(); ++i)
        EXPECT_EQ(image.cell(0x10 + i), data[i]) << "byte " << i;
    // The cell right after the record, 0x10 + 21 = 0x25, must stay empty: the loader must not
    // write a whole run of eight where only five bytes are left.
    EXPECT_EQ(image.cell(0x10 + data.size()), DFUBufferWriter::EmptyCell);
}

// Every character next to the digit ranges, at the start, the end and the
// middle of each run of eight data bytes and in the rest, makes the line
// unreadable.
TEST(HexLoad, ANonDigitAnywhereInALongRecordIsRefused)
{
    const std::string good = longRecordLine(longRecordData());
    const std::size_t dataStart = 9;
    // Offsets among the 42 data digits. Digits 0 to 15 are the first run of eight bytes, 16 to 31
    // the second and 32 to 41 the rest, so the list touches both ends of each part.
    const std::size_t positions[] = {0, 1, 7, 15, 16, 24, 31, 32, 33, 41};
    // '/' and ':' enclose the digits, '@' and 'G' the capitals, '`' and 'g' the small letters.
    // 0xB0 and 0xC1 are '0' and 'A' with the top bit set, which a check that ignores that bit
    // would accept.
    for (const char bad : {'/', ':', '@', 'G', '`', 'g', ' ', '\0', static_cast<char>(0xB0), static_cast<char>(0xC1)})
        for (const std::size_t position : positions) {
            std::string line = good;
            line[dataStart + position] = bad;
            DFUBufferWriter image;
            ASSERT_TRUE(image.init(0x40, 16));
            // The character is reported as a number, since several of them can't be printed.
            EXPECT_FALSE(image.loadHexText(line + "\n" + eof, 0, false))
                << "character " << int{static_cast<unsigned char>(bad)} << " at data position " << position;
        }
}

TEST(HexLoad, LoadedFfIsToldApartFromEmptyCell)
{
    DFUBufferWriter image;
    ASSERT_TRUE(image.init(16, 16));
    ASSERT_TRUE(image.loadHexText(hexLine(0, 4, {0xFF}) + "\n" + eof, 0, false));
    // Cells are 16 bits wide: a loaded byte takes the values 0 to 0xFF, and the empty mark lies
    // outside them. With byte cells, real 0xFF data would look like a gap.
    EXPECT_EQ(image.cell(4), 0x00FF);
    EXPECT_TRUE(image.hasData(4));
    EXPECT_EQ(image.cell(5), DFUBufferWriter::EmptyCell);
    EXPECT_FALSE(image.hasData(5));
}

struct CopyCase {
    const char* name;
    // May lie beyond the image; such a window has to give fill bytes, not an error.
    std::uint64_t first;
    std::size_t count;
};

class HexImageCopy : public ::testing::TestWithParam<CopyCase> {};

// Data at 4..7 (an 0xFF among it) and 20..21 in a 32-cell image; every
// window must read as the cells one by one, empty cells and cells past the
// image as the fill byte.
TEST_P(HexImageCopy, MatchesTheCellsOneByOne)
{
    DFUBufferWriter image;
    ASSERT_TRUE(image.init(32, 16));
    ASSERT_TRUE(image.loadHexText(hexLine(0, 4, {0x10, 0xFF, 0x00, 0x7E}) + "\n" + hexLine(0, 20, {0xA5, 0x5A}) +
                                      "\n" + eof,
                                  0, false));
    const CopyCase& c = GetParam();
    // 0x00 also occurs in the data, so that fill alone could hide a data byte replaced by fill;
    // 0xEE occurs nowhere in the data and shows it.
    for (const std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xEE}}) {
        // 0x33 is neither a fill nor a data value, so a byte that `copyBytes` fails to write is
        // caught.
        std::vector<std::uint8_t> copied(c.count, 0x33);
        image.copyBytes(c.first, copied, fill);
        for (std::size_t i = 0; i < c.count; ++i) {
            const std::uint16_t cell = image.cell(c.first + i);
            // Values above 0xFF are the empty mark, which `cell` also has to return for indexes
            // past the image.
            EXPECT_EQ(copied[i], cell > 0xFF ? fill : cell) << "cell " << c.first + i << ", fill " << int{fill};
        }
    }
}

// RunsPastTheImage covers cells 18 to 57: a gap, the data at 20 and 21, empty cells up to 31, then
// 26 positions past the image. OnlyAGap reads 9 to 16, between the two data blocks. Nothing asks
// for zero bytes and must cope with an empty target.
INSTANTIATE_TEST_SUITE_P(
    HexLoad, HexImageCopy,
    ::testing::Values(CopyCase{"WholeImage", 0, 32}, CopyCase{"StartsInsideData", 5, 10},
                      CopyCase{"EndsInsideData", 0, 6}, CopyCase{"OnlyAGap", 9, 8}, CopyCase{"OnlyPastTheData", 22, 10},
                      CopyCase{"RunsPastTheImage", 18, 40}, CopyCase{"WhollyPastTheImage", 40, 8},
                      CopyCase{"Nothing", 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HexLoad, CopyOfAnImageWithoutDataIsAllFill)
{
    DFUBufferWriter image;
    ASSERT_TRUE(image.init(16, 16));
    std::vector<std::uint8_t> copied(16, 0x33);
    // Nothing was loaded, so there is no data range to copy from and the whole target must still
    // be written.
    image.copyBytes(0, copied, 0xEE);
    EXPECT_EQ(copied, std::vector<std::uint8_t>(16, 0xEE));
}

TEST(HexLoad, FileErrorsAreReported)
{
    vexo::test::FirmwareLog log;
    DFUBufferWriter unsized;
    // Not initialized, so it has no size. That is reported as WRONG SIZE! even though the named
    // file isn't there either.
    EXPECT_FALSE(unsized.loadHexFile("whatever.hex", 0, false));
    DFUBufferWriter image;
    ASSERT_TRUE(image.init(16, 16));
    EXPECT_FALSE(image.loadHexFile("", 0, false));
    const std::string missing = vexo::test::dataFolder() + "missing.hex";
    EXPECT_FALSE(image.loadHexFile(missing, 0, false));
    // A folder instead of a file has to fail as well.
    EXPECT_FALSE(image.loadHexFile(vexo::test::dataFolder(), 0, false));
    EXPECT_TRUE(log.contains("Exception: WRONG SIZE!"));
    EXPECT_TRUE(log.contains("Exception: NO FILE NAME GIVEN"));
    EXPECT_TRUE(log.contains("Exception: Can't open FILE: " + missing));
}

TEST(HexLoad, ProgressDotsAreBoundedAndOnlyWithReporting)
{
    vexo::test::RecordingMonitor monitor;
    JOX::ProgressMonitorPublication published(&monitor);
    const std::string text = vexo::test::makeHex(vexo::test::patternBytes(4096, 7), 0);
    DFUBufferWriter quiet;
    ASSERT_TRUE(quiet.init(4096, 256));
    ASSERT_TRUE(quiet.loadHexText(text, 0, false));
    // Without reporting the monitor gets no call whatsoever, not just no dots.
    EXPECT_TRUE(monitor.calls().empty());

    DFUBufferWriter image;
    ASSERT_TRUE(image.init(4096, 256));
    ASSERT_TRUE(image.loadHexText(text, 0, true));
    // Ten dots, one for each tenth of the text. The wording, spelling included, has to match the
    // library's output exactly.
    EXPECT_EQ(monitor.printed(), "Checking new firmaware.......... Done.\n");
}

// A firmware file replaced or cut while the loader reads it: the progress
// monitor's first dot (a tenth of the file read) changes the file under the
// loader. A file that still reads as records but is no longer the one opened
// fails too, so that a mix of two images is never loaded.
struct ChangeCase {
    const char* name;
    friend void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }
    // Gets the path of the file being loaded and the HEX text of a different image of the same
    // size.
    std::function<void(const std::string& path, const std::string& otherImage)> change;
    const char* failure; ///< the start of the failure text; "" when the load succeeds
};

/// Calls `action` once, at the first progress dot.
class DotAction : public vexo::test::RecordingMonitor {
public:
    explicit DotAction(std::function<void()> action) : action_(std::move(action)) {}
    void print(std::string text) override
    {
        if (text == "." && action_) {
            // `std::exchange` empties the member before the action runs, so later dots, or one
            // printed during the action itself, don't start it again.
            std::exchange(action_, nullptr)();
        }
        // The dot is still recorded, because the test counts the dots afterwards.
        RecordingMonitor::print(std::move(text));
    }

private:
    std::function<void()> action_;
};

class HexFileChanging : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(HexFileChanging, IsALoadFailureNeverASignal)
{
    // One MiB of data makes more than 2 MiB of HEX text, so at the first dot most of the file is
    // still unread.
    constexpr std::uint32_t imageSize = 1u << 20;
    vexo::test::FirmwareLog log;
    vexo::test::TempFolder folder;
    const std::vector<std::uint8_t> bytes = vexo::test::patternBytes(imageSize, 3);
    const std::string path = folder.path() + "image.hex";
    std::ofstream(path, std::ios::binary) << vexo::test::makeHex(bytes, 0);
    // An old time stamp, so that any write during the load shows however
    // coarse the file system's clock is.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // The two entries are the access and the modification time, both set to the same moment long
    // past.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    const std::string other = vexo::test::makeHex(vexo::test::patternBytes(imageSize, 4), 0);

    // Captures by reference, which holds because `path` and `other` are declared earlier and so
    // outlive the monitor.
    DotAction monitor([&] { GetParam().change(path, other); });
    JOX::ProgressMonitorPublication published(&monitor);
    DFUBufferWriter image;
    ASSERT_TRUE(image.init(imageSize, 512));
    const bool loaded = image.loadHexFile(path, 0, true);
    // Without a dot the file would never have been changed, and the case would prove nothing.
    ASSERT_NE(monitor.count("print(.)"), 0u);
    // An empty failure text marks the case in which the load must succeed.
    if (*GetParam().failure == 0) {
        ASSERT_TRUE(loaded) << log.text();
        // Wrong cells are counted and checked once, since a check for each cell could print a
        // million failures.
        std::size_t wrong = 0;
        for (std::uint32_t i = 0; i < imageSize; ++i)
            wrong += image.cell(i) != bytes[i];
        EXPECT_EQ(wrong, 0u);
    } else {
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(log.contains("Exception: " + std::string(GetParam().failure))) << log.text();
        EXPECT_NE(monitor.printed().find(" Error while loading file: " + std::string(GetParam().failure)),
                  std::string::npos);
    }
    EXPECT_LE(monitor.count("print(.)"), 10u);
}

// The truncated files run out of text and fail on reading a line. The overwritten and the appended
// file still parse to the end, so nothing but the comparison with the file as it was opened can
// expose them. After the rename the path names another file, but the open one is unchanged, so its
// old bytes must load completely.
INSTANTIATE_TEST_SUITE_P(
    Changes, HexFileChanging,
    ::testing::Values(
        ChangeCase{"EmptiedByTruncation", [](const std::string& path, const std::string&) { ::truncate(path.c_str(), 0); },
                   "Error reading line "},
        ChangeCase{"CutInTheMiddle",
                   [](const std::string& path, const std::string&) {
                       ::truncate(path.c_str(), static_cast<off_t>(std::filesystem::file_size(path) / 2 + 7));
                   },
                   "Error reading line "},
        ChangeCase{"SecondHalfOverwrittenInPlace",
                   [](const std::string& path, const std::string& other) {
                       // Same layout, other bytes, from a line start on that
                       // the loader has not reached: every line still reads.
                       const std::size_t from = other.find('\n', other.size() / 2) + 1;
                       // Opening for reading and writing keeps the existing content, where writing
                       // alone would empty the file. The first half and the file's size stay as
                       // they were.
                       std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
                       file.seekp(static_cast<std::streamoff>(from));
                       file << other.substr(from);
                   },
                   "FILE CHANGED WHILE READING: "},
        ChangeCase{"Appended",
                   [](const std::string& path, const std::string&) {
                       // The addition follows the end record, where the loader has no more records
                       // to read.
                       std::ofstream(path, std::ios::binary | std::ios::app) << ":00000001FF\n";
                   },
                   "FILE CHANGED WHILE READING: "},
        // A new file renamed over the old one leaves the loader on the old
        // file, which it reads whole.
        ChangeCase{"ReplacedByRename",
                   [](const std::string& path, const std::string& other) {
                       std::ofstream(path + ".new", std::ios::binary) << other;
                       // Within one folder the rename swaps the name in one step, and a file
                       // already open keeps its content until it is closed.
                       std::filesystem::rename(path + ".new", path);
                   },
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// objcopy makes HEX files the way the firmware builds do; reading them must
// give back the bytes of the binary, wherever it is placed.
struct ObjcopyCase {
    const char* name;
    friend void PrintTo(const ObjcopyCase& c, std::ostream* out) { *out << c.name; }
    std::size_t size;
    std::uint32_t address;
    std::uint32_t base;
    std::uint32_t imageSize;
    // The start of the record line to look for, or "" when no such record is expected.
    const char* addressRecord; ///< the kind of address record objcopy writes
};

class HexLoadObjcopy : public ::testing::TestWithParam<ObjcopyCase> {};

TEST_P(HexLoadObjcopy, ReadsTheBinaryBack)
{
    const ObjcopyCase& c = GetParam();
    vexo::test::TempFolder folder;
    const std::vector<std::uint8_t> bytes = vexo::test::patternBytes(c.size, static_cast<std::uint32_t>(c.size));
    const std::string binary = folder.path() + "image.bin";
    const std::string hex = folder.path() + "image.hex";
    vexo::test::writeBinaryFile(binary, bytes);
    // A raw binary starts at address 0 for objcopy, so the shift alone puts the image at
    // `c.address`.
    ASSERT_TRUE(vexo::test::runObjcopy(
        {"-I", "binary", "-O", "ihex", "--change-addresses", std::to_string(c.address), binary, hex}));
    // Makes sure that objcopy really wrote the kind of record the case is about; otherwise the
    // case could pass without testing it.
    if (*c.addressRecord != 0) {
        ASSERT_NE(vexo::test::readTextFile(hex).find(c.addressRecord), std::string::npos);
    }

    DFUBufferWriter image;
    ASSERT_TRUE(image.init(c.imageSize, 512));
    ASSERT_TRUE(image.loadHexFile(hex, c.base, false));
    // The cell of the first byte: for 0x70010000 with base 0x70000000 this is 0x10000.
    const std::uint32_t first = c.address - c.base;
    EXPECT_EQ(image.dataFirst, first);
    EXPECT_EQ(image.dataLast, first + c.size - 1);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < c.size; ++i)
        mismatches += image.cell(first + i) != bytes[i];
    EXPECT_EQ(mismatches, 0u);
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    ASSERT_TRUE(image.findDataRange(low, high));
    EXPECT_EQ(low, first);
    EXPECT_EQ(high, first + c.size - 1);
}

// The first two images stay below 64 KiB and need no address record. WholeApplication is larger,
// and PlacedAcrossSegment runs from 0x1F000 to 0x21FFF over the boundary at 0x20000, so both use
// type 02 records. 0x70010000 is out of reach for those and needs type 04; its last byte lands in
// cell 0x10000 + 0x12345 - 1 = 0x22344.
INSTANTIATE_TEST_SUITE_P(
    Images, HexLoadObjcopy,
    ::testing::Values(ObjcopyCase{"OneByte", 1, 0, 0, 0x42000, ""},
                      ObjcopyCase{"OddSize", 1000, 0x100, 0, 0x42000, ""},
                      ObjcopyCase{"WholeApplication", 0x40000, 0, 0, 0x42000, ":02000002"},
                      ObjcopyCase{"PlacedAcrossSegment", 0x3000, 0x1F000, 0, 0x42000, ":02000002"},
                      ObjcopyCase{"HighAddressesWithBase", 0x12345, 0x70010000, 0x70000000, 0x40000, ":02000004"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

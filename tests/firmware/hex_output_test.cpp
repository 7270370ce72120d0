// Read-back images written out as Intel HEX records into the buffer holder,
// and the holder itself.
#include "firmware_test_support.h"

#include "image/buffer_holder_p.h"
#include "image/dfu_buffer_reader_p.h"
#include "image/dfu_buffer_writer_p.h"

#include <gtest/gtest.h>

namespace {

using JOX::BufferHolder;
using JOX::DFUBufferReader;
using JOX::DFUBufferWriter;
using JOX::DFUHexRecord;

// Index i of the result matches index i of records(), which the segment check relies on, so a
// record that fails to format still adds its line. The loop takes each record by value because
// formatLine stores the checksum in the record it formats.
std::vector<std::string> holderLines()
{
    std::vector<std::string> lines;
    for (DFUHexRecord record : BufferHolder::getInstance()->records()) {
        std::string line;
        EXPECT_TRUE(record.formatLine(line));
        lines.push_back(line);
    }
    return lines;
}

// The store must take the whole block. A failed ASSERT here returns only from this helper, and the
// calling test goes on.
void fill(DFUBufferReader& reader, const std::vector<std::uint8_t>& bytes, std::uint32_t at = 0)
{
    ASSERT_TRUE(reader.store(at, bytes.data(), bytes.size()));
}

class HexOutput : public ::testing::Test {
protected:
    // The holder is one object shared by all tests of the process. Activating it drops what an
    // earlier test left, which would otherwise shift the record indexes checked below.
    void SetUp() override { BufferHolder::getInstance()->activate(); }
    vexo::test::FirmwareLog log;
};

TEST_F(HexOutput, SkipsBlankPagesAndMarksSegments)
{
    DFUBufferReader reader(0x20000, 256);
    fill(reader, vexo::test::patternBytes(0x20000, 3));
    // This is exactly the second 256-byte page. The page must be 0xFF throughout, as a single
    // other byte would make it data that has to be written.
    for (std::uint32_t i = 0x100; i < 0x200; ++i)
        reader.setByte(i, 0xFF);
    ASSERT_TRUE(reader.writeHexRecords(false));

    // Rows hold 16 bytes, so the first page gives records 0 to 15 and record 16 is the first one
    // after the gap. The segment line takes an index of its own in both vectors.
    const std::vector<std::string> lines = holderLines();
    const std::vector<DFUHexRecord> records = BufferHolder::getInstance()->records();
    // The last line of the first page, then the first line after the blank page.
    EXPECT_EQ(records[15].address, 0x00F0);
    EXPECT_EQ(records[16].address, 0x0200);
    // Crossing 64 KiB adds the segment line before the first record there.
    const auto segment = std::find(lines.begin(), lines.end(), ":020000040001F9");
    ASSERT_NE(segment, lines.end());
    // With the segment line at index s, next is s + 1. The record at next - 2 is therefore s - 1,
    // the last row below 64 KiB.
    const auto next = segment - lines.begin() + 1;
    EXPECT_EQ(records[static_cast<std::size_t>(next)].address, 0x0000);
    EXPECT_EQ(records[static_cast<std::size_t>(next) - 2].address, 0xFFF0);
    // Nothing here calls logRecords, so writeHexRecords itself has to log the end line and the
    // segment line.
    EXPECT_TRUE(log.contains(":00000001FF"));
    EXPECT_TRUE(log.contains(":020000040001F9"));
}

// One image and the part of it to write. The bounds first and last are inclusive, and so are both
// ends of each blank range. PrintTo makes GoogleTest show the case name instead of the raw bytes.
struct RoundTripCase {
    const char* name;
    friend void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }
    std::uint64_t size;
    std::uint64_t pageSize;
    std::uint32_t first;
    std::uint32_t last;
    bool keepBlankPages;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> blankRanges;
};

class HexOutputRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// What the holder receives is the whole range: loaded back into an image it
// gives the same bytes, including those just before a blank page or a
// segment change.
TEST_P(HexOutputRoundTrip, HolderReadsBackToTheSameImage)
{
    const RoundTripCase& c = GetParam();
    // This suite does not derive from HexOutput, so the holder has to be emptied here for each
    // case.
    BufferHolder::getInstance()->activate();
    DFUBufferReader reader(c.size, c.pageSize);
    fill(reader, vexo::test::patternBytes(c.size, 11));
    for (const auto& [from, to] : c.blankRanges)
        for (std::uint32_t i = from; i <= to; ++i)
            reader.setByte(i, 0xFF);
    // The bytes outside these bounds keep their pattern, so the loop below would notice any that
    // were written by mistake.
    reader.dataFirst = c.first;
    reader.dataLast = c.last;
    ASSERT_TRUE(reader.writeHexRecords(c.keepBlankPages));

    DFUBufferWriter back;
    ASSERT_TRUE(back.init(static_cast<std::uint32_t>(c.size), c.pageSize));
    ASSERT_TRUE(back.loadHexText(BufferHolder::getInstance()->hexText(), 0, false));
    // Mismatches are counted and checked once, since an assertion for each byte could print up to
    // 0x40000 failures.
    std::size_t wrong = 0;
    for (std::uint64_t i = 0; i < c.size; ++i) {
        const bool inRange = i >= c.first && i <= c.last;
        if (!inRange) {
            wrong += back.hasData(i);
        } else if (back.hasData(i)) {
            wrong += back.cell(i) != reader.byte(i);
        } else {
            // Only bytes of a skipped blank page may be missing.
            wrong += c.keepBlankPages || reader.byte(i) != 0xFF;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

// In BlankPagesSkipped the range 0xFE00 to 0x101FF blanks one 512-byte page on either side of the
// 64 KiB line, so the segment change falls inside a gap. UnalignedRange starts 3 bytes into a
// 16-byte row and ends 8 bytes into another. StartsInUpperSegment needs a segment line before its
// first data. ShortTail has 100 bytes, six full rows and 4 bytes, with a second page of only 36.
INSTANTIATE_TEST_SUITE_P(
    Ranges, HexOutputRoundTrip,
    ::testing::Values(RoundTripCase{"WholeEeprom", 1024, 32, 0, 1023, true, {}},
                      RoundTripCase{"BlankPagesSkipped", 0x30000, 512, 0, 0x2FFFF, false,
                                    {{0x200, 0x3FF}, {0xFE00, 0x101FF}, {0x2FE00, 0x2FFFF}}},
                      RoundTripCase{"UnalignedRange", 0x30000, 256, 0x0FF3, 0x20007, false, {{0x1100, 0x11FF}}},
                      RoundTripCase{"StartsInUpperSegment", 0x40000, 512, 0x20000, 0x3FFFF, true, {}},
                      RoundTripCase{"ShortTail", 100, 64, 0, 99, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both sizes must be refused before a record is added, hence the count of 0 at the end. 0x10000 is
// as large as the whole range of a 16-bit record address.
TEST_F(HexOutput, RefusesUnusablePageSizes)
{
    DFUBufferReader zero(64, 0);
    EXPECT_FALSE(zero.writeHexRecords(true));
    DFUBufferReader huge(0x20000, 0x10000);
    EXPECT_FALSE(huge.writeHexRecords(true));
    EXPECT_EQ(BufferHolder::getInstance()->recordCount(), 0u);
}

// Records hold 16 bytes, so the eighth, at index 7, starts at 7 * 16 = 0x70. Blank pages are kept
// here so that this position does not depend on the content.
TEST(BufferHolder, IdentityIsTheEighthRecord)
{
    vexo::test::FirmwareLog log;
    BufferHolder* holder = BufferHolder::getInstance();
    holder->activate();
    DFUBufferReader eeprom(1024, 32);
    const auto bytes = vexo::test::patternBytes(1024, 5);
    fill(eeprom, bytes);
    ASSERT_TRUE(eeprom.writeHexRecords(true));
    const std::uint8_t* identity = holder->getIdentityRecord();
    ASSERT_NE(identity, nullptr);
    EXPECT_TRUE(std::equal(identity, identity + 16, bytes.begin() + 0x70));

    holder->activate();
    EXPECT_TRUE(holder->isActive());
    EXPECT_EQ(holder->recordCount(), 0u);
    // Seven records end at index 6, the largest count for which index 7 is still missing. The
    // lookup must then give null and log the reason.
    for (int i = 0; i < 7; ++i)
        holder->addRecord(DFUHexRecord{});
    EXPECT_EQ(holder->getIdentityRecord(), nullptr);
    EXPECT_TRUE(log.contains("There is no such record...invalid vector subscript"));
}

TEST(BufferHolder, DeactivateEmptiesButLaterRecordsStay)
{
    BufferHolder* holder = BufferHolder::getInstance();
    holder->activate();
    holder->addRecord(DFUHexRecord{});
    holder->deactivate();
    EXPECT_FALSE(holder->isActive());
    EXPECT_EQ(holder->recordCount(), 0u);
    // The active flag does not gate addRecord. This record stays in the shared holder, which is
    // why the other tests activate it before they count.
    holder->addRecord(DFUHexRecord{});
    EXPECT_EQ(holder->recordCount(), 1u);
}

TEST(BufferHolder, LogRecordsWritesLinesThenEnd)
{
    vexo::test::FirmwareLog log;
    BufferHolder* holder = BufferHolder::getInstance();
    holder->activate();
    holder->logRecords();
    EXPECT_EQ(log.count(":00000001FF"), 1u);

    // Type and address are left at their defaults, and the expected line shows both as 0. The
    // checksum follows from 0x02 + 0xAB + 0xCD = 0x17A, whose low byte 0x7A is negated to 0x86.
    DFUHexRecord good;
    good.length = 2;
    good.data[0] = 0xAB;
    good.data[1] = 0xCD;
    DFUHexRecord bad;
    // A row takes at most 16 bytes, so this record cannot be formatted. Its failure message has to
    // appear in its place after the good line, and both records stay in the holder.
    bad.length = 20;
    holder->addRecord(good);
    holder->addRecord(bad);
    holder->logRecords();
    EXPECT_TRUE(log.contains(":02000000ABCD86"));
    EXPECT_TRUE(log.contains("Creating line failed!"));
    EXPECT_LT(log.lineOf(":02000000ABCD86"), log.lineOf("Creating line failed!"));
    EXPECT_EQ(holder->recordCount(), 2u);
}

} // namespace

// Formatting of single Intel HEX records and the extended linear address line.
#include "firmware_test_support.h"

#include "image/dfu_buffer_writer_p.h"
#include "image/dfu_hex_record_p.h"

#include <gtest/gtest.h>

namespace {

using JOX::DFUHexRecord;

// A record to format and the result wanted. An empty line is expected for a refusal and also for a
// record without data, so ok is what tells the two apart.
struct FormatCase {
    const char* name;
    friend void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }
    std::uint8_t type;
    std::uint16_t address;
    std::vector<std::uint8_t> data;
    bool ok;
    std::string line;
};

class HexRecordFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(HexRecordFormat, FormatsLineAndChecksum)
{
    const FormatCase& c = GetParam();
    DFUHexRecord record;
    record.type = c.type;
    record.address = c.address;
    record.length = static_cast<std::uint8_t>(c.data.size());
    std::copy(c.data.begin(), c.data.end(), record.data.begin());
    // The old text shows that formatLine replaces or clears its output in every case, refusals
    // included.
    std::string line = "stale";
    EXPECT_EQ(record.formatLine(line), c.ok);
    EXPECT_EQ(line, c.line);
    // A record without data succeeds but gives no text, so there is nothing to read back.
    if (c.ok && !c.line.empty()) {
        // The formatted line reads back as a record that passes the check.
        DFUHexRecord back;
        std::size_t position = 0;
        // formatLine leaves off the line end, so it is added before the text goes to the reader.
        const std::string withEnd = line + "\n";
        ASSERT_TRUE(JOX::DFUBufferWriter::readRecord(withEnd, position, back));
        EXPECT_TRUE(JOX::DFUBufferWriter::checkRecord(back));
        // The test never sets record.checksum, so the value compared here is the one formatLine
        // stored.
        EXPECT_EQ(back.checksum, record.checksum);
    }
}

// The checksum is the negated low byte of the sum of the bytes before it. For ExtendedLinear, 0x02
// + 0x04 + 0x0C = 0x12 gives 0xEE; for DataSixteen, 0x10 + 0x01 + 16 * 0xAB = 0xAC1 gives 0x3F.
// Seventeen bytes is one more than a row holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexRecordFormat,
    ::testing::Values(
        FormatCase{"ExtendedLinear", 4, 0, {0x00, 0x0C}, true, ":02000004000CEE"},
        FormatCase{"DataSixteen", 0, 0x0100, std::vector<std::uint8_t>(16, 0xAB), true,
                   ":10010000ABABABABABABABABABABABABABABABAB" + std::string("3F")},
        FormatCase{"EmptyGivesEmptyText", 0, 0x1234, {}, true, ""},
        FormatCase{"SeventeenBytesRefused", 0, 0, std::vector<std::uint8_t>(17, 1), false, ""},
        FormatCase{"TypeSixRefused", 6, 0, {1}, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HexRecordFormat, RefusalsAreLogged)
{
    vexo::test::FirmwareLog log;
    DFUHexRecord record;
    record.length = 17;
    std::string line;
    EXPECT_FALSE(record.formatLine(line));
    // The length is made valid again so that only the type can cause the second refusal.
    record.length = 1;
    record.type = 9;
    EXPECT_FALSE(record.formatLine(line));
    EXPECT_TRUE(log.contains("TOO MANY COLUMNS IN A ROW: 17"));
    EXPECT_TRUE(log.contains("UNKNOWN TYPE: 9"));
}

// The low 16 bits of the address must be zero, as the line carries only the high 16. For
// 0x70000000 the sum 0x02 + 0x04 + 0x70 = 0x76 gives the checksum 0x8A. 0x12345 leaves 0x2345 over
// and is logged in decimal as 74565.
TEST(HexRecordFormat, ExtendedLinearAddressNeedsAlignedAddress)
{
    vexo::test::FirmwareLog log;
    std::string line;
    EXPECT_TRUE(DFUHexRecord::formatExtendedLinearAddress(0x00010000, line));
    EXPECT_EQ(line, ":020000040001F9");
    EXPECT_TRUE(DFUHexRecord::formatExtendedLinearAddress(0x70000000, line));
    EXPECT_EQ(line, ":020000047000" + std::string("8A"));
    EXPECT_FALSE(DFUHexRecord::formatExtendedLinearAddress(0x12345, line));
    // The line still held the text of the previous call, so the refusal must have cleared it.
    EXPECT_TRUE(line.empty());
    EXPECT_TRUE(log.contains("OFFSET ERROR: 74565"));
}

} // namespace

// The units' CRC32 table, shared by the host's DFU library and the
// bootloader model.
#include <dfu_protocol/dfu_crc32.h>

#include <gtest/gtest.h>

namespace {

// The table agrees with the standard reflected CRC-32 in its first eight
// entries only; the model computes with the same table.
TEST(DfuCrc32, SharesOnlyTheFirstEntriesWithTheStandardTable)
{
    const auto& table = JOX::DFUCrc32::table();
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t standard = i;
        for (int bit = 0; bit < 8; ++bit)
            standard = (standard & 1) ? (standard >> 1) ^ 0xEDB88320u : standard >> 1;
        if (i < 8) {
            EXPECT_EQ(table[i], standard) << i;
        }
        else {
            EXPECT_NE(table[i], standard) << i;
        }
    }
}

} // namespace

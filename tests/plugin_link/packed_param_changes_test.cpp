// Change records packed for the unit's list writes.
#include <plugin_link/packed_param_changes.h>
#include <plugin_model/param_change_bean.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace JOX;

// One row of the table. An entry in `bytes` is address then value, two bytes; an entry in `words`
// is address, a zero byte, then the value low byte first, four bytes.
struct PackCase {
    const char* name;
    std::vector<ParamChangeBean> changes;
    bool packs;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> words;
};

void PrintTo(const PackCase& c, std::ostream* os)
{
    *os << c.name;
}

class PackParamChanges : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackParamChanges, SplitsByWidthInListOrder)
{
    const auto& k = GetParam();
    PackedParamChanges packed;
    packed.bytes = {9, 9, 9}; // stale content is cleared
    EXPECT_EQ(packParamChanges(k.changes, packed), k.packs);
    EXPECT_EQ(packed.bytes, k.bytes);
    EXPECT_EQ(packed.words, k.words);
    // The counts are entries, not bytes, so four bytes in the byte list make 2 and four in the
    // word list make 1.
    EXPECT_EQ(packed.byteCount(), k.bytes.size() / 2);
    EXPECT_EQ(packed.wordCount(), k.words.size() / 4);
}

std::vector<ParamChangeBean> manyBytes(std::size_t count)
{
    return std::vector<ParamChangeBean>(count, ParamChangeBean(1, std::uint8_t{2}));
}

std::vector<std::uint8_t> manyBytesPacked(std::size_t count)
{
    std::vector<std::uint8_t> packed;
    for (std::size_t i = 0; i < count; ++i)
        packed.insert(packed.end(), {1, 2});
    return packed;
}

// In Mixed the flag decides the list, not the width of the value passed in: address 7 has a 16-bit
// 0x0180 with the flag off, so it lands among the bytes cut to 0x80. 255 entries is the most a
// `std::uint8_t` count can hold; one more is refused and leaves both lists empty.
INSTANTIATE_TEST_SUITE_P(
    Table, PackParamChanges,
    ::testing::Values(
        PackCase{"Empty", {}, true, {}, {}},
        PackCase{"Mixed",
                 {ParamChangeBean(5, std::uint8_t{42}), ParamChangeBean(6, std::uint16_t{0x1234}, true),
                  ParamChangeBean(7, std::uint16_t{0x0180}, false)},
                 true,
                 {5, 42, 7, 0x80},
                 {6, 0, 0x34, 0x12}},
        PackCase{"MaxBytes", manyBytes(255), true, manyBytesPacked(255), {}},
        PackCase{"TooManyBytes", manyBytes(256), false, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

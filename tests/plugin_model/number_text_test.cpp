// Numbers as text: the same in every process locale.
#include <plugin_model/number_text.h>

#include <test_support/numeric_locale.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using JOX::detail::formatFixed;
using JOX::detail::formatFixed15;
using JOX::detail::parseLeadingNumber;

// The digit count goes to formatFixed unchanged, so rows may also hold zero or a negative count.
struct FixedCase {
    double value;
    int digits;
    const char* text;
};

const FixedCase FixedCases[] = {
    {0.5, 2, "0.50"},
    {6.0, 1, "6.0"},
    {-12.25, 1, "-12.2"}, // to nearest, ties to even (exact binary value)
    {2.6, 0, "3"},
    {2.6, -3, "3"},       // no digits below 0
    {1234567.125, 3, "1234567.125"},
};

// Besides the table, this pins the limits: the cap on decimals, the longest result, and the words
// that stand for values without digits.
TEST(NumberText, FixedPoint)
{
    for (const auto& c : FixedCases)
        EXPECT_EQ(formatFixed(c.value, c.digits), c.text) << c.value << " " << c.digits;
    // At most 30 digits after the point.
    const std::string many = formatFixed(0.1, 40);
    // 40 digits are asked for and 30 are given: two characters for "0." plus 30 decimals make 32.
    EXPECT_EQ(many.size(), 32U);
    // rfind with position 0 matches only at the start, so this is a prefix test. The digits after
    // the run of zeros belong to the double nearest to 0.1, which is not exactly 0.1.
    EXPECT_EQ(many.rfind("0.1000000000000000055511151231", 0), 0U) << many;
    // The largest magnitudes fit.
    const std::string huge = formatFixed(-1.7976931348623157e308, 30);
    // Sign, 309 integer digits, point and 30 decimals: 341 characters.
    EXPECT_EQ(huge.size(), 1U + 309U + 1U + 30U) << huge;
    EXPECT_EQ(huge.rfind("-17976931348623157", 0), 0U);
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::quiet_NaN(), 2), "nan");
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::infinity(), 2), "inf");
    EXPECT_EQ(formatFixed(-std::numeric_limits<double>::infinity(), 2), "-inf");
    EXPECT_EQ(formatFixed15(0.5), "0.500000000000000");
}

struct ParseCase {
    const char* text;
    double value; // NaN: no double holds it; -999: no number
};

// Marks rows where no number may be found, so no row can use -999 as a real expected value.
constexpr double NoNumber = -999;

// Parsing stops at the first character that cannot continue the number: "7e2x" gives 700, "12,5"
// gives 12, and "0x10" gives 0 because hexadecimal is not read.
const ParseCase ParseCases[] = {
    {"12.5 dB", 12.5},   {"  -3.25", -3.25}, {"+4", 4},       {"\t7e2x", 700},  {".5", 0.5},
    {"5.", 5},           {"abc", NoNumber},  {"", NoNumber},  {"+-1", NoNumber}, {"12,5", 12},
    {"-inf", -INFINITY}, {"1e999", NAN},     {"0x10", 0},
};

TEST(NumberText, LeadingNumbers)
{
    for (const auto& c : ParseCases) {
        const auto value = parseLeadingNumber(c.text);
        // NaN compares unequal even to itself, so overflow rows need the isnan branch; the last
        // branch could never pass for them.
        if (c.value == NoNumber)
            EXPECT_FALSE(value.has_value()) << c.text;
        else if (std::isnan(c.value))
            EXPECT_TRUE(value && std::isnan(*value)) << c.text;
        else
            EXPECT_EQ(value.value_or(NoNumber), c.value) << c.text;
    }
}

TEST(NumberText, TheProcessLocaleDoesNotMatter)
{
    vexo::test::CommaDecimalLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "this machine has no locale with a decimal comma";
    // Shows that the comma locale really is in effect. Without this the checks below could pass
    // under a point locale and prove nothing.
    ASSERT_EQ(std::strtod("12.5", nullptr), 12.0) << comma.name() << " reads 12.5 as 12";
    EXPECT_EQ(parseLeadingNumber("12.5 dB").value_or(0), 12.5) << comma.name();
    // The comma ends the number even where the locale uses it as the decimal sign, so the result
    // is 12 and not 12.5.
    EXPECT_EQ(parseLeadingNumber("12,5").value_or(0), 12) << comma.name();
    EXPECT_EQ(formatFixed(0.5, 2), "0.50") << comma.name();
    EXPECT_EQ(formatFixed15(-1.5), "-1.500000000000000") << comma.name();
}

} // namespace

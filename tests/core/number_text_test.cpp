// The number reader every library uses: one grammar, two contracts (clamp to
// the range, or report why there is no number).
#include <core/number_text.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace {

using JOX::NumberError;
using JOX::NumberRange;

// The limits are widened to 64 bits so that they match the type of the clamped and read fields in
// the cases below.
constexpr std::int64_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();

// One text and range together with the answers expected from both readers. Every row needs a
// clamped value, since the clamping reader returns a number even where the other one reports an
// error.
struct IntegerCase {
    const char* name;
    std::string text;
    NumberRange range;
    std::int64_t clamped; ///< what the clamping reader gives
    NumberError error;    ///< what the error-reporting reader says
    // Rows with an error put 0 here, and the test does not compare it.
    std::int64_t read;    ///< its value when `error` is None
    // GoogleTest finds this by argument-dependent lookup and prints the case name in its messages
    // instead of the raw bytes of the struct.
    friend void PrintTo(const IntegerCase& c, std::ostream* out) { *out << c.name; }
};

// The three ranges differ in where they end: the 64-bit one leaves no headroom in the result type,
// and the unsigned one starts at 0, so "-5" lies outside it while "-0" is still inside.
constexpr NumberRange Int32 = NumberRange::of<std::int32_t>();
constexpr NumberRange Int64 = NumberRange::of<std::int64_t>();
constexpr NumberRange UInt16 = NumberRange::of<std::uint16_t>();

class LeadingInteger : public testing::TestWithParam<IntegerCase> {};

// Each row goes through both readers with the same text and range, so a change to the grammar in
// just one of them shows up as a mismatch here.
TEST_P(LeadingInteger, BothContractsReadTheSameNumber)
{
    const IntegerCase& c = GetParam();
    EXPECT_EQ(JOX::clampLeadingInteger(c.text, c.range), c.clamped);
    const JOX::NumberRead<std::int64_t> read = JOX::readLeadingInteger(c.text, c.range);
    EXPECT_EQ(read.error, c.error);
    EXPECT_EQ(read.ok(), c.error == NumberError::None);
    // The value is checked only after a successful read, so what a failed read leaves in it is not
    // fixed by this test.
    if (read.ok()) {
        EXPECT_EQ(read.value, c.read);
    }
}

// Text without a number clamps as if it were 0: "" gives 0 in the 32-bit range, but "x" gives 5 in
// the range 5 to 10. A number outside the range gives the nearer end, so "3" also gives 5 there,
// yet with OutOfRange instead of NoNumber. Overflow depends on the value and not on the digit
// count, hence forty zeros before 42 still read as 42. 18446744073709551616 is 2 to the power 64,
// which would wrap to 0 in an unsigned 64-bit sum. The closing lambda names the tests, so names
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Texts, LeadingInteger,
    testing::Values(
        IntegerCase{"Plain", "12", Int32, 12, NumberError::None, 12},
        IntegerCase{"EveryBlankAndAMinus", " \t\n\v\f\r-7", Int32, -7, NumberError::None, -7},
        IntegerCase{"PlusSign", "+3", Int32, 3, NumberError::None, 3},
        IntegerCase{"TextAfterTheDigitsIgnored", "4.5e3", Int32, 4, NumberError::None, 4},
        IntegerCase{"LeadingZerosAreNoOverflow", std::string(40, '0') + "42", Int32, 42, NumberError::None, 42},
        IntegerCase{"MinusZero", "-0", UInt16, 0, NumberError::None, 0},
        IntegerCase{"Empty", "", Int32, 0, NumberError::NoNumber, 0},
        IntegerCase{"Letters", "abc", Int32, 0, NumberError::NoNumber, 0},
        IntegerCase{"SignOnly", "-", Int32, 0, NumberError::NoNumber, 0},
        IntegerCase{"TwoSigns", "+-1", Int32, 0, NumberError::NoNumber, 0},
        IntegerCase{"BlankAfterTheSign", "- 1", Int32, 0, NumberError::NoNumber, 0},
        // A blank of some locales (no-break space in Latin-1), never of ours.
        IntegerCase{"NoBreakSpaceIsNoBlank", "\xA0" "5", Int32, 0, NumberError::NoNumber, 0},
        IntegerCase{"NoDigitsBelowTheRange", "x", NumberRange{5, 10}, 5, NumberError::NoNumber, 0},
        IntegerCase{"RangeEnds", "-2147483648", Int32, Int32Min, NumberError::None, Int32Min},
        IntegerCase{"OneAboveTheRange", "2147483648", Int32, Int32Max, NumberError::OutOfRange, 0},
        IntegerCase{"OneBelowTheRange", "-2147483649", Int32, Int32Min, NumberError::OutOfRange, 0},
        IntegerCase{"NegativeForAnUnsignedRange", "-5", UInt16, 0, NumberError::OutOfRange, 0},
        IntegerCase{"AboveA16BitRange", "65536", UInt16, 65535, NumberError::OutOfRange, 0},
        IntegerCase{"PositiveBelowTheRange", "3", NumberRange{5, 10}, 5, NumberError::OutOfRange, 0},
        IntegerCase{"Int64Min", "-9223372036854775808", Int64, Int64Min, NumberError::None, Int64Min},
        IntegerCase{"Int64Max", "9223372036854775807", Int64, Int64Max, NumberError::None, Int64Max},
        IntegerCase{"BeyondInt64", "9223372036854775808", Int64, Int64Max, NumberError::OutOfRange, 0},
        IntegerCase{"BeyondInt64Min", "-9223372036854775809", Int64, Int64Min, NumberError::OutOfRange, 0},
        IntegerCase{"BeyondUInt64", "18446744073709551616", Int64, Int64Max, NumberError::OutOfRange, 0},
        IntegerCase{"ThousandDigits", std::string(1000, '9'), Int32, Int32Max, NumberError::OutOfRange, 0},
        IntegerCase{"ThousandDigitsNegative", "-" + std::string(1000, '9'), Int32, Int32Min,
                    NumberError::OutOfRange, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The floating-point counterpart of the integer cases, with no range and no clamped result. The
// value counts only when the error is None.
struct DoubleCase {
    const char* name;
    const char* text;
    NumberError error;
    double value; ///< when `error` is None
    friend void PrintTo(const DoubleCase& c, std::ostream* out) { *out << c.name; }
};

class LeadingDouble : public testing::TestWithParam<DoubleCase> {};

TEST_P(LeadingDouble, ReadsOrSaysWhyNot)
{
    const DoubleCase& c = GetParam();
    const JOX::NumberRead<double> read = JOX::readLeadingDouble(c.text);
    EXPECT_EQ(read.error, c.error);
    if (read.ok()) {
        // Exact comparison works because the finite values in the table, such as 12.5 and -3.25,
        // have exact binary forms, and infinity equals itself. A NaN row would fail here, as NaN
        // is unequal to itself.
        EXPECT_EQ(read.value, c.value);
    }
}

// Reading stops at the first character that cannot continue the number: "7e2x" gives 700, "12,5"
// gives 12, and "0x10" gives 0 because the x ends it. A written infinity is a valid number, while
// 1e999 exceeds the largest double, about 1.8e308, and must be reported as OutOfRange.
INSTANTIATE_TEST_SUITE_P(
    Texts, LeadingDouble,
    testing::Values(DoubleCase{"Unit", "12.5 dB", NumberError::None, 12.5},
                    DoubleCase{"BlanksAndMinus", " \t-3.25", NumberError::None, -3.25},
                    DoubleCase{"PlusSign", "+4", NumberError::None, 4},
                    DoubleCase{"Exponent", "7e2x", NumberError::None, 700},
                    DoubleCase{"PointFirst", ".5", NumberError::None, 0.5},
                    DoubleCase{"CommaEndsTheNumber", "12,5", NumberError::None, 12},
                    DoubleCase{"NoHexadecimal", "0x10", NumberError::None, 0},
                    DoubleCase{"MinusInfinity", "-inf", NumberError::None, -INFINITY},
                    DoubleCase{"Letters", "abc", NumberError::NoNumber, 0},
                    DoubleCase{"Empty", "", NumberError::NoNumber, 0},
                    DoubleCase{"TwoSigns", "+-1", NumberError::NoNumber, 0},
                    DoubleCase{"TwoMinuses", "--1", NumberError::NoNumber, 0},
                    DoubleCase{"BlankAfterTheSign", "- 1", NumberError::NoNumber, 0},
                    DoubleCase{"NoDoubleHoldsIt", "1e999", NumberError::OutOfRange, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

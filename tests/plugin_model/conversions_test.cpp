// Normalized/plain/unit conversions and the value mappers.
#include "model_fixtures.h"

#include <plugin_model/default_param_mapper.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_converter.h>
#include <plugin_model/simple_log_param_mapper.h>
#include <plugin_model/simple_log_param_mapper_with_max_off.h>
#include <plugin_model/simple_log_param_mapper_with_off.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace JOX;
using vexo::test::rangeParam;

// One rounding example. The digits may be negative or larger than a double can resolve, and the
// table covers both.
struct RoundCase {
    const char* name;
    double value;
    int digits;
    double expected;
};

void PrintTo(const RoundCase& c, std::ostream* os)
{
    *os << c.name;
}

class RoundToDecimals : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToDecimals, RoundsHalfAwayFromZero)
{
    const auto& c = GetParam();
    const double result = roundToDecimals(c.value, c.digits);
    EXPECT_DOUBLE_EQ(result, c.expected);
    // EXPECT_DOUBLE_EQ treats -0.0 and 0.0 as equal, so the sign bit needs its own check. Rounding
    // -0.4 to whole numbers would give -0.0 with std::round, for instance.
    EXPECT_FALSE(std::signbit(result) && result == 0.0) << "negative zero";
}

INSTANTIATE_TEST_SUITE_P(Table, RoundToDecimals,
                         ::testing::Values(RoundCase{"QuarterUp", 0.125, 2, 0.13},
                                           RoundCase{"NegativeHalf", -2.5, 0, -3},
                                           RoundCase{"PositiveHalf", 2.5, 0, 3},
                                           RoundCase{"NegativeToZero", -0.4, 0, 0},
                                           RoundCase{"NegativeDigitsAreWhole", 1.6, -2, 2},
                                           RoundCase{"BelowHalf", 1.2345, 3, 1.235},
                                           RoundCase{"ManyDigitsKeepValue", 0.1, 40, 0.1},
                                           RoundCase{"LargeWholeHalf", 123456789.5, 0, 123456790},
                                           RoundCase{"NegativeLargeWholeHalf", -4503599627370495.5, 0,
                                                     -4503599627370496},
                                           RoundCase{"InfinityStays", std::numeric_limits<double>::infinity(), 0,
                                                     std::numeric_limits<double>::infinity()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RoundToDecimals, NotANumberPassesThrough)
{
    // NaN is unequal to itself, so it cannot be a row in the table above, which compares by value.
    EXPECT_TRUE(std::isnan(roundToDecimals(std::numeric_limits<double>::quiet_NaN(), 2)));
}

// One scaling example; precision is the number of decimals the plain result is rounded to, as
// 0.3333 to 0.33 at precision 2 shows.
struct PlainCase {
    const char* name;
    double min;
    double max;
    int precision;
    double normalized;
    double plain;
};

void PrintTo(const PlainCase& c, std::ostream* os)
{
    *os << c.name;
}

class NormalizedToPlain : public ::testing::TestWithParam<PlainCase> {};

TEST_P(NormalizedToPlain, ScalesLinearlyWithoutClamping)
{
    const auto& c = GetParam();
    const auto d = rangeParam(1, "P", c.min, c.max, c.min, 1, c.precision);
    // The overload taking a description and the one taking bare bounds must agree. The description
    // carries no mapper here, so asking for one still gives the linear result.
    EXPECT_DOUBLE_EQ(normalizedToPlain(d, c.normalized, true, false), c.plain);
    EXPECT_DOUBLE_EQ(normalizedToPlain(c.min, c.max, c.precision, c.normalized), c.plain);
}

INSTANTIATE_TEST_SUITE_P(Table, NormalizedToPlain,
                         ::testing::Values(PlainCase{"Middle", 20, 20000, 0, 0.5, 10010},
                                           PlainCase{"BeyondTop", 20, 20000, 0, 1.5, 29990},
                                           PlainCase{"Bottom", 20, 20000, 0, 0.0, 20},
                                           PlainCase{"Top", -15, 15, 2, 1.0, 15},
                                           PlainCase{"Rounded", 0, 1, 2, 0.3333, 0.33},
                                           PlainCase{"Inverted", 10, 0, 1, 0.25, 7.5}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NormalCase {
    const char* name;
    double min;
    double max;
    double plain;
    double normalized;
};

void PrintTo(const NormalCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlainToNormalized : public ::testing::TestWithParam<NormalCase> {};

// The opposite direction does clamp, unlike the conversion to plain above, so a round trip does
// not bring back a normalized value outside 0 to 1.
TEST_P(PlainToNormalized, ClampsIntoTheRange)
{
    const auto& c = GetParam();
    const auto d = rangeParam(1, "P", c.min, c.max, c.min);
    EXPECT_DOUBLE_EQ(plainToNormalized(d, c.plain, true), c.normalized);
}

// An inverted range keeps its direction: 2.5 between 10 and 0 is (2.5 - 10) / (0 - 10) = 0.75, so
// 20 clamps to 0 and -5 clamps to 1. The empty range 5 to 5 would divide by zero and has to yield
// 0.
INSTANTIATE_TEST_SUITE_P(Table, PlainToNormalized,
                         ::testing::Values(NormalCase{"EmptyRange", 5, 5, 7, 0},
                                           NormalCase{"InvertedInside", 10, 0, 2.5, 0.75},
                                           NormalCase{"InvertedAbove", 10, 0, 20, 0},
                                           NormalCase{"InvertedBelow", 10, 0, -5, 1},
                                           NormalCase{"Below", 20, 20000, 0, 0},
                                           NormalCase{"Above", 20, 20000, 1e9, 1},
                                           NormalCase{"Inside", -15, 15, 0, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Conversions, RoundTripThroughPlainKeepsStepValues)
{
    const auto d = rangeParam(1, "P", -24, 24, 0, 0.5, 1);
    // The range of 48 in steps of 0.5 has 96 steps, hence 97 values with both ends. Step 1 is
    // -23.5, which becomes 0.5 / 48 and must return as -23.5; rounding to one decimal absorbs the
    // floating-point error.
    for (int step = 0; step <= 96; ++step) {
        const double plain = -24 + step * 0.5;
        const double normalized = plainToNormalized(d, plain, true);
        EXPECT_DOUBLE_EQ(normalizedToPlain(d, normalized, true, false), plain) << "step " << step;
    }
}

TEST(Conversions, ClampToRangeTakesBoundsInEitherOrder)
{
    EXPECT_EQ(clampToRange(5, 0, 10), 5);
    EXPECT_EQ(clampToRange(-1, 0, 10), 0);
    EXPECT_EQ(clampToRange(11, 0, 10), 10);
    EXPECT_EQ(clampToRange(-1, 10, 0), 0);
    EXPECT_EQ(clampToRange(11, 10, 0), 10);
}

TEST(Conversions, DisabledMapperStillConvertsWhenAsked)
{
    auto d = rangeParam(1, "Freq", 20, 20000, 20);
    d.setParamMapper(std::make_shared<SimpleLogParamMapper>(d));
    d.setParamMapperEnabled(false);
    // Disabling keeps the mapper stored but makes hasParamMapper() report false, so that call does
    // not tell whether a mapper was ever set.
    EXPECT_FALSE(d.hasParamMapper());
    // Passing true as the third argument uses the stored mapper even while it is disabled: the
    // logarithmic middle is sqrt(20 * 20000), about 632.46. Passing false, as in the last check,
    // gives the linear middle 10010.
    EXPECT_NEAR(normalizedToPlain(d, 0.5, true, false), 632, 0.5);
    EXPECT_NEAR(plainToNormalized(d, 632.4555, true), 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(normalizedToPlain(d, 0.5, false, false), 10010);
}

// Mappers -----------------------------------------------------------------

TEST(DefaultParamMapper, SnapsToTheNearestStepFromTheMinimum)
{
    const auto d = rangeParam(1, "P", 0, 10, 0, 0.5, 2);
    const DefaultParamMapper mapper(d);
    const struct {
        double normalized;
        // Values snap to the nearest multiple of 0.5 above the minimum. 0.33 is 3.3, or 6.6 steps,
        // which rounds to 7 steps and 3.5. 0.49 and 0.52 are 9.8 and 10.4 steps, so both land on
        // 5.0.
        double plain;
    } cases[] = {{0.0, 0.0}, {0.33, 3.5}, {0.49, 5.0}, {0.52, 5.0}, {1.0, 10.0}, {0.976, 10.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(mapper.toPlain(c.normalized, false), c.plain) << c.normalized;
    EXPECT_DOUBLE_EQ(mapper.toNormalized(5.0, false), 0.5);
    EXPECT_FALSE(mapper.hasText());
    // The string is filled beforehand to show that a mapper without text leaves it untouched. A
    // caller has to ask hasText() first or may display stale text.
    std::string text = "unchanged";
    mapper.getTextFromPlain(5.0, text);
    EXPECT_EQ(text, "unchanged");
}

TEST(SimpleLogParamMapper, HitsTheEndsExactlyAndIsLogarithmicBetween)
{
    const auto d = rangeParam(1, "Freq", 20, 20000, 20);
    const SimpleLogParamMapper mapper(d);
    // The ends are compared exactly, without a tolerance, because a logarithm and its inverse can
    // miss the bounds by a rounding error.
    EXPECT_EQ(mapper.toPlain(0.0, false), 20.0);
    EXPECT_EQ(mapper.toPlain(1.0, false), 20000.0);
    EXPECT_NEAR(mapper.toPlain(0.5, false), 632.456, 1e-3);
    // The range spans a factor of 1000, so a third of the way up is a factor of 10: 20 * 10 = 200.
    EXPECT_NEAR(mapper.toPlain(1.0 / 3.0, false), 200.0, 1e-9);
    EXPECT_DOUBLE_EQ(mapper.toNormalized(10, false), 0.0);
    EXPECT_NEAR(mapper.toNormalized(mapper.toPlain(0.5, false), false), 0.5, 1e-12);
    // Only the lower side is clamped. 10 gives 0, but 40000 gives log(2000) / log(1000), about
    // 1.1, so callers must be ready for results above 1.
    EXPECT_GT(mapper.toNormalized(40000, false), 1.0);
    for (double x = 0.05; x < 1.0; x += 0.05)
        EXPECT_NEAR(mapper.toNormalized(mapper.toPlain(x, false), false), x, 1e-12) << x;
}

TEST(SimpleLogParamMapper, UnusableRangeNeverGivesNotANumber)
{
    // A minimum of 0 has no logarithm. The test fixes only that both directions stay finite, not
    // which number they return.
    const auto d = rangeParam(1, "Bad", 0, 100, 0);
    const SimpleLogParamMapper mapper(d);
    EXPECT_TRUE(std::isfinite(mapper.toPlain(0.5, false)));
    EXPECT_TRUE(std::isfinite(mapper.toNormalized(50, false)));
}

// The flag fromNormalized decides how value is read: as a normalized position or as a plain value,
// each with its own text method.
struct TextCase {
    const char* name;
    int mapper; // 0 base, 1 with OFF at min, 2 with OFF at max
    bool fromNormalized;
    double value;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

std::unique_ptr<IParamMapper> makeLogMapper(int kind)
{
    // This description is gone once the function returns, while the tests go on using the mapper,
    // so they depend on the mapper not needing the caller's object after construction.
    const auto d = rangeParam(1, "Freq", 20, 20000, 20);
    switch (kind) {
    case 1: return std::make_unique<SimpleLogParamMapperWithOff>(d);
    case 2: return std::make_unique<SimpleLogParamMapperWithMaxOff>(d);
    default: return std::make_unique<SimpleLogParamMapper>(d);
    }
}

class LogMapperText : public ::testing::TestWithParam<TextCase> {};

TEST_P(LogMapperText, FormatsTheValue)
{
    const auto& c = GetParam();
    const auto mapper = makeLogMapper(c.mapper);
    EXPECT_TRUE(mapper->hasText());
    std::string text;
    if (c.fromNormalized)
        mapper->getTextFromNormalized(c.value, text);
    else
        mapper->getTextFromPlain(c.value, text);
    EXPECT_EQ(text, c.text);
}

// OFF replaces the number at one end only: the minimum for kind 1, the maximum for kind 2. The
// opposite end still shows its value, 20000 or 20. In between, the base class rounds 632.7 to 633,
// while both OFF variants cut it to 632.
INSTANTIATE_TEST_SUITE_P(
    Table, LogMapperText,
    ::testing::Values(TextCase{"BaseMiddle", 0, true, 0.5, "632"}, TextCase{"BaseRoundsHalfUp", 0, false, 632.7, "633"},
                      TextCase{"OffTruncates", 1, false, 632.7, "632"}, TextCase{"MaxOffTruncates", 2, false, 632.7, "632"},
                      TextCase{"OffAtNormalizedZero", 1, true, 0.0, "OFF"}, TextCase{"OffAtPlainMin", 1, false, 20, "OFF"},
                      TextCase{"OffShowsMax", 1, true, 1.0, "20000"}, TextCase{"MaxOffAtTop", 2, true, 1.0, "OFF"},
                      TextCase{"MaxOffShowsMin", 2, true, 0.0, "20"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParamMappers, CloneKeepsTheClassAndIsIndependent)
{
    for (int kind = 0; kind < 3; ++kind) {
        const auto mapper = makeLogMapper(kind);
        const auto copy = mapper->clone();
        ASSERT_NE(copy.get(), mapper.get());
        // The text at 1.0 is OFF only for kind 2 and 20000 for the other two, so comparing text
        // cannot tell kinds 0 and 1 apart; the type check does that.
        EXPECT_EQ(typeid(*copy), typeid(*mapper));
        std::string a;
        std::string b;
        mapper->getTextFromNormalized(1.0, a);
        copy->getTextFromNormalized(1.0, b);
        EXPECT_EQ(a, b);
    }
    const DefaultParamMapper linear(rangeParam(1, "P", 0, 10, 0, 0.5, 2));
    const auto linearCopy = linear.clone();
    EXPECT_EQ(typeid(*linearCopy), typeid(DefaultParamMapper));
    EXPECT_DOUBLE_EQ(linearCopy->toPlain(0.33, false), 3.5);
}

// Unit values ------------------------------------------------------------------

DefaultParameterConfig trimParam()
{
    // The plain range -15 to 15 in steps of 0.25 has 120 steps and matches the remote range 0 to
    // 120. A unit is therefore (plain + 15) / 0.25, and 0 dB sits at unit 60.
    return DefaultParameterConfig(0, "Trim", "dB", true, 7, -15, 15, 0, 0.25, 2, 0, 120, 60, 1, true);
}

TEST(ParamConverter, TrimParameterBothWays)
{
    const auto d = trimParam();
    const struct {
        double plain;
        std::uint16_t unit;
    } toUnit[] = {{0.1, 60}, {14.9, 120}, {20, 120}, {-15, 0}, {-20, 0}};
    for (const auto& c : toUnit)
        EXPECT_EQ(ParamConverter::localToRemote(c.plain, d), c.unit) << c.plain;
    const struct {
        std::uint16_t unit;
        double plain;
    } toPlain[] = {{60, 0}, {200, 15}, {1, -14.75}, {0, -15}};
    for (const auto& c : toPlain)
        EXPECT_DOUBLE_EQ(ParamConverter::remoteToLocal(c.unit, d), c.plain) << c.unit;
}

TEST(ParamConverter, IdenticalAndOffsetRanges)
{
    const DefaultParameterConfig identical(0, "Same", "", true, 1, 0, 10, 0, 1, 0, 0, 10, 0, 1, true);
    // With identical ranges the fraction is cut off, so 3.7 gives 3, whereas the trim parameter
    // above rounds. Merging the two paths would change this result.
    EXPECT_EQ(ParamConverter::localToRemote(3.7, identical), 3);
    EXPECT_DOUBLE_EQ(ParamConverter::remoteToLocal(7, identical), 7);
    const DefaultParameterConfig offset(0, "Offset", "", true, 1, 10, 20, 10, 1, 0, 0, 10, 0, 1, true);
    EXPECT_DOUBLE_EQ(ParamConverter::remoteToLocal(5, offset), 15);
    // The difference between the two minima is subtracted first: 15.4 - 10 = 5.4, which becomes
    // unit 5.
    EXPECT_EQ(ParamConverter::localToRemote(15.4, offset), 5);
    const DefaultParameterConfig raised(0, "Raised", "", true, 1, 0, 10, 0, 0.5, 1, 2.5, 40, 0, 1, true);
    // Unit 1 lies below the remote minimum 2.5 and counts as 3. The result is -1, below the plain
    // minimum 0, so the unit is limited but the plain result is not.
    EXPECT_DOUBLE_EQ(ParamConverter::remoteToLocal(1, raised), 0.5 * 3 - 2.5);
}

TEST(ParamConverter, NormalizedToRemoteRoundsWithoutClampingAndStaysDefined)
{
    const DefaultParameterConfig small(0, "S", "", true, 1, 0, 1, 0, 1, 0, 0, 41, 0, 1, true);
    // Half of 41 is 20.5, which rounds up to 21.
    EXPECT_EQ(normalizedToRemote(0.5, small), 21);
    const DefaultParameterConfig wide(0, "W", "", true, 1, 0, 1, 0, 1, 0, 0, 100, 0, 1, true);
    EXPECT_EQ(normalizedToRemote(1.2, wide), 120);
    // Converting NaN, infinity or a negative double straight to an unsigned 16-bit integer is
    // undefined in C++, so these results are pinned. NaN gives 0 and infinity gives 0xFFFF, while
    // -0.05 of 100 is -5 and wraps around to 65531.
    EXPECT_EQ(normalizedToRemote(std::numeric_limits<double>::quiet_NaN(), wide), 0);
    EXPECT_EQ(normalizedToRemote(std::numeric_limits<double>::infinity(), wide), 0xFFFF);
    EXPECT_EQ(normalizedToRemote(-0.05, wide), static_cast<std::uint16_t>(-5));
    // The range alone gives the same.
    const DefaultParameterConfig offset(0, "O", "", true, 1, 0, 1, 0, 1, 0, 3, 250, 0, 1, true);
    // The third description starts at remote minimum 3, so an overload that forgot to add the
    // minimum would show up here; the other two start at 0.
    for (const double n : {0.0, 0.123, 0.5, 0.999, 1.2, -0.05, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()})
        for (const DefaultParameterConfig* d : {&small, &wide, &offset})
            EXPECT_EQ(normalizedToRemote(n, d->getRemoteMin(), d->getRemoteMax()), normalizedToRemote(n, *d))
                << n << " of " << d->getName();
}

// Squares the normalized value over the trim range; marks whether it was asked
// for the unit, so that a test sees which form the conversion requested.
class SquareMapper : public IParamMapper {
public:
    double toPlain(double normalized, bool forUnit) const override
    {
        // The value 999 is a marker for the wrong request. Clamped to 15 dB it would become unit
        // 120, so the case at 0.5, which expects 30, would fail.
        return forUnit ? -15 + 30 * normalized * normalized : 999;
    }
    // The constant matches none of the expected results in the tests below, so a conversion that
    // asked the mapper for a normalized value would be noticed.
    double toNormalized(double, bool) const override { return 0.77; }
    bool hasText() const override { return false; }
    std::unique_ptr<IParamMapper> clone() const override { return std::make_unique<SquareMapper>(); }
};

TEST(ParamConverter, NormalizedToRemoteMappedGoesThroughAnEnabledMapper)
{
    auto mapped = trimParam();
    mapped.setParamMapper(std::make_shared<SquareMapper>());
    // The copy is made after the mapper is set, so both descriptions start with it. Disabling it
    // on the copy must leave the first one enabled, which the mapped rows confirm.
    auto disabled = mapped;
    disabled.setParamMapperEnabled(false);
    const auto linear = trimParam();
    // Only the mapped path clamps: 2.0 squares to 105 dB and ends at unit 120, while the linear
    // path turns 1.5 into 1.5 * 120 = 180. A disabled mapper is ignored here, so 0.5 gives the
    // linear 60 instead of 30.
    const struct {
        const char* name;
        const DefaultParameterConfig* description;
        double normalized;
        std::uint16_t unit;
    } cases[] = {
        {"MappedHalf", &mapped, 0.5, 30},         // -7.5 dB -> (7.5) / 0.25
        {"MappedFull", &mapped, 1.0, 120},        // 15 dB
        {"MappedBeyondClamps", &mapped, 2.0, 120}, // 105 dB clamped into the plain range
        {"MappedZero", &mapped, 0.0, 0},
        {"DisabledIsLinear", &disabled, 0.5, 60},
        {"NoMapperIsLinear", &linear, 0.25, 30},
        {"NoMapperNotClamped", &linear, 1.5, 180},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizedToRemoteMapped(c.normalized, *c.description), c.unit) << c.name;
}

TEST(ParamConverter, RemoteToNormalizedNeverUsesTheMapper)
{
    auto mapped = trimParam();
    mapped.setParamMapper(std::make_shared<SquareMapper>());
    const auto linear = trimParam();
    const DefaultParameterConfig identical(0, "Same", "", true, 1, 0, 10, 0, 1, 0, 0, 10, 0, 1, true);
    // The unit is limited to the remote range and then scaled linearly: 30 of 120 is 0.25, 500
    // counts as 120 and gives 1, and 4 of 10 is 0.4. The mapped row expects 0.5 and would read
    // 0.77 if the mapper were used.
    const struct {
        const char* name;
        const DefaultParameterConfig* description;
        std::uint16_t unit;
        double normalized;
    } cases[] = {
        {"MappedMiddle", &mapped, 60, 0.5}, {"LinearQuarter", &linear, 30, 0.25},
        {"LinearTop", &linear, 120, 1.0},   {"ClampedAboveRemoteMax", &linear, 500, 1.0},
        {"LinearBottom", &linear, 0, 0.0},  {"IdenticalRanges", &identical, 4, 0.4},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(remoteToNormalized(c.unit, *c.description), c.normalized) << c.name;
}

} // namespace

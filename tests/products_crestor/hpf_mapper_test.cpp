/*
 * Checks the high-pass mapper, which snaps a normalized value to a unit step and gives that step a
 * frequency on a logarithmic scale, with step 0 reading 0 Hz for off. Both directions,
 * out-of-range input, texts and the clone are covered.
 */
#include <products_crestor/rvelmara_hpf_mapper.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using JOX::DefaultParameterConfig;
using JOX::RVelmaraHPFMapper;

// The row's own step is linear, 189 / 41 = 4.6098 Hz for 11 to 200, although the mapper spaces its
// frequencies by ratio.
DefaultParameterConfig hpf(double lo, double hi, double steps)
{
    return DefaultParameterConfig(0, "HPF", "Hz", true, 3, lo, hi, lo, (hi - lo) / steps, 0, 0, steps, 0, 1.0, true);
}

struct PlainCase {
    double lo, hi, steps, normalized, plain;
};

TEST(RVelmaraHPFMapper, ToPlainSnapsToTheUnitStepsWithOffAtTheBottom)
{
    // Step k of n gives lo * (hi / lo)^(k / n): step 1 of 41 is 11 * 18.18^(1/41) = 11.806, and
    // step 25 of 50 is the geometric mean of 47 and 1000.
    const PlainCase cases[] = {
        {11, 200, 41, 0.0, 0.0},
        {11, 200, 41, 0.4 / 41, 0.0}, // below half a step: off
        {11, 200, 41, -1.0, 0.0},
        {11, 200, 41, 1.0 / 41, 11.806},
        {11, 200, 41, 20.0 / 41, 45.274},
        {11, 200, 41, 40.0 / 41, 186.340},
        {11, 200, 41, 40.4 / 41, 186.340}, // snapped down to step 40
        {11, 200, 41, 1.0, 200.0},
        {11, 200, 41, 7.0, 200.0},
        {47, 1000, 50, 25.0 / 50, std::sqrt(47000.0)},
        {47, 1000, 50, 1.0 / 50, 49.964},
    };
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.hi) + " @ " + std::to_string(c.normalized));
        const RVelmaraHPFMapper mapper(hpf(c.lo, c.hi, c.steps));
        EXPECT_NEAR(mapper.toPlain(c.normalized, false), c.plain, 0.001);
    }
    const RVelmaraHPFMapper mapper(hpf(11, 200, 41));
    EXPECT_EQ(mapper.toPlain(1.0, false), 200.0) << "the top is exact";
    EXPECT_EQ(mapper.toPlain(std::nan(""), false), 0.0);
}

TEST(RVelmaraHPFMapper, ToNormalizedSnapsToTheNearestStepOnTheLogScale)
{
    const RVelmaraHPFMapper mapper(hpf(11, 200, 41));
    // 100 Hz lies at 41 * ln(100 / 11) / ln(200 / 11) = 31.2 and snaps to 31, while 11.5 Hz lies
    // at 0.63 and snaps up to 1.
    const struct {
        double plain, normalized;
    } cases[] = {{5, 0}, {0, 0}, {11, 0}, {11.5, 1.0 / 41}, {100, 31.0 / 41}, {200, 1}, {5000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_DOUBLE_EQ(mapper.toNormalized(c.plain, false), c.normalized);
    }
    // Every step's frequency reads back as that step.
    for (int step = 1; step <= 41; ++step)
        EXPECT_DOUBLE_EQ(mapper.toNormalized(mapper.toPlain(step / 41.0, false), false), step / 41.0) << step;
}

TEST(RVelmaraHPFMapper, TextsAreWholeHertzAndTheCloneConvertsAlike)
{
    const RVelmaraHPFMapper mapper(hpf(11, 200, 41));
    std::string text;
    mapper.getTextFromNormalized(0.0, text);
    EXPECT_EQ(text, "0");
    mapper.getTextFromNormalized(20.0 / 41, text);
    EXPECT_EQ(text, "45");
    mapper.getTextFromPlain(186.34, text);
    EXPECT_EQ(text, "186");
    EXPECT_TRUE(mapper.hasText());

    const auto copy = mapper.clone();
    // The clone must keep the derived type, or its conversions would lose the steps and the off
    // position.
    ASSERT_NE(dynamic_cast<RVelmaraHPFMapper*>(copy.get()), nullptr);
    for (const double x : {0.0, 0.3, 0.77, 1.0})
        EXPECT_EQ(copy->toPlain(x, false), mapper.toPlain(x, false));
}

} // namespace

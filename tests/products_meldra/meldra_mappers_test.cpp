/*
 * Pins down two conversions of the product: the Level row's text and snapping, and the unpacking
 * of a 16-bit configuration word into per-row switches. The mapper is built from a full Level row,
 * whose range, step and precision shape the results. Normalized input is converted, rounded and
 * snapped before it is formatted, whereas plain input skips the snapping.
 */
#include <products_meldra/level_mapper.h>
#include <products_meldra/meldra_binary_config_converter.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_conversions.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace JOX;

DefaultParameterConfig levelRow()
{
    // The span of 65 dB in steps of 0.025 gives 2600 steps, which is the remote maximum; 0 dB lies
    // at 50 / 0.025 = 2000.
    return DefaultParameterConfig(0, "Level", "dB", true, 9, -50, 15, 0, 0.025, 2, 0, 2600, 2000, 1.0, true);
}

double levelNormalized(double plain)
{
    return (plain + 50.0) / 65.0;
}

TEST(LevelMapper, TextOfANormalizedValue)
{
    const LevelMapper mapper(levelRow());
    // The value one step above the bottom still reads MUTE, so -49.95 is the lowest number shown.
    // Just below zero, -0.0125 snaps to zero and must print without a minus sign.
    const struct {
        const char* name;
        double normalized;
        const char* text;
    } cases[] = {
        {"bottom", 0.0, "MUTE"},
        {"one step above the bottom", levelNormalized(-49.975), "MUTE"},
        {"two steps above the bottom", levelNormalized(-49.95), "-49.95"},
        {"zero", 50.0 / 65.0, "0.00"},
        {"just below zero", levelNormalized(-0.0125), "0.00"},
        {"positive", levelNormalized(12.5), "12.50"},
        {"negative", levelNormalized(-12.35), "-12.35"},
        {"top", 1.0, "15.00"},
    };
    for (const auto& c : cases) {
        std::string text = "unchanged";
        mapper.getTextFromNormalized(c.normalized, text);
        EXPECT_EQ(text, c.text) << c.name;
    }
    EXPECT_TRUE(mapper.hasText());
}

TEST(LevelMapper, TextOfAPlainValueNeitherSnapsNorMutes)
{
    const LevelMapper mapper(levelRow());
    const struct {
        double plain;
        const char* text;
    } cases[] = {{-50, "MUTE"}, {-49.975, "-49.98"}, {0.01, "0.01"}, {-49.5, "-49.50"}, {15, "15.00"}};
    for (const auto& c : cases) {
        std::string text;
        mapper.getTextFromPlain(c.plain, text);
        EXPECT_EQ(text, c.text) << c.plain;
    }
}

TEST(LevelMapper, SnapsToTheFaderStepAndConvertsBackLinearly)
{
    const LevelMapper mapper(levelRow());
    // Rounded to the precision first (1.02, 1.01), then to the step.
    EXPECT_NEAR(mapper.toPlain(levelNormalized(1.018), false), 1.025, 1e-9);
    // 1.011 becomes 1.01, which is 40.4 steps of 0.025, so it snaps to 40 steps, or 1.0.
    EXPECT_NEAR(mapper.toPlain(levelNormalized(1.011), false), 1.0, 1e-9);
    EXPECT_NEAR(mapper.toNormalized(0.0, false), 50.0 / 65.0, 1e-12);
    EXPECT_EQ(mapper.toNormalized(-80.0, false), 0.0);
    const auto copy = mapper.clone();
    std::string text;
    copy->getTextFromNormalized(0.0, text);
    EXPECT_EQ(text, "MUTE") << "a clone formats like the original";
}

TEST(MeldraBinaryConfig, LowThreeBitsSwitchLevelVolumeTrimAndThd)
{
    using Switches = std::map<std::uint32_t, std::uint8_t>;
    // Bit 0 drives row 9, bit 1 row 14 and bit 2 row 10, so the bit order differs from the row
    // order. 5 is binary 101 and switches on 9 and 10; higher bits are ignored, as 0xFFF8 shows.
    const struct {
        std::uint16_t value;
        Switches expected;
    } cases[] = {
        {0, {{9, 0}, {10, 0}, {14, 0}}},
        {5, {{9, 1}, {10, 1}, {14, 0}}},
        {2, {{9, 0}, {10, 0}, {14, 1}}},
        {0xFFF8, {{9, 0}, {10, 0}, {14, 0}}},
        {0xFFFF, {{9, 1}, {10, 1}, {14, 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RMeldraBinaryConfigConverter::convert(c.value), c.expected) << c.value;

    RMeldraBinaryConfigConverter converter;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> positions;
    converter.decode(positions, 3);
    EXPECT_EQ(positions, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{9, 1}, {10, 0}, {14, 1}}));
}

} // namespace

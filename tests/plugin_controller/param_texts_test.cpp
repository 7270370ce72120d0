#include "editor_test_fixture.h"

#include <plugin_controller/param_texts.h>

#include <test_support/numeric_locale.h>

#include <cmath>
#include <cstdlib>

namespace {

using namespace vexo::test::EditorParams;

class ParamTextsTest : public vexo::test::EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        start();
    }
    /// The display text of a plain value, "<false>" when there is none.
    std::string display(std::uint32_t tag, double plain)
    {
        JOX::DefaultParameterConfig d;
        const double normalized = container().getParameterConfig(tag, d) ? JOX::plainToNormalized(d, plain, true) : 0;
        return displayNormalized(tag, normalized);
    }
    std::string displayNormalized(std::uint32_t tag, double normalized)
    {
        std::string text = "<false>";
        const bool result = host->getParamStringByValue(tag, normalized, text);
        EXPECT_EQ(result, text != "<false>") << tag << " " << normalized;
        return text;
    }
    /// The normalized value of a typed text, -1 when refused.
    double typed(std::uint32_t tag, const std::string& text)
    {
        double normalized = -1;
        const bool result = host->getParamValueByString(tag, text, normalized);
        EXPECT_EQ(result, normalized != -1) << tag << " '" << text << "': untouched exactly when refused";
        return normalized;
    }
};

TEST_F(ParamTextsTest, DisplayTexts)
{
    struct Case {
        std::uint32_t tag;
        double plain;
        const char* text;
    };
    for (const Case c : {
             Case{Gain, 6, "6.0"},            // precision 1, no units
             Case{Gain, -12, "-12.0"},
             Case{2000 + Gain, 0, "0.0"},     // the second channel's copy
             Case{Ratio, 0.5, "0.50"},
             Case{Steps, 2.6, "3"},           // rounded to the precision
             Case{Choice, 1.4, "B"},          // the nearest value name
             Case{Choice, 0, "A"},
             Case{Choice, 2, "<false>"},      // no third name
             Case{Configs, 1, "2"},
             Case{Other, 3, "<false>"},       // neither number nor list
             Case{77, 0, "<false>"},          // not a parameter
         })
        EXPECT_EQ(display(c.tag, c.plain), c.text) << c.tag << " " << c.plain;
    // The mapper writes its own texts.
    EXPECT_EQ(displayNormalized(Freq, 0.0), "20");
    EXPECT_EQ(displayNormalized(Freq, 1.0), "20000");
}

TEST_F(ParamTextsTest, TypedValues)
{
    struct Case {
        std::uint32_t tag;
        const char* text;
        double normalized;
    };
    for (const Case c : {
             Case{Gain, "6 dB", 0.75},
             Case{Gain, "  +3.5xyz", 15.5 / 24},
             Case{Gain, "-12.0", 0.0},
             Case{Gain, "abc", 0.5},          // no number reads as 0
             Case{Gain, "", 0.5},
             Case{Gain, "100", 1.0},          // clamped into the range
             Case{Gain, "-inf", 0.0},
             Case{Gain, "nan", -1},           // no value at all
             Case{Gain, "1e999", -1},         // no double holds it
             Case{Level, "12.5 dB", 0.625},   // a list reads the part before its units
             Case{Level, "12.5dB", 0.625},
             Case{Level, "dB 3", 0.0},
             Case{Choice, "B", 0.5},          // a value name reads as its index
             Case{Choice, "1", 0.5},          // no units: the whole text is the number
             Case{Choice, "C", 0.0},
             Case{Configs, "2", 0.5},         // the name "2" is index 1
             Case{Configs, "3", 1.0},
             Case{Freq, "2000", 2.0 / 3.0},   // through the mapper
             Case{Freq, "1e9", 1.0},          // the mapper's result clamped
             Case{Other, "3", -1},
             Case{77, "3", -1},
         })
        EXPECT_NEAR(typed(c.tag, c.text), c.normalized, 1e-12) << c.tag << " '" << c.text << "'";
}

TEST_F(ParamTextsTest, TextsDoNotDependOnTheProcessLocale)
{
    vexo::test::CommaDecimalLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "this machine has no locale with a decimal comma";
    ASSERT_EQ(std::strtod("12.5", nullptr), 12.0) << comma.name() << " reads 12.5 as 12";
    EXPECT_NEAR(typed(Level, "12.5 dB"), 0.625, 1e-12) << comma.name();
    EXPECT_NEAR(typed(Gain, "-6.5"), 5.5 / 24, 1e-12) << comma.name();
    EXPECT_EQ(display(Gain, 6), "6.0") << comma.name();
    EXPECT_EQ(display(Ratio, 0.25), "0.25") << comma.name();
}

TEST_F(ParamTextsTest, PlainValuesNamesAndDescriptions)
{
    setPlain(Gain, 6);
    EXPECT_DOUBLE_EQ(host->getParamPlain(Gain), 6.0);
    EXPECT_DOUBLE_EQ(host->getParamPlain(JOX::ParamIds::GuiScale), 1.0);
    EXPECT_DOUBLE_EQ(host->getParamPlain(77), 0.0);

    JOX::DefaultParameterConfig stored;
    ASSERT_TRUE(container().getParameterConfig(Gain, stored));
    EXPECT_EQ(host->getParamName(Gain), stored.getShortName());
    EXPECT_EQ(host->getParamName(Gain).rfind("Gain", 0), 0U);
    EXPECT_EQ(host->getParamName(77), "");

    JOX::DefaultParameterConfig d;
    ASSERT_TRUE(host->getParameterConfig(Level, d));
    EXPECT_EQ(d.getUnits(), "dB");
    EXPECT_FALSE(host->getParameterConfig(77, d));

    container().setMapperMode(0, 1, 3);
    EXPECT_EQ(host->getGainModes(), container().getMapperModes());
    EXPECT_FALSE(host->getGainModes().empty());
}

TEST(ParamTextsWithoutInstance, AControllerWithoutContainerHasNoTextsAndNoValues)
{
    vexo::test::SteppedClock clock;
    vexo::test::EditorHost host(clock); // never initialised
    std::string text = "kept";
    double normalized = -1;
    EXPECT_FALSE(host.getParamStringByValue(0, 0.5, text));
    EXPECT_FALSE(host.getParamValueByString(0, "1", normalized));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(normalized, -1);
    EXPECT_EQ(host.getParamPlain(0), 0.0);
    EXPECT_EQ(host.getParamName(0), "");
    EXPECT_TRUE(host.getGainModes().empty());
}

} // namespace

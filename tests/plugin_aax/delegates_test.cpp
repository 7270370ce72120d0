// The mapper's taper and display delegates of AAX parameters.
#include "adapter_fixture.h"

#include <plugin_aax/param_delegates.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vexo::test::aaxadapter;

// The mapper and its enabled flag are set separately, so a description can hold a mapper that is
// switched off. A null mapper is allowed and stands for none.
JOX::DefaultParameterConfig describedWith(std::shared_ptr<JOX::IParamMapper> mapper, bool enabled = true)
{
    JOX::DefaultParameterConfig description(0, "Level", "", true, 5, 0, 10, 0, 1, 0, 0, 10, 0, 1, true);
    description.setParamMapper(std::move(mapper));
    description.setParamMapperEnabled(enabled);
    return description;
}

TEST(AaxTaper, OnlyTheMappersPresenceChoosesTheMapperTaper)
{
    struct Case {
        const char* name;
        std::shared_ptr<JOX::IParamMapper> mapper;
        bool enabled;
        bool mapperTaper;
    };
    const Case cases[] = {
        {"no mapper: the linear taper", nullptr, true, false},
        {"a mapper", std::make_shared<FixedMapper>(), true, true},
        {"a mapper switched off still counts", std::make_shared<FixedMapper>(), false, true},
    };
    for (const Case& c : cases) {
        const auto description = describedWith(c.mapper, c.enabled);
        // makeAAXTaper returns a raw pointer that the caller owns, which the unique_ptr takes
        // over.
        std::unique_ptr<AAX_ITaperDelegate<std::int32_t>> taper(JOX::makeAAXTaper(description, 0, 10));
        using IntTaper = JOX::AAXDefaultParamTaper<std::int32_t, 1>;
        // The kind of taper can only be told by its type: the cast gives null for the linear
        // taper. The third case shows that the enabled flag plays no part in the choice.
        const bool isMapper = dynamic_cast<IntTaper*>(taper.get()) != nullptr;
        EXPECT_EQ(isMapper, c.mapperTaper) << c.name;
        // Both kinds of taper must report the bounds they were made with, even though the mapper
        // taper does not enforce them.
        EXPECT_EQ(taper->GetMinimumValue(), 0) << c.name;
        EXPECT_EQ(taper->GetMaximumValue(), 10) << c.name;
    }
}

TEST(AaxTaper, ConvertsThroughTheMapperWithoutClamping)
{
    const auto mapper = std::make_shared<FixedMapper>();
    const JOX::AAXDefaultParamTaper<std::int32_t, 1> integer(0, 10, mapper);
    const JOX::AAXDefaultParamTaper<float, 0> real(0.0f, 10.0f, mapper);
    // The mapper gives 7.9 for 0.5: the int taper truncates, the float one keeps it.
    EXPECT_EQ(integer.NormalizedToReal(0.5), 7);
    EXPECT_FLOAT_EQ(real.NormalizedToReal(0.5), 7.9f);
    // 12 lies above the maximum of 10 and still comes back unchanged.
    EXPECT_EQ(integer.ConstrainRealValue(12), 12);
    // The numbers here fit a factor of 15.8: 0.5 gives 7.9, 0.25 gives 3.95, and 15.8 goes back to
    // 1.0. A real value of 31 therefore gives about 1.96, well outside the normalized range.
    EXPECT_NEAR(real.RealToNormalized(15.8f), 1.0, 1e-6);
    EXPECT_NEAR(integer.RealToNormalized(31), 31 / 15.8, 1e-9) << "beyond the bounds, not clamped";
    // Clone hands over a new object that the caller must delete.
    std::unique_ptr<AAX_ITaperDelegate<float>> clone(real.Clone());
    EXPECT_FLOAT_EQ(clone->NormalizedToReal(0.25), 3.95f);
    using FloatTaper = JOX::AAXDefaultParamTaper<float, 0>;
    EXPECT_EQ(dynamic_cast<FloatTaper*>(clone.get())->mapper(), mapper) << "clones share the mapper";
}

TEST(AaxDisplay, ShowsTheMappersTextCutToTheLimitWithoutATrailingPoint)
{
    const JOX::AAXDefaultParamDisplay<float> display(std::make_shared<FixedMapper>("12.50"));
    struct Case {
        std::int32_t limit;
        const char* text;
    };
    // The text is cut first and then loses a point left at its end: limit 3 leaves "12." and shows
    // "12". Trailing zeros stay, as limit 5 shows. Limits of zero or below give an empty text and
    // still report success.
    const Case cases[] = {{3, "12"}, {4, "12.5"}, {5, "12.50"}, {20, "12.50"}, {0, ""}, {-1, ""}};
    for (const Case& c : cases) {
        // Starts with old text, so a delegate that returned true without writing would be noticed.
        AAX_CString text("stale");
        EXPECT_TRUE(display.ValueToString(1.0f, c.limit, &text)) << c.limit;
        EXPECT_EQ(text.StdString(), c.text) << c.limit;
    }
    // A mapper without a text counts as an empty text and not as a failure.
    const JOX::AAXDefaultParamDisplay<float> silent(std::make_shared<FixedMapper>(nullptr));
    AAX_CString text("stale");
    EXPECT_TRUE(silent.ValueToString(1.0f, 10, &text));
    EXPECT_EQ(text.StdString(), "");
}

TEST(AaxDisplay, ReadsTypedTextAsARealValue)
{
    const JOX::AAXDefaultParamDisplay<std::int32_t> integer(std::make_shared<FixedMapper>());
    const JOX::AAXDefaultParamDisplay<float> real(std::make_shared<FixedMapper>());
    std::int32_t whole = -1;
    // The typed number is the real value itself, not a normalized one. The integer delegate cuts
    // 7.9 down to 7 instead of rounding it to 8.
    EXPECT_TRUE(integer.StringToValue(AAX_CString("7.9"), &whole));
    EXPECT_EQ(whole, 7);
    EXPECT_FALSE(integer.StringToValue(AAX_CString("loud"), &whole));
    // Text that is not a number does not leave the output alone: the 7 from the call before is
    // replaced by 0. Callers must look at the result and not at the value.
    EXPECT_EQ(whole, 0);
    float value = -1.0f;
    EXPECT_TRUE(real.StringToValue(AAX_CString("7.9"), &value));
    EXPECT_FLOAT_EQ(value, 7.9f);
}

} // namespace

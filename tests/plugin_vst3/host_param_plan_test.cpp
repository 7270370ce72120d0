// Which descriptions become host parameters, with which flags and defaults,
// and how a mapped parameter is displayed.
#include <plugin_vst3/host_param_plan.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_mapper.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace {

using namespace JOX;
using namespace JOX::Vst;

// Builds a plain range parameter in which the id, the limits, the default and the automatable flag
// vary. Cases that need another property call one setter on the result, so a changed plan can be
// traced to that setter.
DefaultParameterConfig range(std::int32_t id, double min, double max, double def, bool automatable = true)
{
    return DefaultParameterConfig(0, "Range", "dB", automatable, id, min, max, def, 1, 1, 0, 100, 0, 1, true);
}

DefaultParameterConfig list(std::int32_t id, std::list<std::string> names, double def)
{
    // The highest position is the name count less one, so three names span 0 to 2. The count is
    // read here, before the names are moved away below. The cast comes before the subtraction, so
    // an empty list would give -1 and not a wrapped unsigned number.
    DefaultParameterConfig d(1, "List", "", true, id, 0, static_cast<double>(names.size()) - 1, def, 1, 0, 0,
                             static_cast<double>(names.size()) - 1, 0, 1, true);
    d.setValueNames(std::move(names));
    return d;
}

// Takes the range apart from the name count, which list() cannot do. Positions 0 to 4 with four
// names leave position 4 unnamed, and the default 3 becomes 3/4 = 0.75. A range of 1 to 3 with
// default 2 becomes (2-1)/(3-1) = 0.5.
DefaultParameterConfig listOver(double min, double max, std::list<std::string> names, double def)
{
    DefaultParameterConfig d(1, "List", "", true, 12, min, max, def, 1, 0, min, max, 0, 1, true);
    d.setValueNames(std::move(names));
    return d;
}

// A mapper whose conversion differs from the linear one, so the tests can tell which of the two
// produced a default. It gives the same text for every value.
class TextMapper : public IParamMapper {
public:
    explicit TextMapper(std::string text, bool hasText = true)
        : text_(std::move(text)), hasText_(hasText)
    {
    }
    double toPlain(double normalized, bool) const override { return normalized * 2; }
    double toNormalized(double plain, bool) const override { return plain / 2; }
    bool hasText() const override { return hasText_; }
    void getTextFromNormalized(double, std::string& text) const override { text = text_; }
    // Copies the flag together with the text, so a clone of a mapper without text also reports
    // that it has none.
    std::unique_ptr<IParamMapper> clone() const override { return std::make_unique<TextMapper>(text_, hasText_); }

private:
    std::string text_;
    bool hasText_;
};

// One row of the table. The configuration is held as a function, so it is built inside the running
// test and not while the table is being registered.
struct PlanCase {
    const char* name;
    std::function<DefaultParameterConfig()> make;
    bool validForHost;
    HostParamKind kind;
    HostParamSkip skip;
    // A sum of bits. In the rows below an automatable range expects 1, a list 1 | 8, a read-only
    // range 2 alone, and the automatable bypass 65537, which is 65536 + 1.
    std::int32_t flags;
    std::int32_t stepCount;
    double defaultNormalized;
    double initialNormalized;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of PlanCase. Failures then show the case name instead of a byte dump.
void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlanHostParameter : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanHostParameter, FollowsTheRulesInOrder)
{
    const auto& c = GetParam();
    const auto plan = planHostParameter(c.make(), c.validForHost);
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.skip, c.skip);
    // A skipped parameter is judged by its kind and reason alone. The zeros at the end of those
    // rows are not compared.
    if (c.kind == HostParamKind::Skipped)
        return;
    EXPECT_EQ(plan.flags, c.flags);
    EXPECT_EQ(plan.stepCount, c.stepCount);
    EXPECT_DOUBLE_EQ(plan.defaultNormalized, c.defaultNormalized);
    EXPECT_DOUBLE_EQ(plan.initialNormalized, c.initialNormalized);
}

// A continuous default is (default - minimum) / (maximum - minimum), held within 0 and 1: entry 1
// of 0..2 gives 0.5, entry 9 gives 4.5 and is cut to 1, and -5 over 0..10 gives -0.5 and is raised
// to 0. Where minimum and maximum are equal, as in a list of one or the range 3..3, the division
// has no result and 0 is expected. The case names become test names, so they must stay unique and
// use letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, PlanHostParameter,
    ::testing::Values(
        PlanCase{"AutomatableBypass",
                 [] {
                     auto d = range(10, 0, 1, 0);
                     d.setBypass();
                     return d;
                 },
                 true, HostParamKind::Range, HostParamSkip::None, 65537, 0, 0, 0},
        PlanCase{"ListOfThreeStartsAtItsDefault", [] { return list(11, {"A", "B", "C"}, 2); }, true,
                 HostParamKind::List, HostParamSkip::None, 1 | 8, 2, 1.0, 1.0},
        PlanCase{"SwitchOnByDefaultTellsTheHostOn", [] { return list(11, {"Off", "On"}, 1); }, true,
                 HostParamKind::List, HostParamSkip::None, 1 | 8, 1, 1.0, 1.0},
        PlanCase{"SwitchOffByDefaultTellsTheHostOff", [] { return list(11, {"Off", "On"}, 0); }, true,
                 HostParamKind::List, HostParamSkip::None, 1 | 8, 1, 0.0, 0.0},
        PlanCase{"ListMiddleEntry", [] { return list(11, {"A", "B", "C"}, 1); }, true,
                 HostParamKind::List, HostParamSkip::None, 1 | 8, 2, 0.5, 0.5},
        PlanCase{"ListOfOne", [] { return list(11, {"Only"}, 0); }, true, HostParamKind::List, HostParamSkip::None,
                 1 | 8, 0, 0.0, 0.0},
        PlanCase{"ListDefaultBeyondTheEntriesIsClamped", [] { return list(11, {"A", "B", "C"}, 9); }, true,
                 HostParamKind::List, HostParamSkip::None, 1 | 8, 2, 1.0, 1.0},
        PlanCase{"SolitaryOnChannelTwo",
                 [] {
                     // Id 2005 is expected to count as a later channel's copy of id 5. A solitary
                     // parameter reaches the host once, through the first channel, so this copy is
                     // dropped.
                     auto d = range(2005, 0, 10, 5);
                     d.setSolitary();
                     return d;
                 },
                 true, HostParamKind::Skipped, HostParamSkip::SolitaryLaterChannel, 0, 0, 0, 0},
        PlanCase{"SolitaryTwinOnChannelOne",
                 [] {
                     // The same setup as the case before with the first channel's id. It is kept,
                     // which shows that the solitary mark alone does not cause a skip.
                     auto d = range(5, 0, 10, 5);
                     d.setSolitary();
                     return d;
                 },
                 true, HostParamKind::Range, HostParamSkip::None, 1, 0, 0.5, 0.5},
        PlanCase{"NotValidForHost", [] { return range(7, 0, 10, 5); }, false, HostParamKind::Skipped,
                 HostParamSkip::NotForHost, 0, 0, 0, 0},
        PlanCase{"NotAHostParameter",
                 [] {
                     // The caller allows the parameter here and the description itself refuses.
                     // Either refusal is enough, and both give the same reason.
                     auto d = range(7, 0, 10, 5);
                     d.setHostParameter(false);
                     return d;
                 },
                 true, HostParamKind::Skipped, HostParamSkip::NotForHost, 0, 0, 0, 0},
        PlanCase{"NotHostAndSolitaryReportsNotHostFirst",
                 [] {
                     // Two reasons to skip apply at once. The host check has to run before the
                     // solitary check, or the reported reason would change.
                     auto d = range(2005, 0, 10, 5);
                     d.setSolitary();
                     return d;
                 },
                 false, HostParamKind::Skipped, HostParamSkip::NotForHost, 0, 0, 0, 0},
        PlanCase{"NotEditable", [] { return range(7, 0, 10, 5, false); }, true, HostParamKind::Skipped,
                 HostParamSkip::NotEditable, 0, 0, 0, 0},
        PlanCase{"ShownReadOnly",
                 [] {
                     // Without the read-only mark this description would be skipped as not
                     // editable, as in the case above. With it the parameter is kept and bit 2
                     // replaces bit 1.
                     auto d = range(7, 0, 10, 5, false);
                     d.setHostReadOnly(true);
                     return d;
                 },
                 true, HostParamKind::Range, HostParamSkip::None, 2, 0, 0.5, 0.5},
        PlanCase{"SteppedDefaultOverStepCount",
                 [] {
                     // With steps the default is divided by the step count and not by the range:
                     // 2/4 = 0.5, where the range would give 2/8 = 0.25.
                     auto d = range(7, 0, 8, 2);
                     d.setStepCount(4);
                     return d;
                 },
                 true, HostParamKind::Range, HostParamSkip::None, 1, 4, 0.5, 0.5},
        PlanCase{"SteppedDefaultBeyondOneIsClamped",
                 [] {
                     // Dividing by the step count can pass the top: 5/4 = 1.25 is cut to 1,
                     // although 5 lies well inside 0..20.
                     auto d = range(7, 0, 20, 5);
                     d.setStepCount(4);
                     return d;
                 },
                 true, HostParamKind::Range, HostParamSkip::None, 1, 4, 1.0, 1.0},
        PlanCase{"DefaultBelowMinimumIsClamped", [] { return range(7, 0, 10, -5); }, true, HostParamKind::Range,
                 HostParamSkip::None, 1, 0, 0.0, 0.0},
        PlanCase{"StepCountOneIsLinear",
                 [] {
                     // Dividing by the one step and dividing by the range both give 1 here.
                     auto d = range(7, 0, 1, 1);
                     d.setStepCount(1);
                     return d;
                 },
                 true, HostParamKind::Range, HostParamSkip::None, 1, 1, 1.0, 1.0},
        PlanCase{"EmptyRangeDefaultsToZero", [] { return range(7, 3, 3, 3); }, true, HostParamKind::Range,
                 HostParamSkip::None, 1, 0, 0.0, 0.0},
        PlanCase{"MappedUsesTheLinearDefault",
                 [] {
                     // The linear rule gives (5+10)/20 = 0.75. Asking the mapper would give 5/2 =
                     // 2.5, so the expected value proves that the mapper has no part in the
                     // default.
                     auto d = range(7, -10, 10, 5);
                     d.setParamMapper(std::make_shared<TextMapper>("x"));
                     return d;
                 },
                 true, HostParamKind::MappedRange, HostParamSkip::None, 1, 0, 0.75, 0.75},
        PlanCase{"AMapperTheUnitsValuesBypassStillMapsTheHostsValues",
                 [] {
                     auto d = range(7, -10, 10, 5);
                     d.setParamMapper(std::make_shared<TextMapper>("x"));
                     // Switching the mapper off changes neither the kind nor the default: as long
                     // as a mapper is set, the plan is a mapped range.
                     d.setParamMapperEnabled(false);
                     return d;
                 },
                 true, HostParamKind::MappedRange, HostParamSkip::None, 1, 0, 0.75, 0.75},
        // Four names over the positions 0..4: the host's steps are the
        // core's positions, the last one unnamed.
        PlanCase{"ListWithAPositionBeyondItsNamesStepsOverItsWholeRange",
                 [] { return listOver(0, 4, {"Auto", "L", "R", "C"}, 3); }, true, HostParamKind::List,
                 HostParamSkip::None, 1 | 8, 4, 0.75, 0.75},
        PlanCase{"ListStartingAboveZeroCountsItsDefaultFromItsMinimum",
                 [] { return listOver(1, 3, {"One", "Two", "Three"}, 2); }, true, HostParamKind::List,
                 HostParamSkip::None, 1 | 8, 2, 0.5, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MappedParamText, MapperTextOrTheStepRule)
{
    const TextMapper withText("-3.5 dB");
    const TextMapper withoutText("unused", false);
    // Longer than the limit, so the result must be cut to 127 characters, which together with a
    // terminator fill a VST3 String128.
    const TextMapper longText(std::string(200, 'x'));
    const struct {
        const char* name;
        const IParamMapper* mapper;
        double plain;
        // Selects the rule when the mapper gives no text. With 0 the plain value is printed with
        // the given precision; with 1 it reads On strictly above 0.5, so 0.5 itself is Off; with
        // more it loses its fraction toward zero, so -3.9 gives -3. Not-a-number must give 0,
        // because converting it to an integer is undefined in C++.
        std::int32_t stepCount;
        std::int32_t precision;
        std::string expected;
    } cases[] = {
        {"MapperText", &withText, 0.3, 0, 2, "-3.5 dB"},
        {"NoTextUsesPrecision", &withoutText, 1.23456, 0, 2, "1.23"},
        {"NoMapperUsesPrecision", nullptr, -0.5, 0, 1, "-0.5"},
        {"LongTextIsCut", &longText, 0, 0, 0, std::string(127, 'x')},
        {"SteppedTruncates", &withoutText, 3.9, 5, 2, "3"},
        {"SteppedNegativeTruncatesTowardZero", nullptr, -3.9, 5, 2, "-3"},
        {"OneStepOn", &withoutText, 0.6, 1, 0, "On"},
        {"OneStepHalfIsOff", &withoutText, 0.5, 1, 0, "Off"},
        {"NotANumberStepped", nullptr, std::numeric_limits<double>::quiet_NaN(), 3, 0, "0"},
    };
    // The normalized value is the same 0.5 for every row, so differences in the text come from the
    // mapper, the plain value, the step count and the precision.
    for (const auto& c : cases)
        EXPECT_EQ(mappedParamText(c.mapper, 0.5, c.plain, c.stepCount, c.precision), c.expected) << c.name;
}

TEST(ToUtf16, OneCharacterPerByteUpToTheLimit)
{
    EXPECT_EQ(toUtf16("Gain", 255), u"Gain");
    EXPECT_EQ(toUtf16(std::string(300, 'a'), 255).size(), 255u);
    // A byte above 127 must become the character of the same number. Where char is signed this
    // byte is negative, and widening it without a step through unsigned would give 0xFFE9. It also
    // shows that the input is not read as UTF-8.
    EXPECT_EQ(toUtf16("\xE9", 10), std::u16string(1, char16_t{0xE9}));
    EXPECT_EQ(toUtf16("", 10), u"");
}

} // namespace

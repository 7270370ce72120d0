// Scenario files.
#include <sim_units/scenario.h>
#include <sim_units/unit_model.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX::sim;

// One text covers the keys that take lists: factory entries are channel:parameter:value, so
// 0:10:44 gives param 10 the value 44, and switch entries are type:index:state.
TEST(ScenarioTest, FactoryValuesSwitchItemsAndTheAdcValueAreUnitKeys)
{
    Scenario s;
    std::string error;
    ASSERT_TRUE(Scenario::parse("unit id=5 type=3 factory=0:10:44,0:11:1,0:2:-3 adc=200 entries=reverse\n"
                                "unit id=6 type=1 switches=0:8:1,1:7:0\n",
                                s, error))
        << error;
    // The sizes are asserted before indexing, since reading past the end of a vector is undefined
    // and would hide the real failure.
    ASSERT_EQ(s.units.size(), 2u);
    const auto& values = s.units[0].factoryValues;
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].param, 10);
    EXPECT_EQ(values[0].value, 44);
    // The minus sign survives, so a factory value may be negative; 65536 is refused in the table
    // of bad cases below.
    EXPECT_EQ(values[2].value, -3);
    EXPECT_EQ(s.units[0].adcValue, 200);
    EXPECT_TRUE(s.units[0].reverseEntries);
    // The second unit has no entries key, so the flag keeps its default of false.
    EXPECT_FALSE(s.units[1].reverseEntries);
    const auto& items = s.units[1].switchItems;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].type, 0);
    EXPECT_EQ(items[0].index, 8);
    EXPECT_TRUE(items[0].state);
    EXPECT_EQ(items[1].type, 1);
    EXPECT_FALSE(items[1].state);
}

TEST(ScenarioTest, DefaultHasAFrameWithItsModulesAndSingleUnits)
{
    const Scenario s = Scenario::defaultScenario();
    // Lower bounds instead of exact counts let the default scenario gain units without breaking
    // this test.
    ASSERT_GE(s.units.size(), 6u);
    EXPECT_EQ(s.units[0].nodeType, NodeType::Chassis);
    int modules = 0;
    int singles = 0;
    for (const auto& u : s.units) {
        // Each comparison adds 0 or 1. A module names the first unit as its parent; the second
        // condition keeps the chassis from being counted as a module of itself.
        modules += u.parentId == s.units[0].elementId && u.elementId != s.units[0].elementId;
        // A single unit is its own parent. The node type is tested too, so that a self-parented
        // chassis is not counted here.
        singles += u.parentId == u.elementId && u.nodeType != NodeType::Chassis;
    }
    EXPECT_GE(modules, 3);
    EXPECT_GE(singles, 3);
}

TEST(ScenarioTest, UnitKeysOverrideTheModel)
{
    Scenario s;
    std::string error;
    // The text mixes a comment line, CRLF and LF line ends and a comment behind values, so each of
    // these must be dropped without touching the neighbouring keys.
    ASSERT_TRUE(Scenario::parse("# two units\r\nrestart-delay-ms 25\n"
                                "unit id=7 type=15 vendor=2 hwversion=3 firmware=1.2.3 status=0 channels=2 params=4,6 "
                                "wide=1 slot=252 name=Lab\n"
                                "unit id=8 type=12  # a comment\n"
                                "fault unit=7 kind=late-reply type=48 delay-ms=40 count=3\n"
                                "fault unit=8 kind=refuse type=19 after=40 cause=10\n",
                                s, error))
        << error;
    EXPECT_EQ(s.restartDelayMs, 25u);
    ASSERT_EQ(s.units.size(), 2u);
    const SimUnitDescription& u = s.units[0];
    EXPECT_EQ(u.vendorId, 2);
    EXPECT_EQ(u.hwVersion, 3);
    EXPECT_EQ(u.firmware.toString(), "1.2.3");
    EXPECT_EQ(u.swStatus, 0);
    EXPECT_EQ(u.channelParamCounts, (std::vector<std::uint8_t>{4, 6}));
    EXPECT_TRUE(u.wide);
    EXPECT_EQ(u.name, "Lab");
    // Unit 8 gives neither channels nor params, so what is seen here comes from its hardware type.
    EXPECT_EQ(s.units[1].channelParamCounts.size(), 2u) << "model defaults: two channels";
    ASSERT_EQ(s.faults.size(), 2u);
    EXPECT_EQ(s.faults[0].fault.kind, SimFault::Kind::LateReply);
    EXPECT_EQ(s.faults[0].fault.remaining, 3);
    // Without an after key a fault lets no request pass first.
    EXPECT_EQ(s.faults[0].fault.after, 0u);
    EXPECT_EQ(s.faults[1].elementId, 8u);
    EXPECT_EQ(s.faults[1].fault.messageType, 19);
    EXPECT_EQ(s.faults[1].fault.after, 40u);
    // A fault without a count key holds -1, which a text could not confuse with zero, as count=0
    // is refused.
    EXPECT_EQ(s.faults[1].fault.remaining, -1);
    EXPECT_EQ(s.faults[1].fault.cause, 10);
    EXPECT_EQ(s.faults[0].fault.cause, 0) << "no cause given: the plain refusal";
}

// One refused text. The name becomes part of the test's name, so it must be unique and made of
// letters and digits; the reason need only be a part of the error message.
struct BadCase {
    const char* name;
    const char* text;
    const char* reason;
};

class BadScenarioTest : public testing::TestWithParam<BadCase> {};

TEST_P(BadScenarioTest, IsRefusedWithTheLine)
{
    // Parsing starts from a filled scenario, so that a parser which cleared or partly replaced its
    // output before failing would change the unit count.
    Scenario s = Scenario::defaultScenario();
    const std::size_t before = s.units.size();
    std::string error;
    EXPECT_FALSE(Scenario::parse(GetParam().text, s, error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    EXPECT_EQ(s.units.size(), before) << "a refused text leaves the scenario alone";
}

// Numeric rows sit one step past a limit: 65536 for a factory value, 256 for a byte, 65 channels,
// 4294967296 for an ID of 32 bits. Rows about faults first declare a valid unit, so that the fault
// line is what fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScenarioTest,
    testing::Values(BadCase{"UnknownItem", "units id=1 type=3\n", "line 1: unknown item"},
                    BadCase{"UnknownKey", "unit id=1 type=3 colour=red\n", "unknown unit key"},
                    BadCase{"FactoryValueTooLarge", "unit id=1 type=3 factory=0:1:65536\n", "bad value for 'factory'"},
                    BadCase{"FactoryValueNotATriple", "unit id=1 type=3 factory=0:1\n", "bad value for 'factory'"},
                    BadCase{"SwitchOfUnknownType", "unit id=1 type=1 switches=2:0:1\n", "bad value for 'switches'"},
                    BadCase{"SwitchStateNotZeroOrOne", "unit id=1 type=1 switches=0:0:2\n",
                            "bad value for 'switches'"},
                    BadCase{"AdcTooLarge", "unit id=1 type=13 adc=256\n", "bad value for 'adc'"},
                    BadCase{"MissingType", "unit id=1\n", "numeric id and type"},
                    BadCase{"DuplicateId", "unit id=1 type=3\nunit id=1 type=4\n", "line 2: duplicate"},
                    BadCase{"IdTooLarge", "unit id=4294967296 type=3\n", "numeric id"},
                    BadCase{"ParamCountTooLarge", "unit id=1 type=3 params=256\n", "bad value for 'params'"},
                    BadCase{"TooManyChannels", "unit id=1 type=3 channels=65\n", "bad value for 'channels'"},
                    BadCase{"BadFirmware", "unit id=1 type=3 firmware=1.2\n", "bad value for 'firmware'"},
                    BadCase{"FaultForUnknownUnit", "unit id=1 type=3\nfault unit=2 kind=refuse\n", "unknown unit 2"},
                    BadCase{"UnknownFaultKind", "unit id=1 type=3\nfault unit=1 kind=explode\n", "unknown fault kind"},
                    BadCase{"ZeroCount", "unit id=1 type=3\nfault unit=1 kind=refuse count=0\n", "bad value for 'count'"},
                    BadCase{"NegativeAfter", "unit id=1 type=3\nfault unit=1 kind=refuse after=-1\n",
                            "bad value for 'after'"},
                    BadCase{"CauseBeyond16Bits", "unit id=1 type=3\nfault unit=1 kind=refuse cause=65536\n",
                            "bad value for 'cause'"},
                    BadCase{"NotKeyValue", "unit id=1 type=3 wide\n", "expected key=value"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioTest, TooManyUnitsAreRefused)
{
    std::string text;
    // The bound is inclusive, giving maxUnits + 1 lines. IDs run from 1 without repeats, so the
    // duplicate check cannot refuse the text first.
    for (std::size_t i = 0; i <= Scenario::maxUnits; ++i)
        text += "unit id=" + std::to_string(i + 1) + " type=3\n";
    Scenario s;
    std::string error;
    EXPECT_FALSE(Scenario::parse(text, s, error));
    EXPECT_NE(error.find("too many units"), std::string::npos);
}

TEST(ScenarioTest, MissingFileIsReported)
{
    Scenario s;
    std::string error;
    // A file that cannot be opened gives false and a message, not an empty scenario.
    EXPECT_FALSE(Scenario::load("/nonexistent/scenario.txt", s, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

} // namespace

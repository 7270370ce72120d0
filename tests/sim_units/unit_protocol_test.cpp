// The simulated units keep their own copies of the message types; they must
// agree with the catalogue that the programs, the plug-ins and the runtime
// use.
#include <sim_units/unit_protocol.h>
#include <unit/message_type.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

namespace sim = JOX::sim;
namespace MessageType = JOX::MessageType;
namespace ReplyType = JOX::ReplyType;

// Each row pairs a number from the simulator's own message table with the catalogue's number for
// the same message, and the single test below runs once per row and asks only that the two be
// equal. The row's name serves twice: PrintTo shows it in failure output, and the lambda at the
// end of the instantiation makes it the suffix of the test name. Rows share no state, so their
// order means nothing.
struct NumberCase {
    // Must be unique among the rows and hold only letters, digits or underscores, since GoogleTest
    // refuses other parameter names.
    const char* name;
    // Rows are brace-initialised, so a constant that does not fit in eight bits is a compile error
    // here and is not silently cut down before the comparison.
    std::uint8_t simulator;
    std::uint8_t catalogue;
    // GoogleTest finds this friend through the argument's type. Without it a failure would print
    // the raw bytes of the struct, including a pointer value.
    friend void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }
};

// The fixture is empty because the row returned by GetParam() is the only input.
class SimUnitMessageTypes : public testing::TestWithParam<NumberCase> {};

TEST_P(SimUnitMessageTypes, AgreeWithTheCatalogue)
{
    // Since each row is a test of its own, one mismatch does not hide the others.
    EXPECT_EQ(GetParam().simulator, GetParam().catalogue);
}

// A constant is covered only if it has a row here, so a new message needs one in addition to its
// two definitions. The names on both sides may differ: TunnelPart is checked against
// BootloaderPartRequest, and AudioLevels against AudioStreamLow. PairEndVersion and PairEndType
// are compared with constants of PairEndFrame, not with message types. A full test name reads, for
// example, Types/SimUnitMessageTypes.AgreeWithTheCatalogue/Pair.
INSTANTIATE_TEST_SUITE_P(
    Types, SimUnitMessageTypes,
    testing::Values(
        NumberCase{"StartApplication", sim::UnitRequest::StartApplication, MessageType::StartApplication},
        NumberCase{"TunnelPartRequest", sim::UnitRequest::TunnelPart, MessageType::BootloaderPartRequest},
        NumberCase{"ConfigExtRead", sim::UnitRequest::ConfigExtRead, MessageType::ConfigExtRead},
        NumberCase{"UnitSwitch", sim::UnitRequest::UnitSwitch, MessageType::UnitSwitch},
        NumberCase{"Select", sim::UnitRequest::Select, MessageType::Select},
        NumberCase{"AdminAccess", sim::UnitRequest::AdminAccess, MessageType::AdminAccess},
        NumberCase{"Switch", sim::UnitRequest::Switch, MessageType::Switch},
        NumberCase{"TunnelPartReply", sim::UnitReply::TunnelPart, ReplyType::TunnelPart},
        NumberCase{"ConfigExtSetResult", sim::UnitReply::ConfigExtSetResult, ReplyType::ConfigExtSetResult},
        NumberCase{"ConfigExtValue", sim::UnitReply::ConfigExtValue, ReplyType::ConfigExtValue},
        NumberCase{"GenericReply", sim::UnitReply::Generic, ReplyType::Generic},
        // The unit link of plug-ins: what they send.
        NumberCase{"AudioLevels", sim::UnitRequest::AudioLevels, MessageType::AudioStreamLow},
        NumberCase{"ParametersState", sim::UnitRequest::ParametersState, MessageType::ParametersStateInfo},
        NumberCase{"ChannelInfo", sim::UnitRequest::ChannelInfo, MessageType::ChannelInfo},
        NumberCase{"ParamChangeFlagged", sim::UnitRequest::ParamChangeFlagged, MessageType::ParamChangeFlagged},
        NumberCase{"ParamChangeHigh", sim::UnitRequest::ParamChangeHigh, MessageType::ParamChangeHigh},
        NumberCase{"Pair", sim::UnitRequest::Pair, MessageType::PairRequest},
        NumberCase{"Unpair", sim::UnitRequest::Unpair, MessageType::Unpair},
        NumberCase{"ParamEvent", sim::UnitRequest::ParamEvent, MessageType::ParamEvent},
        NumberCase{"SelectSetup", sim::UnitRequest::SelectSetup, MessageType::SelectSetup},
        NumberCase{"UnitModeSet", sim::UnitRequest::UnitModeSet, MessageType::UnitModeSet},
        NumberCase{"UnitModeStatus", sim::UnitRequest::UnitModeStatus, MessageType::UnitModeStatus},
        NumberCase{"ChannelTexts", sim::UnitRequest::ChannelTexts, MessageType::ChannelTexts},
        NumberCase{"UnitStateQuery", sim::UnitRequest::UnitStateQuery, MessageType::UnitStateQuery},
        NumberCase{"UnitModesQuery", sim::UnitRequest::UnitModesQuery, MessageType::UnitModesQuery},
        NumberCase{"PairEndVersion", sim::UnitRequest::PairEndVersion, JOX::PairEndFrame::Version},
        NumberCase{"PairEndType", sim::UnitRequest::PairEndType, JOX::PairEndFrame::Type},
        // ... and what units tell them.
        NumberCase{"PrimaryPairChanged", sim::UnitReply::PrimaryPairChanged, ReplyType::PrimaryPairChanged},
        NumberCase{"UnitState", sim::UnitReply::UnitState, ReplyType::UnitState},
        NumberCase{"UnitModes", sim::UnitReply::UnitModes, ReplyType::UnitModes},
        NumberCase{"ParamFromUnit", sim::UnitReply::ParamFromUnit, ReplyType::ParamFromUnit},
        NumberCase{"ParamListFromUnit", sim::UnitReply::ParamListFromUnit, ReplyType::ParamListFromUnit},
        NumberCase{"EditEvent", sim::UnitReply::EditEvent, ReplyType::EditEvent},
        NumberCase{"ConfigSelect", sim::UnitReply::ConfigSelect, ReplyType::ConfigSelect},
        NumberCase{"UnitModeFromUnit", sim::UnitReply::UnitModeFromUnit, ReplyType::UnitModeFromUnit},
        NumberCase{"PairState", sim::UnitReply::PairState, ReplyType::PairState},
        NumberCase{"CopyChannels", sim::UnitReply::CopyChannels, ReplyType::CopyChannels},
        NumberCase{"PrimaryPairState", sim::UnitReply::PrimaryPairState, ReplyType::PrimaryPairState},
        NumberCase{"SwitchListQuery", sim::UnitRequest::SwitchListQuery, MessageType::SwitchListQuery},
        NumberCase{"SwitchList", sim::UnitReply::SwitchList, ReplyType::SwitchList},
        NumberCase{"ParameterBulk", sim::UnitReply::ParameterBulk, ReplyType::ParameterBulk}),
    [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

} // namespace

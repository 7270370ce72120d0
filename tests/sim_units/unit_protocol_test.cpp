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

struct NumberCase {
    const char* name;
    std::uint8_t simulator;
    std::uint8_t catalogue;
    friend void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }
};

class SimUnitMessageTypes : public testing::TestWithParam<NumberCase> {};

TEST_P(SimUnitMessageTypes, AgreeWithTheCatalogue)
{
    EXPECT_EQ(GetParam().simulator, GetParam().catalogue);
}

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
        NumberCase{"GenericReply", sim::UnitReply::Generic, ReplyType::Generic}),
    [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

} // namespace

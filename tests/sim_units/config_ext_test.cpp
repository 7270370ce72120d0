// How a simulated unit takes configuration sets: per-entry judgement of the
// values, a scripted refusal, unsolicited notices and the DHCP lease at
// restart.
#include <sim_units/sim_unit.h>
#include <sim_units/unit_protocol.h>
#include <unit/config_ext_set_request.h>
#include <unit/unit_frame_parser.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX;
using namespace JOX::sim;
using Bytes = std::vector<std::uint8_t>;

// Serializing fills in the size and returns a buffer that the local pointer holds, so the bytes
// are copied out before it goes away.
Bytes bytesOf(IMessage& message)
{
    std::uint32_t size = 0;
    const auto frame = message.serialize(size);
    const auto* p = reinterpret_cast<const std::uint8_t*>(frame.get());
    return Bytes(p, p + size);
}

// Makes a set with a single entry, which is what the result check below relies on. A failed push
// is reported as a test failure, but the frame is still returned.
Bytes setFrame(std::uint32_t unit, std::uint8_t index, const Bytes& value)
{
    ConfigExtSetRequest set(0xFFFC, unit, 1);
    EXPECT_TRUE(set.push(index, static_cast<std::uint16_t>(value.size()), value.data()));
    return bytesOf(set);
}

/// The applied flag of the single entry of a set's result list.
bool applied(const SimResponse& response)
{
    // Expectations do not end the function, so the empty list needs its own return before the last
    // reply is read. A malformed answer also returns false, but it has already failed the test and
    // cannot pass for a refusal.
    EXPECT_EQ(response.replies.size(), 1u);
    if (response.replies.empty())
        return false;
    UnitFrame frame;
    EXPECT_EQ(UnitFrameParser::parseExact(response.replies.back().frame, frame), FrameStatus::Ok);
    EXPECT_EQ(frame.type, UnitReply::ConfigExtSetResult);
    EXPECT_EQ(frame.body.size(), 3u);
    // The size is tested again because the expectation above lets execution continue, and reading
    // the third byte of a shorter body would run past its end.
    return frame.body.size() == 3 && frame.body[2] == 1;
}

struct RuleCase {
    const char* name;
    std::uint8_t index;
    Bytes value;
    // Decides both the applied flag expected in the answer and whether the unit's stored value
    // changes.
    bool taken;
};

class ConfigExtRules : public testing::TestWithParam<RuleCase> {};

TEST_P(ConfigExtRules, UnitTakesOnlyValuesItCanUse)
{
    const RuleCase& c = GetParam();
    SimUnit unit(SimUnitDescription::forModel(22, 1001));
    // Read before the set, so that a refused entry can be shown to leave the old value in place
    // and not merely to be answered with a refusal.
    const Bytes before = unit.configExt(c.index);
    EXPECT_EQ(applied(unit.handleFrame(setFrame(1001, c.index, c.value))), c.taken);
    EXPECT_EQ(unit.configExt(c.index), c.taken ? c.value : before);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ConfigExtRules,
    testing::Values(RuleCase{"PlainAddress", 1, {192, 168, 2, 30}, true},
                    RuleCase{"AddressOfThisNetwork", 1, {0, 1, 2, 3}, false},
                    RuleCase{"LoopbackAddress", 1, {127, 0, 0, 1}, false},
                    RuleCase{"MulticastAddress", 1, {224, 0, 0, 1}, false},
                    RuleCase{"ShortAddress", 1, {10, 0, 0}, false},
                    RuleCase{"ContiguousMask", 8, {255, 255, 0, 0}, true},
                    RuleCase{"HolesInMask", 8, {255, 0, 255, 0}, false},
                    RuleCase{"EmptyMask", 8, {0, 0, 0, 0}, false},
                    RuleCase{"NewElementId", 0, {0x39, 0x30, 0, 0}, true},
                    RuleCase{"ElementIdMeaningNoUnit", 0, {0xFA, 0xFF, 0, 0}, false},
                    RuleCase{"ElementIdZero", 0, {0, 0, 0, 0}, false},
                    RuleCase{"DhcpOn", 4, {1}, true},
                    RuleCase{"DhcpStateTwo", 4, {2}, false},
                    RuleCase{"CommunicationModeAuto", 7, {3}, true},
                    RuleCase{"CommunicationModeFour", 7, {4}, false},
                    RuleCase{"UdpPort", 3, {0x34, 0x12}, true},
                    RuleCase{"UdpPortZero", 3, {0, 0}, false},
                    RuleCase{"ServiceId", 9, {1, 2, 3, 4}, true},
                    RuleCase{"MacIsTheUnits", 2, {1, 2, 3, 4, 5, 6}, false},
                    RuleCase{"UptimeIsTheUnits", 6, {0, 0, 0, 0}, false},
                    RuleCase{"UnknownBlock", 200, {1}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The refusal comes as an ordinary result list whose entry is not applied, which is why the same
// helper can read it. The identical frame sent again is taken, so the first refusal came from the
// fault and not from the value.
TEST(SimUnitConfigExt, ScriptedRefusalRefusesEveryEntryInTheSetsOwnForm)
{
    SimUnit unit(SimUnitDescription::forModel(1, 1000));
    unit.addFault({SimFault::Kind::Refuse, 23, 0, 1});
    EXPECT_FALSE(applied(unit.handleFrame(setFrame(1000, 4, {1}))));
    EXPECT_EQ(unit.configExt(4), Bytes{0});
    EXPECT_TRUE(applied(unit.handleFrame(setFrame(1000, 4, {1})))) << "the fault played once";
}

TEST(SimUnitConfigExt, NoticeGoesOutUnnumberedBeforeTheAnswer)
{
    SimUnit unit(SimUnitDescription::forModel(1, 1000));
    SimFault notice{SimFault::Kind::Notify, 23, 0, 1};
    // This value comes back as the type of the extra frame, as checked below.
    notice.cause = 78;
    unit.addFault(notice);
    const SimResponse response = unit.handleFrame(setFrame(1000, 7, {2}));
    // The helper for single answers does not fit here, since it expects exactly one reply. The
    // test must stop if there are fewer, because the first one is read by index.
    ASSERT_EQ(response.replies.size(), 2u);
    UnitFrame first;
    ASSERT_EQ(UnitFrameParser::parseExact(response.replies[0].frame, first), FrameStatus::Ok);
    EXPECT_EQ(first.type, 78);
    EXPECT_EQ(first.header.sequence, 0);
    EXPECT_EQ(first.header.addressA, 1000u);
    EXPECT_EQ(unit.configExt(7), Bytes{2}) << "the request itself is carried out";
    // A second set brings only its own answer: the notice was used up by the first.
    EXPECT_EQ(unit.handleFrame(setFrame(1000, 7, {1})).replies.size(), 1u);
}

TEST(SimUnitConfigExt, DhcpLeaseFollowsTheStateAtRestart)
{
    SimUnit unit(SimUnitDescription::forModel(22, 1001));
    // The parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(unit.configExt(5), (Bytes{0, 0, 0, 0}));
    ASSERT_TRUE(applied(unit.handleFrame(setFrame(1001, 4, {1}))));
    EXPECT_EQ(unit.configExt(5), (Bytes{0, 0, 0, 0})) << "leased only while the unit starts";
    // Turning DHCP on only stores the state; the lease appears with this call. The order matters
    // in both directions, as the address is cleared only by the restart that follows turning it
    // off.
    unit.finishRestart();
    const Bytes lease = unit.configExt(5);
    ASSERT_EQ(lease.size(), 4u);
    EXPECT_EQ(lease[0], 10);
    // The exact address is left open: only the leading 10 and a last byte other than zero are
    // required.
    EXPECT_NE(lease[3], 0);
    ASSERT_TRUE(applied(unit.handleFrame(setFrame(1001, 4, {0}))));
    unit.finishRestart();
    EXPECT_EQ(unit.configExt(5), (Bytes{0, 0, 0, 0}));
}

} // namespace

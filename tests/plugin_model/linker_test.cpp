// Static links of the parameter linker: pairs, quads, groups, always-linked
// and unit-mode links.
#include "linker_fixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace JOX;
using namespace vexo::test;

using Changes = std::map<std::uint32_t, double>;

struct PairCase {
    const char* name;
    double linkMode; // plain value of the link-mode parameter at channel 2
    bool relative;
    std::uint32_t edited;
    bool linked;
    // Left empty when the edit stays alone. The edited channel is listed too when it links.
    Changes changes; // by channel, of the gain parameter
};

void PrintTo(const PairCase& c, std::ostream* os)
{
    *os << c.name;
}

class PairLinks : public LinkerTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairLinks, ResolveThePartner)
{
    const auto& k = GetParam();
    // The link mode is stored at the even channel and governs the pair 2/3, also when channel 3 is
    // edited.
    setLinkValue(2, LinkMode, k.linkMode);
    linker->setRelativeLinking(k.relative);
    Changes changes;
    EXPECT_EQ(change(k.edited, Gain, 0.4, changes), k.linked);
    Changes expected;
    for (const auto& [channel, value] : k.changes)
        expected[id(channel, Gain)] = value;
    EXPECT_EQ(changes, expected);
}

// Mode 3 links from the even channel alone, with or without relative linking. Modes 1 and 2 depend
// on relative linking, and mode 1 also links from the odd channel. The entries are maps, so
// listing 3 before 2 makes no difference.
INSTANTIATE_TEST_SUITE_P(
    Table, PairLinks,
    ::testing::Values(PairCase{"StereoFromEven", 3, true, 2, true, {{2, 0.4}, {3, 0.4}}},
                      PairCase{"StereoWithoutRelativeLinking", 3, false, 2, true, {{2, 0.4}, {3, 0.4}}},
                      PairCase{"StereoOddChannelIsHidden", 3, true, 3, false, {}},
                      PairCase{"DualFromOdd", 1, true, 3, true, {{3, 0.4}, {2, 0.4}}},
                      PairCase{"DualNeedsRelativeLinking", 1, false, 2, false, {}},
                      PairCase{"ModeTwoNeedsRelativeLinking", 2, false, 3, false, {}},
                      PairCase{"NoLink", 0, true, 2, false, {}},
                      PairCase{"OtherPairUnlinked", 3, true, 4, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkerTest, PairCallPassesTheModeAndUnitValues)
{
    setLinkValue(2, LinkMode, 1);
    container->setParameterValue(id(3, Gain), 0.9);
    Changes changes;
    // Mode 1 links here without a call to setRelativeLinking, so a new linker must start with
    // relative linking on. The quad tests rely on this as well.
    change(2, Gain, 0.4, changes);
    ASSERT_EQ(product.calls.size(), 1u);
    // The edited channel comes first in the target list, followed by its partner.
    EXPECT_EQ(product.calls[0].channels, (std::vector<std::uint8_t>{2, 3}));
    // The calculator works in unit values: normalized 0.4 on the percent range is 40.
    EXPECT_EQ(product.calls[0].value, 40);
    EXPECT_EQ(product.calls[0].mode, 1u);
    EXPECT_FALSE(product.calls[0].group);
}

TEST_F(LinkerTest, RefusalStillReportsTheTargetsCurrentValues)
{
    setLinkValue(2, LinkMode, 3);
    container->setParameterValue(id(3, Gain), 0.9);
    product.refuse = true;
    Changes changes;
    bool handled = false;
    // The double refuses before it writes to a target, so channel 3 is reported with the 0.9 it
    // already had. The return value, and not an empty map, tells the caller that there is no link.
    EXPECT_FALSE(linker->processChange({.id = id(2, Gain), .value = 0.4}, *container, changes, nullptr, handled));
    EXPECT_DOUBLE_EQ(changes.at(id(3, Gain)), 0.9);
}

TEST_F(LinkerTest, QuadLinksFourChannelsWithPairAndCrossModes)
{
    // The quad flag sits at the first channel of the block and covers channels 4 to 7, whichever
    // of them is edited.
    setLinkValue(4, Quad, 1);
    Changes changes;
    ASSERT_TRUE(change(5, Gain, 0.6, changes));
    EXPECT_EQ(changes, (Changes{{id(4, Gain), 0.6}, {id(5, Gain), 0.6}, {id(6, Gain), 0.6}, {id(7, Gain), 0.6}}));
    // One call for each of the other three members, each holding the edited channel and that
    // member. There is no second round, since the double accepts the value at once.
    ASSERT_EQ(product.calls.size(), 3u);
    std::map<std::uint8_t, std::uint32_t> modeByMember;
    for (const auto& call : product.calls) {
        ASSERT_EQ(call.channels.size(), 2u);
        EXPECT_EQ(call.channels[0], 5);
        modeByMember[call.channels[1]] = call.mode;
    }
    // Channel 4 is the pair partner of 5 and gets mode 1. Channels 6 and 7 lie in the other pair
    // and get mode 2. Collecting by member keeps the test independent of the call order.
    EXPECT_EQ(modeByMember, (std::map<std::uint8_t, std::uint32_t>{{4, 1}, {6, 2}, {7, 2}}));
}

TEST_F(LinkerTest, QuadSettlesOnAValueEveryPairAccepts)
{
    setLinkValue(4, Quad, 1);
    product.limit = 70; // the cross pairs cannot follow beyond 70
    Changes changes;
    ASSERT_TRUE(change(4, Gain, 0.9, changes));
    // The request is 90. The pair call with channel 5 would allow it, but the cross calls with 6
    // and 7 stop at 70, so the edited channel and its partner come down to 70 too.
    for (std::uint32_t channel = 4; channel < 8; ++channel)
        EXPECT_DOUBLE_EQ(changes.at(id(channel, Gain)), 0.7) << channel;
}

TEST_F(LinkerTest, QuadNeedsRelativeLinking)
{
    setLinkValue(4, Quad, 1);
    linker->setRelativeLinking(false);
    Changes changes;
    EXPECT_FALSE(change(4, Gain, 0.9, changes));
    EXPECT_TRUE(changes.empty());
}

TEST_F(LinkerTest, GroupMembersFollowWithTheLinkKind)
{
    for (const std::uint32_t channel : {2u, 5u, 9u})
        setLinkValue(channel, Group, 1);
    // Channel 11 is in another group, so it must not appear in the answer.
    setLinkValue(11, Group, 2);
    Changes changes;
    ASSERT_TRUE(change(5, Freq, 0.3, changes));
    EXPECT_EQ(changes, (Changes{{id(2, Freq), 0.3}, {id(5, Freq), 0.3}, {id(9, Freq), 0.3}}));
    ASSERT_EQ(product.calls.size(), 1u);
    // A group is resolved in a single call, with the edited channel first and the other members
    // after it in ascending order.
    EXPECT_EQ(product.calls[0].channels, (std::vector<std::uint8_t>{5, 2, 9}));
    EXPECT_EQ(product.calls[0].mode, 3u) << "the link kind is the group call's mode";
    EXPECT_TRUE(product.calls[0].group);
    product.calls.clear();
    EXPECT_FALSE(change(5, Other, 0.3, changes)) << "a parameter without a link kind stays alone";
}

TEST_F(LinkerTest, EditedGroupMemberFallsBackToThePair)
{
    for (const std::uint32_t channel : {4u, 7u, 9u})
        setLinkValue(channel, Group, 1);
    setLinkValue(4, LinkMode, 1);
    // An open gesture on a fellow member suspends the group for this parameter, so that the linker
    // does not pull at a control being moved. The dual link of channel 4 takes over and reaches 5,
    // which is not in the group.
    linker->setLinkerActive(id(9, Gain), 1, *container, false);
    Changes changes;
    ASSERT_TRUE(change(4, Gain, 0.3, changes));
    EXPECT_EQ(changes, (Changes{{id(4, Gain), 0.3}, {id(5, Gain), 0.3}}));
    linker->setLinkerActive(id(9, Gain), 0, *container, false);
    ASSERT_TRUE(change(4, Gain, 0.4, changes));
    // With the gesture closed the group takes precedence over the pair again: 7 and 9 follow, and
    // 5 is left out even though link mode 1 is still set.
    EXPECT_EQ(changes, (Changes{{id(4, Gain), 0.4}, {id(7, Gain), 0.4}, {id(9, Gain), 0.4}}));
}

TEST_F(LinkerTest, DisablingAGroupSpreadsToItsMembers)
{
    for (const std::uint32_t channel : {2u, 5u, 9u})
        setLinkValue(channel, Group, 1);
    setLinkValue(7, Group, 2);
    Changes changes;
    const double disabledOne = 5.0 / 8.0; // group 1 + group count: group 1, disabled
    ASSERT_TRUE(change(5, Group, disabledOne, changes));
    // Channels 2, 5 and 9 are in group 1 and switch together, keeping their membership in disabled
    // form. Channel 7 is in group 2 and is not touched.
    EXPECT_EQ(changes, (Changes{{id(2, Group), disabledOne}, {id(5, Group), disabledOne}, {id(9, Group), disabledOne}}));
    EXPECT_FALSE(change(2, Gain, 0.5, changes)) << "a disabled group links nothing";
    // The index is zero-based: 0 is group 1, now disabled, and 1 is group 2, which counts as
    // enabled with channel 7 as its sole member.
    EXPECT_FALSE(linker->checkGroup(0));
    EXPECT_TRUE(linker->checkGroup(1));
}

TEST_F(LinkerTest, SkipPairedOddLeavesTheHiddenChannelOut)
{
    linker->setSkipPairedOdd(true);
    setLinkValue(2, LinkMode, 3);
    for (const std::uint32_t channel : {2u, 3u, 6u})
        setLinkValue(channel, Group, 1);
    Changes changes;
    ASSERT_TRUE(change(6, Freq, 0.2, changes));
    // Channel 3 is a group member too, but as the odd half of a stereo pair it is hidden. Its even
    // partner 2 still follows.
    EXPECT_EQ(changes.count(id(3, Freq)), 0u);
    EXPECT_EQ(changes.count(id(2, Freq)), 1u);
}

TEST_F(LinkerTest, SolitaryParametersNeverLinkButSetTheLinkState)
{
    build(2);
    // processChange works on the container it is given, so this one can describe the link mode as
    // solitary while the fixture's container stays as it is.
    ParamContainer solitaryContainer(1);
    solitaryContainer.setParameterChannels(2);
    (void)solitaryContainer.setParameterConfig(Gain, percentParam(Gain, "Gain"));
    auto link = rangeParam(LinkMode, "Link", 0, 3, 0, 1, 0, 0, 3);
    link.setSolitary();
    (void)solitaryContainer.setParameterConfig(LinkMode, link);
    solitaryContainer.setChannelCount(2);
    Changes changes;
    bool handled = false;
    // The edit is not spread, hence false and an empty map, but the linker still takes in the new
    // mode. Normalized 1.0 on the range 0 to 3 is mode 3.
    EXPECT_FALSE(linker->processChange({.id = LinkMode, .value = 1.0}, solitaryContainer, changes, nullptr, handled));
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(linker->processChange({.id = Gain, .value = 0.5}, solitaryContainer, changes, nullptr, handled))
        << "the stereo mode set by the solitary parameter now links the pair";
    // Channel ids lie 2000 apart, so this is the gain of channel 1.
    EXPECT_EQ(changes.count(2000 + Gain), 1u);
}

TEST_F(LinkerTest, FormingAStereoPairTakesTheEditedChannelsValuesAlong)
{
    container->setParameterValue(id(0, Gain), 0.25);
    container->setParameterValue(id(0, Freq), 0.75);
    container->setParameterValue(id(1, Gain), 0.9);
    std::vector<std::uint32_t> unlinked;
    linker->onChannelUnlinked = [&](std::uint32_t channel) { unlinked.push_back(channel); };
    Changes changes;
    // Switching the mode to 3 is itself a linked change: the answer holds the link mode and the
    // values of channel 0 for its new partner, whose own gain of 0.9 is given up.
    ASSERT_TRUE(change(0, LinkMode, 1.0, changes));
    EXPECT_DOUBLE_EQ(changes.at(id(1, Gain)), 0.25);
    EXPECT_DOUBLE_EQ(changes.at(id(1, Freq)), 0.75);
    EXPECT_DOUBLE_EQ(changes.at(id(0, LinkMode)), 1.0);
    // The callback reports pairs whose selection flags differed when they were formed. Here both
    // were equal.
    EXPECT_TRUE(unlinked.empty()) << "both channels were unselected";
}

TEST_F(LinkerTest, AlwaysLinkedParametersOfATwoChannelUnit)
{
    build(2);
    Changes changes;
    // Without an entry in the list this parameter has no link, which shows that the link below
    // comes from setAlwaysLinked.
    EXPECT_FALSE(change(1, Other, 0.5, changes));
    ASSERT_TRUE(linker->setAlwaysLinked(Other, true));
    // The edit is made on the odd channel on purpose: unlike a stereo pair, this link works from
    // either side.
    ASSERT_TRUE(change(1, Other, 0.6, changes));
    EXPECT_EQ(changes, (Changes{{id(0, Other), 0.6}, {id(1, Other), 0.6}}));
    std::int32_t partner = -1;
    EXPECT_TRUE(linker->getLinkedParam(id(1, Other), partner));
    EXPECT_EQ(partner, static_cast<std::int32_t>(id(0, Other)));
    ASSERT_TRUE(linker->setAlwaysLinked(Other, false));
    EXPECT_FALSE(change(1, Other, 0.7, changes));
}

TEST_F(LinkerTest, AlwaysLinkedListHoldsFiveAndThenRefuses)
{
    // Locals 20 to 24 fill the list.
    for (std::uint8_t local = 20; local < 25; ++local)
        ASSERT_TRUE(linker->setAlwaysLinked(local, true));
    EXPECT_FALSE(linker->setAlwaysLinked(30, true));
    // Once the list is full the call returns false for a removal as well, although 20 was added
    // above.
    EXPECT_FALSE(linker->setAlwaysLinked(20, false));
}

TEST_F(LinkerTest, UnitModeTwoLinksTheModeLinkedParameters)
{
    build(2);
    ParamContainer withMode(1);
    withMode.setParameterChannels(2);
    (void)withMode.setParameterConfig(Other, percentParam(Other, "Other", 30));
    (void)withMode.setParameterConfig(121, rangeParam(121, "Unit mode", 0, 2, 0, 1, 0, 0, 2));
    withMode.setChannelCount(2);
    linker->setModeLinkedParams({Other});
    Changes changes;
    // A different id is turned down with false. The unit mode is recognized by its local number
    // 121.
    EXPECT_FALSE(linker->applyUnitModeParam(122, 1.0, withMode, changes));
    // Normalized 1.0 on the range 0 to 2 is unit mode 2, the mode that links the listed
    // parameters.
    ASSERT_TRUE(linker->applyUnitModeParam(121, 1.0, withMode, changes));
    // On entering the mode both channels are brought to the same value, here the default of 30 as
    // normalized 0.3, so that they start out equal.
    EXPECT_EQ(changes, (Changes{{Other, 0.3}, {2000 + Other, 0.3}}));
    EXPECT_TRUE(linker->hasLinkedParam(2000 + Other));
    changes.clear();
    ASSERT_TRUE(linker->applyUnitModeParam(121, 0.0, withMode, changes));
    // Leaving the mode is accepted and ends the link, but it changes no values, so both channels
    // stay where they were.
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(linker->hasLinkedParam(2000 + Other));
}

TEST_F(LinkerTest, LockOnUnitModeDisablesLinking)
{
    ParamContainer withMode(1);
    (void)withMode.setParameterConfig(121, rangeParam(121, "Unit mode", 0, 2, 0, 1, 0, 0, 2));
    linker->setLockOnUnitMode(true, 1);
    setLinkValue(2, LinkMode, 3);
    Changes changes;
    // 0.5 on the range 0 to 2 is unit mode 1, the mode given to setLockOnUnitMode, so the stereo
    // pair stops linking although its link mode is still set.
    linker->applyUnitModeParam(121, 0.5, withMode, changes);
    EXPECT_FALSE(change(2, Gain, 0.4, changes));
    // Unit mode 2 is not the locked one, and the pair links again without the link mode being sent
    // a second time.
    linker->applyUnitModeParam(121, 1.0, withMode, changes);
    EXPECT_TRUE(change(2, Gain, 0.5, changes));
}

TEST_F(LinkerTest, DisabledLinkerLinksNothing)
{
    setLinkValue(2, LinkMode, 3);
    linker->disable();
    Changes changes;
    EXPECT_FALSE(change(2, Gain, 0.4, changes));
    // The queries answer in line with processChange: while disabled, the pair is not reported as
    // linked either.
    EXPECT_FALSE(linker->hasLinkedParam(id(2, Gain)));
}

TEST_F(LinkerTest, PartnerQueriesAndRelativeRange)
{
    setLinkValue(2, LinkMode, 3);
    std::int32_t partner = -1;
    // A stereo pair can be queried from its odd channel, even though an edit made there does not
    // spread.
    ASSERT_TRUE(linker->getLinkedParam(id(3, Gain), partner));
    EXPECT_EQ(partner, static_cast<std::int32_t>(id(2, Gain)));
    EXPECT_TRUE(linker->isLinkedTo(id(2, Gain), id(3, Gain)));
    EXPECT_FALSE(linker->isLinkedTo(id(2, Gain), id(4, Gain)));
    EXPECT_FALSE(linker->hasLinkedParam(id(4, Gain)));
    std::vector<std::uint32_t> ids;
    EXPECT_TRUE(linker->getLinkedParams(id(2, Gain), ids));
    // For a static pair the list includes the queried parameter itself.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{id(2, Gain), id(3, Gain)}));

    const struct {
        double own;
        double partner;
        bool result;
        double lower;
        double upper;
    } ranges[] = {{0.7, 0.5, true, 0.2, 1.0}, {0.3, 0.5, true, 0.0, 0.8}, {0.5, 0.5, false, 0, 0}};
    for (const auto& r : ranges) {
        container->setParameterValue(id(2, Gain), r.own);
        container->setParameterValue(id(3, Gain), r.partner);
        double lower = -1;
        double upper = -1;
        // This has to be an ASSERT, because the bounds are meaningful just when the call returns
        // true.
        ASSERT_EQ(linker->getRelativeRange(id(2, Gain), *container, lower, upper, true), r.result) << r.own;
        if (r.result) {
            EXPECT_NEAR(lower, r.lower, 1e-12);
            EXPECT_NEAR(upper, r.upper, 1e-12);
            // The last argument switches from normalized to plain bounds: 0.8 becomes 80 on the
            // percent range.
            ASSERT_TRUE(linker->getRelativeRange(id(2, Gain), *container, lower, upper, false));
            EXPECT_NEAR(upper, r.upper * 100, 1e-9) << "plain bounds";
        }
    }
}

TEST_F(LinkerTest, CheckParamReportsTheReachableValue)
{
    setLinkValue(4, Quad, 1);
    product.limit = 70;
    double corrected = -1;
    // The cross pairs of the quad stop at 70, so 90 is not reachable. False means the value was
    // corrected, and the out parameter holds what can be set instead.
    EXPECT_FALSE(linker->checkParam(id(4, Gain), 0.9, *container, corrected));
    EXPECT_DOUBLE_EQ(corrected, 0.7);
    // 50 lies below the limit, so the value is confirmed and returned as it is.
    EXPECT_TRUE(linker->checkParam(id(4, Gain), 0.5, *container, corrected));
    EXPECT_DOUBLE_EQ(corrected, 0.5);
}

TEST_F(LinkerTest, OutsideValuesGiveDefinedResults)
{
    setLinkValue(2, LinkMode, 3);
    Changes changes;
    bool handled = false;
    // An infinite, a negative and a huge value must each still give an answer for both channels of
    // the pair. The test pins the result and the count, not the values.
    for (const double v : {std::numeric_limits<double>::infinity(), -5.0, 1e300}) {
        changes.clear();
        EXPECT_TRUE(linker->processChange({.id = id(2, Gain), .value = v}, *container, changes, nullptr, handled)) << v;
        EXPECT_EQ(changes.size(), 2u) << v;
    }
    linker->applyUnitValue(id(2, LinkMode), std::numeric_limits<double>::quiet_NaN(), *container);
    EXPECT_FALSE(linker->hasLinkedParam(id(2, Gain))) << "NaN reads as unit value 0: no link";
    // An id outside the channel range must be turned down and not be used to look up a channel.
    EXPECT_FALSE(linker->processChange({.id = 0xFFFFFFFFu, .value = 0.5}, *container, changes, nullptr, handled));
}

} // namespace

/*
 * Checks how an edit of one channel spreads to the channels linked with it. linkType says whether
 * a row links and how, linkValues writes new values into the caller's targets, and trackMode maps
 * a mode to the linker's code. The value test is table driven: a row gives the starting values and
 * the request, and the results are read back from the same targets. The factory test covers the
 * product settings and the splitting of an id.
 */
#include <products_meldra/meldra_linking.h>

#include <plugin_model/link_target.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace JOX;

// One row of the table. values, expected and applied run in parallel, one entry per target, so
// they must have equal lengths; the check loop indexes them without a bounds test.
struct LinkCase {
    const char* name;
    std::uint8_t local;
    std::vector<std::uint16_t> values; // the edited channel first
    std::uint16_t requested;
    std::uint32_t type;
    bool group;
    bool linked;
    std::vector<std::uint16_t> expected;
    std::vector<std::uint8_t> applied;
};

TEST(MeldraLinkValues, LinkedChannelsTakeTheirValues)
{
    // For relative rows the shift is cut so that no channel leaves 0 to 2600 and the offsets stay.
    // Raising 2000 to 2200 asks for +200, but the channel at 2550 has room for 50, so everyone
    // moves by 50. Lowering 300 to 0 asks for -300, but the channel at 100 allows -100, giving
    // 200, 0 and 1900.
    const LinkCase cases[] = {
        {"group of Levels raised by 200 moves everyone by 50", 9, {2000, 2500, 2550}, 2200, 1, true, true,
         {2050, 2550, 2600}, {1, 1, 1}},
        {"group of Levels lowered past the bottom stops at it", 9, {300, 100, 2000}, 0, 1, true, true,
         {200, 0, 1900}, {1, 1, 1}},
        {"group of Levels at the same value", 9, {700, 900}, 700, 1, true, true, {700, 900}, {1, 1}},
        {"group of Mutes takes the new value", 12, {0, 0, 1}, 1, 3, true, true, {1, 1, 1}, {1, 1, 1}},
        {"pair of Levels keeps its offset at the top", 9, {1000, 1200}, 2500, 1, false, true, {2400, 2600}, {1, 1}},
        {"pair of Levels keeps its offset at the bottom", 9, {1000, 800}, 100, 1, false, true, {200, 0}, {1, 1}},
        {"pair of Volume Trims inside the range", 14, {300, 350}, 400, 1, false, true, {400, 450}, {1, 1}},
        {"pair of Solos (link mode) both take the value", 11, {0, 0}, 1, 3, false, true, {1, 0}, {1, 0}},
        {"pair of Track Modes in stereo both take it", 13, {0, 0}, 2, 1, false, true, {2, 2}, {1, 1}},
        {"group in pair mode 2 is a pair", 12, {0, 0}, 1, 2, true, true, {1, 1}, {1, 1}},
        {"Balance never links", 18, {0, 3}, 2, 3, true, false, {0, 3}, {0, 0}},
        {"Balance never links in a pair", 18, {0, 3}, 2, 1, false, false, {0, 3}, {0, 0}},
    };
    for (const LinkCase& c : cases) {
        std::vector<LinkTarget> targets;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            targets.push_back({static_cast<std::uint8_t>(i * 3), c.values[i], 0});
        LinkedValuesRequest request;
        request.local = c.local;
        // The request holds a raw pointer into the vector, so targets must be complete by now; a
        // later push_back could move them.
        request.targets = targets.data();
        request.count = static_cast<std::uint8_t>(targets.size());
        request.value = c.requested;
        request.mode = c.type;
        request.remoteMin = 0;
        request.remoteMax = 2600;
        request.group = c.group;
        EXPECT_EQ(MeldraLinking::linkValues(request), c.linked) << c.name;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            EXPECT_EQ(targets[i].value, c.expected[i]) << c.name << ", target " << i;
            EXPECT_EQ(targets[i].applied, c.applied[i]) << c.name << ", target " << i;
            EXPECT_EQ(targets[i].channel, i * 3) << c.name << ": channels are left as they are";
        }
    }
}

TEST(MeldraLinkType, FadersAreRelativeSwitchesAbsoluteAndTheRestUnlinked)
{
    for (std::uint32_t local = 0; local < 99; ++local) {
        // Starts outside the expected codes, so a call that reports a link without setting the
        // type fails the comparison.
        std::uint32_t type = 77;
        const bool linked = MeldraLinking::linkType(static_cast<std::uint8_t>(local), type);
        std::uint32_t expected = 0;
        if (local == 9 || local == 10 || local == 14)
            expected = 1;
        else if (local == 11 || local == 12 || local == 15 || local == 16 || local == 17 || local == 19 ||
                 local == 52)
            expected = 3;
        EXPECT_EQ(linked, expected != 0) << local;
        if (linked) {
            EXPECT_EQ(type, expected) << local;
        }
    }
}

TEST(MeldraTrackMode, StereoBecomesTheLinkersPairCode)
{
    EXPECT_EQ(MeldraLinking::trackMode(0), 0);
    EXPECT_EQ(MeldraLinking::trackMode(1), 1);
    EXPECT_EQ(MeldraLinking::trackMode(2), 3);
}

TEST(MeldraLinkerFactory, MakesIndependentLinkersWithTheProductSettings)
{
    // Rows 13 and 15 are Track Mode and Group in the parameter table; the settings must follow if
    // those rows are renumbered.
    const ParamLinkerSettings s = meldraLinkerSettings(2000);
    EXPECT_EQ(s.channelStride, 2000);
    EXPECT_EQ(s.channelCount, 16);
    EXPECT_EQ(s.linkModeParam, 13);
    EXPECT_EQ(s.quadParam, 255);
    EXPECT_EQ(s.groupParam, 15);
    EXPECT_EQ(s.groupCount, 4);
    EXPECT_EQ(s.switchedRows, 20);
    EXPECT_TRUE(s.skipPairedSecond);

    ParamLinkerEmbFactory factory(s);
    const auto first = factory.create();
    const auto second = factory.create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    auto* wrapper = dynamic_cast<ParamLinkerEmbWrapper*>(first.get());
    ASSERT_NE(wrapper, nullptr);
    std::uint8_t local = 0;
    // 30009 = 15 * 2000 + 9: the zero-based channel is returned and the row comes back through
    // local.
    EXPECT_EQ(wrapper->splitId(30009, local), 15);
    EXPECT_EQ(local, 9);
}

} // namespace

// Linking by channel selection: selection types, notifications, relative and
// absolute following, and the suppression of the selection's own echoes.
#include "linker_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace {

using namespace JOX;
using namespace vexo::test;
using namespace std::chrono_literals;

using Changes = std::map<std::uint32_t, double>;

class SelectionTest : public LinkerTest {
protected:
    void SetUp() override
    {
        LinkerTest::SetUp();
        // The linker reads the time through this lambda on each call, so advancing now moves its
        // clock without any waiting.
        linker->setClock([this] { return now; });
    }

    // Reads the flag of each of the 16 channels of the default build, including partners that were
    // selected along with a clicked channel.
    std::set<std::uint32_t> selectedChannels()
    {
        std::set<std::uint32_t> channels;
        for (std::uint32_t c = 0; c < 16; ++c)
            if (linker->getChannelSelection(c))
                channels.insert(c);
        return channels;
    }

    /// An edit made by the user on a channel: gesture start, change, end.
    bool userEdit(std::uint32_t channel, std::uint32_t local, double value, Changes& changes)
    {
        // The gesture marks this channel as the one being edited. It is closed again afterwards,
        // because a gesture left open on a second selected channel would turn selection linking
        // off.
        linker->setLinkerActive(id(channel, local), 1, *container, false);
        const bool linked = change(channel, local, value, changes, &notify);
        linker->setLinkerActive(id(channel, local), 0, *container, false);
        return linked;
    }

    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    RecordingNotifyManager notify;
};

struct SelectCase {
    const char* name;
    // Type 0 selects a single channel, 1 toggles one, and 2 selects a range from the anchor set by
    // an earlier click.
    std::vector<std::pair<std::uint32_t, int>> clicks; // (channel, type)
    std::set<std::uint32_t> selected;
};

void PrintTo(const SelectCase& c, std::ostream* os)
{
    *os << c.name;
}

class SelectionTypes : public SelectionTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectionTypes, SelectTheChannels)
{
    // Channels 4/5 and 6/7 become stereo pairs, so clicks there bring the partner along, while
    // channels such as 1 and 9 stand alone.
    setLinkValue(4, LinkMode, 3);
    setLinkValue(6, LinkMode, 3);
    for (const auto& [channel, type] : GetParam().clicks)
        linker->selectChannel(channel, type, *container, &notify);
    EXPECT_EQ(selectedChannels(), GetParam().selected);
}

// In the upward range, the anchor 2 and the click on 6 give 2 to 6, and 7 joins as the partner of
// 6. A range click on a channel that is already selected acts as a toggle instead, so 9 drops out
// and leaves 1. The names become test name suffixes and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionTypes,
    ::testing::Values(SelectCase{"SingleTakesTheStereoPartner", {{4, 0}}, {4, 5}},
                      SelectCase{"SingleAgainClearsEverything", {{4, 0}, {4, 0}}, {}},
                      SelectCase{"SingleReplaces", {{1, 0}, {9, 0}}, {9}},
                      SelectCase{"ToggleAdds", {{1, 0}, {9, 1}}, {1, 9}},
                      SelectCase{"ToggleRemoves", {{1, 0}, {9, 1}, {1, 1}}, {9}},
                      SelectCase{"RangeDownward", {{5, 0}, {2, 2}}, {2, 3, 4, 5}},
                      SelectCase{"RangeUpwardTakesTheStereoPartner", {{2, 0}, {6, 2}}, {2, 3, 4, 5, 6, 7}},
                      SelectCase{"RangeWithoutAnchorSelectsNothing", {{9, 2}}, {}},
                      SelectCase{"RangeOnASelectedChannelToggles", {{1, 0}, {9, 1}, {9, 2}}, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectionTest, NotificationsReportEverySelectionEntry)
{
    linker->selectChannel(1, 0, *container, &notify);
    linker->selectChannel(3, 1, *container, &notify);
    ASSERT_FALSE(notify.sent.empty());
    for (const auto& sent : notify.sent) {
        EXPECT_EQ(sent.id, 1023u);
        EXPECT_EQ(sent.type, ChannelSelectNotif::Type);
    }
    // The last call reports channel 1 and 3 selected.
    const auto last = std::vector<RecordingNotifyManager::Sent>(notify.sent.end() - 2, notify.sent.end());
    // A call reports the whole selection and not just the clicked channel: the click on 3 sends
    // channel 1 again as well.
    EXPECT_EQ(last[0].channel, 1);
    EXPECT_TRUE(last[0].selected);
    EXPECT_EQ(last[1].channel, 3);
    EXPECT_TRUE(last[1].selected);
    EXPECT_TRUE(linker->isChannelSelected(3));
    EXPECT_FALSE(linker->getChannelSelection(12)) << "never looked up: not selected";
}

TEST_F(SelectionTest, TwoChannelUnitsNeverLinkBySelection)
{
    build(2);
    // build() made a new linker, which lacks the clock that SetUp gave to the first one.
    linker->setClock([this] { return now; });
    linker->selectChannel(0, 0, *container, &notify);
    linker->selectChannel(1, 1, *container, &notify);
    // With two channels the clicks are ignored altogether: no notification goes out and no channel
    // counts as selected, so the edit below finds nothing to link.
    EXPECT_TRUE(notify.sent.empty());
    EXPECT_FALSE(linker->isChannelSelected(0));
    Changes changes;
    EXPECT_FALSE(userEdit(0, Gain, 0.5, changes));
}

TEST_F(SelectionTest, AbsoluteParametersTakeTheSameValue)
{
    linker->selectChannel(1, 0, *container, &notify);
    linker->selectChannel(3, 1, *container, &notify);
    linker->selectChannel(8, 1, *container, &notify);
    Changes changes;
    ASSERT_TRUE(userEdit(3, Freq, 0.6, changes));
    // The edited channel is part of the answer, so the caller can apply the map without adding the
    // edit itself.
    EXPECT_EQ(changes, (Changes{{id(1, Freq), 0.6}, {id(3, Freq), 0.6}, {id(8, Freq), 0.6}}));
    EXPECT_FALSE(userEdit(3, Other, 0.6, changes)) << "no link kind: the edit stays alone";
}

TEST_F(SelectionTest, RelativeFollowersKeepTheirOffsetThroughTheEnds)
{
    // Channel 3 starts 0.7 above channel 1, and that distance is what the drag has to preserve.
    container->setParameterValue(id(1, Gain), 0.2);
    container->setParameterValue(id(3, Gain), 0.9);
    linker->selectChannel(1, 0, *container, &notify);
    linker->selectChannel(3, 1, *container, &notify);
    Changes changes;
    // One drag: up to 0.4, then back to 0.2.
    linker->setLinkerActive(id(1, Gain), 1, *container, false);
    ASSERT_TRUE(change(1, Gain, 0.4, changes, &notify));
    // 0.4 plus the offset 0.7 is 1.1, cut to 1.0. The double hands back the requested value as it
    // is, so offset and clamp are the linker's own work.
    EXPECT_DOUBLE_EQ(changes.at(id(3, Gain)), 1.0) << "clamped at the top";
    now += 100ms;
    ASSERT_TRUE(change(1, Gain, 0.2, changes, &notify));
    // Had the offset been taken again from the clamped value, it would be 1.0 - 0.4 = 0.6 and
    // channel 3 would end at 0.8.
    EXPECT_NEAR(changes.at(id(3, Gain)), 0.9, 1e-12) << "the offset survived the clamp";
    linker->setLinkerActive(id(1, Gain), 0, *container, false);
}

TEST_F(SelectionTest, EchoOfTheSelectionsOwnWriteIsSuppressed)
{
    linker->selectChannel(1, 0, *container, &notify);
    linker->selectChannel(3, 1, *container, &notify);
    Changes changes;
    ASSERT_TRUE(userEdit(1, Freq, 0.6, changes));
    // The follower reports the written value back within the window.
    now += 499ms;
    // A suppressed echo still returns true, with an empty map, so that the caller writes nothing
    // and the value does not travel back to channel 1.
    ASSERT_TRUE(userEdit(3, Freq, 0.6, changes));
    EXPECT_TRUE(changes.empty());
    // This is 501 ms after the first edit, just past the window, so an edit of the former follower
    // spreads again.
    now += 2ms;
    ASSERT_TRUE(userEdit(3, Freq, 0.7, changes));
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_DOUBLE_EQ(changes.at(id(1, Freq)), 0.7);
}

TEST_F(SelectionTest, TwoEditedChannelsFallBackToStaticLinks)
{
    setLinkValue(2, LinkMode, 3);
    linker->selectChannel(2, 0, *container, &notify);
    linker->selectChannel(8, 1, *container, &notify);
    // Both channels belong to the selection and both have an open gesture on the same parameter,
    // so neither can follow the other and the selection steps aside.
    linker->setLinkerActive(id(8, Freq), 1, *container, false);
    linker->setLinkerActive(id(2, Freq), 1, *container, false);
    Changes changes;
    // Starts as true to show that processChange overwrites it: the static link answers here, not
    // the selection.
    bool handled = true;
    ASSERT_TRUE(linker->processChange({.id = id(2, Freq), .value = 0.3}, *container, changes, &notify, handled));
    EXPECT_FALSE(handled);
    // Channel 8 is selected but keeps its own value.
    EXPECT_EQ(changes, (Changes{{id(2, Freq), 0.3}, {id(3, Freq), 0.3}})) << "the stereo pair only";
}

TEST_F(SelectionTest, SelectionWithoutANotifyManagerDoesNotLink)
{
    linker->selectChannel(1, 0, *container, nullptr);
    linker->selectChannel(3, 1, *container, nullptr);
    EXPECT_TRUE(linker->getChannelSelection(3));
    // The two queries differ: the flag of channel 3 is set, yet without a notify manager the
    // channel does not count as selected for linking.
    EXPECT_FALSE(linker->isChannelSelected(3));
    Changes changes;
    linker->setLinkerActive(id(1, Freq), 1, *container, false);
    EXPECT_FALSE(change(1, Freq, 0.6, changes));
}

TEST_F(SelectionTest, PartnerQueriesFollowTheSelectionWhileEditing)
{
    linker->selectChannel(2, 0, *container, &notify);
    linker->selectChannel(7, 1, *container, &notify);
    linker->selectChannel(9, 1, *container, &notify);
    linker->setLinkerActive(id(7, Gain), 1, *container, false);
    std::int32_t partner = -1;
    ASSERT_TRUE(linker->getLinkedParam(id(7, Gain), partner));
    // The single-partner query gives one channel of the selection, here 2, although 9 is linked as
    // well.
    EXPECT_EQ(partner, static_cast<std::int32_t>(id(2, Gain)));
    std::vector<std::uint32_t> ids;
    ASSERT_TRUE(linker->getLinkedParams(id(7, Gain), ids));
    // The queried parameter itself is left out here, unlike in the list for a static pair, which
    // holds both channels.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{id(2, Gain), id(9, Gain)}));
    EXPECT_TRUE(linker->isLinkedTo(id(7, Gain), id(7, Gain)));
    double corrected = -1;
    // No limit is set on the double, so 0.3 is reachable and comes back unchanged.
    EXPECT_TRUE(linker->checkParam(id(7, Gain), 0.3, *container, corrected));
    EXPECT_DOUBLE_EQ(corrected, 0.3);
}

TEST_F(SelectionTest, FormingAPairOutOfAMixedSelectionUnlinksBoth)
{
    std::vector<std::uint32_t> unlinked;
    linker->setPairChangedCallback([&](std::uint32_t channel) { unlinked.push_back(channel); });
    linker->selectChannel(4, 0, *container, &notify);
    linker->selectChannel(9, 1, *container, &notify);
    Changes changes;
    // Normalized 1.0 is link mode 3, which pairs 4 with 5. Channel 4 is selected and 5 is not, so
    // the linker drops the flag of the pair and reports both channels.
    change(4, LinkMode, 1.0, changes, &notify);
    EXPECT_EQ(unlinked, (std::vector<std::uint32_t>{4, 5}));
    EXPECT_FALSE(linker->getChannelSelection(4));
    EXPECT_FALSE(linker->getChannelSelection(5));
    unlinked.clear();
    change(4, LinkMode, 1.0, changes, &notify);
    EXPECT_TRUE(unlinked.empty()) << "both flags are equal now";
}

TEST_F(SelectionTest, ClearSelectionForgetsEverything)
{
    linker->selectChannel(1, 0, *container, &notify);
    linker->selectChannel(3, 1, *container, &notify);
    linker->clearSelection();
    EXPECT_FALSE(linker->getChannelSelection(1));
    EXPECT_FALSE(linker->isChannelSelected(3));
    // A range click needs an anchor. If clearing had kept channel 3 as one, this click would
    // select 3 to 5.
    linker->selectChannel(5, 2, *container, &notify);
    EXPECT_FALSE(linker->getChannelSelection(5)) << "no anchor after clearing";
}

} // namespace

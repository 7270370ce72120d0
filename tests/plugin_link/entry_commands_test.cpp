// The common entry: one parameter change becomes records for the right
// virtual channels; command parameters act on the container, the presets
// manager, the clipboard and the editor; the clipboard keeps one copy.
#include "link_doubles.h"

#include <plugin_link/connect_plugin_entry.h>
#include <plugin_link/preset_dialog.h>
#include <plugin_link/preset_holder.h>
#include <plugin_presets/preset_save_as_result.h>
#include <plugin_presets/presets_manager.h>
#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace JOX;
using vexo::test::MasterCall;
using vexo::test::normalizedOf;
using vexo::test::productContainer;
using vexo::test::RecordingMaster;
using vexo::test::RecordingNotify;
using Calls = std::vector<MasterCall>;
using Notes = std::vector<RecordingNotify::Entry>;

// Parameter road -------------------------------------------------------------

enum class Kind { Plain, Solitary, UnitWide, Local };

// Sends a row of values for one parameter. results holds one answer for each value, calls what the
// executor was told over the whole row.
struct RoadCase {
    const char* name;
    Kind kind;
    std::uint32_t id;            ///< on a 4-channel container
    std::vector<double> values;  ///< sent one after the other
    std::uint8_t vidBase;
    std::uint8_t channelCount;
    bool send;
    std::vector<bool> results;
    Calls calls;
};

class ParamRoad : public testing::TestWithParam<RoadCase> {};

// Builds a container with one parameter, id 7, on four channels. Its plain range is 0 to 100, so a
// normalized 0.3 is the unit value 30. Each further channel adds 2000 to the id: 2007 is the same
// parameter on the second channel.
std::unique_ptr<ConfigParamContainer> roadContainer(Kind kind)
{
    auto c = std::make_unique<ConfigParamContainer>(ConnectionParamOptions{}, 3, std::map<int, GuiLayoutDefaults>{},
                                                    0, 2);
    c->setParameterChannels(4);
    DefaultParameterConfig d(0, "P", "", true, 7, 0, 100, 0, 1, 0, 0, 100, 0, 1, true);
    if (kind == Kind::Solitary)
        d.setSolitary();
    if (kind == Kind::UnitWide)
        d.setUnitWide();
    if (kind == Kind::Local)
        d.setLocal();
    (void)c->setParameterConfig(7, d);
    c->sortParameters(false);
    c->setChannelCount(4);
    return c;
}

TEST_P(ParamRoad, ChangesReachTheVirtualChannelsOnlyWhenTheUnitValueChanges)
{
    const RoadCase& c = GetParam();
    auto container = roadContainer(c.kind);
    RecordingMaster executor;
    ConnectPluginEntry entry;
    std::vector<bool> results;
    // All values go through the same container, so a later one is compared with what the earlier
    // one left there.
    for (const double v : c.values)
        results.push_back(
            entry.processParamChange(c.id, v, &executor, container.get(), c.vidBase, c.channelCount, c.send));
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(executor.calls, c.calls);
}

// A change counts when the whole unit value differs: 0.5 and 0.501 are both 50, so the second is
// refused. The first number of a call is the virtual channel, normally vidBase. A solitary
// parameter goes to vidBase and onwards, one call for each channel: base 1 with four channels
// gives 1 to 4, and no channels give no call though the change is accepted. Unit-wide ignores the
// base and uses 0. With send off the value is still recorded, so its repeat is refused.
INSTANTIATE_TEST_SUITE_P(
    Entry, ParamRoad,
    testing::Values(
        RoadCase{"SameValueTwice", Kind::Plain, 7, {0.3, 0.3}, 2, 1, true, {true, false},
                 {{"paramChange", {2, 0, 7, 30, 0}}}},
        RoadCase{"TwoValuesOneUnitValue", Kind::Plain, 7, {0.5, 0.501}, 0, 1, true, {true, false},
                 {{"paramChange", {0, 0, 7, 50, 0}}}},
        RoadCase{"SecondChannelAddressIsTheLocalId", Kind::Plain, 2007, {0.2}, 5, 1, true, {true},
                 {{"paramChange", {5, 0, 7, 20, 0}}}},
        RoadCase{"SolitaryOnFourChannels", Kind::Solitary, 7, {0.1}, 1, 4, true, {true},
                 {{"paramChange", {1, 0, 7, 10, 0}},
                  {"paramChange", {2, 0, 7, 10, 0}},
                  {"paramChange", {3, 0, 7, 10, 0}},
                  {"paramChange", {4, 0, 7, 10, 0}}}},
        RoadCase{"SolitaryWithoutChannels", Kind::Solitary, 7, {0.1}, 1, 0, true, {true}, {}},
        RoadCase{"UnitWideGoesToVidZero", Kind::UnitWide, 7, {0.9}, 3, 4, true, {true},
                 {{"paramChange", {0, 0, 7, 90, 0}}}},
        RoadCase{"NotSentButRecorded", Kind::Plain, 7, {0.4, 0.4}, 0, 1, false, {true, false}, {}},
        RoadCase{"LocalOnlyNeverSent", Kind::Local, 7, {0.4}, 0, 1, true, {false}, {}},
        RoadCase{"UnknownId", Kind::Plain, 8, {0.4}, 0, 1, true, {false}, {}}),
    [](const testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

TEST(Entry, StereoSendsChannelsToTheirSideAndSolitaryToBoth)
{
    auto container = roadContainer(Kind::Plain);
    RecordingMaster left, right;
    ConnectPluginEntry entry;
    // Id 2007 belongs to the second channel and so goes to the right side, sent as local id 7. The
    // third channel, 4007, has no side: the change is accepted, but neither executor hears of it.
    EXPECT_TRUE(entry.processParamChangeStereo(2007, 0.6, &left, &right, container.get(), true));
    EXPECT_TRUE(entry.processParamChangeStereo(4007, 0.6, &left, &right, container.get(), true)); // channel 2: neither
    EXPECT_TRUE(left.calls.empty());
    EXPECT_EQ(right.calls, (Calls{{"paramChange", {250, 0, 7, 60, 0}}}));

    auto solitary = roadContainer(Kind::Solitary);
    RecordingMaster l2, r2;
    // A solitary parameter changed on the first channel reaches both executors with the same call,
    // where a plain one would go to one side.
    EXPECT_TRUE(entry.processParamChangeStereo(7, 0.6, &l2, &r2, solitary.get(), true));
    EXPECT_EQ(l2.calls, (Calls{{"paramChange", {250, 0, 7, 60, 0}}}));
    EXPECT_EQ(r2.calls, l2.calls);
    // A missing executor still records the unit value.
    EXPECT_TRUE(entry.processParamChange(6007, 0.7, nullptr, container.get(), 0, 1, true));
    // Id 6007 is parameter 7 on the fourth channel, and 0.7 of its range is 70.
    EXPECT_EQ(container->getUnitValue(6007), 70);
}

// Commands -----------------------------------------------------------------------

/// A container with banks, a presets manager on the test's data folder, the
/// clipboard and the editor.
struct CommandFixture {
    std::unique_ptr<ConfigParamContainer> container = productContainer(2, 3, 4);
    PresetsManager presets{"Crestor"};
    PresetHolder holder;
    RecordingNotify notify;
    ConnectPluginEntry entry;
    bool refreshAll = false;
    // Starts true and is set to false by commands that use up their value. run() does not reset
    // it, so a test that checks it after a second command has to set it back to true itself.
    bool keepValue = true;
    std::map<std::uint32_t, std::string> names;

    // Runs one command as the entry receives it, with a normalized value. refreshAll is cleared
    // first, so afterwards it speaks for this command alone. Without the holder the entry gets a
    // null clipboard.
    std::vector<std::uint32_t> run(std::uint32_t id, double value, bool withHolder = true)
    {
        refreshAll = false;
        return entry.processConfigurationChange(id, value, container.get(), &presets, &notify, refreshAll, keepValue,
                                                withHolder ? &holder : nullptr, names);
    }
    /// The menu command with a plain item value.
    std::vector<std::uint32_t> menu(double item, bool withHolder = true)
    {
        // The entry takes normalized values, so the plain menu item is converted with the
        // container's own settings for 1010.
        return run(1010, normalizedOf(*container, 1010, item), withHolder);
    }
};

// For a command that switches banks, result is not compared in full; the test then checks the
// first id and the bank reached.
struct CommandCase {
    const char* name;
    std::uint32_t id;
    double value;   ///< normalized; for 1010 the plain item
    bool withHolder;
    std::vector<std::uint32_t> result;
    bool keepValue;
    std::uint8_t bank = 0; ///< the bank before
    std::uint8_t bankAfter = 0;
};

class Commands : public testing::TestWithParam<CommandCase> {};

TEST_P(Commands, ActOnTheContainer)
{
    const CommandCase& c = GetParam();
    CommandFixture f;
    // Bank 0 is where the container starts, so just the other banks need selecting.
    if (c.bank != 0)
        (void)f.container->selectConfigBank(c.bank);
    const auto result = c.id == 1010 ? f.menu(c.value, c.withHolder) : f.run(c.id, c.value, c.withHolder);
    if (c.bankAfter != c.bank) { // a bank switch lists 131, then what the switch changed
        ASSERT_FALSE(result.empty());
        EXPECT_EQ(result.front(), 131u);
        EXPECT_GT(result.size(), 1u);
    } else {
        EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(f.keepValue, c.keepValue);
    EXPECT_EQ(f.container->getCurrentBank(), c.bankAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Entry, Commands,
    testing::Values(CommandCase{"NotACommand", 5, 1.0, true, {}, true},
                    CommandCase{"BelowTheFloatThreshold", 1024, 0.8999, true, {}, true, 2, 2},
                    CommandCase{"AtTheDoubleThreshold", 1024, 0.9, true, {131}, false, 2, 1},
                    CommandCase{"PreviousBankInBankZero", 1024, 1.0, true, {131}, false, 0, 0},
                    CommandCase{"NextBank", 1025, 1.0, true, {131}, false, 0, 1},
                    CommandCase{"NextBankInTheLast", 1025, 1.0, true, {131}, false, 3, 3},
                    CommandCase{"MenuWithoutHolder", 1010, 8, false, {}, true},
                    CommandCase{"MenuSevenConsumes", 1010, 7, true, {}, false},
                    CommandCase{"MenuMemoryWriteIsNotHere", 1010, 3, true, {}, true},
                    CommandCase{"MenuScale", 1010, 15.7, true, {133}, false},
                    CommandCase{"MenuInputMeters", 1010, 11, true, {125}, true},
                    CommandCase{"MenuOutputMeters", 1010, 12, true, {126}, true},
                    CommandCase{"PasteWithoutHolder", 1015, 1.0, false, {}, true},
                    CommandCase{"SelectDoesNothing", 1018, 1.0, true, {}, true}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(Entry, MenuScaleAndMeterToggles)
{
    CommandFixture f;
    (void)f.menu(15.7);
    DefaultParameterConfig scale;
    ASSERT_TRUE(f.container->getParameterConfig(133, scale));
    // The fraction of item 15.7 is not carried over: the scale parameter ends at exactly the plain
    // value 1.
    EXPECT_DOUBLE_EQ(normalizedToPlain(scale, f.container->getParameterValue(133), false, false), 1.0);

    f.container->setParameterValue(125, 0.5);
    (void)f.menu(11);
    // The toggle does not round. 0.5 counts as on and goes to 0, and the next call turns 0 into 1.
    EXPECT_EQ(f.container->getParameterValue(125), 0.0); // only exactly 0 turns them on
    (void)f.menu(11);
    EXPECT_EQ(f.container->getParameterValue(125), 1.0);
}

TEST(Entry, CopyNotifiesPasteAndPasteBringsTheValuesBack)
{
    CommandFixture f;
    EXPECT_TRUE(f.run(1015, 1.0).empty()); // paste before any copy
    // A paste with an empty clipboard changes no parameter but still asks for a full refresh.
    EXPECT_TRUE(f.refreshAll);
    f.container->setParameterValue(1, 0.3);
    (void)f.run(1014, 1.0);
    EXPECT_FALSE(f.keepValue);
    // Copying announces the paste command with the value 1, so the editor can learn that there is
    // now something to paste.
    EXPECT_EQ(f.notify.entries, (Notes{{1015, 1, ""}}));
    f.container->setParameterValue(1, 0.8);
    // Just the parameter that differs from the copy is listed: 1 was moved from 0.3 to 0.8 since,
    // and the paste brings it back to 0.3.
    EXPECT_EQ(f.run(1015, 1.0), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(f.container->getParameterValue(1), 0.3);
}

TEST(Entry, ChannelCopiesReportTheirIdsAndAskForARefresh)
{
    CommandFixture f;
    f.container->setParameterValue(2, 0.4);
    const auto copied = f.run(1012, 1.0);
    // The copy may report further ids of the second channel, so the test looks for 2002, the
    // counterpart of parameter 2, instead of comparing the whole list.
    EXPECT_NE(std::find(copied.begin(), copied.end(), 2002u), copied.end());
    EXPECT_TRUE(f.refreshAll);
    EXPECT_FALSE(f.keepValue);
    EXPECT_EQ(f.container->getParameterValue(2002), 0.4);
    // Changed on the second channel this time, to see the menu item copy in the opposite
    // direction, from 2001 to 1.
    f.container->setParameterValue(2001, 0.9);
    EXPECT_FALSE(f.menu(6).empty()); // menu item 6: channel 2 to channel 1
    EXPECT_TRUE(f.refreshAll);
    EXPECT_EQ(f.container->getParameterValue(1), 0.9);
}

TEST(Entry, PresetNamesAndUndoRedoState)
{
    RecordingNotify notify;
    ConnectPluginEntry::sendPresetName(&notify, "", false);
    ConnectPluginEntry::sendPresetName(&notify, "", true);
    ConnectPluginEntry::sendPresetName(&notify, "Warm", false);
    // Each call sends a pair. 1019 carries the name, with 1 for an unmodified and 3 for a modified
    // preset; 1021 carries 1 when there is a name and 0 when not. An empty name is shown as
    // "Default", and a modified one gets " *" appended.
    EXPECT_EQ(notify.entries, (Notes{{1019, 1, "Default"},
                                     {1021, 0, ""},
                                     {1019, 3, "Default *"},
                                     {1021, 0, ""},
                                     {1019, 1, "Warm"},
                                     {1021, 1, ""}}));
    ConnectPluginEntry::sendPresetName(nullptr, "Warm", false); // logged only

    CommandFixture f;
    (void)f.run(1000, 1.0); // undo with both availabilities unchanged (false)
    // No entry for 1000 or 1001 appears, because the states of undo and redo are sent when they
    // change and both were false already.
    EXPECT_EQ(f.notify.entries, (Notes{{1019, 1, "Default"}, {1021, 0, ""}, {1019, 0, ""}}));

    f.notify.entries.clear();
    // The value is changed first so that copying channel 0 to channel 1 has something to change
    // and leaves a step to undo.
    f.container->setParameterValue(2, 0.5);
    (void)f.container->copyChannels(0, 0, 1, true); // one undo step
    f.entry.updateUndoRedoState(f.container.get(), &f.presets, &f.notify, false);
    ASSERT_FALSE(f.notify.entries.empty());
    // Without forcing, the state that changed comes first: undo has become available.
    EXPECT_EQ(f.notify.entries.front(), (RecordingNotify::Entry{1000, 1, ""}));
    f.notify.entries.clear();
    // The last argument forces both states out. Nothing has changed since the previous call, yet
    // redo is sent with 0 and undo with 1, in that order.
    f.entry.updateUndoRedoState(f.container.get(), &f.presets, &f.notify, true);
    EXPECT_EQ(f.notify.entries.at(0), (RecordingNotify::Entry{1001, 0, ""}));
    EXPECT_EQ(f.notify.entries.at(1), (RecordingNotify::Entry{1000, 1, ""}));
}

/// The dialog the tests install: what it was asked, what it answers.
struct FakeDialog {
    // The dialog is installed as a plain function without a context argument, so its answer and
    // its record have to be static. They outlive a test, which is why SetUp clears them.
    static inline std::shared_ptr<PresetSaveAsResult> answer;
    static inline std::vector<std::string> asked;
    static std::shared_ptr<PresetSaveAsResult> open(const char* name, const char* category, const char* folder,
                                                    bool info, void* parent)
    {
        // Joins the arguments as name|category|folder|mode|parent, so that one string comparison
        // checks the whole call. The parent is noted just as present or null.
        asked.push_back(std::string(name) + "|" + category + "|" + folder + "|" + (info ? "info" : "save") + "|" +
                        (parent ? "parent" : "null"));
        return answer;
    }
};

class SaveAs : public testing::Test {
protected:
    void SetUp() override
    {
        FakeDialog::asked.clear();
        FakeDialog::answer = nullptr;
        setPresetSaveAsDialog(&FakeDialog::open);
    }
    // Takes the dialog out again, so that tests outside this fixture do not reach the fake one.
    void TearDown() override { setPresetSaveAsDialog(nullptr); }
};

TEST_F(SaveAs, DotsBecomeDashesInNameAndCategoryOnly)
{
    CommandFixture f;
    FakeDialog::answer = std::make_shared<PresetSaveAsResult>(
        PresetSaveAsResult{"Big.Room", "Dr.ums", std::string("A.B."), std::string("v1.2")});
    (void)f.run(1020, 1.0);
    EXPECT_TRUE(f.keepValue);
    // No preset is current yet, so name and category are offered empty. The folder is the name the
    // presets manager was made with.
    EXPECT_EQ(FakeDialog::asked, (std::vector<std::string>{"||Crestor|save|null"}));
    PresetInfo info;
    // The preset is found under the changed name and category, while author and notes keep their
    // dots. The container's current preset and the notes to the editor use the changed name too.
    ASSERT_TRUE(f.presets.getPresetInfo("Big-Room", "Dr-ums", info));
    EXPECT_EQ(info.author, "A.B.");
    EXPECT_EQ(info.notes, "v1.2");
    std::string name, category;
    f.container->getCurrentPresetInfo(f.container->getCurrentConfig(), name, category);
    EXPECT_EQ(name + "/" + category, "Big-Room/Dr-ums");
    EXPECT_EQ(f.notify.entries, (Notes{{1019, 1, "Big-Room"}, {1021, 1, ""}}));
}

TEST_F(SaveAs, CancelledOrRefusedChangesNothingAndInfoRenames)
{
    CommandFixture f;
    (void)f.run(1020, 1.0); // cancelled
    // A null answer stands for a cancelled dialog; this one is confirmed, but with an empty name.
    // Both must leave the current preset unnamed and send nothing to the editor.
    FakeDialog::answer = std::make_shared<PresetSaveAsResult>(PresetSaveAsResult{"", "Cat", std::nullopt, std::nullopt});
    (void)f.run(1020, 1.0); // empty name: refused
    std::string name, category;
    f.container->getCurrentPresetInfo(f.container->getCurrentConfig(), name, category);
    EXPECT_EQ(name, "");
    EXPECT_TRUE(f.notify.entries.empty());

    FakeDialog::answer = std::make_shared<PresetSaveAsResult>(PresetSaveAsResult{"One", "Cat", std::nullopt, std::nullopt});
    (void)f.run(1020, 1.0);
    // The same dialog opened through 1021 edits the current preset and is offered "One" and "Cat".
    // The new name goes through the dot rule as well, so the preset moves to "Two-0" and "One" is
    // gone.
    FakeDialog::answer = std::make_shared<PresetSaveAsResult>(PresetSaveAsResult{"Two.0", "Cat", "me", std::nullopt});
    (void)f.run(1021, 1.0); // info: the preset is renamed
    EXPECT_EQ(FakeDialog::asked.back(), "One|Cat|Crestor|info|null");
    PresetInfo info;
    EXPECT_TRUE(f.presets.getPresetInfo("Two-0", "Cat", info));
    EXPECT_FALSE(f.presets.getPresetInfo("One", "Cat", info));
    f.container->getCurrentPresetInfo(f.container->getCurrentConfig(), name, category);
    EXPECT_EQ(name, "Two-0");
}

TEST_F(SaveAs, BrowsingLoadsTheAdjacentPreset)
{
    CommandFixture f;
    f.container->setParameterValue(0, 0.2);
    // Saving also makes the preset current. After both saves B is the current one, so the step
    // back has A before it.
    EXPECT_EQ(f.entry.savePreset(f.container.get(), &f.presets, &f.notify, "A", "Cat", "", ""), 0);
    f.container->setParameterValue(0, 0.6);
    EXPECT_EQ(f.entry.savePreset(f.container.get(), &f.presets, &f.notify, "B", "Cat", "", ""), 0);
    (void)f.run(1016, 1.0); // previous of B: A
    EXPECT_FALSE(f.keepValue);
    EXPECT_TRUE(f.refreshAll);
    EXPECT_EQ(f.container->getParameterValue(0), 0.2);
    // Reset by hand, so that the next check can show that a step back from the first preset does
    // not use up the value.
    f.keepValue = true;
    (void)f.run(1016, 1.0); // before the first: nothing
    EXPECT_TRUE(f.keepValue);
    (void)f.run(1017, 1.0);
    // The failed step back left A current, so one step forward reaches B and its 0.6.
    EXPECT_EQ(f.container->getParameterValue(0), 0.6);

    // Saving the current preset again after a change makes it unmodified.
    f.container->setParameterValue(0, 0.7);
    f.notify.entries.clear();
    (void)f.run(1019, 1.0);
    // The name comes without the asterisk and with 1, so the change to 0.7 is now part of the
    // saved preset.
    EXPECT_EQ(f.notify.entries, (Notes{{1019, 1, "B"}, {1021, 1, ""}, {1019, 0, ""}}));
}

// Preset clipboard ------------------------------------------------------------

TEST(PresetHolder, KeepsOnlyTheLatestCopyAndPastesItAgain)
{
    auto container = productContainer(1, 2);
    PresetHolder holder;
    EXPECT_FALSE(holder.hasPreset());
    {
        // Captures the log for this block alone. Applying an empty holder changes nothing and
        // returns no ids, but it must leave a message.
        vexo::test::LogCapture log;
        const auto before = container->getParameterValue(0);
        EXPECT_TRUE(holder.applyPreset(*container).empty());
        EXPECT_EQ(container->getParameterValue(0), before);
        EXPECT_TRUE(log.has(2, "no preset copied yet"));
    }
    container->setParameterValue(0, 0.1);
    (void)holder.storePreset(*container);
    container->setParameterValue(0, 0.2);
    // A second copy replaces the first. The result is the holder's own copy: the container moves
    // on to 0.3 below, and the paste still brings back 0.2.
    IParamContainer* held = holder.storePreset(*container);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->getParameterValue(0), 0.2);
    container->setParameterValue(0, 0.3);
    EXPECT_EQ(holder.applyPreset(*container), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(container->getParameterValue(0), 0.2);
    container->setParameterValue(0, 0.4);
    // Pasting does not empty the holder, so the same copy restores 0.2 a second time and
    // hasPreset() stays true.
    EXPECT_EQ(holder.applyPreset(*container), (std::vector<std::uint32_t>{0}));
    EXPECT_TRUE(holder.hasPreset());
    EXPECT_TRUE(holder.getPresetIds().empty());
    EXPECT_NE(PresetHolderFactory().create(), nullptr);
}

} // namespace

/*
 * Exercises the host's bulk operations: setting a list of parameters, copying configurations and
 * units, naming channels, choosing what a bank recall includes, and handling presets. Each test
 * drives the host directly and then compares three records: the calls made on the host, the
 * messages handed to the masters, and the calls that reached the editor. Ids are laid out with an
 * offset of 2000 for each channel, so 2001 is parameter 1 on channel 1. Work that belongs to the
 * main thread is queued and runs in tick(), so several tests check the records both before and
 * after a tick.
 */
#include "edits_fixture.h"

#include <plugin_controller/main_thread.h>
#include <plugin_controller/param_edit_manager.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>
#include <plugin_presets/presets_cache.h>
#include <plugin_presets/presets_manager.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>

#include <core/logger/log_levels.h>
#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using Strings = std::vector<std::string>;

// A stereo instance on two units (none connected, so nothing reaches a
// wire: the test masters record what they are asked to send) with the test
// product's parameters and a recording editor; presets live in the test
// process's data folder.
class BulkParamsTest : public vexo::test::EditsFixture {
protected:
    // Each test gets a newly started instance, so its records and values do not depend on the
    // tests before it.
    void SetUp() override { start(); }
};

TEST_F(BulkParamsTest, AnEmptyListChangesNothing)
{
    host->setParams({}, false);
    EXPECT_TRUE(log.has(JOX::LogLevel::Info, "SetParams - size: 0"));
    EXPECT_TRUE(product->masters.take().empty());
    EXPECT_TRUE(callsStarting("host").empty());
    // A redraw may be queued instead of run at once, so its absence is proved only after the queue
    // has been drained.
    tick();
    EXPECT_TRUE(editorCalls("redraw").empty());
}

TEST_F(BulkParamsTest, ValuesReachTheHostTheEditManagerAndEachChannelsUnit)
{
    set(1, 6.0);   // unit value 36 of 0..48
    set(2, -12.0); // 0
    set(2001, 12.0);
    // Parameter 1 runs from -12 to 12, so 6.0 is (6 + 12) / 24 = 0.75 normalized and 0.75 * 48 =
    // 36 on the unit. The list deliberately puts channel 1 between two values of channel 0.
    host->setParams({1, 2001, 2}, false);

    EXPECT_EQ(callsStarting("entry"), (Strings{"entry 1 0.75 0 0 0", "entry 2001 1 0 0 0", "entry 2 0 0 0 0"}))
        << "in list order, neither linked nor propagated";
    EXPECT_EQ(callsStarting("hostPerform").size(), 3u) << "host parameters get the host copy";
    EXPECT_DOUBLE_EQ(plain(1), 6.0) << "the values stay as they were";
    EXPECT_DOUBLE_EQ(plain(2001), 12.0);
    // The messages are grouped by channel, not in list order: ids 1 and 2 share one message to
    // master 0, and 2001 reaches master 1 under its channel-free id 1.
    EXPECT_EQ(product->masters.take(), (Strings{"master 0: change 250 1=36,2=0", "master 1: change 250 1=48"}));
    EXPECT_TRUE(log.has(JOX::LogLevel::Info, "setParams - param: 2001, value: 1"));
    auto* edits = host->getEditManager();
    for (const std::uint32_t id : {1u, 2001u, 2u})
        EXPECT_TRUE(edits->isScheduledOff(id)) << id;
}

TEST_F(BulkParamsTest, TheRedrawRunsAtOnceOnlyOnTheDrainingThread)
{
    // The draining thread becomes known through a tick, so even a call on the test's own thread is
    // queued here.
    host->setParams({1}, false);
    EXPECT_TRUE(editorCalls("redraw").empty()) << "no tick has run yet: the draining thread is not known";
    EXPECT_TRUE(log.has(JOX::LogLevel::Info, "This is not main thread - adding GUI redraw event to main thread queue."));
    tick();
    EXPECT_EQ(editorCalls("redraw"), (Strings{"redraw"}));

    host->setParams({1}, false);
    // editorCalls hands over what was recorded since it was last asked, so exactly one redraw here
    // is a new one.
    EXPECT_EQ(editorCalls("redraw"), (Strings{"redraw"})) << "on the draining thread: at once";

    // The join completes the call before the record is read, so an empty result means the redraw
    // was queued and not merely late.
    std::thread([this] { host->setParams({2}, false); }).join();
    EXPECT_TRUE(editorCalls("redraw").empty());
    tick();
    EXPECT_EQ(editorCalls("redraw"), (Strings{"redraw"}));
}

TEST_F(BulkParamsTest, ASolitaryParameterIsSentToEveryChannel)
{
    set(11, 1.0);
    // The list names the id once, without an entry for 2011, and both masters still get the value.
    host->setParams({11}, false);
    EXPECT_EQ(product->masters.take(), (Strings{"master 0: change 250 11=1", "master 1: change 250 11=1"}));
}

TEST_F(BulkParamsTest, AConfigBankChangeSyncsInsteadOfSendingPerChannel)
{
    // 131 is the config bank parameter. Its presence suppresses the per-channel messages for the
    // whole list, including parameter 1.
    host->setParams({131, 1}, false);
    EXPECT_TRUE(log.has("Process sync to during config bank change"));
    EXPECT_TRUE(product->masters.take().empty()) << "no per-channel values beside the bank's sync";
}

TEST_F(BulkParamsTest, AConfigurationCopyAppliesWhatChangedAndIsUndoable)
{
    host->copySetup(0, 1); // equal configurations
    EXPECT_TRUE(callsStarting("setParams").empty());

    // Gives the two configurations one differing value. Until then they are equal, and the copy
    // above has nothing to apply.
    container->setConfigValue(1, 1, normalized(1, 9.0));
    host->copySetup(1, 0); // onto the current configuration
    EXPECT_EQ(callsStarting("setParams"), (Strings{"setParams 1 0"}));
    EXPECT_DOUBLE_EQ(plain(1), 9.0);
    ASSERT_TRUE(container->canUndo());
    (void)container->undo();
    EXPECT_DOUBLE_EQ(plain(1), 0.0);

    host->calls.clear();
    // 256 would become 0 if it were narrowed to eight bits before the range check. Configuration 1
    // still holds 9.0, so such a copy would show up as 9.0 in parameter 1 instead of 0.0.
    for (const int target : {-1, 3, 256}) {
        host->copySetup(1, target);
        EXPECT_TRUE(log.has(JOX::LogLevel::Error,
                            "Configuration copy to an unknown configuration: " + std::to_string(target)));
    }
    EXPECT_DOUBLE_EQ(plain(1), 0.0) << "256 must not wrap around onto configuration 0";
    EXPECT_TRUE(callsStarting("setParams").empty());
}

TEST_F(BulkParamsTest, AUnitCopyRequestRunsOnTheNextDrain)
{
    // The request is logged at once, but the copy itself waits for the next tick. The channels
    // then arrive as source 2 and target 1.
    host->copyChannelsRequested(77, 250, 2, 1);
    EXPECT_TRUE(log.has(JOX::LogLevel::Info, "COPY channels, from: 2, to: 1, vexoId: 77, vid: 250"));
    EXPECT_TRUE(callsStarting("copySetup").empty());
    tick();
    EXPECT_EQ(callsStarting("copySetup"), (Strings{"copySetup 2 1"}));
}

TEST_F(BulkParamsTest, ChannelNamesAreKeptWholeAndCutForTheUnit)
{
    const std::string name = "Lead Vocal Left Mic 1234"; // 24 characters
    host->setChannelName(1, name);
    EXPECT_EQ(container->getChannelName(1), name);
    EXPECT_EQ(host->getChannelName(1), name);
    EXPECT_EQ(editorCalls("notify"), (Strings{"notify 1022 5 1 " + name}));
    // The long name is cut to 20 bytes, which keeps the space after "Mic", and the short one to 4.
    // The container keeps all 24 characters.
    EXPECT_EQ(product->masters.take(), (Strings{"master 1: name 1 'Lead Vocal Left Mic ' 'Lead'"}));
    EXPECT_EQ(callsStarting("dirty"), (Strings{"dirty 1"}));

    host->calls.clear();
    host->setChannelName(1, name);
    EXPECT_TRUE(callsStarting("dirty").empty()) << "the same name again does not mark the project";
    (void)product->masters.take();

    // 19 ASCII bytes and a two-byte character across the unit's 20-byte limit.
    host->setChannelName(0, "Bass Drum Inside Ma\xC3\xA4r");
    // The two-byte character takes bytes 20 and 21. Cutting at 20 would leave half of it, so the
    // cut moves back to 19 bytes.
    EXPECT_EQ(product->masters.take(), (Strings{"master 0: name 0 'Bass Drum Inside Ma' 'Bass'"}));
    host->setChannelName(5, "Nobody");
    EXPECT_TRUE(product->masters.take().empty()) << "a channel beyond the instance has no unit";
}

TEST_F(BulkParamsTest, APresetsChannelNamesReplaceAllOrNone)
{
    host->setChannelName(0, "Kick");
    host->setChannelName(1, "Snare");
    // An empty set of names leaves the existing names alone. A set with at least one entry
    // replaces them all, so channel 0, which is not in the second set, ends up with an empty name.
    host->setChannelNames({});
    EXPECT_EQ(host->getChannelName(0), "Kick");
    EXPECT_EQ(host->getChannelName(1), "Snare");
    host->setChannelNames({{1, "Tom"}});
    EXPECT_EQ(host->getChannelName(0), "");
    EXPECT_EQ(host->getChannelName(1), "Tom");
}

TEST_F(BulkParamsTest, TheConfigBankSelectionListsUnitParametersWithNames)
{
    const auto params = host->getConfigBankParams();
    std::vector<std::uint32_t> ids;
    for (const auto& p : params) {
        ids.push_back(p.id);
        EXPECT_TRUE(p.included) << p.id;
        EXPECT_FALSE(p.name.empty()) << p.id;
    }
    for (const std::uint32_t id : {0u, 1u, 2u, 3u, 11u})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    // Ids from 99 up and the local parameter 10 must not be offered for bank recall.
    for (const auto& p : params)
        EXPECT_TRUE(p.id < 99 && p.id != 10) << "no plug-in-wide or local parameter: " << p.id;
    EXPECT_EQ(params.front().name, "P0");

    // One call with the channel-free id clears the flag for 2001 as well. The project is marked
    // when the flag changes, so repeating the call below marks nothing.
    host->setConfigBankParam(1, false);
    EXPECT_FALSE(container->isIncludedInBankRecall(1));
    EXPECT_FALSE(container->isIncludedInBankRecall(2001)) << "every channel's instance";
    EXPECT_EQ(callsStarting("dirty"), (Strings{"dirty 1"}));
    host->calls.clear();
    host->setConfigBankParam(1, false);
    EXPECT_TRUE(callsStarting("dirty").empty());
}

TEST_F(BulkParamsTest, PresetsSaveLoadAndDelete)
{
    EXPECT_FALSE(host->hasCopiedPreset());
    // Asks whether the name could be saved, without saving it. A dot in the name is accepted.
    EXPECT_EQ(host->canSavePreset("a.b", "Mine"), JOX::PresetsManager::Saved);
    set(1, 3.0);
    ASSERT_EQ(host->savePreset("Warm", "Mine", "me", "round"), JOX::PresetsManager::Saved);
    EXPECT_EQ(callsStarting("dirty"), (Strings{"dirty 1"})) << "the current preset changed";
    std::string name, category, author, notes;
    host->getCurrentPresetInfo(name, category, author, notes);
    EXPECT_EQ((Strings{name, category, author, notes}), (Strings{"Warm", "Mine", "me", "round"}));
    // Saving makes a preset the current one, so "Cold" is current from here and choosing "Warm"
    // below is a real switch.
    ASSERT_EQ(host->savePreset("Cold", "Mine", "", ""), JOX::PresetsManager::Saved);

    // Back to "Warm": the values come back, every channel counts as modified.
    set(1, -3.0);
    host->calls.clear();
    // Cleared so that the flags checked below can only come from loading the preset.
    host->_channelModified = {};
    host->setCurrentPreset("Warm", "Mine");
    EXPECT_DOUBLE_EQ(plain(1), 3.0);
    EXPECT_EQ(callsStarting("setParams").size(), 1u);
    EXPECT_TRUE(host->_channelModified[0] && host->_channelModified[1]);
    host->getCurrentPreset(name, category);
    EXPECT_EQ(name, "Warm");

    // Deleting another preset keeps the current one's name.
    host->calls.clear();
    host->deletePreset("Cold", "Mine", false);
    host->getCurrentPreset(name, category);
    EXPECT_EQ(name, "Warm");
    EXPECT_TRUE(callsStarting("dirty").empty());
    // "Warm" is the current preset, so deleting it empties the current name and marks the project,
    // unlike deleting "Cold" above.
    host->deletePreset("Warm", "Mine", false);
    host->getCurrentPreset(name, category);
    EXPECT_EQ(name, "");
    EXPECT_EQ(callsStarting("dirty"), (Strings{"dirty 1"}));

    // A preset that is not there loads nothing.
    host->calls.clear();
    host->setCurrentPreset("Gone", "Mine");
    EXPECT_TRUE(callsStarting("setParams").empty());

    const auto cache = host->createPresetsCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->pluginFolder(), "vtCrestor");
}

TEST_F(BulkParamsTest, ThePresetStateIsSentOnTheMainThread)
{
    // On the test's own thread the state goes out without a tick. From another thread the request
    // is queued until the next one.
    host->requestPresetState();
    EXPECT_EQ(callsStarting("presetState"), (Strings{"presetState"}));
    host->calls.clear();
    std::thread([this] { host->requestPresetState(); }).join();
    EXPECT_TRUE(callsStarting("presetState").empty());
    tick();
    EXPECT_EQ(callsStarting("presetState"), (Strings{"presetState"}));
}

} // namespace

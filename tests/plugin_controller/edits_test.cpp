/*
 * Drives edits, undo grouping and editor forwarding through the host and checks three places: the
 * host's call log, the recording editor and the container's undo history. An edit is a begin, a
 * value stored straight into the container, and an end, which makes the undo step unless a group
 * is open. Updates pushed to the queue take effect only when a test calls tick. Reading the editor
 * or hostCalls also empties that record, so each check sees just what happened since the previous
 * one.
 */
#include "edits_fixture.h"

#include <plugin_controller/main_thread.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>

#include <core/logger/log_levels.h>
#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using vexo::test::ProductOptions;
using Strings = std::vector<std::string>;

// A stereo instance on two units (none connected) with the test product's
// parameters (0..3 per channel, -12..12 dB; unit modes 121/122; a meter 10
// and a solitary 11) and a recording editor attached.
class EditsTest : public vexo::test::EditsFixture {
protected:
    // Starts with default options; a test that needs others calls start again, which replaces the
    // product and the host.
    void SetUp() override { start(); }
    /// What the unit turning a knob does to the container between the
    /// edit's begin and end.
    void turn(std::uint32_t id, double plainValue) { set(id, plainValue); }
    // Keeps the entries that begin with "host" and the exact entry "dirty 1". The host's own
    // records, such as beginDefault or onHost, are dropped, and the whole log is cleared.
    Strings hostCalls()
    {
        Strings out;
        for (auto& c : host->calls)
            if (c.rfind("host", 0) == 0 || c == "dirty 1")
                out.push_back(c);
        host->calls.clear();
        return out;
    }
    /// The editor's edit marks, in order; the rest of its calls are dropped.
    Strings editMarks() { return editorCalls("editing"); }
};

// The value is stored directly in the container, so no hostSet is expected between hostBegin and
// hostEnd. Undo returns from 6 dB to the initial 0 dB.
TEST_F(EditsTest, AnEditFromTheUnitIsOneHostGestureAndOneUndoStep)
{
    host->beginEditDefault(1, false);
    EXPECT_EQ(editor.take(), (Strings{"editing 1 1"}));
    turn(1, 6.0);
    host->endEditDefault(1, false);
    const Strings shown = editor.take();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "editing 1 0");
    EXPECT_NE(std::find(shown.begin(), shown.end(), "notify 1000 0"), shown.end())
        << "the editor learns that undo is available";
    EXPECT_EQ(hostCalls(), (Strings{"hostBegin 1", "hostEnd 1"}));
    ASSERT_TRUE(container->canUndo());
    EXPECT_FALSE(container->undo().empty());
    EXPECT_DOUBLE_EQ(plain(1), 0.0);
}

// The second argument of begin and end is the silent flag: it holds back the editor's mark but not
// the undo step.
TEST_F(EditsTest, ASilentEditLeavesTheEditorsMarkAlone)
{
    host->beginEditDefault(1, true);
    turn(1, 3.0);
    host->endEditDefault(1, true);
    EXPECT_TRUE(editMarks().empty());
    EXPECT_TRUE(container->canUndo());
}

TEST_F(EditsTest, TheFirstEditStartMarksEveryChannelModifiedOnce)
{
    struct Case {
        std::uint32_t tag;
        bool marks;
    };
    // Tag 2001 is parameter 1 on the second channel, yet it marks both channels just as tag 1
    // does. Tags 122 and 132 mark neither.
    for (const Case c : {Case{1, true}, Case{2001, true}, Case{121, true}, Case{129, true}, Case{122, false},
                         Case{132, false}}) {
        // A fresh instance for each case, because the modified marks would otherwise carry over
        // from the one before.
        start(ProductOptions{});
        // The log belongs to the fixture and survives the restart, so the count is taken here and
        // only the difference is compared below.
        const std::size_t marksBefore =
            vexo::test::LogCapture::count(log.lines(), JOX::LogLevel::Info, "Mark PLUGIN as modified.");
        host->beginEditDefault(c.tag, true);
        host->endEditDefault(c.tag, true);
        EXPECT_EQ(host->_channelModified[0], c.marks) << c.tag;
        EXPECT_EQ(host->_channelModified[1], c.marks) << c.tag;
        EXPECT_EQ(host->_channelModified[2], false) << "only the instance's channels, " << c.tag;
        // A second edit on an already modified instance must not log the line again, so the
        // difference stays at 1.
        if (c.marks) {
            host->beginEditDefault(c.tag, true);
            host->endEditDefault(c.tag, true);
        }
        EXPECT_EQ(vexo::test::LogCapture::count(log.lines(), JOX::LogLevel::Info, "Mark PLUGIN as modified.") -
                      marksBefore,
                  c.marks ? 1u : 0u)
            << c.tag;
    }
}

TEST_F(EditsTest, AGroupEditIsOneUndoStepFromTheFirstBaselineToTheLastValue)
{
    // Two parameters, one of them edited twice inside the group.
    host->beginGroupEditEntry();
    host->beginEditDefault(1, false);
    turn(1, 3.0);
    host->endEditDefault(1, false);
    host->beginEditDefault(2, false);
    turn(2, -6.0);
    host->endEditDefault(2, false);
    // Parameter 1 stands at 3 when this second edit begins, but its baseline stays 0. The group's
    // step therefore runs from 0 to 9, and 3 is never an undo target.
    host->beginEditDefault(1, false);
    turn(1, 9.0);
    host->endEditDefault(1, false);
    EXPECT_FALSE(container->canUndo()) << "nothing is recorded before the group closes";
    host->endGroupEditEntry();
    // Three edits but two elements, since parameter 1 is held once however often it is edited in
    // the group.
    EXPECT_TRUE(log.has(JOX::LogLevel::Trace, "endGroupEditEntry elements on map: 2, group edit state: 1"));

    ASSERT_TRUE(container->canUndo());
    (void)container->undo();
    EXPECT_DOUBLE_EQ(plain(1), 0.0) << "undo goes back to the value before the first edit";
    EXPECT_DOUBLE_EQ(plain(2), 0.0);
    EXPECT_FALSE(container->canUndo()) << "one step for the whole group";
    (void)container->redo();
    EXPECT_DOUBLE_EQ(plain(1), 9.0) << "redo restores the value the group ended on";
    EXPECT_DOUBLE_EQ(plain(2), -6.0);
}

TEST_F(EditsTest, AParameterTurnedBackInsideAGroupStillGivesItsUndoStep)
{
    // Changed by the first edit and left there by the second: the second
    // begin must not move the baseline, or the step would be dropped.
    host->beginGroupEditEntry();
    host->beginEditDefault(3, true);
    turn(3, 4.0);
    host->endEditDefault(3, true);
    // Begins and ends at 4 dB. Had the baseline moved to 4 here, the group would compare 4 with 4
    // and find no change; with the baseline still at 0 it records 0 to 4.
    host->beginEditDefault(3, true);
    host->endEditDefault(3, true);
    host->endGroupEditEntry();
    ASSERT_TRUE(container->canUndo());
    (void)container->undo();
    EXPECT_DOUBLE_EQ(plain(3), 0.0);
}

TEST_F(EditsTest, AnEmptyGroupRecordsNothingAndAGroupEditByTheUnitRunsThroughTheQueue)
{
    host->beginGroupEditEntry();
    host->endGroupEditEntry();
    EXPECT_FALSE(container->canUndo());
    EXPECT_TRUE(log.has(JOX::LogLevel::Trace, "endGroupEditEntry elements on map: 0, group edit state: 1"));

    // For the group and edit updates, 1.0 opens and 0.0 closes. The five updates must run in this
    // order, with the value between the edit's begin and end, for the undo step to start from 0.
    // One tick processes them all.
    host->pushUpdate(JOX::ControllerUpdate(JOX::GROUP_EDIT, 0, 1.0));
    host->pushUpdate(JOX::ControllerUpdate(JOX::EDIT_DEFAULT, 2, 1.0));
    host->pushUpdate(JOX::ControllerUpdate(JOX::EXTERNAL_DEFAULT, 2, normalized(2, 1.5)));
    host->pushUpdate(JOX::ControllerUpdate(JOX::EDIT_DEFAULT, 2, 0.0));
    host->pushUpdate(JOX::ControllerUpdate(JOX::GROUP_EDIT, 0, 0.0));
    tick();
    EXPECT_DOUBLE_EQ(plain(2), 1.5);
    ASSERT_TRUE(container->canUndo());
    (void)container->undo();
    EXPECT_DOUBLE_EQ(plain(2), 0.0);
}

TEST_F(EditsTest, WithALinkerEveryInstanceIsBaselinedAndRecordedTogether)
{
    // The linker is chosen through the product options, so the instance made in SetUp has to be
    // replaced.
    ProductOptions options;
    options.linker = ProductOptions::Linker::Embedded;
    start(options);
    host->beginEditDefault(1, true);
    turn(1, 2.0);
    // Only tag 1 gets a begin and an end; tag 2001 is changed on the side, as a linked channel
    // would be. One undo must still bring back both.
    turn(2001, 5.0);
    host->endEditDefault(1, true);
    ASSERT_TRUE(container->canUndo());
    (void)container->undo();
    EXPECT_DOUBLE_EQ(plain(1), 0.0);
    EXPECT_DOUBLE_EQ(plain(2001), 0.0) << "the other channel's instance is in the same step";

    // In a group, the instances of a parameter edited twice keep their first baseline too.
    host->beginGroupEditEntry();
    // The second pass begins at 1, yet undo has to reach 0 and redo 7, for the linked instance
    // 2002 as well as for 2.
    for (const double v : {1.0, 7.0}) {
        host->beginEditDefault(2, true);
        turn(2, v);
        turn(2002, v);
        host->endEditDefault(2, true);
    }
    host->endGroupEditEntry();
    (void)container->undo();
    EXPECT_DOUBLE_EQ(plain(2), 0.0);
    EXPECT_DOUBLE_EQ(plain(2002), 0.0);
    (void)container->redo();
    EXPECT_DOUBLE_EQ(plain(2002), 7.0);
}

TEST_F(EditsTest, ValuesGoToTheHostOrOnlyToTheEditor)
{
    struct Case {
        std::uint32_t tag;
        bool guiOnly;
        Strings host;
        Strings editor;
    };
    // For tag 1 the gui-only flag decides between host and editor. Tag 1500 reaches the editor
    // even without the flag, and tag 134 additionally marks the state dirty when sent to the
    // editor only.
    const std::vector<Case> cases = {
        {1, false, {"hostSet 1 0.25 1"}, {}},
        {1, true, {}, {"value 1 0.25"}},
        {1500, false, {}, {"value 1500 0.25"}}, // not a host parameter
        {134, true, {"dirty 1"}, {"value 134 0.25"}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(host->setParamNormalizedOnHost(c.tag, 0.25, true, c.guiOnly));
        EXPECT_EQ(hostCalls(), c.host) << c.tag << " " << c.guiOnly;
        EXPECT_EQ(editor.take(), c.editor) << c.tag << " " << c.guiOnly;
    }
}

TEST_F(EditsTest, EditorValuesFromOtherThreadsWaitInTheQueueInOrder)
{
    host->updateGUIValue(1, 0.5);
    EXPECT_EQ(editor.take(), (Strings{"value 1 0.5"})) << "on the main thread with nothing queued: at once";

    // Makes the queue non-empty, which is what later forces the main thread's own update to wait.
    host->pushUpdate(JOX::ControllerUpdate(JOX::GUI_VALUE_FILTERED, 2, 0.1));
    // Joined before the next call, so the value from the other thread has a fixed place in the
    // queue.
    std::thread([this] { host->updateGUIValue(3, 0.2); }).join();
    // Delivering this at once would let 0.3 overtake the two waiting values, so it is queued
    // although it comes from the main thread.
    host->updateGUIValue(1, 0.3); // behind the queued ones
    EXPECT_TRUE(editor.take().empty());
    EXPECT_TRUE(log.has(JOX::LogLevel::Trace, "GUI EVENTS ongoing, push to end of queue."));
    EXPECT_TRUE(log.has(JOX::LogLevel::Debug, "Trying to update value outside main thread - param: 3, value: 0.2"));
    tick();
    EXPECT_EQ(editor.take(), (Strings{"value 2 0.1", "value 3 0.2", "value 1 0.3"}));
}

TEST_F(EditsTest, MeterForwardingSwitchesFilterOnlyTheFilteredPath)
{
    // With the switch off, the meter's value is dropped only when the last argument asks for
    // filtering. The same meter unfiltered, or parameter 1 with filtering, still gets through.
    host->_firstMetersEnabled = false;
    host->updateGUIParam(10, 0.4, true);
    EXPECT_TRUE(editor.take().empty());
    host->updateGUIParam(10, 0.4, false);
    host->updateGUIParam(1, 0.4, true); // not a meter
    EXPECT_EQ(editor.take(), (Strings{"value 10 0.4", "value 1 0.4"}));
    host->_firstMetersEnabled = true;
    host->updateGUIParam(10, 0.5, true);
    EXPECT_EQ(editor.take(), (Strings{"value 10 0.5"}));
}

TEST_F(EditsTest, APlainValueFromTheEditorIsStoredAsAHostChange)
{
    host->setGUIParamHumanValue(1, 6.0);
    EXPECT_DOUBLE_EQ(plain(1), 6.0);
    host->calls.clear();
    // Tag 77 has no parameter behind it, so the call must end without reaching the host.
    host->setGUIParamHumanValue(77, 1.0);
    EXPECT_TRUE(host->calls.empty()) << "an unknown tag changes nothing";
}

TEST_F(EditsTest, ForwardingOperationsCallTheEditorOnceAndNothingWithoutIt)
{
    const auto forwardAll = [this] {
        host->updateGUIParamState(1, 4);
        host->refreshNotifyManager();
        host->updateGUIData(1, {1.0f, 2.0f});
        host->updateGUIParamInteger(1, -2.9, true);
        host->updateGUIParamInteger(2, 1e300, false);
        host->updateGUIStatus(7);
        host->refreshGUIParam(3);
        host->addNotificationListener(5, nullptr);
        host->removeNotificationListener(5, nullptr);
    };
    forwardAll();
    EXPECT_EQ(editor.take(),
              (Strings{"state 1 4", "redraw", "data 1 2", "integer 1 -2 1", "integer 2 9223372036854775807 0",
                       "status 7", "refresh 3", "listen 5", "unlisten 5"}));
    EXPECT_TRUE(host->_guiReady);
    EXPECT_FALSE(host->checkLinkGroup(0)) << "no linker";
    container->setParameterValue(2, 0.75);
    EXPECT_DOUBLE_EQ(host->getParamNormalized(2), 0.75);

    host->unregisterGUIUpdater();
    // attach set this pointer directly, so it is cleared separately from the GUI updater before
    // the same calls are repeated.
    host->_notifyManager = nullptr;
    forwardAll();
    host->updateGUIValue(1, 0.5);
    // Drains the queue too, so a value that was merely postponed would show up in the final check.
    tick();
    EXPECT_TRUE(editor.take().empty());
}

TEST_F(EditsTest, HostEditsOnlyForHostParameters)
{
    EXPECT_TRUE(host->beginEditForHost(1));
    EXPECT_TRUE(host->endEditForHost(1));
    // For a tag the host does not know, both calls return false and leave no entry, which is why
    // hostCalls holds just the pair for tag 1.
    EXPECT_FALSE(host->beginEditForHost(1500));
    EXPECT_FALSE(host->endEditForHost(1500));
    EXPECT_EQ(hostCalls(), (Strings{"hostBegin 1", "hostEnd 1"}));
}

} // namespace

// The undo history: the event list, its skip rules and the recording of edits.
#include "model_fixtures.h"

#include <plugin_model/param_config.h>
#include <plugin_model/param_container.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX;
using vexo::test::channelContainer;
using vexo::test::percentParam;

// Builds an event with a single value, which is enough for the list to accept it.
ParamEvent event(std::uint32_t kind, int id, double value)
{
    ParamEvent e(kind);
    e.values[id] = value;
    return e;
}

// The outcome of one step: the values to restore, and whether there was an event to step to.
struct Step {
    std::map<int, double> values;
    bool ok;
};

// Drops the preset outputs. Cases that check them call undoEvent directly.
Step step(ParamConfig& list, bool undo)
{
    Step s;
    bool preset = false;
    std::string name;
    std::string category;
    s.ok = undo ? list.undoEvent(s.values, preset, name, category) : list.redoEvent(s.values, preset, name, category);
    return s;
}

Step undoStep(ParamConfig& list)
{
    return step(list, true);
}

Step redoStep(ParamConfig& list)
{
    return step(list, false);
}

class EventList : public ::testing::Test {
protected:
    ParamConfig list;
};

// An event describes a state, and undoing needs an older state to go back to. A lone event has
// none, so both steps fail and the depth stays 0.
TEST_F(EventList, OneEventCanNeitherUndoNorRedo)
{
    list.pushEvent(event(ParamEvent::After, 5, 0.5));
    EXPECT_FALSE(list.canUndo());
    EXPECT_FALSE(list.canRedo());
    EXPECT_FALSE(undoStep(list).ok);
    EXPECT_FALSE(redoStep(list).ok);
    EXPECT_EQ(list.undoDepth(), 0u);
}

TEST_F(EventList, KeepsTheNewestSixtyEvents)
{
    // Values 0 to 60 make 61 events, one more than the list keeps, so the event with value 0 falls
    // out.
    for (int i = 0; i < 61; ++i)
        list.pushEvent(event(ParamEvent::After, 5, i));
    EXPECT_EQ(list.eventCount(), 60u);
    // Walk back to the oldest kept event: value 1, the first push is gone.
    Step last;
    while (list.canUndo())
        last = undoStep(list);
    ASSERT_TRUE(last.ok);
    EXPECT_DOUBLE_EQ(last.values.at(5), 1);
    // The depth counts from the newest event at 0, so the oldest of sixty is at 59.
    EXPECT_EQ(list.undoDepth(), 59u);
}

// After 1, 2, 3 and two undos the list stands at 1. Pushing 4 removes the undone 2 and 3 and
// leaves 1 and 4, with the depth back at 0, so the next undo returns to 1.
TEST_F(EventList, NewEventAfterUndoDropsTheUndoneFuture)
{
    for (int i = 1; i <= 3; ++i)
        list.pushEvent(event(ParamEvent::After, 5, i));
    undoStep(list);
    undoStep(list);
    list.pushEvent(event(ParamEvent::After, 5, 4));
    EXPECT_EQ(list.eventCount(), 2u);
    EXPECT_EQ(list.undoDepth(), 0u);
    const Step back = undoStep(list);
    ASSERT_TRUE(back.ok);
    EXPECT_DOUBLE_EQ(back.values.at(5), 1);
}

TEST_F(EventList, BeforeEventsAreSteppedOver)
{
    // Front to back: after2, before2, after1, before1.
    list.pushEvent(event(ParamEvent::Before, 5, 0.0));
    list.pushEvent(event(ParamEvent::After, 5, 0.1));
    list.pushEvent(event(ParamEvent::Before, 6, 0.0));
    list.pushEvent(event(ParamEvent::After, 6, 0.2));
    // Depth is the position from the front. The first undo goes from after2 at 0 to before2 at 1.
    // The second passes after1 and lands on before1 at 3, because stopping at 2 would not take the
    // edit of 5 back. Redo goes to after1 at 2, then passes before2 and ends at 0.
    const struct {
        bool undo;
        int id;
        double value;
        std::uint32_t depth;
    } walk[] = {{true, 6, 0.0, 1}, {true, 5, 0.0, 3}, {false, 5, 0.1, 2}, {false, 6, 0.2, 0}};
    for (const auto& w : walk) {
        const Step s = w.undo ? undoStep(list) : redoStep(list);
        ASSERT_TRUE(s.ok);
        EXPECT_DOUBLE_EQ(s.values.at(w.id), w.value);
        EXPECT_EQ(list.undoDepth(), w.depth);
    }
    EXPECT_FALSE(list.canRedo());
}

// An event without values would be a step that restores nothing, so the list drops it and the
// count stays 1.
TEST_F(EventList, EmptyEventIsRefused)
{
    list.pushEvent(event(ParamEvent::After, 5, 0.5));
    list.pushEvent(ParamEvent(ParamEvent::After));
    EXPECT_EQ(list.eventCount(), 1u);
}

TEST_F(EventList, PresetInformationIsCopiedOnlyWhenCarried)
{
    ParamEvent withPreset(ParamEvent::After, "Warm", "Vocals");
    withPreset.values[5] = 0.3;
    list.pushEvent(event(ParamEvent::After, 5, 0.1));
    list.pushEvent(std::move(withPreset));
    list.pushEvent(event(ParamEvent::After, 5, 0.5));
    std::map<int, double> values;
    bool preset = true;
    std::string name = "keep";
    std::string category = "keep";
    ASSERT_TRUE(list.undoEvent(values, preset, name, category));
    EXPECT_TRUE(preset);
    EXPECT_EQ(name, "Warm");
    EXPECT_EQ(category, "Vocals");
    // Reset so that the next step, to an event without a preset, shows that the name is left
    // alone. The flag, by contrast, is still true from the last step and has to be cleared.
    name = "keep";
    ASSERT_TRUE(list.undoEvent(values, preset, name, category));
    EXPECT_FALSE(preset);
    EXPECT_EQ(name, "keep");
}

// Recording edits -----------------------------------------------------------------

class UndoRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        container = std::make_unique<ParamContainer>(1);
        // Two channels, so that the registrations below also create 2005 and 2006 for the tests
        // that edit channel copies.
        container->setParameterChannels(2);
        ASSERT_TRUE(container->setParameterConfig(5, percentParam(5, "Gain")));
        ASSERT_TRUE(container->setParameterConfig(6, percentParam(6, "Freq")));
        auto global = percentParam(134, "GUI-X");
        global.setGlobal(true);
        ASSERT_TRUE(container->setParameterConfig(134, global));
        ASSERT_TRUE(container->setParameterConfig(119, percentParam(119, "Virtual")));
        // Extended like 119, but its edits are recorded, which makes it the counterpart to the two
        // parameters registered just above.
        ASSERT_TRUE(container->setParameterConfig(132, DefaultParameterConfig(1, "Config", "State", false, 132, 0, 2,
                                                                               0, 1, 0, 0, 2, 0, 0, true)));
        container->sortParameters(false);
        container->setChannelCount(2);
    }

    /// An edit as the controller records it.
    void edit(std::uint32_t id, double value)
    {
        // Has to come before the new value is written: recording compares the edit with this
        // previous value and stores it as the state to go back to.
        container->setPreviousValue(id, container->getParameterValue(id));
        container->setParameterValue(id, value);
        container->addParameterEvent(id, value);
    }

    std::unique_ptr<ParamContainer> container;
};

TEST_F(UndoRecording, EditIsABeforeAndAfterPair)
{
    // The container itself holds 0.0 at this moment. Undo brings back 0.2, so the before event
    // comes from the stored previous value and not from what the container contained.
    container->setPreviousValue(5, 0.2);
    container->setParameterValue(5, 0.7);
    container->addParameterEvent(5, 0.7);
    EXPECT_EQ(container->eventCount(), 2u);
    EXPECT_EQ(container->undo(), (std::vector<std::uint32_t>{5}));
    EXPECT_DOUBLE_EQ(container->getParameterValue(5), 0.2);
    EXPECT_EQ(container->redo(), (std::vector<std::uint32_t>{5}));
    EXPECT_DOUBLE_EQ(container->getParameterValue(5), 0.7);
}

TEST_F(UndoRecording, RepeatedEditOfOneParameterAddsOnlyAnAfterEvent)
{
    edit(5, 0.7);
    edit(5, 0.9);
    // The after event of the first edit already describes the state before the second, so 2 + 1 =
    // 3. Changing to parameter 6 needs a new pair, which gives 5.
    EXPECT_EQ(container->eventCount(), 3u);
    edit(6, 0.4);
    EXPECT_EQ(container->eventCount(), 5u);
}

// The event names 2005 and not the local number 5, so undo touches channel 1 alone and reports the
// full id.
TEST_F(UndoRecording, ChannelCopiesAreRecordedUnderTheirOwnId)
{
    edit(2005, 0.6);
    ASSERT_EQ(container->eventCount(), 2u);
    EXPECT_EQ(container->undo(), (std::vector<std::uint32_t>{2005}));
    EXPECT_DOUBLE_EQ(container->getParameterValue(2005), 0.0);
    EXPECT_DOUBLE_EQ(container->getParameterValue(5), 0.0);
}

TEST_F(UndoRecording, UnchangedAndNotUndoableValuesAreNotRecorded)
{
    container->setPreviousValue(5, 0.5);
    // A change counts only if the plain value moves. 0.504 is 50.4 percent and shows as 50, the
    // same as 0.5.
    container->addParameterEvent(5, 0.504); // same plain value (50)
    container->addParameterEvent(134, 0.9); // config-independent
    container->addParameterEvent(119, 0.9); // extended
    container->addParameterEvent(7, 0.9);   // not registered
    container->addValuesEvent({});
    // Values that cannot be undone are filtered out one by one. Here none is left, which must act
    // like the empty map above and add no event.
    container->addValuesEvent({{134, 0.3}, {119, 0.2}});
    EXPECT_EQ(container->eventCount(), 0u);
}

TEST_F(UndoRecording, ExtendedConfigParameterIsUndoable)
{
    container->setPreviousValue(132, 0.0);
    container->addParameterEvent(132, 0.5);
    EXPECT_EQ(container->eventCount(), 2u);
}

// The edits switch between two parameters and a channel copy. A snapshot taken after each one
// gives the exact states that undo has to pass through backwards and redo forwards.
TEST_F(UndoRecording, UndoAndRedoWalkASequenceOfEdits)
{
    const std::pair<std::uint32_t, double> edits[] = {{5, 0.1}, {6, 0.2}, {5, 0.3}, {2006, 0.8}, {6, 0.5}};
    std::vector<std::map<std::uint32_t, double>> states;
    const auto snapshot = [&] {
        return std::map<std::uint32_t, double>{{5, container->getParameterValue(5)},
                                               {6, container->getParameterValue(6)},
                                               {2006, container->getParameterValue(2006)}};
    };
    states.push_back(snapshot());
    for (const auto& [id, value] : edits) {
        edit(id, value);
        states.push_back(snapshot());
    }
    // The last snapshot is the present state, so the walk starts with the one before it.
    for (auto state = states.rbegin() + 1; state != states.rend(); ++state) {
        ASSERT_TRUE(container->canUndo());
        container->undo();
        // Exact comparison of doubles is fine here, since undo puts back recorded numbers and does
        // not compute them anew.
        EXPECT_EQ(snapshot(), *state);
    }
    EXPECT_FALSE(container->canUndo());
    for (auto state = states.begin() + 1; state != states.end(); ++state) {
        ASSERT_TRUE(container->canRedo());
        container->redo();
        EXPECT_EQ(snapshot(), *state);
    }
    EXPECT_FALSE(container->canRedo());
    // After the complete redo one undo takes back just the last edit, so a single id is reported.
    EXPECT_TRUE(container->undo().size() == 1);
}

TEST_F(UndoRecording, PresetEventIsRecordedEvenWithoutChangesAndRestoresTheName)
{
    container->setCurrentPresetInfo(0, "Old", "OldCat");
    container->setPreviousValue(5, 0.0);
    // Parameter 5 does not change and 134 is not undoable, so as a plain edit this would record
    // nothing. The preset flag makes it a pair all the same, the before event with the old name
    // and the after event with the new one.
    container->addEvent({{5, 0.0}, {134, 1.0}}, true, "Old", "OldCat", "New", "NewCat");
    // The caller sets the new name itself. The undo below then has something to replace.
    container->setCurrentPresetInfo(0, "New", "NewCat");
    EXPECT_EQ(container->eventCount(), 2u);
    container->undo();
    std::string name;
    std::string category;
    container->getCurrentPresetInfo(0, name, category);
    EXPECT_EQ(name, "Old");
    EXPECT_EQ(category, "OldCat");
    container->redo();
    container->getCurrentPresetInfo(0, name, category);
    EXPECT_EQ(name, "New");
}

TEST_F(UndoRecording, ClearHistoryForgetsEverything)
{
    edit(5, 0.5);
    container->clearHistory();
    EXPECT_EQ(container->eventCount(), 0u);
    // With nothing to step to, undo and redo return an empty list.
    EXPECT_TRUE(container->undo().empty());
    EXPECT_TRUE(container->redo().empty());
}

} // namespace

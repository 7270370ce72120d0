// The controller view's own glue over the store of ControllerWindow (no
// interpreter process, the window layer recorded): what each setter writes,
// what each callback hands the application, and the rows model it keeps.
#include "recording_controller_app.h"
#include "recording_port.h"

#include <views_contract/window_factories.h>
#include <views_vxm_view/controller_view.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Record = JOX::IJOXControllerWindow::MappingEntry;
using EntryRow = JOX::views::MappingEntry;

// Non-null on purpose: initializeWindow returns false for nullptr, as the last test shows. The
// number is no real window's address, so nothing here may read through it.
void* const parent = reinterpret_cast<void*>(0x10);

// Returns what run writes to stderr. The capture ends only after run has returned, so an object
// created inside run also has its destructor's lines in the result. GoogleTest allows one stderr
// capture at a time, so run must not start another.
std::string stderrOf(const std::function<void()>& run)
{
    ::testing::internal::CaptureStderr();
    run();
    return ::testing::internal::GetCapturedStderr();
}

// Builds a host-side row whose defaults describe an untouched mapping: disabled, with "Set port"
// in the four port fields. Tests vary the one field they are about, so two calls with the same
// arguments give equal rows.
Record record(int number, bool enabled = false, const std::string& midiIn = "Set port")
{
    Record r;
    // Pads to two digits: 1 gives "UNIT_01" and 12 gives "UNIT_12".
    r.unitName = (number < 10 ? "UNIT_0" : "UNIT_") + std::to_string(number);
    r.midiIn = midiIn;
    r.midiOut = "Set port";
    r.fromDaw = "Set port";
    r.toDaw = "Set port";
    r.protocol = "HUI";
    r.enabled = enabled;
    // Derived from midiIn rather than passed in: record(2) leaves it false, record(3, false, "port
    // A") makes it true. The other three port fields have no say.
    r.portSet = midiIn != "Set port";
    return r;
}

// Copies a string model into a vector so that matchers can compare contents and order. A null
// model gives an empty vector, just as a model without rows does, so a test that cares about the
// difference must check the pointer first.
std::vector<std::string> texts(const JOX::views::ControllerWindow::TextModel& model)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; model && i < model->row_count(); ++i)
        out.push_back(model->row_data(i)->str());
    return out;
}

/// An attached view with a recording application.
struct Attached {
    // Not handed to anything: it records the window layer merely by existing. It is declared
    // before the view because members are destroyed in reverse order, so both the port and the
    // application are still there while the view is torn down.
    RecordingPort port;
    RecordingControllerApp app;
    ControllerView view;
    JOX::views::ControllerWindow& root()
    {
        // Asks the view anew on each call, because a further initializeWindow puts a new root in
        // place. Call it only while the view is attached, and don't keep the reference across
        // destroyWindow or initializeWindow.
        return *view.root();
    }
    Attached()
    {
        view.registerControllerApp(&app);
        // EXPECT and not ASSERT: GoogleTest's fatal assertions return from the function, which a
        // constructor does not allow. After a failed attach the test body therefore still runs.
        EXPECT_TRUE(view.initializeWindow(parent, 0, 0, 0));
    }
};

// One setter call and the root values it must leave behind. The test runs set twice, first
// attached and then detached, while check sees the result of the attached run only.
struct ControllerSetterCase {
    const char* name;
    std::function<void(ControllerView&)> set;
    std::function<void(JOX::views::ControllerWindow&)> check;
};

class ControllerSetterTest : public ::testing::TestWithParam<ControllerSetterCase> {};

TEST_P(ControllerSetterTest, WritesTheRootWhileAttachedOnly)
{
    const ControllerSetterCase& c = GetParam();
    Attached window;
    c.set(window.view);
    c.check(window.root());

    // While detached the value is dropped: a new root starts from the
    // markup's defaults.
    window.view.destroyWindow();
    // No root exists at this point. If the view kept the value and replayed it on attaching, the
    // new root below would differ from its defaults in the property this case sets.
    c.set(window.view);
    ASSERT_TRUE(window.view.initializeWindow(parent, 0, 0, 0));
    // Every case checks the full list of defaults, whichever setter it ran, so a value landing in
    // a neighbouring property shows up too.
    EXPECT_EQ(window.root().get_mode(), 0);
    EXPECT_EQ(window.root().get_daw_toggle_key(), "OFF");
    EXPECT_EQ(window.root().get_trim_toggle_key(), "OFF");
    EXPECT_EQ(window.root().get_mapping_count(), 0);
    EXPECT_FALSE(window.root().get_midi_learn_active());
    EXPECT_EQ(window.root().get_midi_learn_target(), "");
    // Null here means that no model was ever set. A setter given an empty list leaves a model with
    // no rows instead, as the two empty cases below check.
    EXPECT_EQ(window.root().get_mapping_entries(), nullptr);
    EXPECT_EQ(window.root().get_midi_ports_in(), nullptr);
    EXPECT_EQ(window.root().get_midi_ports_out(), nullptr);
    EXPECT_EQ(window.root().get_protocols(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Setters, ControllerSetterTest,
    ::testing::Values(
        ControllerSetterCase{"Mode", [](ControllerView& v) { v.setMode(1); },
                   [](JOX::views::ControllerWindow& r) { EXPECT_EQ(r.get_mode(), 1); }},
        ControllerSetterCase{"DawToggleKey", [](ControllerView& v) { v.setDawToggleKey("CC 20"); },
                   [](JOX::views::ControllerWindow& r) { EXPECT_EQ(r.get_daw_toggle_key(), "CC 20"); }},
        ControllerSetterCase{"TrimToggleKey", [](ControllerView& v) { v.setTrimToggleKey(""); },
                   [](JOX::views::ControllerWindow& r) { EXPECT_EQ(r.get_trim_toggle_key(), ""); }},
        ControllerSetterCase{"MidiLearnOn",
                   [](ControllerView& v) { v.setMidiLearnActive(true, "TOGGLE DAW"); },
                   [](JOX::views::ControllerWindow& r) {
                       EXPECT_TRUE(r.get_midi_learn_active());
                       EXPECT_EQ(r.get_midi_learn_target(), "TOGGLE DAW");
                   }},
        ControllerSetterCase{"MidiLearnOffClearsThePrompt",
                   [](ControllerView& v) {
                       // Turned on first so that turning off has something to clear. Without this
                       // call the expected false and "" would already hold on a fresh root.
                       v.setMidiLearnActive(true, "TOGGLE FADER/TRIM");
                       v.setMidiLearnActive(false, "");
                   },
                   [](JOX::views::ControllerWindow& r) {
                       EXPECT_FALSE(r.get_midi_learn_active());
                       EXPECT_EQ(r.get_midi_learn_target(), "");
                   }},
        ControllerSetterCase{"MidiPortsIn", [](ControllerView& v) { v.setMidiPortsIn({"in B", "in A", "in C"}); },
                   [](JOX::views::ControllerWindow& r) {
                       // The names are out of alphabetical order on purpose: the list must keep
                       // the host's order and not be sorted.
                       EXPECT_THAT(texts(r.get_midi_ports_in()), ElementsAre("in B", "in A", "in C"));
                   }},
        ControllerSetterCase{"MidiPortsInEmpty", [](ControllerView& v) { v.setMidiPortsIn({}); },
                   [](JOX::views::ControllerWindow& r) {
                       // Needed before the next line, since texts() returns an empty vector for a
                       // null model as well.
                       ASSERT_NE(r.get_midi_ports_in(), nullptr);
                       EXPECT_THAT(texts(r.get_midi_ports_in()), IsEmpty());
                   }},
        ControllerSetterCase{"MidiPortsOut", [](ControllerView& v) { v.setMidiPortsOut({"out 1", "out 2"}); },
                   [](JOX::views::ControllerWindow& r) {
                       EXPECT_THAT(texts(r.get_midi_ports_out()), ElementsAre("out 1", "out 2"));
                   }},
        ControllerSetterCase{"Protocols", [](ControllerView& v) { v.setProtocols({"HUI", "Mackie Control"}); },
                   [](JOX::views::ControllerWindow& r) {
                       EXPECT_THAT(texts(r.get_protocols()), ElementsAre("HUI", "Mackie Control"));
                   }},
        ControllerSetterCase{"MappingEntriesThenCount",
                   [](ControllerView& v) { v.setMappingEntries({record(1, true, "port A"), record(2)}); },
                   [](JOX::views::ControllerWindow& r) {
                       const auto model = r.get_mapping_entries();
                       ASSERT_NE(model, nullptr);
                       ASSERT_EQ(model->row_count(), 2u);
                       // Rows are compared whole, so a host field copied into the wrong port
                       // column fails here: "port A" may stand in the second place only.
                       const EntryRow first{"UNIT_01", "port A", "Set port", "Set port", "Set port", "HUI", true, true};
                       const EntryRow second{"UNIT_02", "Set port", "Set port", "Set port", "Set port", "HUI", false, false};
                       EXPECT_EQ(*model->row_data(0), first);
                       EXPECT_EQ(*model->row_data(1), second);
                       // The count is a property of its own beside the model, and the one setter
                       // has to write both.
                       EXPECT_EQ(r.get_mapping_count(), 2);
                   }},
        ControllerSetterCase{"MappingEntriesEmpty", [](ControllerView& v) { v.setMappingEntries({}); },
                   [](JOX::views::ControllerWindow& r) {
                       ASSERT_NE(r.get_mapping_entries(), nullptr);
                       EXPECT_EQ(r.get_mapping_entries()->row_count(), 0u);
                       EXPECT_EQ(r.get_mapping_count(), 0);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// An event raised on the root, and the text the recording application must log for it, arguments
// included.
struct ForwardCase {
    const char* name;
    std::function<void(JOX::views::ControllerWindow&)> raise;
    std::string call;
};

class ControllerForwardTest : public ::testing::TestWithParam<ForwardCase> {};

TEST_P(ControllerForwardTest, ReachesTheRegisteredApplicationWithItsArguments)
{
    const ForwardCase& c = GetParam();
    Attached window;
    c.raise(window.root());
    // ElementsAre asks for exactly one entry, so an event forwarded twice, or to a second method
    // as well, fails.
    EXPECT_THAT(window.app.calls, ElementsAre(c.call));

    // Takes effect on a window that is already attached: callbacks must look up the application
    // when they are raised, not hold the one known at attach time.
    window.view.registerControllerApp(nullptr);
    c.raise(window.root());
    EXPECT_THAT(window.app.calls, ElementsAre(c.call)) << "without an application the event is dropped";
}

// The row numbers reach the application as raised: "remove 3" is expected although no mapping
// entries were set, so the view does not check an index against its model.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, ControllerForwardTest,
    ::testing::Values(
        ForwardCase{"ModeSelected", [](auto& r) { r.invoke_mode_selected(1); }, "mode 1"},
        ForwardCase{"LearnDawToggleKey", [](auto& r) { r.invoke_learn_daw_toggle_key(); }, "learn daw"},
        ForwardCase{"LearnTrimToggleKey", [](auto& r) { r.invoke_learn_trim_toggle_key(); }, "learn trim"},
        ForwardCase{"ClearDawToggleKey", [](auto& r) { r.invoke_clear_daw_toggle_key(); }, "clear daw"},
        ForwardCase{"ClearTrimToggleKey", [](auto& r) { r.invoke_clear_trim_toggle_key(); }, "clear trim"},
        ForwardCase{"CancelMidiLearn", [](auto& r) { r.invoke_cancel_midi_learn(); }, "cancel learn"},
        ForwardCase{"AddMapping", [](auto& r) { r.invoke_add_mapping(); }, "add"},
        ForwardCase{"RemoveMapping", [](auto& r) { r.invoke_remove_mapping(3); }, "remove 3"},
        ForwardCase{"MappingFieldChanged", [](auto& r) { r.invoke_mapping_field_changed(2, "midiOut", "out 7"); },
                    "field 2 midiOut out 7"},
        ForwardCase{"ToggleMappingEnabled", [](auto& r) { r.invoke_toggle_mapping_enabled(0); }, "toggle 0"},
        ForwardCase{"Back", [](auto& r) { r.invoke_back(); }, "back"}),
    [](const auto& info) { return std::string(info.param.name); });

/// The row notices a model sends, one text each.
struct NoticeLog {
    std::vector<std::string> notices;
    // Declared after notices, so the vector exists before the observer is registered and outlives
    // the subscription. The observer captures this, so a log must stay where it was built.
    slint::Subscription subscription;
    explicit NoticeLog(slint::Model<EntryRow>& model)
        : subscription(model.observe([this](const slint::ModelNotice& n) {
              // Indexed by the numeric value of the notice kind, so the order of these words must
              // follow the order of the enumerators. A notice reads as kind, first row, "+" and
              // row count: "added 3+1" is one row added at index 3.
              static const char* kinds[] = {"changed", "added", "removed", "reset"};
              notices.push_back(std::string(kinds[static_cast<int>(n.kind)]) + " " + std::to_string(n.index) + "+" +
                                std::to_string(n.count));
          }))
    {
    }
};

struct KeptModelCase {
    const char* name;
    std::vector<Record> next;
    std::vector<std::string> notices;
};

class ControllerKeptModelTest : public ::testing::TestWithParam<KeptModelCase> {};

TEST_P(ControllerKeptModelTest, ChangesOnlyTheRowsThatDiffer)
{
    const KeptModelCase& c = GetParam();
    Attached window;
    window.view.setMappingEntries({record(1), record(2, true), record(3)});
    const auto model = window.root().get_mapping_entries();
    ASSERT_NE(model, nullptr);
    // Subscribes after the first set, so the three starting rows leave no notices and the log
    // holds just what the second set causes.
    NoticeLog log(*model);

    window.view.setMappingEntries(c.next);
    EXPECT_EQ(window.root().get_mapping_entries(), model) << "the same model object";
    // One assignment of the property, from the first set. The second set must edit rows inside
    // that model; assigning it again would raise this to 2 even with the same object.
    EXPECT_EQ(window.root().modelRevision("mapping-entries"), 1u);
    // Compares order as well as content, which pins surplus rows being removed from the end.
    EXPECT_EQ(log.notices, c.notices);
    ASSERT_EQ(model->row_count(), c.next.size());
    for (std::size_t i = 0; i < c.next.size(); ++i)
        EXPECT_EQ(model->row_data(i)->unitName, c.next[i].unitName) << i;
    EXPECT_EQ(window.root().get_mapping_count(), static_cast<int>(c.next.size()));
}

// Rows are matched by position, not by unit name. Going from units 1, 2, 3 to units 1, 3, row 0 is
// equal, row 1 turns from unit 2 into unit 3 ("changed 1+1"), and the surplus last row goes
// ("removed 2+1"). With only unit 1 left, index 2 is removed before index 1, so the lower indexes
// stay valid meanwhile.
INSTANTIATE_TEST_SUITE_P(
    Rows, ControllerKeptModelTest,
    ::testing::Values(KeptModelCase{"SameRows", {record(1), record(2, true), record(3)}, {}},
                      KeptModelCase{"OneEnabledFlipped", {record(1, true), record(2, true), record(3)}, {"changed 0+1"}},
                      KeptModelCase{"OnePortChosen",
                                    {record(1), record(2, true), record(3, false, "port A")},
                                    {"changed 2+1"}},
                      KeptModelCase{"OneAdded",
                                    {record(1), record(2, true), record(3), record(4)},
                                    {"added 3+1"}},
                      KeptModelCase{"ShorterRemovesTheRest", {record(1)}, {"removed 2+1", "removed 1+1"}},
                      KeptModelCase{"Emptied", {}, {"removed 2+1", "removed 1+1", "removed 0+1"}},
                      KeptModelCase{"MiddleRemovedShiftsTheRest",
                                    {record(1), record(3)},
                                    {"changed 1+1", "removed 2+1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControllerViewTest, ValuesEqualToTheMarkupsDefaultsChangeNothing)
{
    Attached window;
    // Read after attaching, so whatever attaching itself wrote is not counted.
    const auto before = window.root().store().revision();
    window.view.setMode(0);
    window.view.setDawToggleKey("OFF");
    window.view.setTrimToggleKey("OFF");
    window.view.setMidiLearnActive(false, "");
    EXPECT_EQ(window.root().store().revision(), before) << "nothing to send to the window";
    window.view.setDawToggleKey("NOTE 91");
    // Shows that the counter does move: a single value that differs from the default adds exactly
    // one, so the equality above means something.
    EXPECT_EQ(window.root().store().revision(), before + 1);
}

TEST(ControllerViewTest, StringListsGetANewModelPerSet)
{
    Attached window;
    const std::vector<std::string> ports{"in A"};
    window.view.setMidiPortsIn(ports);
    const auto first = window.root().get_midi_ports_in();
    window.view.setMidiPortsIn(ports);
    // Equal contents still give a new model, unlike the mapping entries, whose model is kept and
    // edited in place.
    EXPECT_NE(window.root().get_midi_ports_in(), first);
    window.view.setMidiPortsOut(ports);
    window.view.setMidiPortsOut(ports);
    window.view.setProtocols({"HUI"});
    // Revisions are counted per property, under the markup's dashed names: two sets of each port
    // list give 2, and the one set of the protocols gives 1.
    EXPECT_EQ(window.root().modelRevision("midi-ports-in"), 2u);
    EXPECT_EQ(window.root().modelRevision("midi-ports-out"), 2u);
    EXPECT_EQ(window.root().modelRevision("protocols"), 1u);
}

TEST(ControllerViewTest, ANewRootGetsAModelOfItsOwn)
{
    Attached window;
    window.view.setMappingEntries({record(1), record(2)});
    const auto old = window.root().get_mapping_entries();
    // Attaches again without destroyWindow in between, so the view still has its earlier rows
    // model when the new root arrives.
    ASSERT_TRUE(window.view.initializeWindow(parent, 0, 0, 0));
    window.view.setMappingEntries({record(1)});
    const auto fresh = window.root().get_mapping_entries();
    // Had the view gone on editing the old model, the new root would never have been given one and
    // this would be null.
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->row_count(), 1u);
    EXPECT_EQ(window.root().get_mapping_count(), 1);
}

TEST(ControllerViewTest, LinesCarryTheControllerPrefix)
{
    // Lives outside the captured block so that its calls can still be read after the window is
    // gone.
    RecordingPort port;
    std::string log = stderrOf([&] {
        // Owned inside the block, so its destructor runs before the capture ends and its line is
        // part of the log.
        const auto window = createControllerWindow();
        // A refused attach leaves the object usable: the next call, on the same window, succeeds.
        EXPECT_FALSE(window->initializeWindow(nullptr, 0, 0, 0));
        EXPECT_TRUE(window->initializeWindow(parent, 0, 0, 0));
        window->runStandaloneEventLoop();
        window->destroyWindow();
    });
    // The whole text is compared, so order and repetition count. After an explicit destroyWindow
    // the destructor adds its own line and no second destroyWindow line.
    EXPECT_EQ(log, "[ControllerView] initializeWindow\n"
                   "[ControllerView] standalone path not implemented for controller\n"
                   "[ControllerView] initializeWindow\n"
                   "[ControllerView] Slint ControllerApp attached\n"
                   "[ControllerView] runStandaloneEventLoop not implemented for controller\n"
                   "[ControllerView] destroyWindow\n"
                   "[ControllerView] ~ControllerView\n");
    // Two initializeWindow calls leave two "platform" entries but a single "record", as the one
    // without a parent gets no window. Zero width, height and scale were passed, and the window is
    // recorded as 1200x800 at scale 1.
    EXPECT_THAT(port.calls, ElementsAre("platform", "platform", "record 1200x800@1"));
}

} // namespace
} // namespace vexo::test

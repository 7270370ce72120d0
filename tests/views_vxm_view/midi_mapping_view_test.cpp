// The MIDI mapping view's glue: each setter into the root, each root
// callback to the application, with the root's state kept in its property
// store (no interpreter process) and the window layer recorded.
#include "captured_stderr.h"
#include "recording_port.h"

#include <views_contract/window_factories.h>
#include <views_vxm_view/midi_mapping_view.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexo::test {
namespace {

using JOX::views::MidiMappingApp;
using Row = JOX::views::MidiMappingRow;
using Session = JOX::views::SessionEntry;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Attaching needs a non-null parent: with nullptr, initializeWindow takes the standalone path and
// returns false.
void* const mappingParent = reinterpret_cast<void*>(0x30);

// Writes each callback as one line of text, its arguments joined by spaces, so that one comparison
// checks which method ran, how often and with what. onChannelChanged(1, "16") becomes "channel 1
// 16".
struct MappingRecordingApp : JOX::IMidiMappingApp {
    std::vector<std::string> events;
    void note(std::string text) { events.push_back(std::move(text)); }
    void onAddMapping() override { note("add"); }
    void onRemoveMapping(int row) override { note("remove " + std::to_string(row)); }
    void onChannelChanged(int row, const std::string& v) override { note("channel " + std::to_string(row) + " " + v); }
    void onMidiDataChanged(int row, const std::string& v) override { note("data " + std::to_string(row) + " " + v); }
    void onParameterSelected(int row, const std::string& v) override { note("param " + std::to_string(row) + " " + v); }
    void onRequestChannels(int row) override { note("request channels " + std::to_string(row)); }
    void onRequestMidiData(int row) override { note("request data " + std::to_string(row)); }
    void onRequestParams(int row) override { note("request params " + std::to_string(row)); }
    void onDone() override { note("done"); }
    void onWorkspaceSelected(int row, const std::string& path) override
    {
        note("workspace " + std::to_string(row) + " " + path);
    }
    void onOpenOtherWorkspace(int row) override { note("other " + std::to_string(row)); }
    void onOpenWorkspacePopup(int row) override { note("popup " + std::to_string(row)); }
};

// The port is declared before the view, so it exists when the view is built and is destroyed after
// it.
class MidiMappingViewTest : public ::testing::Test {
protected:
    // Attaches with zero width, height and scale, which leaves the view to use its own defaults.
    // The check is an EXPECT because the ASSERT macros return without a value and do not compile
    // in a function that returns a reference.
    MidiMappingApp& attach()
    {
        EXPECT_TRUE(view.initializeWindow(mappingParent, 0, 0, 0));
        return *view.root();
    }
    RecordingPort port;
    MidiMappingView view;
};

// Copies a text model into a vector. A null model and a model without rows both give an empty
// vector, so a test that must tell them apart has to look at the pointer itself.
std::vector<std::string> mappingTextsOf(const MidiMappingApp::Texts& model)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; model && i < model->row_count(); ++i)
        texts.push_back(model->row_data(i)->str());
    return texts;
}

// A model's rows as one text ("field|field;field|field"), fields in the
// markup's order.
std::string mappingRowsOf(const MidiMappingApp::Rows& model)
{
    std::string text;
    for (std::size_t i = 0; model && i < model->row_count(); ++i) {
        const Row row = *model->row_data(i);
        // Empty fields keep their bars and the last row also ends in a semicolon: {"1", "7",
        // "Gain", "", ""} becomes "1|7|Gain||;". A value that slips into a neighbouring field
        // therefore changes the text.
        text += row.channel.str() + "|" + row.midi_data.str() + "|" + row.param.str() + "|" +
                row.workspace_path.str() + "|" + row.workspace_name.str() + ";";
    }
    return text;
}

// Does for sessions what mappingRowsOf does for rows, in the order name, path, last modified. A
// session without a date ends in "|;", and a null model gives an empty text.
std::string mappingSessionsOf(const MidiMappingApp::Sessions& model)
{
    std::string text;
    for (std::size_t i = 0; model && i < model->row_count(); ++i) {
        const Session entry = *model->row_data(i);
        text += entry.name.str() + "|" + entry.path.str() + "|" + entry.last_modified.str() + ";";
    }
    return text;
}

// One setter under test. The name becomes the suffix of the generated test's name, so it must be
// unique in the suite and made of letters, digits and underscores.
struct MappingSetterCase {
    const char* name;
    // Takes the view and not the root, because the same call runs twice: once with no root yet and
    // once after attaching.
    std::function<void(MidiMappingView&)> set;
    /// Whether the root shows what `set` wrote (false on a fresh root).
    std::function<bool(const MidiMappingApp&)> holds;
};

class MidiMappingSetterTest : public MidiMappingViewTest, public ::testing::WithParamInterface<MappingSetterCase> {};

// Runs the setter before and after attaching, and looks at the root after each. The first look
// also guards the case itself: a value equal to the root's default would fail there, which is why
// the Mode case writes 1 and the two switches write true.
TEST_P(MidiMappingSetterTest, WritesTheRootWhileAttachedAndDropsTheValueOtherwise)
{
    const MappingSetterCase& c = GetParam();
    c.set(view); // detached: dropped, not kept for later
    MidiMappingApp& root = attach();
    EXPECT_FALSE(c.holds(root)) << "a value set while detached reached the root";
    c.set(view);
    EXPECT_TRUE(c.holds(root));
}

// Each value must differ from what a fresh root holds. For an empty mapping list that difference
// is the model: the setter has to install one with zero rows, so MappingRowsEmpty checks the
// pointer before the row count.
INSTANTIATE_TEST_SUITE_P(
    Setters, MidiMappingSetterTest,
    ::testing::Values(
        MappingSetterCase{"Mode", [](MidiMappingView& v) { v.setMode(1); },
                   [](const MidiMappingApp& r) { return r.get_mode() == 1; }},
        MappingSetterCase{"Title", [](MidiMappingView& v) { v.setTitle("MIDI GLOBAL CONFIG"); },
                   [](const MidiMappingApp& r) { return r.get_header_title() == "MIDI GLOBAL CONFIG"; }},
        MappingSetterCase{"MappingRowsFieldByField",
                   [](MidiMappingView& v) {
                       // The first row leaves both workspace fields empty and the second leaves
                       // the parameter empty, so gaps in the middle and at the end of a row are
                       // both covered.
                       v.setMappingRows({{"1", "7", "Gain", "", ""}, {"16", "127", "", "/s/Live.joxp", "Live"}});
                   },
                   [](const MidiMappingApp& r) {
                       // The count is a property of its own beside the model, so a setter that
                       // updates just one of the two fails here.
                       return r.get_mapping_count() == 2 &&
                              mappingRowsOf(r.get_mapping_rows()) == "1|7|Gain||;16|127||/s/Live.joxp|Live;";
                   }},
        MappingSetterCase{"MappingRowsEmpty", [](MidiMappingView& v) { v.setMappingRows({}); },
                   [](const MidiMappingApp& r) { return r.get_mapping_rows() && r.get_mapping_rows()->row_count() == 0; }},
        MappingSetterCase{"AvailableChannels", [](MidiMappingView& v) { v.setAvailableChannels(0, {"1", "2", "16"}); },
                   [](const MidiMappingApp& r) { return mappingTextsOf(r.get_available_channels()) == std::vector<std::string>{"1", "2", "16"}; }},
        MappingSetterCase{"AvailableMidiData", [](MidiMappingView& v) { v.setAvailableMidiData(0, {"0", "64"}); },
                   [](const MidiMappingApp& r) { return mappingTextsOf(r.get_available_midi_data()) == std::vector<std::string>{"0", "64"}; }},
        MappingSetterCase{"AvailableParams", [](MidiMappingView& v) { v.setAvailableParams(0, {"Gain", "High Pass"}); },
                   [](const MidiMappingApp& r) { return mappingTextsOf(r.get_available_params()) == std::vector<std::string>{"Gain", "High Pass"}; }},
        MappingSetterCase{"RecentSessionsNameFirst",
                   [](MidiMappingView& v) { v.setRecentSessions({{"Live", "/s/Live.joxp", "2026-12-01 10:00"}, {"B", "/s/b.joxp", ""}}); },
                   [](const MidiMappingApp& r) {
                       // The two sessions differ in whether they carry a date, and the expected
                       // text fixes the name ahead of the path.
                       return r.get_recent_session_count() == 2 &&
                              mappingSessionsOf(r.get_recent_sessions()) == "Live|/s/Live.joxp|2026-12-01 10:00;B|/s/b.joxp|;";
                   }},
        MappingSetterCase{"WorkspacePopupOpen", [](MidiMappingView& v) { v.setWorkspacePopupOpen(true); },
                   [](const MidiMappingApp& r) { return r.get_workspace_popup_open(); }},
        MappingSetterCase{"DarkPluginIntoTheTheme", [](MidiMappingView& v) { v.setDarkPlugin(true); },
                   [](const MidiMappingApp& r) { return r.get_manage_theme_dark_plugin(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// How many models the list property had been given when the view wrote
// its count: the count must follow the new model, never precede it.
unsigned modelsBeforeCount(MidiMappingApp& root, std::string_view list, std::string_view count,
                           const std::function<void()>& run)
{
    unsigned seen = 0;
    // The observer runs during the write itself, so it sees the store as it stands at that moment.
    // The returned watch stays in scope until run() has finished.
    auto watch = root.store().observeAll([&](std::string_view name, const slint::Value&) {
        // A count written before its list finds the revision still at 0 on a fresh root, and so
        // does a count that is never written, since seen starts at 0. If the count is written more
        // than once, the last write decides.
        if (name == count)
            seen = root.modelRevision(list);
    });
    run();
    return seen;
}

TEST_F(MidiMappingViewTest, CountsFollowTheirModels)
{
    MidiMappingApp& root = attach();
    // This is the first list given to a fresh root, so 1 means that the model was already in place
    // when the count changed. With the order reversed the result would be 0.
    EXPECT_EQ(modelsBeforeCount(root, "mapping-rows", "mapping-count",
                                [&] { view.setMappingRows({{"1", "7", "Gain", "", ""}}); }),
              1u);
    // The session list has a revision of its own, so the mapping rows set above do not raise it
    // and the expected number is again 1.
    EXPECT_EQ(modelsBeforeCount(root, "recent-sessions", "recent-session-count",
                                [&] { view.setRecentSessions({{"Live", "/s/Live.joxp", ""}}); }),
              1u);
}

TEST_F(MidiMappingViewTest, EveryListIsAFreshModel)
{
    MidiMappingApp& root = attach();
    // The same rows are set twice on purpose: equal contents must not make the view skip the write
    // or reuse the earlier model.
    const std::vector<JOX::IJOXMidiMappingWindow::MidiMappingRow> rows{{"1", "7", "Gain", "", ""}};
    view.setMappingRows(rows);
    const auto first = root.get_mapping_rows();
    view.setMappingRows(rows);
    // Compares the model pointers, not the rows, which are equal. The revision then confirms that
    // the list property was given a model on both calls.
    EXPECT_NE(root.get_mapping_rows(), first);
    EXPECT_EQ(root.modelRevision("mapping-rows"), 2u);
}

TEST_F(MidiMappingViewTest, OneListOfEachKindWhicheverRowAsked)
{
    MidiMappingApp& root = attach();
    // Rows 3 and 5 ask for the same kind of list. The row does not select separate storage: the
    // list for row 5 replaces the one for row 3, and the revision of 2 shows that both calls
    // wrote.
    view.setAvailableChannels(3, {"1", "2"});
    view.setAvailableChannels(5, {"9", "10", "11"});
    view.setAvailableParams(5, {"Gain"});
    EXPECT_THAT(mappingTextsOf(root.get_available_channels()), ElementsAre("9", "10", "11"));
    EXPECT_EQ(root.modelRevision("available-channels"), 2u);
    EXPECT_THAT(mappingTextsOf(root.get_available_params()), ElementsAre("Gain"));
    // Filling two kinds leaves the third as it was on the fresh root, which is null and not an
    // empty model.
    EXPECT_EQ(root.get_available_midi_data(), nullptr);
}

// One root callback under test: raise fires it by its markup name, and expected is the line
// MappingRecordingApp writes for it.
struct MappingCallbackCase {
    const char* name;
    std::function<void(MidiMappingApp&)> raise;
    const char* expected;
};

class MidiMappingCallbackTest : public MidiMappingViewTest, public ::testing::WithParamInterface<MappingCallbackCase> {};

// Raises the callback twice but expects one event. That shows both that the first call reached
// nobody and that it was not queued for delivery at registration.
TEST_P(MidiMappingCallbackTest, ReachesTheApplicationOnlyOnceOneIsRegistered)
{
    const MappingCallbackCase& c = GetParam();
    MappingRecordingApp app;
    MidiMappingApp& root = attach();
    c.raise(root); // before registerMidiMappingApp: dropped
    view.registerMidiMappingApp(&app);
    c.raise(root);
    EXPECT_THAT(app.events, ElementsAre(c.expected));
}

// The cases that carry a row use different numbers, so a row lost or fixed on the way shows up.
// WorkspaceSelected passes -1 to show that a negative row arrives unchanged.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, MidiMappingCallbackTest,
    ::testing::Values(
        MappingCallbackCase{"AddMapping", [](MidiMappingApp& r) { r.invoke("add-mapping", {}); }, "add"},
        MappingCallbackCase{"RemoveMapping", [](MidiMappingApp& r) { r.invoke_row("remove-mapping", 2); }, "remove 2"},
        MappingCallbackCase{"ChannelChanged", [](MidiMappingApp& r) { r.invoke_row_text("channel-changed", 1, "16"); },
                     "channel 1 16"},
        MappingCallbackCase{"MidiDataChanged", [](MidiMappingApp& r) { r.invoke_row_text("midi-data-changed", 0, "127"); },
                     "data 0 127"},
        MappingCallbackCase{"ParameterSelected",
                     [](MidiMappingApp& r) { r.invoke_row_text("parameter-selected", 3, "High Pass"); },
                     "param 3 High Pass"},
        MappingCallbackCase{"RequestChannels", [](MidiMappingApp& r) { r.invoke_row("request-channels", 4); },
                     "request channels 4"},
        MappingCallbackCase{"RequestMidiData", [](MidiMappingApp& r) { r.invoke_row("request-midi-data", 5); },
                     "request data 5"},
        MappingCallbackCase{"RequestParams", [](MidiMappingApp& r) { r.invoke_row("request-params", 6); },
                     "request params 6"},
        MappingCallbackCase{"Done", [](MidiMappingApp& r) { r.invoke("done", {}); }, "done"},
        MappingCallbackCase{"WorkspaceSelected",
                     [](MidiMappingApp& r) { r.invoke_row_text("workspace-selected", -1, "/s/Live.joxp"); },
                     "workspace -1 /s/Live.joxp"},
        MappingCallbackCase{"OpenOtherWorkspace", [](MidiMappingApp& r) { r.invoke_row("open-other-workspace", 7); },
                     "other 7"},
        MappingCallbackCase{"OpenWorkspacePopup", [](MidiMappingApp& r) { r.invoke_row("open-workspace-popup", 8); },
                     "popup 8"}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares the whole stderr text of each step, so an extra, missing or reordered line fails. It
// works without the fixture because it must create the view through the factory and choose when it
// is destroyed.
TEST(MidiMappingViewTexts, NamesTheMidiMappingViewInEveryLineWithItsDefaults)
{
    RecordingPort port;
    auto window = createMidiMappingWindow();
    // The factory hands out the window interface, so the cast is what proves that the concrete
    // view is behind it.
    ASSERT_NE(dynamic_cast<MidiMappingView*>(window.get()), nullptr);
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(window->initializeWindow(nullptr, 0, 0, 0)); }),
              "[MidiMappingView] initializeWindow\n[MidiMappingView] standalone path not implemented for midi mapping\n");
    // The same object attaches after the failed attempt. Width 0, height -5 and scale 0 are not
    // usable sizes and are replaced by the defaults, seen below as 600x500@1.
    EXPECT_EQ(stderrOf([&] { EXPECT_TRUE(window->initializeWindow(mappingParent, 0, -5, 0)); }),
              "[MidiMappingView] initializeWindow\n[MidiMappingView] Slint MidiMappingApp attached\n");
    // There is one "platform" for each initializeWindow call, the refused one included, but one
    // "record", since only the second call got as far as a window.
    EXPECT_THAT(port.calls, ElementsAre("platform", "platform", "record 600x500@1"));
    EXPECT_EQ(stderrOf([&] { window->runStandaloneEventLoop(); }),
              "[MidiMappingView] runStandaloneEventLoop not implemented for midi mapping\n");
    // The destructor logs first and then goes through destroyWindow, so releasing the window is
    // enough to tear it down.
    EXPECT_EQ(stderrOf([&] { window.reset(); }), "[MidiMappingView] ~MidiMappingView\n[MidiMappingView] destroyWindow\n");
}

// The counterpart to the defaults above: positive values pass through unchanged, and a single
// attach leaves a single "platform".
TEST(MidiMappingViewTexts, GivenSizeAndScaleReachTheAdapter)
{
    RecordingPort port;
    MidiMappingView view;
    EXPECT_TRUE(view.initializeWindow(mappingParent, 720, 540, 2));
    EXPECT_THAT(port.calls, ElementsAre("platform", "record 720x540@2"));
}

} // namespace
} // namespace vexo::test

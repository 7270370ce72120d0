// The MIDI mapping dialog's model against a real engine: rows and the
// engine's table move together (each mapping's row position equal to its
// row), the choices offered per row, the warnings, workspace mode's pending
// add, and the save at the end.
#include <midi/memory_midi_input.h>
#include <midi/midi_mapping_model.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using JOX::IJOXMidiMappingWindow;
using JOX::JOXMidiManager;
using JOX::MidiMappingModel;

// The model sits between the engine, which owns the mappings, and a view, which is pushed rows,
// choices and warnings. Each test changes rows through the model, then looks at both sides.
// Channels are 0 to 15 in the engine but the texts "1" to "16" in the view; data numbers read the
// same in both. Openings come first, since they decide whether the model edits an element's
// parameters or workspaces.
constexpr std::uint8_t ControlType = JOXMidiManager::CONTROL_CHANGE;
constexpr std::uint8_t ProgramType = JOXMidiManager::PROGRAM_CHANGE;
constexpr std::uint32_t element = 12;

// Stands in for the dialog and keeps what it was told. Rows, choices and sessions hold the latest
// push, while warnings pile up, so a test can check that there was exactly one.
struct RecordingView : JOX::IMidiMappingDialogView {
    std::vector<IJOXMidiMappingWindow::MidiMappingRow> rows;
    // Counts pushes even when the rows are unchanged, which shows whether a refused call redrew
    // the list.
    int rowPushes = 0;
    std::vector<std::string> offered;
    // Stays at -1 until some choices are offered.
    int offeredRow = -1;
    std::vector<IJOXMidiMappingWindow::SessionEntry> sessions;
    bool popupOpen = false;
    std::vector<std::string> warnings;

    void setMappingRows(const std::vector<IJOXMidiMappingWindow::MidiMappingRow>& r) override
    {
        rows = r;
        ++rowPushes;
    }
    void setAvailableChannels(int row, const std::vector<std::string>& v) override { offer(row, v); }
    void setAvailableMidiData(int row, const std::vector<std::string>& v) override { offer(row, v); }
    void setAvailableParams(int row, const std::vector<std::string>& v) override { offer(row, v); }
    void setRecentSessions(const std::vector<IJOXMidiMappingWindow::SessionEntry>& s) override { sessions = s; }
    void setWorkspacePopupOpen(bool open) override { popupOpen = open; }
    void showWarning(const std::string& text) override { warnings.push_back(text); }

    // The three kinds of choices share one slot, so a test has to look at it before asking for the
    // next kind.
    void offer(int row, const std::vector<std::string>& values)
    {
        offeredRow = row;
        offered = values;
    }
};

// The data folder's config folder, where the mapping file is saved.
std::string configFolder()
{
    // The engine does not make missing folders when it saves, so the folder has to exist before
    // done() is called.
    std::filesystem::create_directories(vexo::test::dataFolder() + "config");
    return vexo::test::dataFolder() + "config/";
}

// The members are initialised in this order, and the model is built from the engine and the view,
// so it must come last.
struct Dialog {
    JOXMidiManager engine{configFolder() + "joxsa_midi.config", std::make_shared<JOX::MemoryMidiInputSystem>()};
    RecordingView view;
    MidiMappingModel model{engine, view};

    // The default IDs have gaps, so a row number or count mistaken for a parameter ID would show.
    void openParameters(std::map<std::uint32_t, std::string> names = {{1, "Gain"}, {4, "Drive"}, {9, "Mix"}})
    {
        model.openParameterMapping(element, std::move(names));
    }
    // The engine's rows of the element as (row position, channel, data, parameter).
    std::vector<std::string> engineRows() const
    {
        // Read from the engine, not from the view, with the engine's own channel numbers:
        // "0:2/42/1" is row 0, channel 2 (shown as "3"), number 42, parameter 1.
        std::vector<std::string> rows;
        for (const auto& [gui, m] : engine.getElementMappings(element))
            rows.push_back(std::to_string(gui) + ":" + std::to_string(m.getChannel()) + "/" +
                           std::to_string(m.getMidiData()) + "/" + std::to_string(m.getParameterId()));
        return rows;
    }
};

using Texts = std::vector<std::string>;

TEST(MidiMappingModel, FirstAddTakesTheFirstFreePairAndTheSmallestParameter)
{
    Dialog d;
    d.openParameters();
    EXPECT_TRUE(d.view.rows.empty());
    // Opening pushes the rows once even when there are none.
    EXPECT_EQ(d.view.rowPushes, 1);
    d.model.addMapping();
    ASSERT_EQ(d.view.rows.size(), 1u);
    EXPECT_EQ(d.view.rows[0].channel, "1");
    EXPECT_EQ(d.view.rows[0].midiData, "0");
    EXPECT_EQ(d.view.rows[0].param, "Gain");
    EXPECT_EQ(d.engineRows(), Texts{"0:0/0/1"});
    d.model.addMapping();
    d.model.addMapping();
    // Each add takes the next free number on channel 0 and the smallest parameter ID not yet
    // mapped: 1, then 4, then 9. A fourth add has a free pair but no parameter left, so it warns
    // and adds no row.
    EXPECT_EQ(d.engineRows(), (Texts{"0:0/0/1", "1:0/1/4", "2:0/2/9"}));
    d.model.addMapping();
    EXPECT_EQ(d.view.warnings, Texts{"All parameters already mapped!"});
    EXPECT_EQ(d.model.rows().size(), 3u);
}

TEST(MidiMappingModel, WarningsWhenNothingIsLeftToMap)
{
    Dialog noNames;
    noNames.openParameters({});
    noNames.model.addMapping();
    EXPECT_EQ(noNames.view.warnings, Texts{JOX::MidiMappingModel::noParametersWarning})
        << "a unit without a plug-in has nothing mapped";
    EXPECT_TRUE(noNames.model.rows().empty());

    Dialog full;
    // Takes all 16 times 128 = 2048 control change pairs for element 99. Pairs are shared by all
    // elements, so element 12 finds none free although it has no mapping itself.
    for (std::uint8_t c = 0; c < 16; ++c)
        for (unsigned v = 0; v < 128; ++v)
            full.engine.addParameterMapping(c, ControlType, static_cast<std::uint8_t>(v), 99, 1, 0, 0);
    full.openParameters();
    full.model.addMapping();
    EXPECT_EQ(full.view.warnings, Texts{"All MIDI combinations are occupied!"});
    EXPECT_TRUE(full.model.rows().empty());
}

TEST(MidiMappingModel, OpeningShowsTheElementsRowsInRowOrder)
{
    Dialog d;
    // Added in the reverse of their row positions, so the order shown must come from the
    // positions, not from the order of adding or of the channels alone.
    d.engine.addParameterMapping(3, ControlType, 20, element, 9, 1, 0);
    d.engine.addParameterMapping(0, ControlType, 70, element, 1, 0, 0);
    d.engine.addParameterMapping(0, ControlType, 71, 55, 1, 0, 0); // another element
    d.openParameters();
    ASSERT_EQ(d.view.rows.size(), 2u);
    EXPECT_EQ(d.view.rows[0].midiData, "70");
    EXPECT_EQ(d.view.rows[1].channel, "4");
    EXPECT_EQ(d.view.rows[1].param, "Mix");
}

TEST(MidiMappingModel, RemovingTheMiddleRowRenumbersTheRest)
{
    Dialog d;
    d.openParameters();
    for (int i = 0; i < 3; ++i)
        d.model.addMapping();
    d.model.removeMapping(1);
    // The mapping that was in row 2 keeps channel 0, number 2 and parameter 9 and gets row
    // position 1. Rows and positions must stay without gaps, as the model finds a row by its
    // number.
    EXPECT_EQ(d.engineRows(), (Texts{"0:0/0/1", "1:0/2/9"}));
    ASSERT_EQ(d.view.rows.size(), 2u);
    EXPECT_EQ(d.view.rows[1].param, "Mix");
}

TEST(MidiMappingModel, ChannelAndNumberTexts)
{
    Dialog d;
    d.openParameters();
    d.model.addMapping();
    d.model.changeChannel(0, "3");
    EXPECT_EQ(d.engineRows(), Texts{"0:2/0/1"});
    EXPECT_EQ(d.view.rows[0].channel, "3");
    d.model.changeMidiData(0, "42");
    EXPECT_EQ(d.engineRows(), Texts{"0:2/42/1"});
    // A change moves the mapping: the new pair is added and the old one must be gone, or the
    // controller's old number would still act.
    EXPECT_FALSE(d.engine.hasMapping(2, ControlType, 0));
    // Valid texts are "1" to "16". Anything outside is dropped without a warning, unlike a taken
    // pair.
    d.model.changeChannel(0, "17"); // no such channel
    d.model.changeChannel(0, "0");
    EXPECT_EQ(d.engineRows(), Texts{"0:2/42/1"});
    EXPECT_TRUE(d.view.warnings.empty());
}

TEST(MidiMappingModel, ChangingOntoATakenPairIsRefusedAndBothMappingsSurviveTheSave)
{
    Dialog d;
    d.openParameters();
    d.model.addMapping();             // channel 0, number 0, Gain
    d.model.addMapping();             // channel 0, number 1, Drive
    // The channel is changed first because number 0 on channel 0 belongs to Gain; going there
    // directly would be refused at once.
    d.model.changeChannel(1, "2");    // Drive to channel 1, number 1
    d.model.changeMidiData(1, "0");   // channel 1, number 0
    // The engine's table replaces a mapping whose key is added again, so without the refusal
    // Gain's mapping would be lost. The warning uses the channel as the user sees it, "1" for
    // channel 0.
    d.model.changeChannel(1, "1");    // onto Gain's pair
    ASSERT_EQ(d.view.warnings.size(), 1u);
    EXPECT_EQ(d.view.warnings[0], "MIDI channel 1 already maps number 0!");
    EXPECT_EQ(d.view.rows[1].channel, "2") << "the row is kept";
    ASSERT_TRUE(d.model.done());
    JOXMidiManager reloaded(d.engine.filePath(), std::make_shared<JOX::MemoryMidiInputSystem>());
    // The answer is not checked: it is false without ports, yet the file is loaded.
    reloaded.init();
    EXPECT_EQ(reloaded.getElementMappings(element).size(), 2u);
}

TEST(MidiMappingModel, ParameterChoicesAndSelection)
{
    Dialog d;
    d.openParameters({{1, "Gain"}, {4, "Drive"}, {6, "Drive"}, {9, "Mix"}});
    d.model.addMapping(); // Gain
    d.model.addMapping(); // Drive (4)
    // Row 0 is offered its own Gain and whatever no other row has. Row 1 holds Drive with ID 4, so
    // the one "Drive" in the list is ID 6.
    d.model.sendAvailableParams(0);
    EXPECT_EQ(d.view.offeredRow, 0);
    EXPECT_EQ(d.view.offered, (Texts{"Gain", "Drive", "Mix"})) << "its own, the second Drive, Mix";
    d.model.selectParameter(0, "Drive");
    EXPECT_EQ(d.model.rows()[0].parameterId, 4) << "a shared name picks the smaller ID";
    // A name that is not in the map warns and leaves the row as it was.
    d.model.selectParameter(0, "Tone");
    EXPECT_EQ(d.view.warnings, Texts{"Unknown parameter selected!"});
    d.model.selectParameter(0, "Mix");
    EXPECT_EQ(d.engineRows(), (Texts{"0:0/0/9", "1:0/1/4"}));

    d.model.sendAvailableChannels(1);
    EXPECT_EQ(d.view.offered.size(), 16u);
    EXPECT_EQ(d.view.offered.front(), "1");
    EXPECT_EQ(d.view.offered.back(), "16");
    // Row 1 is at channel 0, number 1. Number 0 belongs to row 0 and drops out, while its own 1
    // stays, so the list starts "1", "2" and has 127 entries.
    d.model.sendAvailableMidiData(1);
    ASSERT_EQ(d.view.offered.size(), 127u) << "all but row 0's number";
    EXPECT_EQ(d.view.offered[0], "1");
    EXPECT_EQ(d.view.offered[1], "2");
}

TEST(MidiMappingModel, RowsOutOfRangeAreIgnored)
{
    Dialog d;
    d.openParameters();
    d.model.addMapping();
    // Taken after the add, so any later push would come from the calls in the loop.
    const int pushes = d.view.rowPushes;
    // With one row, 0 is the only valid number: -1 lies before it, 1 is the first one past the end
    // and 1000 is far beyond.
    for (int row : {-1, 1, 1000}) {
        d.model.removeMapping(row);
        d.model.changeChannel(row, "2");
        d.model.changeMidiData(row, "5");
        d.model.selectParameter(row, "Mix");
        d.model.sendAvailableChannels(row);
        d.model.sendAvailableMidiData(row);
        d.model.sendAvailableParams(row);
    }
    EXPECT_EQ(d.view.rowPushes, pushes);
    EXPECT_EQ(d.view.offeredRow, -1);
    EXPECT_EQ(d.engineRows(), Texts{"0:0/0/1"});
}

TEST(MidiMappingModel, WorkspaceAddWaitsForASession)
{
    Dialog d;
    // Put straight into the engine, so the model has to pick it up on opening. The row shows the
    // file name without folder and extension: "first".
    d.engine.addWorkspaceMapping(0, ProgramType, 0, "/s/first.joxp", 0);
    d.model.openWorkspaceMapping();
    ASSERT_EQ(d.view.rows.size(), 1u);
    EXPECT_EQ(d.view.rows[0].workspaceName, "first");
    // A workspace row needs a path, so the add merely opens the popup and waits; the engine is not
    // touched yet.
    d.model.addMapping();
    EXPECT_TRUE(d.view.popupOpen);
    EXPECT_EQ(d.model.rows().size(), 1u) << "no row until a session is chosen";
    // Row 7 does not exist, so the choice is ignored, and the waiting add is still there for the
    // next call.
    d.model.selectWorkspace(7, "/s/ignored.joxp");
    EXPECT_EQ(d.model.rows().size(), 1u);
    // Row -1 means the waiting add. It now takes the first free program change pair: channel 0,
    // number 1, as number 0 is in use.
    d.model.selectWorkspace(-1, "/s/Live Set.joxp");
    ASSERT_EQ(d.view.rows.size(), 2u);
    EXPECT_EQ(d.view.rows[1].channel, "1");
    EXPECT_EQ(d.view.rows[1].midiData, "1");
    EXPECT_EQ(d.view.rows[1].workspaceName, "Live Set");
    EXPECT_EQ(d.engine.getWorkspaceMappings().at(1).getPresetPath(), "/s/Live Set.joxp");
    // An existing row number changes that row's path and adds no row.
    d.model.selectWorkspace(0, "/s/other.joxp");
    EXPECT_EQ(d.engine.getWorkspaceMappings().at(0).getPresetPath(), "/s/other.joxp");
}

TEST(MidiMappingModel, SessionsNewestFirstAndUndatedLast)
{
    const std::string folder = vexo::test::dataFolder() + "sessions/";
    // A folder with a session's name: it exists but is no file, so it must be listed without a
    // date, just like the missing one. The call creates the sessions folder as well.
    std::filesystem::create_directories(folder + "a folder.joxp");
    const auto now = std::filesystem::file_time_type::clock::now();
    const std::string names[] = {"old.joxp", "new.joxp"};
    for (const std::string& name : names)
        vexo::test::writeDataFile("sessions/" + name, "x");
    // The times are set by hand, since two files written one right after the other could carry
    // nearly the same time.
    std::filesystem::last_write_time(folder + "old.joxp", now - std::chrono::hours(48));
    std::filesystem::last_write_time(folder + "new.joxp", now - std::chrono::hours(1));

    Dialog d;
    // The source is asked when the workspace mapping opens, so it is set before that. It captures
    // folder by reference, which works because folder is declared before the dialog and outlives
    // it.
    d.model.setRecentSessionSource([&] {
        return std::vector<std::string>{folder + "missing.joxp", folder + "old.joxp", folder + "a folder.joxp",
                                        folder + "new.joxp"};
    });
    d.model.openWorkspaceMapping();
    const auto& s = d.view.sessions;
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].name, "new");
    EXPECT_EQ(s[1].name, "old");
    EXPECT_EQ(s[1].path, folder + "old.joxp");
    EXPECT_EQ(s[0].lastModified.size(), 19u);
    // The date texts have a fixed length of 19 and sort as text in the same order as in time.
    EXPECT_LT(s[1].lastModified, s[0].lastModified);
    // The two undated entries come last; which of them is first is not checked.
    EXPECT_TRUE(s[2].lastModified.empty());
    EXPECT_TRUE(s[3].lastModified.empty());
}

TEST(MidiMappingModel, DoneSavesAndAFailedSaveWarnsAndKeepsTheDialogOpen)
{
    Dialog d;
    d.openParameters();
    d.model.addMapping();
    ASSERT_TRUE(d.model.done());
    EXPECT_NE(vexo::test::readTextFile(d.engine.filePath()).find("ELEMENT_ID=12"), std::string::npos);

    const std::string blocked = vexo::test::dataFolder() + "blocked/joxsa_midi.config";
    // A folder where the mapping file should be makes the save fail.
    std::filesystem::create_directories(blocked);
    // The dialog above always uses the normal path, so this part needs its own engine, view and
    // model.
    JOXMidiManager engine(blocked, std::make_shared<JOX::MemoryMidiInputSystem>());
    RecordingView view;
    MidiMappingModel model(engine, view);
    // The answer is false even though no mapping mode was opened: done() reports the result of the
    // save, and the warning names the path so the user can tell which file could not be written.
    EXPECT_FALSE(model.done());
    ASSERT_EQ(view.warnings.size(), 1u);
    EXPECT_NE(view.warnings[0].find(blocked), std::string::npos);
}

} // namespace

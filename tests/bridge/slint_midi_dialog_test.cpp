// The MIDI mapping dialog with the recording window embedded: rows added,
// removed and renumbered in the engine's table, the warnings as modal
// dialogs, the session chooser, and the file written only when done.
#include "bridge_fixture.h"
#include "fake_manage_app.h"

#include <bridge/midi_mapping_bridge.h>
#include <bridge/slint_midi_dialog.h>

#include <core/file/path_manager.h>
#include <midi/jox_midi_manager.h>
#include <midi/memory_midi_input.h>
#include <midi/midi_mapping_model.h>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace vexo::test {
namespace {

// Each test gets a fresh engine over the config path, an in-memory MIDI input and a fake manage
// app. The dialog is made only by open(), so a test can first fill the engine or make the window
// library refuse.
class MidiDialog : public BridgeFixture {
protected:
    MidiDialog()
        : file(JOX::PathManager::getInstance()->getPath("config/joxsa_midi.config")),
          engine(file, std::make_shared<JOX::MemoryMidiInputSystem>())
    {
        // Element 7 is the one open() maps. Its ids have a gap between 2 and 5, so an id cannot
        // pass for a position in the list.
        manage.parameters[7] = {{1, "Gain"}, {2, "Ratio"}, {5, "Mix"}};
    }
    ~MidiDialog() override
    {
        // A test that destroys the dialog itself must set the pointer to null, or it would be
        // destroyed a second time here.
        if (dialog != nullptr)
            dialog->Destroy();
    }

    void open(bool workspace)
    {
        // The mapping is opened before Show(), so the window has its mode and rows by the time the
        // dialog appears.
        dialog = new JOX::SlintMidiDialog(frame, &engine, &manage, true);
        if (workspace)
            dialog->openWorkspaceMapping();
        else
            dialog->openParameterMapping(7);
        dialog->Show();
    }
    // The recording window stores this pointer when the app is registered with it, so it may be
    // used only after open(). Tests call it as a user's click in the window would.
    JOX::IMidiMappingApp& window() { return *windows().midiMappingApp; }
    /// Pumps until the window's rows are `rows` (the last rows sent).
    bool rowsShown(const std::string& rows)
    {
        // A row reads channel/number/parameter/workspace, so "1/0/Gain/" has no workspace. An
        // empty list is journaled as the bare operation name, hence the two forms.
        return waitFor([&] {
            const auto sent = windows().entries("midimapping", "setMappingRows");
            return !sent.empty() && sent.back() == (rows.empty() ? "setMappingRows" : "setMappingRows " + rows);
        });
    }

    std::string file;
    JOX::JOXMidiManager engine;
    FakeManageApp manage;
    JOX::SlintMidiDialog* dialog = nullptr;
};

TEST_F(MidiDialog, ParameterRowsAreAddedRemovedAndRenumberedInTheEnginesTable)
{
    open(false);
    ASSERT_TRUE(dialog->host()->isAttached());
    EXPECT_EQ(dialog->GetTitle(), "MIDI PARAMETER MAPPING - ELEMENT 7");
    // The filter is a prefix: "set" picks out every setter in the order of arrival and leaves out
    // registration and initialisation. The bare "setMappingRows" is the empty table.
    EXPECT_THAT(windows().entries("midimapping", "set"),
                ElementsAre(::testing::StartsWith("setGeometry"), "setDarkPlugin true", "setMappingRows",
                            "setMode 0", "setTitle MIDI PARAMETER MAPPING"));

    // Each add takes the next free parameter and the next free number on channel 1.
    window().onAddMapping();
    window().onAddMapping();
    window().onAddMapping();
    ASSERT_TRUE(rowsShown("1/0/Gain/,1/1/Ratio/,1/2/Mix/"));
    window().onRemoveMapping(0);
    ASSERT_TRUE(rowsShown("1/1/Ratio/,1/2/Mix/"));
    // The two rows left are found at 0 and 1 in the engine but keep their MIDI numbers 1 and 2:
    // only the positions close up.
    const auto mappings = engine.getElementMappings(7);
    ASSERT_EQ(mappings.size(), 2u);
    EXPECT_EQ(mappings.at(0).getMidiData(), 1);
    EXPECT_EQ(mappings.at(1).getMidiData(), 2);
    EXPECT_FALSE(std::filesystem::exists(file)); // nothing written before done

    // Row 1 now holds Mix and row 0 Ratio. The choices are the row's own parameter and the free
    // ones, so Gain is back and Ratio is missing.
    window().onRequestParams(1);
    window().onRequestChannels(0);
    // The channels were asked for last, so their answer is the one to wait for.
    ASSERT_TRUE(waitFor([this] { return !windows().entries("midimapping", "setAvailableChannels").empty(); }));
    EXPECT_THAT(windows().entries("midimapping", "setAvailableParams"), ElementsAre("setAvailableParams 1 Gain,Mix"));
    EXPECT_THAT(windows().entries("midimapping", "setAvailableChannels").back(),
                ::testing::StartsWith("setAvailableChannels 0 1,2,3"));
}

TEST_F(MidiDialog, RefusedEditsWarnAndChangeNothing)
{
    open(false);
    // Three parameters exist, so the fourth add is the one refused.
    for (int i = 0; i < 4; ++i)
        window().onAddMapping();
    // The warning is modal and appears while the wait pumps events, so the wait has to run inside
    // wxTEST_DIALOG.
    wxTEST_DIALOG(ASSERT_TRUE(rowsShown("1/0/Gain/,1/1/Ratio/,1/2/Mix/")),
                  ExpectDialog<wxMessageDialog>(wxID_OK, [](wxMessageDialog* warning) {
                      EXPECT_EQ(warning->GetMessage(), "All parameters already mapped!");
                  }));
    wxTEST_DIALOG(
        {
            window().onParameterSelected(0, "Drive");
            ASSERT_TRUE(waitFor([this] { return log.has(3, "Warning dialog: Unknown parameter selected!"); }));
        },
        ExpectDialog<wxMessageDialog>(wxID_OK));
    // Row 2 may not move onto channel 1 number 1, which row 1 holds: the
    // engine would replace row 1's mapping.
    wxTEST_DIALOG(
        {
            window().onChannelChanged(2, "2");
            window().onMidiDataChanged(2, "1");
            window().onChannelChanged(2, "1");
            ASSERT_TRUE(waitFor([this] { return log.has(3, "Warning dialog: MIDI channel 1 already maps number 1!"); }));
        },
        ExpectDialog<wxMessageDialog>(wxID_OK));
    // Row 2 moved to channel 2 and took number 1 there, then was refused the way back to channel
    // 1. A replaced mapping would leave two here.
    EXPECT_EQ(engine.getElementMappings(7).size(), 3u);
    // The model counts channels from 0. The row stays where the last accepted edit put it.
    EXPECT_EQ(dialog->model().rows()[2].channel, 1); // shown as 2
}

TEST_F(MidiDialog, WorkspaceRowsComeFromTheSessionPopupOrTheFileChooser)
{
    manage.recentSessions = {"/s/Live.joxp", "/s/Studio.joxp"};
    open(true);
    EXPECT_EQ(dialog->GetTitle(), "Vexo MIDI workspace mapping");
    EXPECT_THAT(windows().entries("midimapping", "setRecentSessions"),
                ElementsAre("setRecentSessions Live,Studio"));
    // In workspace mode an add only opens the session popup; the row comes with the choice, so the
    // table sent so far is still the empty one.
    window().onAddMapping();
    ASSERT_TRUE(waitFor([this] { return !windows().entries("midimapping", "setWorkspacePopupOpen").empty(); }));
    EXPECT_THAT(windows().entries("midimapping", "setMappingRows"), ElementsAre("setMappingRows"));
    // Row -1 stands for no existing row, so the choice adds one.
    window().onWorkspaceSelected(-1, "/s/Studio.joxp");
    ASSERT_TRUE(rowsShown("1/0//Studio"));

    const std::string other = JOX::PathManager::getInstance()->getPath("Other.joxp");
    std::ofstream(other) << "session";
    wxTEST_DIALOG(
        {
            window().onOpenOtherWorkspace(0);
            ASSERT_TRUE(rowsShown("1/0//Other"));
        },
        ExpectDialog<wxFileDialog>(wxID_OK, [&other](wxFileDialog* chooser) {
            // The toolkit's chooser takes the new folder asynchronously.
            chooser->SetPath(wxString::FromUTF8(other));
            EXPECT_TRUE(waitFor([&] { return chooser->GetPath().utf8_string() == other; }));
        }));
    // The window is sent only the name "Other", while the engine keeps the full path.
    EXPECT_EQ(engine.getWorkspaceMappings().at(0).getPresetPath(), other);
}

TEST_F(MidiDialog, AddingWhenEveryPairIsTakenWarns)
{
    // 16 channels times 120 programs fill 1920 pairs before the dialog opens.
    for (std::uint8_t channel = 0; channel < 16; ++channel)
        for (std::uint8_t program = 0; program < 120; ++program)
            engine.addWorkspaceMapping(channel, JOX::JOXMidiManager::PROGRAM_CHANGE, program, "/s/x.joxp", 0);
    open(true);
    wxTEST_DIALOG(
        {
            window().onAddMapping();
            ASSERT_TRUE(waitFor([this] { return log.has(3, "Warning dialog: All MIDI combinations are occupied!"); }));
        },
        ExpectDialog<wxMessageDialog>(wxID_OK));
    // The refusal comes before the user is asked for a session.
    EXPECT_THAT(windows().entries("midimapping", "setWorkspacePopupOpen"), IsEmpty());
}

TEST_F(MidiDialog, DoneSavesTheTableAndEndsTheDialogButAFailedWriteKeepsItOpen)
{
    open(false);
    window().onAddMapping();
    ASSERT_TRUE(rowsShown("1/0/Gain/"));
    // A folder where the file should be: the write fails.
    std::filesystem::create_directories(file);
    wxTEST_DIALOG(
        {
            window().onDone();
            ASSERT_TRUE(waitFor([this] { return log.has(3, "Warning dialog: The MIDI mappings could not be saved"); }));
        },
        ExpectDialog<wxMessageDialog>(wxID_OK));
    EXPECT_TRUE(dialog->IsShown());

    // remove() also takes an empty folder, which frees the path for the second save.
    std::filesystem::remove(file);
    // The return code starts at 0, so without this the 0 expected below would prove nothing.
    dialog->SetReturnCode(-1);
    window().onDone();
    ASSERT_TRUE(waitFor([this] { return !dialog->IsShown(); }));
    EXPECT_EQ(dialog->GetReturnCode(), 0);
    // A second manager reads the mapping back from disk, not from the first one's memory.
    JOX::JOXMidiManager reread(file, std::make_shared<JOX::MemoryMidiInputSystem>());
    (void)reread.init();
    EXPECT_EQ(reread.getElementMappings(7).size(), 1u);
}

TEST_F(MidiDialog, NothingIsSavedWhenTheWindowFailsToInitialise)
{
    // Must be set before open(), which already initialises the window.
    windows().midiMapping.refuseInit = true;
    open(false);
    // The host counts as attached once it has made its window, even if that window refused; only
    // the holder tells the difference.
    EXPECT_TRUE(dialog->host()->isAttached());
    EXPECT_FALSE(dialog->host()->holder().isAttached());
    EXPECT_TRUE(log.has(1, "MIDI mapping window initializeWindow() failed."));
    EXPECT_THAT(windows().entries("midimapping", "set"), ElementsAre()); // every setter dropped
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, dialog->GetId());
    close.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(close);
    dialog->Destroy();
    dialog = nullptr;
    // The dialog is deleted later from the event loop, so the window object's end has to be waited
    // for.
    ASSERT_TRUE(waitFor([this] { return windows().liveWindows == 0; }));
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
} // namespace vexo::test

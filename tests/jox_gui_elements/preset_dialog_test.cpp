// The preset save-as dialog of the GUI elements stand-in: the user's four
// texts come back on OK, nothing on cancel or without a window application,
// existing category folders are offered, and a save-as command of the unit
// link reaches it through the installed seam.
#include <jox_gui_elements/jox_gui_dialogs.h>
#include <plugin_link/connect_plugin_entry.h>
#include <plugin_link/preset_dialog.h>
#include <plugin_model/config_param_container.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/inotify_manager.h>
#include <plugin_presets/preset_save_as_result.h>
#include <plugin_presets/presets_manager.h>
#include <test_support_wx/wx_testing.h>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX;

// Builds what the tests save presets from: a container with one channel and a single parameter,
// "Gain", at index 0.
std::unique_ptr<ConfigParamContainer> container()
{
    auto c = std::make_unique<ConfigParamContainer>(ConnectionParamOptions{}, 3, std::map<int, GuiLayoutDefaults>{},
                                                    0, 2);
    c->setParameterChannels(1);
    (void)c->setParameterConfig(0, DefaultParameterConfig(0, "Gain", "", true, 0, 0, 100, 0, 1, 0, 0, 100, 0, 1, true));
    c->sortParameters(false);
    c->setChannelCount(1);
    return c;
}

template <class T>
T* field(wxDialog* dialog, const char* name)
{
    // The cast gives null both for a missing window and for one of another class, so either fails
    // the check. A function that returns a value can't use ASSERT, so the null goes back to the
    // caller, who has to test it.
    auto* window = dynamic_cast<T*>(wxWindow::FindWindowByName(name, dialog));
    EXPECT_NE(window, nullptr) << name;
    return window;
}

/// Fills the dialog as a user would, after checking what it offers.
void fill(wxDialog* dialog, const char* name, const char* category, const char* author, const char* notes)
{
    // A missing field has already been reported by field(). The test here only keeps the run from
    // crashing, so the remaining fields are still filled.
    if (auto* f = field<wxTextCtrl>(dialog, JOXGUIDialogs::NameField))
        f->SetValue(wxString::FromUTF8(name));
    if (auto* f = field<wxComboBox>(dialog, JOXGUIDialogs::CategoryField))
        f->SetValue(wxString::FromUTF8(category));
    if (auto* f = field<wxTextCtrl>(dialog, JOXGUIDialogs::AuthorField))
        f->SetValue(wxString::FromUTF8(author));
    if (auto* f = field<wxTextCtrl>(dialog, JOXGUIDialogs::NotesField))
        f->SetValue(wxString::FromUTF8(notes));
}

TEST(PresetDialog, OkReturnsTheTextsAndOffersExistingCategories)
{
    auto c = container();
    PresetsManager presets("Crestor");
    // Saving first makes "Drums" an existing category. Without it the FindString() check on the
    // category box would have nothing to find.
    ASSERT_EQ(presets.savePreset("Kick", "Drums", *c), PresetsManager::Saved);

    std::shared_ptr<PresetSaveAsResult> result;
    // The lambda runs while the dialog is up, before it is answered with OK, so it can inspect the
    // proposed texts and then replace them. The result is assigned only once the dialog has
    // closed.
    wxTEST_DIALOG(result = JOXGUIDialogs::openPresetSaveAsDialog("Kick", "Drums", "Crestor", false, nullptr),
                  ExpectDialog<wxDialog>(wxID_OK, [](wxDialog* d) {
                      EXPECT_EQ(d->GetTitle(), "Save preset as");
                      auto* name = field<wxTextCtrl>(d, JOXGUIDialogs::NameField);
                      auto* category = field<wxComboBox>(d, JOXGUIDialogs::CategoryField);
                      // Inside a lambda ASSERT leaves only the lambda. The fill is then skipped,
                      // but the checks on the result below still run.
                      ASSERT_TRUE(name && category);
                      EXPECT_EQ(name->GetValue(), "Kick");
                      EXPECT_NE(category->FindString("Drums"), wxNOT_FOUND);
                      // The name differs from the proposed "Kick", so the result can't pass by
                      // echoing the arguments. The line break checks that the notes keep more than
                      // one line.
                      fill(d, "Kick 2", "Drums", "Ann", "first line\nsecond");
                  }));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->name, "Kick 2");
    EXPECT_EQ(result->category, "Drums");
    EXPECT_EQ(result->author, "Ann");
    EXPECT_EQ(result->notes, "first line\nsecond");
}

TEST(PresetDialog, CancelAndNoWindowApplicationGiveNothing)
{
    // Starts non-null, so the null check after the cancel proves that the call really returned an
    // empty pointer.
    std::shared_ptr<PresetSaveAsResult> result = std::make_shared<PresetSaveAsResult>();
    // With true as the fourth argument the dialog is titled "Preset info"; with false, as in the
    // test above, it is "Save preset as".
    wxTEST_DIALOG(result = JOXGUIDialogs::openPresetSaveAsDialog("A", "B", "Crestor", true, nullptr),
                  ExpectDialog<wxDialog>(wxID_CANCEL,
                                         [](wxDialog* d) { EXPECT_EQ(d->GetTitle(), "Preset info"); }));
    EXPECT_EQ(result, nullptr);
    // A null name gives no result. The call stands outside wxTEST_DIALOG, so nothing would answer
    // a dialog if one opened.
    EXPECT_EQ(JOXGUIDialogs::openPresetSaveAsDialog(nullptr, "B", "Crestor", false, nullptr), nullptr);

    // A host without a window application: cancelled at once, no dialog.
    wxAppConsole* app = wxApp::GetInstance();
    // Without an application object the call has to return on its own. The real instance is put
    // back directly afterwards, before anything else in the process needs it.
    wxApp::SetInstance(nullptr);
    result = JOXGUIDialogs::openPresetSaveAsDialog("A", "B", "Crestor", false, nullptr);
    wxApp::SetInstance(app);
    EXPECT_EQ(result, nullptr);
}

TEST(PresetDialog, ASaveAsCommandReachesItThroughTheSeam)
{
    // The installed function is shared state that outlives this test, so it is taken out again
    // after the command has run.
    setPresetSaveAsDialog(&JOXGUIDialogs::openPresetSaveAsDialog);
    auto c = container();
    PresetsManager presets("Crestor");
    ConnectPluginEntry entry;
    bool refreshAll = false;
    bool keepValue = false;
    std::map<std::uint32_t, std::string> names;
    // Command 1020 leads to the dialog. Its return value is dropped because the outcome is read
    // from the presets manager and the container instead.
    wxTEST_DIALOG((void)entry.processConfigurationChange(1020, 1.0, c.get(), &presets, nullptr, refreshAll,
                                                         keepValue, nullptr, names),
                  ExpectDialog<wxDialog>(wxID_OK, [](wxDialog* d) { fill(d, "Big.Room", "Verbs", "", ""); }));
    setPresetSaveAsDialog(nullptr);
    PresetInfo info;
    // The typed "Big.Room" is stored as "Big-Room": the dot is replaced before saving, and the
    // container's current preset name must show the replaced form too.
    EXPECT_TRUE(presets.getPresetInfo("Big-Room", "Verbs", info));
    std::string name, category;
    c->getCurrentPresetInfo(c->getCurrentConfig(), name, category);
    EXPECT_EQ(name, "Big-Room");
}

} // namespace

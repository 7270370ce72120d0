/*
 * Asks the user for a preset's name, category, author and notes in a modal window and hands the
 * answers back as one shared record. The entry point first checks that a window can be shown and
 * that its texts are present, then loads the categories of the given plug-in folder as suggestions
 * and runs the dialog. The fields are read only after OK, while the dialog still exists; every
 * other outcome gives an empty pointer.
 */
#include <jox_gui_elements/jox_gui_dialogs.h>

#include <plugin_presets/preset_save_as_result.h>
#include <plugin_presets/presets_cache.h>

#include <core/logger/log.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace JOX {
namespace {

wxString fromUtf8(const char* text) { return wxString::FromUTF8(text != nullptr ? text : ""); }

/// Name, category (free text or an existing folder), author and notes.
class PresetSaveAsDialog : public wxDialog {
public:
    // The info flag changes only the title; both variants show the same editable fields. The
    // controls are created as children of the dialog, which destroys them, so the raw pointers are
    // never deleted here.
    PresetSaveAsDialog(const char* name, const char* category, const std::vector<std::string>& categories, bool info)
        : wxDialog(nullptr, wxID_ANY, info ? "Preset info" : "Save preset as", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
    {
        wxArrayString choices;
        for (const auto& c : categories)
            choices.Add(wxString::FromUTF8(c));
        name_ = new wxTextCtrl(this, wxID_ANY, fromUtf8(name), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, JOXGUIDialogs::NameField);
        category_ = new wxComboBox(this, wxID_ANY, fromUtf8(category), wxDefaultPosition, wxDefaultSize, choices, 0,
                                   wxDefaultValidator, JOXGUIDialogs::CategoryField);
        author_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                 JOXGUIDialogs::AuthorField);
        notes_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 80), wxTE_MULTILINE,
                                wxDefaultValidator, JOXGUIDialogs::NotesField);

        auto* grid = new wxFlexGridSizer(2, 6, 8);
        grid->AddGrowableCol(1);
        // Rows count from zero, so 3 is Notes, the fourth row added below; reordering the row
        // calls means changing this index. Extra height then goes to the multi-line field.
        grid->AddGrowableRow(3);
        const auto row = [&](const char* label, wxWindow* field) {
            grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
            grid->Add(field, 1, wxEXPAND);
        };
        row("Name", name_);
        row("Category", category_);
        row("Author", author_);
        row("Notes", notes_);
        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(grid, 1, wxEXPAND | wxALL, 10);
        top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
        SetSizerAndFit(top);
        // Must follow SetSizerAndFit, which sets a minimum size of its own and would overwrite
        // this one.
        SetMinSize(wxSize(360, -1));
    }

    std::shared_ptr<PresetSaveAsResult> result() const
    {
        auto r = std::make_shared<PresetSaveAsResult>();
        r->name = name_->GetValue().utf8_string();
        r->category = category_->GetValue().utf8_string();
        r->author = author_->GetValue().utf8_string();
        r->notes = notes_->GetValue().utf8_string();
        return r;
    }

private:
    wxTextCtrl* name_;
    wxComboBox* category_;
    wxTextCtrl* author_;
    wxTextCtrl* notes_;
};

} // namespace

// An empty result does not tell a cancel from a refusal; only refusals are logged. Empty strings
// are accepted, null ones are not.
std::shared_ptr<PresetSaveAsResult> JOXGUIDialogs::openPresetSaveAsDialog(const char* name, const char* category,
                                                                         const char* pluginFolder, bool info,
                                                                         void* parent)
{
    (void)parent; // the plug-ins pass none; a foreign native parent is not adopted
    if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
        JOX_LOG(LogLevel::Warning, "Preset dialog cancelled: no window application is running.");
        return nullptr;
    }
    if (name == nullptr || category == nullptr || pluginFolder == nullptr) {
        JOX_LOG(LogLevel::Error, "Preset dialog cancelled: missing text.");
        return nullptr;
    }
    // Built and reloaded on each call, before the categories are read from it.
    PresetsCache library(pluginFolder);
    library.reload();
    PresetSaveAsDialog dialog(name, category, library.getCategories(), info);
    if (dialog.ShowModal() != wxID_OK)
        return nullptr;
    return dialog.result();
}

} // namespace JOX

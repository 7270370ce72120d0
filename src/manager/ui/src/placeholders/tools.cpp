/*
 * Builds a small dialog that shows a tool's name with a not-built-yet message and an OK button,
 * and journals its creation.
 */
#include "placeholder_journal_p.h"

#include "tools_p.h"

#include <manager_ui/jox_colours.h>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>


namespace JOX {

PlaceholderDialog::PlaceholderDialog(wxWindow* parent, const std::string& name)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(name), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog")
{
    SetBackgroundColour(JOXColours::panelBackground());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(name + ": not built yet."));
    text->SetForegroundColour(JOXColours::textPrimary());
    sizer->Add(text, 0, wxALL, FromDIP(24));
    sizer->Add(CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_RIGHT, FromDIP(12));
    // Shrinks the dialog to fit its content, so it has to follow the adding of both rows.
    SetSizerAndFit(sizer);
    Placeholders::record("Dialog " + name);
}

} // namespace JOX

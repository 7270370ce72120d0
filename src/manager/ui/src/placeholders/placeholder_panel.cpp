/*
 * Builds a simple page with a title, a fixed remark and a line that note() rewrites with the
 * latest request, next to sending that request to the journal.
 */
#include "placeholder_panel_p.h"

#include "placeholder_journal_p.h"

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/jox_colours.h>

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace JOX::Placeholders {

PlaceholderPanel::PlaceholderPanel(wxWindow* parent, int id, const std::string& name, int backId)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    SetBackgroundColour(JOXColours::background());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(name));
    title->SetForegroundColour(JOXColours::textPrimary());
    title->SetFont(title->GetFont().Scaled(1.6f).Bold());
    auto* note = new wxStaticText(this, wxID_ANY, "Not built yet: this page shows what the program asked of it.");
    note->SetForegroundColour(JOXColours::textMuted());
    last_ = new wxStaticText(this, wxID_ANY, "");
    last_->SetForegroundColour(JOXColours::accentCyan());
    sizer->Add(title, 0, wxALL, FromDIP(24));
    sizer->Add(note, 0, wxLEFT | wxRIGHT, FromDIP(24));
    sizer->Add(last_, 0, wxALL, FromDIP(24));
    // An id of 0 means that the page has no way back, so no button is made.
    if (backId != 0) {
        auto* back = new JOXCustomMenuNavigationButton(this, backId, "BACK");
        sizer->Add(back, 0, wxLEFT, FromDIP(24));
    }
    SetSizer(sizer);
}

// The observer hears of the call before the label changes. record() may run on any thread, but
// this method sets a control's text and so belongs on the UI thread.
void PlaceholderPanel::note(const std::string& call)
{
    record(call);
    last_->SetLabel(wxString::FromUTF8("Last request: " + call));
}

} // namespace JOX::Placeholders

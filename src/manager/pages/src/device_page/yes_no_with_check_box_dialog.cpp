/*
 * Fills a dialog with a question, a check box and two buttons, and ends it with the id of the
 * pressed button. The check box state stays in the control, so the creator reads it while the
 * dialog object still exists.
 */
#include "yes_no_with_check_box_dialog_p.h"

#include <manager_ui/dialog_chrome.h>

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/jox_colours.h>

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace JOX {

// Call it once per dialog: a second call would add another set of controls and handlers.
void YesNoWithCheckBoxDialog::createContent(const wxString& message, const wxString& checkBoxLabel, bool checked)
{
    SetSize(FromDIP(baseSize));
    SetBackgroundColour(JOXColours::background());
    SetForegroundColour(JOXColours::textPrimary());
    const int side = FromDIP(15);

    auto* text = new wxStaticText(this, wxID_ANY, message, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    text->SetBackgroundColour(JOXColours::background());
    text->SetForegroundColour(JOXColours::textPrimary());
    // Wrapping needs the final width, so SetSize has to run earlier. At 100 % scaling the base
    // width of 360 less two margins of 15 leaves at most 330 pixels for a line.
    text->Wrap(GetClientSize().x - 2 * side);
    checkBox = new JOXCustomCheckBox(this, wxID_ANY, checkBoxLabel);
    checkBox->SetValue(checked);
    checkBox->SetForegroundColour(JOXColours::textPrimary());
    // The caption is a separate control that may be absent, so it gets its colour on its own.
    if (checkBox->label() != nullptr)
        checkBox->label()->SetForegroundColour(JOXColours::textPrimary());

    auto* strip = new GradientStrip(this, JOXColours::background(), 12);
    strip->SetMinSize(wxSize(GetClientSize().x, FromDIP(12)));

    auto* bar = new ButtonBar(this);
    auto* barSizer = new wxBoxSizer(wxHORIZONTAL);
    cancelButton = makeBarButton(bar, wxID_CANCEL, "CANCEL", 8);
    startButton = makeBarButton(bar, wxID_OK, "START", 8);
    barSizer->Add(cancelButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(16));
    barSizer->AddStretchSpacer();
    barSizer->Add(startButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(16));
    bar->SetSizer(barSizer);
    // Each handler captures its own id. EndModal is valid only while the dialog is modal;
    // otherwise just the return code is stored and the window stays open.
    for (int id : {wxID_OK, wxID_CANCEL})
        Bind(
            wxEVT_BUTTON,
            [this, id](wxCommandEvent&) {
                if (IsModal())
                    EndModal(id);
                else
                    SetReturnCode(id);
            },
            id);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(FromDIP(10));
    sizer->Add(text, 1, wxLEFT | wxRIGHT | wxALIGN_CENTER_HORIZONTAL, side);
    sizer->AddSpacer(FromDIP(10));
    sizer->Add(checkBox, 1, wxLEFT | wxRIGHT | wxALIGN_CENTER_HORIZONTAL, side);
    sizer->Add(strip, 0, wxEXPAND);
    sizer->Add(bar, 0, wxEXPAND);
    SetSizer(sizer);
    Layout();
    CentreOnParent(wxBOTH);
}

} // namespace JOX

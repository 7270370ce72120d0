/*
 * Offers two support methods as clickable cards and records which one was taken. The constructor
 * stacks a header, the card row and a BACK bar. A press on a card becomes a button event with that
 * card's id, so cards and BACK both arrive through the event table. The handlers then finish in
 * endWith, with wxID_OK for a choice and wxID_CANCEL for BACK, and selection_ tells the two
 * choices apart.
 */
#include <manager_pages/diagnostics_selection_dialog.h>

#include <manager_ui/dialog_chrome.h>

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/controls/jox_toggle_switch.h>
#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace JOX {

// The two choice ids belong to no real button: makeCard sends them as synthetic button events. An
// id changed in cardTexts must be changed here too, or the card stops responding.
wxBEGIN_EVENT_TABLE(DiagnosticsSelectionDialog, wxDialog)
    EVT_BUTTON(Ids::SupportSendData, DiagnosticsSelectionDialog::onChoice)
    EVT_BUTTON(Ids::SupportReproduce, DiagnosticsSelectionDialog::onChoice)
    EVT_BUTTON(Ids::SupportBack, DiagnosticsSelectionDialog::onBack)
wxEND_EVENT_TABLE()

namespace {

struct CardText {
    int id;
    // A function rather than a colour, so the colour is fetched when the card is built and not
    // during static initialisation.
    wxColour (*accent)();
    wxUniChar icon;
    const char* title;
    const char* description;
    const char* link;
};

// The position in this table is the card index: 0 is the left card, 1 the right one. The doubled
// ampersand shows as a single one, because a static text takes a lone ampersand as a mnemonic
// mark. The arrows are outside ASCII, which is why the link texts are converted with FromUTF8.
const CardText cardTexts[2] = {
    {Ids::SupportSendData, &JOXColours::accentOrange, 0xEF3E, "SEND DATA",
     "Collect logs after an incident\nfor rapid processing.", "Initialize Collection  \u2192"},
    {Ids::SupportReproduce, &JOXColours::accentCyan, 0xF771, "REPRODUCE && SEND",
     "Step-by-step guide to reproduce\na problem and capture telemetry.", "Launch Tutorial  \u2192"},
};

wxStaticText* label(wxWindow* parent, const wxString& text, const wxFont& font, const wxColour& colour)
{
    auto* item = new wxStaticText(parent, wxID_ANY, text);
    item->SetFont(font);
    item->SetForegroundColour(colour);
    return item;
}

} // namespace

DiagnosticsSelectionDialog::DiagnosticsSelectionDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "_SUPPORT", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog")
{
    SetSize(FromDIP(wxSize(580, 560)));
    SetBackgroundColour(JOXColours::background());
    auto* main = new wxBoxSizer(wxVERTICAL);

    auto* header = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                               "panel");
    header->SetBackgroundColour(JOXColours::background());
    auto* headerSizer = new wxBoxSizer(wxVERTICAL);
    headerSizer->AddSpacer(FromDIP(28));
    auto* icon = label(header, wxString(wxUniChar(0xE887)),
                       JOXHelper::makeFont(48, JOXHelper::FACE_MATERIAL_SYMBOLS, 400), JOXColours::accentOrange());
    headerSizer->Add(icon, 0, wxALIGN_CENTER_HORIZONTAL);
    headerSizer->AddSpacer(FromDIP(12));
    headerSizer->Add(label(header, "SYSTEM SUPPORT", JOXHelper::makeFont(20, JOXHelper::FACE_SPACE_GROTESK, 700),
                           JOXColours::textPrimary()),
                     0, wxALIGN_CENTER_HORIZONTAL);
    headerSizer->Add(label(header, "Select a diagnostic method to assist with troubleshooting.",
                           JOXHelper::makeFont(10, JOXHelper::FACE_MANROPE, 400), JOXColours::textSecondary()),
                     0, wxALIGN_CENTER_HORIZONTAL | wxTOP, FromDIP(6));
    header->SetSizer(headerSizer);
    main->Add(header, 0, wxEXPAND);
    main->AddSpacer(FromDIP(20));

    auto* cardRow = new wxBoxSizer(wxHORIZONTAL);
    // Both cards have proportion 1 and share the width; the gap of 10 DIP between them belongs to
    // the left card.
    cardRow->Add(makeCard(0), 1, wxEXPAND | wxRIGHT, FromDIP(10));
    cardRow->Add(makeCard(1), 1, wxEXPAND);
    main->Add(cardRow, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(24));

    main->Add(new GradientStrip(this, JOXColours::background()), 0, wxEXPAND);
    auto* bar = new ButtonBar(this);
    backButton_ = makeBarButton(bar, Ids::SupportBack, "BACK", 8);
    backButton_->setIconGlyph(0xE5C4, JOXHelper::makeFont(12, JOXHelper::FACE_MATERIAL_SYMBOLS, 400));
    // The width is measured after the glyph is set, and the height is fixed at 36 DIP.
    backButton_->SetMinSize(wxSize(backButton_->GetBestSize().x, FromDIP(36)));
    auto* barSizer = new wxBoxSizer(wxHORIZONTAL);
    barSizer->Add(backButton_, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, FromDIP(16));
    barSizer->AddStretchSpacer(1);
    bar->SetSizer(barSizer);
    main->Add(bar, 0, wxEXPAND);

    SetSizer(main);
    Layout();
    Centre(wxBOTH);
}

// Builds one card from its cardTexts entry and stores the card, its press targets and its accent
// bar under the same index. The index must be 0 or 1, as it is used unchecked to read the table.
JOXCardPanel* DiagnosticsSelectionDialog::makeCard(int index)
{
    const CardText& text = cardTexts[index];
    const wxColour accent = text.accent();
    auto* card = new JOXCardPanel(this, wxID_ANY, accent, 2, 6);
    auto* content = new wxBoxSizer(wxVERTICAL);

    auto* bar = new wxPanel(card, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(40, 3)), wxBORDER_NONE, "panel");
    bar->SetBackgroundColour(accent);
    bar->SetMinSize(FromDIP(wxSize(40, 3)));
    content->Add(bar, 0, wxBOTTOM, FromDIP(12));
    auto* icon = label(card, wxString(text.icon), JOXHelper::makeFont(22, JOXHelper::FACE_MATERIAL_SYMBOLS, 400),
                       accent);
    content->Add(icon, 0, wxBOTTOM, FromDIP(8));
    auto* title = label(card, text.title, JOXHelper::makeFont(14, JOXHelper::FACE_SPACE_GROTESK, 700),
                        JOXColours::textPrimary());
    content->Add(title, 0, wxBOTTOM, FromDIP(6));
    auto* description = label(card, wxString::FromUTF8(text.description),
                              JOXHelper::makeFont(9, JOXHelper::FACE_MANROPE, 400), JOXColours::textSecondary());
    // The description takes the spare height, which pushes the link to the bottom of the card even
    // when the texts differ in length.
    content->Add(description, 1, wxBOTTOM, FromDIP(12));
    auto* link = new wxStaticText(card, text.id, wxString::FromUTF8(text.link));
    link->SetFont(JOXHelper::makeFont(8, JOXHelper::FACE_INTER, 700));
    link->SetForegroundColour(accent);
    content->Add(link, 0);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxEXPAND | wxALL, FromDIP(20));
    card->SetSizer(outer);

    const int id = text.id;
    // The lambda outlives this call, so it captures the id by value. Sending the event through
    // GetEventHandler lets handlers pushed onto the window see it before the event table does.
    auto forward = [this, id](wxMouseEvent&) {
        wxCommandEvent choice(wxEVT_BUTTON, id);
        choice.SetEventObject(this);
        GetEventHandler()->ProcessEvent(choice);
    };
    // Mouse events do not travel up to the parent window, so a press on a text would never reach
    // the card. The card and its texts therefore each get the handler and the hand cursor.
    std::vector<wxWindow*> targets{card, icon, title, description, link};
    for (wxWindow* target : targets) {
        target->SetCursor(wxCursor(wxCURSOR_HAND));
        target->Bind(wxEVT_LEFT_DOWN, forward);
    }
    card->setHoverFillColour(JOXColours::cardBackground());
    card->setHoverBorderColour(accent);
    card->trackHoverOnChildren();

    cards_[static_cast<std::size_t>(index)] = card;
    // The list is moved only after the loop above has finished with it.
    pressTargets_[static_cast<std::size_t>(index)] = std::move(targets);
    accentBars_[static_cast<std::size_t>(index)] = bar;
    return card;
}

// Only SupportReproduce writes selection_; SupportSendData leaves it as it was. Both end with
// wxID_OK, so the caller needs selection_ as well as the return code.
void DiagnosticsSelectionDialog::onChoice(wxCommandEvent& event)
{
    if (event.GetId() == Ids::SupportReproduce)
        selection_ = 1;
    endWith(wxID_OK);
}

void DiagnosticsSelectionDialog::onBack(wxCommandEvent&)
{
    endWith(wxID_CANCEL);
}

// EndModal may be called only on a modal dialog. Shown modelessly, the dialog stores the same
// result as its return code and hides, but is not destroyed, so its owner can still read the
// choice.
void DiagnosticsSelectionDialog::endWith(int result)
{
    if (IsModal())
        EndModal(result);
    else {
        SetReturnCode(result);
        Hide();
    }
}

} // namespace JOX

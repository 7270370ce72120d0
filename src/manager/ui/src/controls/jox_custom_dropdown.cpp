/*
 * Implements two flat controls with rounded corners that wrap native ones. The dropdown keeps its
 * items and selection in a hidden wxChoice, paints its own face and shows the items in a popup
 * list, whose pick goes back to the wxChoice and out as wxEVT_CHOICE. The text field paints a
 * rounded background around either a borderless wxTextCtrl or, when not editable, a static text;
 * the methods branch on which of the two exists. Events leave both controls under their own id, so
 * owners need not know the inner windows.
 */
#include <manager_ui/controls/jox_custom_dropdown.h>

#include "text_fit_p.h"

#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>

#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/listbox.h>
#include <wx/popupwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

namespace JOX {
namespace {

const wxColour enabledText{180, 190, 205};
const wxColour disabledText{100, 108, 120};

} // namespace

// The style argument is ignored, and the validator goes to the hidden wxChoice rather than to this
// control.
JOXCustomDropdown::JOXCustomDropdown(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, int n,
                                     const wxString choices[], long, const wxValidator& validator)
    : wxControl(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator, "control")
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    choice_ = new wxChoice(this, wxID_ANY, wxPoint(0, 0), wxDefaultSize, n, choices, 0, validator, "choice");
    choice_->SetSelection(0);
    choice_->SetBackgroundColour(JOXColours::controlBackground());
    choice_->SetForegroundColour(enabledText);
    // The choice holds the items and the selection only; the list is ours.
    choice_->Hide();
    SetMinSize(FromDIP(wxSize(80, 28)));
    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_PAINT, &JOXCustomDropdown::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { openList(); });
}

int JOXCustomDropdown::GetSelection() const
{
    return choice_->GetSelection();
}

// Sends no event; a pick from the list does.
void JOXCustomDropdown::SetSelection(int n)
{
    choice_->SetSelection(n);
    Refresh();
}

bool JOXCustomDropdown::Enable(bool enable)
{
    // This flag decides whether the list opens and which text colour is painted.
    enabled_ = enable;
    choice_->Enable(enable);
    SetCursor(enable ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
    Refresh();
    return wxControl::Enable(enable);
}

// Measures in the same font that onPaint draws with; a different one would shorten the text at the
// wrong place. Without a selection the text is empty.
wxString JOXCustomDropdown::displayText(int available) const
{
    const int selection = choice_->GetSelection();
    const wxString text = selection >= 0 ? choice_->GetString(static_cast<unsigned>(selection)) : wxString();
    wxClientDC dc(const_cast<JOXCustomDropdown*>(this));
    dc.SetFont(JOXHelper::makeFont(10, preferredFaceName(), 400));
    return ellipsizeToWidth(text, available, [&dc](const wxString& s) { return dc.GetTextExtent(s).x; });
}

// Measures the items in the font of the painted face and passes the control's own width along with
// them.
int JOXCustomDropdown::listWidth() const
{
    wxClientDC dc(const_cast<JOXCustomDropdown*>(this));
    dc.SetFont(JOXHelper::makeFont(10, preferredFaceName(), 400));
    std::vector<wxString> items;
    for (unsigned i = 0; i < choice_->GetCount(); ++i)
        items.push_back(choice_->GetString(i));
    return dropdownListWidth(items, GetClientSize().x, FromDIP(32),
                             [&dc](const wxString& s) { return dc.GetTextExtent(s).x; });
}

// Builds the popup at the first opening and reuses it later. False means the control is disabled.
bool JOXCustomDropdown::openList()
{
    if (!enabled_)
        return false;
    if (popup_ == nullptr) {
        popup_ = new wxPopupTransientWindow(this, wxBORDER_SIMPLE);
        list_ = new wxListBox(popup_, wxID_ANY);
        list_->SetBackgroundColour(JOXColours::controlBackground());
        list_->SetForegroundColour(enabledText);
        list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { pick(event.GetInt()); });
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(list_, 1, wxEXPAND);
        popup_->SetSizer(sizer);
    }
    // Refilled at each opening, because the wxChoice holds the valid items and selection and may
    // have changed since.
    list_->Clear();
    for (unsigned i = 0; i < choice_->GetCount(); ++i)
        list_->Append(choice_->GetString(i));
    if (choice_->GetSelection() >= 0)
        list_->SetSelection(choice_->GetSelection());
    // Between 1 and 10 rows: no items still give one row, and 25 items give 10, which is 244
    // pixels high at 100 % scale.
    const int rows = std::max(1, std::min(static_cast<int>(choice_->GetCount()), 10));
    popup_->SetSize(listWidth(), FromDIP(24) * rows + FromDIP(4));
    popup_->Layout();
    // The zero width keeps the popup at the control's left edge; the height lets it open below the
    // control, or above when there is no room.
    popup_->Position(ClientToScreen(wxPoint(0, 0)), wxSize(0, GetClientSize().y));
    popup_->Popup(list_);
    return true;
}

// Closes the list, stores the choice and reports it. Picking the row that is already selected
// sends the event as well.
void JOXCustomDropdown::pick(int index)
{
    // Closed before the event goes out, so the list is not left open while a handler runs.
    if (popup_ != nullptr && popup_->IsShown())
        popup_->Dismiss();
    // Also turns away wxNOT_FOUND (-1).
    if (index < 0 || index >= static_cast<int>(choice_->GetCount()))
        return;
    choice_->SetSelection(index);
    Refresh();
    wxCommandEvent event(wxEVT_CHOICE, GetId());
    event.SetEventObject(this);
    event.SetInt(index);
    event.SetString(choice_->GetString(static_cast<unsigned>(index)));
    ProcessWindowEvent(event);
}

void JOXCustomDropdown::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    // The parent's colour fills the corners that the rounded rectangle leaves free.
    dc.SetBackground(wxBrush(GetParent() != nullptr ? GetParent()->GetBackgroundColour() : JOXColours::background()));
    dc.Clear();
    const wxColour text = enabled_ ? enabledText : disabledText;
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc) {
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(JOXColours::controlBackground()));
        gc->DrawRoundedRectangle(0, 0, size.x, size.y, 4.0);
        const double aw = FromDIP(8), ah = FromDIP(4);
        // The arrow's centre: at 100 % scale and 200 pixels width it is 200 - 10 - 4 - 4 = 182, so
        // the arrow spans 178 to 186.
        const double cx = size.x - FromDIP(10) - aw / 2 - FromDIP(4);
        const double y = (size.y - ah) / 2;
        gc->SetPen(wxPen(text, 1));
        wxGraphicsPath arrow = gc->CreatePath();
        arrow.MoveToPoint(cx - aw / 2, y);
        arrow.AddLineToPoint(cx, y + ah);
        arrow.AddLineToPoint(cx + aw / 2, y);
        gc->StrokePath(arrow);
    }
    const int left = FromDIP(10);
    // Leaves room for the arrow: a width of 200 gives 200 - 20 - 24 = 156 pixels, so the text ends
    // at 166 at the latest, before the arrow's left end at 178.
    const wxString shown = displayText(size.x - 2 * left - FromDIP(24));
    dc.SetFont(JOXHelper::makeFont(10, preferredFaceName(), 400));
    dc.SetTextForeground(text);
    dc.SetBackgroundMode(wxTRANSPARENT);
    dc.DrawText(shown, left, (size.y - dc.GetTextExtent(shown).y) / 2);
}

// Creates exactly one inner control, chosen by `editable`. Style and validator apply to the
// wxTextCtrl; the static text takes neither.
JOXCustomTextCtrl::JOXCustomTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, bool editable,
                                     const wxPoint& pos, const wxSize& size, long style, const wxValidator& validator)
    : wxPanel(parent, id, pos, size, wxBORDER_NONE | wxTAB_TRAVERSAL, "panel"),
      fill_(JOXColours::controlBackground()), defaultFill_(JOXColours::controlBackground()), editable_(editable),
      fieldHeight_(FromDIP(28))
{
    SetBackgroundColour(parent != nullptr ? parent->GetBackgroundColour() : JOXColours::background());
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(wxBrush(GetParent() != nullptr ? GetParent()->GetBackgroundColour() : JOXColours::background()));
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (!gc)
            return;
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(fill_));
        const wxSize s = GetClientSize();
        gc->DrawRoundedRectangle(0, 0, s.x, s.y, 4.0);
    });
    const wxFont font = JOXHelper::makeFont(10, preferredFaceName(), 400);
    if (editable) {
        // Without wxTE_PROCESS_ENTER the inner control would not send wxEVT_TEXT_ENTER.
        edit_ = new wxTextCtrl(this, wxID_ANY, value, wxDefaultPosition, wxDefaultSize, style | wxBORDER_NONE | wxTE_PROCESS_ENTER,
                               validator, "text");
        edit_->SetFont(font);
        edit_->SetBackgroundColour(fill_);
        // Sends the inner event again as this control's own. The inner one is not skipped, so it
        // stops here and parents receive a single event.
        auto resend = [this](wxCommandEvent& inner) {
            wxCommandEvent outer(inner.GetEventType(), GetId());
            outer.SetEventObject(this);
            outer.SetString(inner.GetString());
            ProcessWindowEvent(outer);
        };
        edit_->Bind(wxEVT_TEXT, resend);
        edit_->Bind(wxEVT_TEXT_ENTER, resend);
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            event.Skip();
            applyInnerLayout();
        });
        // The inner control is just one text line high, so clicks above or below it land on the
        // panel and are turned into focus for the text.
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            if (IsEnabled()) {
                unlockEditing();
                edit_->SetFocus();
            }
            event.Skip();
        });
        // Equal minimum and maximum fix the height; a sizer can stretch the width alone.
        SetMinSize(wxSize(-1, fieldHeight_));
        SetMaxSize(wxSize(-1, fieldHeight_));
        applyInnerLayout();
        // Repeated from the event loop, when the surrounding layout may have given the panel
        // another size.
        CallAfter([this] { applyInnerLayout(); });
    } else {
        label_ = new wxStaticText(this, wxID_ANY, value, wxDefaultPosition, wxDefaultSize, 0, "staticText");
        label_->SetFont(font);
        label_->SetForegroundColour(enabledText);
        label_->SetBackgroundColour(fill_);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(label_, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, FromDIP(10));
        SetSizer(sizer);
        SetMinSize(wxSize(-1, fieldHeight_));
        SetMaxSize(wxSize(-1, fieldHeight_));
    }
}

wxSize JOXCustomTextCtrl::DoGetBestSize() const
{
    // The width of -1 leaves that side unspecified.
    return {-1, fieldHeight_ > 0 ? fieldHeight_ : FromDIP(28)};
}

// Brings colours, margins, size and position of the inner text control in line with the current
// state. It can be repeated at will, and the changes of size, colour, font and enabling all end
// here. Does nothing for a static text.
void JOXCustomTextCtrl::applyInnerLayout()
{
    if (edit_ == nullptr)
        return;
    edit_->SetMargins(FromDIP(10), FromDIP(10));
    edit_->SetBackgroundColour(fill_);
    edit_->SetForegroundColour(IsEnabled() ? enabledText : disabledText);
    const int box = fieldHeight_ > 0 ? fieldHeight_ : FromDIP(28);
    wxClientDC dc(edit_);
    dc.SetFont(edit_->GetFont());
    // "Ag" has both an ascender and a descender, so it gives the full line height, capped at the
    // height of the field.
    const int lineHeight = std::min(dc.GetTextExtent("Ag").y, box);
    edit_->SetMinSize(wxSize(-1, lineHeight));
    edit_->SetMaxSize(wxSize(-1, lineHeight));
    const wxSize client = GetClientSize();
    if (client.x < 1 || client.y < 1)
        return;
    edit_->SetSize(client.x, lineHeight);
    // Centres the line: 28 pixels of field and a line of 18 put it at 5. A line taller than the
    // client area starts at 0.
    edit_->Move(0, std::max((client.y - lineHeight) / 2, 0));
    edit_->Refresh();
}

wxString JOXCustomTextCtrl::GetValue() const
{
    if (edit_ != nullptr)
        return edit_->GetValue();
    return label_ != nullptr ? label_->GetLabel() : wxString();
}

// Sends no wxEVT_TEXT, unlike SetLabel.
void JOXCustomTextCtrl::ChangeValue(const wxString& text)
{
    if (edit_ != nullptr)
        edit_->ChangeValue(text);
    else if (label_ != nullptr)
        label_->SetLabel(text);
}

void JOXCustomTextCtrl::SetLabel(const wxString& text)
{
    // SetValue sends wxEVT_TEXT, which this control passes on, so handlers run as if the user had
    // typed.
    if (edit_ != nullptr)
        edit_->SetValue(text);
    else if (label_ != nullptr)
        label_->SetLabel(text);
}

void JOXCustomTextCtrl::SetMaxLength(unsigned long length)
{
    if (edit_ != nullptr)
        edit_->SetMaxLength(length);
}

void JOXCustomTextCtrl::setHighlightColour(const wxColour& colour)
{
    // The panel's paint handler and the inner text control both use this colour, hence the layout
    // call and the repaint.
    fill_ = colour;
    applyInnerLayout();
    Refresh();
}

void JOXCustomTextCtrl::resetHighlightColour()
{
    setHighlightColour(defaultFill_);
}

// The field stays 28 DIP high whatever the font; the height is computed anew for the current
// scale.
void JOXCustomTextCtrl::setTextFont(const wxFont& font)
{
    fieldHeight_ = FromDIP(28);
    SetMinSize(wxSize(-1, fieldHeight_));
    SetMaxSize(wxSize(-1, fieldHeight_));
    if (edit_ != nullptr) {
        edit_->SetFont(font);
        applyInnerLayout();
    } else if (label_ != nullptr) {
        label_->SetFont(font);
        Layout();
        Refresh();
    }
}

void JOXCustomTextCtrl::unlockEditing()
{
    // Unlocks only an editable field that is enabled; otherwise this makes the text read-only.
    if (edit_ != nullptr)
        edit_->SetEditable(editable_ && IsEnabled());
}

bool JOXCustomTextCtrl::Enable(bool enable)
{
    // Comes first, because IsEnabled below must already report the new state.
    const bool result = wxPanel::Enable(enable);
    if (edit_ != nullptr) {
        // The inner control stays enabled and becomes read-only instead; applyInnerLayout then
        // gives it the disabled text colour.
        edit_->Enable(true);
        edit_->SetEditable(editable_ && IsEnabled());
        applyInnerLayout();
    }
    return result;
}

void JOXCustomTextCtrl::moveFocusTo(wxWindow* target)
{
    if (target == nullptr)
        return;
    target->SetFocus();
}

} // namespace JOX

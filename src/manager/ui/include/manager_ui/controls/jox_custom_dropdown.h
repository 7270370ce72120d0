#pragma once

#include <wx/control.h>
#include <wx/panel.h>
#include <wx/validate.h>

class wxChoice;
class wxListBox;
class wxStaticText;
class wxTextCtrl;
class wxPopupTransientWindow;

namespace JOX {

/// A drop-down list whose closed state is painted by the program. A hidden
/// wxChoice holds the items and the selection; GTK cannot drop down a
/// hidden choice, so the list opens in a transient popup right below the
/// control, at least as wide as the longest item. Sends wxEVT_CHOICE with
/// its own id (integer: index, string: item) when the user picks an item.
/// UI thread only.
class JOXCustomDropdown : public wxControl {
public:
    JOXCustomDropdown(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, int n,
                      const wxString choices[], long style = 0, const wxValidator& validator = wxDefaultValidator);

    int GetSelection() const;
    /// Selects without an event.
    void SetSelection(int n);
    bool Enable(bool enable = true) override;
    bool isEnabledFlag() const { return enabled_; }

    wxChoice* choice() const { return choice_; }
    /// The text shown in the closed box for an available width.
    wxString displayText(int available) const;
    /// Opens the list (what a click does); false when disabled.
    bool openList();
    wxPopupTransientWindow* popup() const { return popup_; }
    /// The list width: the client width or each item's width + 32 DIP.
    int listWidth() const;
    /// What picking item `index` of the open list does.
    void pick(int index);

protected:
    wxSize DoGetBestSize() const override { return FromDIP(wxSize(150, 28)); }

private:
    void onPaint(wxPaintEvent& event);

    wxChoice* choice_ = nullptr;
    wxPopupTransientWindow* popup_ = nullptr;
    wxListBox* list_ = nullptr;
    bool enabled_ = true;
};

/// A rounded text field around an inner edit field (editable mode) or a
/// static text (read-only mode); its box can be tinted. Re-sends the edit
/// field's wxEVT_TEXT and wxEVT_TEXT_ENTER with its own id. UI thread only.
class JOXCustomTextCtrl : public wxPanel {
public:
    JOXCustomTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, bool editable,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                      const wxValidator& validator = wxDefaultValidator);

    wxString GetValue() const;
    /// Sets the text without an event.
    void ChangeValue(const wxString& text);
    /// Sets the text with a text event (editable mode).
    void SetLabel(const wxString& text) override;
    void SetMaxLength(unsigned long length);
    void setHighlightColour(const wxColour& colour);
    void resetHighlightColour();
    void setTextFont(const wxFont& font);
    void unlockEditing();
    bool Enable(bool enable = true) override;
    /// Moves the keyboard focus to `target`, so that no field keeps a caret.
    static void moveFocusTo(wxWindow* target);

    wxColour fillColour() const { return fill_; }
    wxTextCtrl* editField() const { return edit_; }
    wxStaticText* staticLabel() const { return label_; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void applyInnerLayout();

    wxTextCtrl* edit_ = nullptr;
    wxStaticText* label_ = nullptr;
    wxColour fill_;
    wxColour defaultFill_;
    bool editable_;
    int fieldHeight_;
};

} // namespace JOX

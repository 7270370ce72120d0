#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

class wxStaticText;

namespace JOX {

/// A check box drawn from images, with an optional label. Sends
/// wxEVT_CHECKBOX (integer 0; read the state with GetValue) when the user
/// toggles it. UI thread only.
class JOXCustomCheckBox : public wxPanel {
public:
    JOXCustomCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = 0);

    bool GetValue() const { return checked_; }
    /// Sets the state without an event.
    void SetValue(bool value);
    /// The control's own enabled flag; the panel and the label stay enabled.
    bool Enable(bool enable = true) override;
    bool isEnabledFlag() const { return enabled_; }

    wxPanel* box() const { return box_; }
    wxStaticText* label() const { return label_; }

    /// The image of a state: 13 x 13 pixels at scale 1, 26 x 26 at scale 2,
    /// with alpha ("checkbox_on_x1", "checkbox_off_blocked_x2", ...).
    static wxBitmap stateImage(bool checked, bool enabled, int scale);

private:
    void onBoxPaint(wxPaintEvent& event);
    void onClick(wxMouseEvent& event);

    bool checked_ = false;
    bool enabled_ = true;
    wxPanel* box_ = nullptr;
    wxStaticText* label_ = nullptr;
};

} // namespace JOX

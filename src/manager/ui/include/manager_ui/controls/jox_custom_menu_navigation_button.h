#pragma once

#include <wx/control.h>
#include <wx/font.h>

#include <functional>

namespace JOX {

/// The flat rounded button of menus, dialogs and page navigation, with an
/// optional icon glyph. Sends wxEVT_BUTTON with its id after a completed
/// click (press and release inside), after calling its click callback. UI
/// thread only.
class JOXCustomMenuNavigationButton : public wxControl {
public:
    JOXCustomMenuNavigationButton(wxWindow* parent, wxWindowID id, const wxString& label);

    void setButtonColours(const wxColour& normal, const wxColour& hover, const wxColour& disabled, int cornerRadius);
    void setLabelText(const wxString& text);
    void setLabelColour(const wxColour& colour);
    void setLabelFont(const wxFont& font);
    void setIconGlyph(wxUniChar codePoint, const wxFont& iconFont);
    void setShowDisabledState(bool show) { showDisabledState_ = show; }
    void setOnClick(std::function<void()> callback) { onClick_ = std::move(callback); }
    bool Enable(bool enable = true) override;

    wxString labelText() const { return label_; }
    wxColour currentFill() const;
    bool isHovered() const { return hovered_; }
    bool isPressed() const { return pressed_; }

    /// The label's lines at the current width (no icon glyph).
    std::vector<wxString> labelLines() const;

protected:
    wxSize DoGetBestSize() const override;
    virtual void onPaint(wxPaintEvent& event);
    virtual void onMouseEnter(wxMouseEvent& event);
    virtual void onMouseLeave(wxMouseEvent& event);
    virtual void onLeftDown(wxMouseEvent& event);
    virtual void onLeftUp(wxMouseEvent& event);

private:
    void updateSize();

    wxString label_;
    wxFont labelFont_;
    wxColour labelColour_{215, 215, 215};
    wxString iconGlyph_;
    wxFont iconFont_;
    wxColour normal_{43, 53, 68};
    wxColour hover_{53, 63, 78};
    wxColour disabled_{30, 38, 50};
    int cornerRadius_ = 4;
    bool showDisabledState_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    std::function<void()> onClick_;
};

} // namespace JOX

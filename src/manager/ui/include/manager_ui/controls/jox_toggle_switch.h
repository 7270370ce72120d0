#pragma once

#include <wx/bmpbndl.h>
#include <wx/control.h>
#include <wx/panel.h>
#include <wx/statbmp.h>

class wxGraphicsContext;

namespace JOX {

/// A pill-shaped on/off switch. Sends wxEVT_CHOICE (integer: the new
/// value) when the user flips it. UI thread only.
class JOXToggleSwitch : public wxControl {
public:
    JOXToggleSwitch(wxWindow* parent, wxWindowID id, int onValue, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);
    int GetValue() const { return value_; }
    /// Any non-zero value is 1; no event.
    void SetValue(int value);
    bool Enable(bool enable = true) override;
    bool isEnabledFlag() const { return enabled_; }
    /// Draws the switch (without its background) for a client size.
    void draw(wxGraphicsContext& gc, const wxSize& client) const;

protected:
    wxSize DoGetBestSize() const override { return FromDIP(wxSize(48, 24)); }

private:
    int value_ = 0;
    int onValue_;
    bool enabled_ = true;
};

/// A rounded card with an optional accent strip, outline and hover look
/// that also recolours children of the card's colour. UI thread only.
class JOXCardPanel : public wxPanel {
public:
    JOXCardPanel(wxWindow* parent, wxWindowID id, const wxColour& accentColour, int accentWidth, int cornerRadius,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    void setFillColour(const wxColour& c);
    void setBorderColour(const wxColour& c);
    void setHoverFillColour(const wxColour& c) { hoverFill_ = c; }
    void setHoverBorderColour(const wxColour& c) { hoverBorder_ = c; }
    /// Makes entering and leaving every current descendant act on the card.
    void trackHoverOnChildren();
    void setHovered(bool hovered);
    bool isHovered() const { return hovered_; }
    /// Draws the card (without its background) for a client size.
    void draw(wxGraphicsContext& gc, const wxSize& client) const;

private:
    void onMouseEnter(wxMouseEvent& event);
    void onMouseLeave(wxMouseEvent& event);

    wxColour fill_;
    wxColour accent_;
    wxColour border_;
    wxColour hoverFill_;
    wxColour hoverBorder_;
    int accentWidth_;
    int cornerRadius_;
    bool hovered_ = false;
};

/// A static picture from a 1x and a 2x bitmap, shown at the window's scale.
class JOXScalableImage : public wxStaticBitmap {
public:
    JOXScalableImage(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap1x, const wxBitmap& bitmap2x,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                     const wxString& name = "staticBitmap");
};

} // namespace JOX

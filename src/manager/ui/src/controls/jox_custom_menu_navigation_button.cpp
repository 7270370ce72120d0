/*
 * Draws a flat, rounded push button by hand and turns mouse presses into clicks. Setters and mouse
 * handlers store their change and ask for a repaint; onPaint then reads that state, with the fill
 * from currentFill and the line breaks from wrapLabel. A left press sets pressed_ and captures the
 * mouse, and a release inside the client area runs onClick_ first and then sends wxEVT_BUTTON.
 * Margins are kept in DIPs and converted on use, so a DPI change calls for a new measurement.
 */
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>

#include "text_fit_p.h"

#include <manager_ui/jox_helper_fonts.h>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>

#include <memory>

namespace JOX {

JOXCustomMenuNavigationButton::JOXCustomMenuNavigationButton(wxWindow* parent, wxWindowID id, const wxString& label)
    : wxControl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE,
                wxDefaultValidator, "control"),
      label_(label), labelFont_(JOXHelper::makeFont(10, JOXHelper::FACE_MARCELLUS, 400))
{
    // wxAutoBufferedPaintDC in onPaint needs this style; it also stops wx from erasing the
    // background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &JOXCustomMenuNavigationButton::onPaint, this);
    Bind(wxEVT_ENTER_WINDOW, &JOXCustomMenuNavigationButton::onMouseEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &JOXCustomMenuNavigationButton::onMouseLeave, this);
    Bind(wxEVT_LEFT_DOWN, &JOXCustomMenuNavigationButton::onLeftDown, this);
    // GTK reports the second of two quick presses as a double click only;
    // it is a press like any other, so that no click of the user is lost.
    Bind(wxEVT_LEFT_DCLICK, &JOXCustomMenuNavigationButton::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &JOXCustomMenuNavigationButton::onLeftUp, this);
    Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
        // Text extents and converted margins depend on the DPI, so the old size no longer fits.
        // Skip lets other handlers see the event as well.
        updateSize();
        event.Skip();
    });
    setButtonColours({43, 53, 68}, {53, 63, 78}, {30, 38, 50}, 4);
    SetInitialSize(DoGetBestSize());
}

void JOXCustomMenuNavigationButton::setButtonColours(const wxColour& normal, const wxColour& hover,
                                                     const wxColour& disabled, int cornerRadius)
{
    normal_ = normal;
    hover_ = hover;
    disabled_ = disabled;
    cornerRadius_ = cornerRadius;
    Refresh();
}

void JOXCustomMenuNavigationButton::setLabelText(const wxString& text)
{
    label_ = text;
    Refresh();
}

void JOXCustomMenuNavigationButton::setLabelColour(const wxColour& colour)
{
    labelColour_ = colour;
    Refresh();
}

void JOXCustomMenuNavigationButton::setLabelFont(const wxFont& font)
{
    labelFont_ = font;
    // The cached best size was measured with the old font, so it has to go before the next layout
    // asks for it.
    InvalidateBestSize();
    Refresh();
}

void JOXCustomMenuNavigationButton::setIconGlyph(wxUniChar codePoint, const wxFont& iconFont)
{
    iconGlyph_ = wxString(codePoint);
    iconFont_ = iconFont;
    InvalidateBestSize();
    SetMinSize(DoGetBestSize());
    Refresh();
}

bool JOXCustomMenuNavigationButton::Enable(bool enable)
{
    const bool changed = wxControl::Enable(enable);
    Refresh();
    return changed;
}

wxColour JOXCustomMenuNavigationButton::currentFill() const
{
    // Without showDisabledState_ a disabled button keeps its normal or hover fill.
    if (showDisabledState_ && !IsEnabled())
        return disabled_;
    return hovered_ || pressed_ ? hover_ : normal_;
}

wxSize JOXCustomMenuNavigationButton::DoGetBestSize() const
{
    // The DC serves only for measuring; it needs a non-const window, hence the cast.
    wxClientDC dc(const_cast<JOXCustomMenuNavigationButton*>(this));
    dc.SetFont(labelFont_);
    const wxSize text = dc.GetTextExtent(label_);
    const int px = FromDIP(20);
    const int py = FromDIP(6);
    int iconWidth = 0;
    // An icon adds its own width and a gap. At 100% scale a label of 80 by 16 pixels gives 120 by
    // 28, and an icon 14 pixels wide makes that 140 by 28.
    if (!iconGlyph_.empty() && iconFont_.IsOk()) {
        dc.SetFont(iconFont_);
        iconWidth = dc.GetTextExtent(iconGlyph_).x + FromDIP(6);
    }
    return {text.x + 2 * px + iconWidth, text.y + 2 * py};
}

void JOXCustomMenuNavigationButton::updateSize()
{
    InvalidateBestSize();
    const wxSize best = DoGetBestSize();
    SetMinSize(best);
    SetSize(best);
    // A parent with a sizer has to place the button's neighbours again, since the new size may
    // push them along.
    if (GetParent() != nullptr && GetParent()->GetSizer() != nullptr)
        GetParent()->Layout();
    Refresh();
}

std::vector<wxString> JOXCustomMenuNavigationButton::labelLines() const
{
    // Font and the 16 DIP margin match the text branch of onPaint and must be changed in both
    // places. With an icon set, onPaint draws the label as one line and does not wrap it.
    wxClientDC dc(const_cast<JOXCustomMenuNavigationButton*>(this));
    dc.SetFont(labelFont_);
    return wrapLabel(label_, GetClientSize().x - FromDIP(16),
                     [&dc](const wxString& s) { return dc.GetTextExtent(s).x; });
}

void JOXCustomMenuNavigationButton::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    // This colour stays visible outside the rounded corners, so the button seems to lie directly
    // on its parent.
    const wxColour parentBackground =
        GetParent() != nullptr ? GetParent()->GetBackgroundColour() : wxColour(240, 240, 240);
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(parentBackground));
    gc->DrawRectangle(0, 0, size.x, size.y);
    gc->SetBrush(wxBrush(currentFill()));
    gc->DrawRoundedRectangle(0, 0, size.x, size.y, FromDIP(cornerRadius_));
    if (!iconGlyph_.empty() && iconFont_.IsOk()) {
        double gw = 0, gh = 0, lw = 0, lh = 0;
        gc->SetFont(iconFont_, labelColour_);
        gc->GetTextExtent(iconGlyph_, &gw, &gh);
        // GetTextExtent measures with the current font, so the font is switched before each
        // measurement and again before each drawing.
        gc->SetFont(labelFont_, labelColour_);
        gc->GetTextExtent(label_, &lw, &lh);
        const double gap = FromDIP(6);
        // Icon, gap and label are centred as one block. In a width of 200, an icon of 14, a gap of
        // 6 and a label of 80 start at 50, which puts the label at 70.
        const double x0 = (size.x - (gap + gw + lw)) / 2;
        gc->SetFont(iconFont_, labelColour_);
        gc->DrawText(iconGlyph_, x0, (size.y - gh) / 2);
        gc->SetFont(labelFont_, labelColour_);
        gc->DrawText(label_, x0 + gw + gap, (size.y - lh) / 2);
        return;
    }
    if (label_.empty())
        return;
    gc->SetFont(labelFont_, labelColour_);
    auto measure = [&gc](const wxString& s) {
        double w = 0, h = 0;
        gc->GetTextExtent(s, &w, &h);
        return static_cast<int>(w);
    };
    const std::vector<wxString> lines = wrapLabel(label_, size.x - FromDIP(16), measure);
    const double spacing = FromDIP(2);
    double total = 0;
    std::vector<std::pair<double, double>> extents;
    for (const wxString& line : lines) {
        double w = 0, h = 0;
        gc->GetTextExtent(line, &w, &h);
        extents.emplace_back(w, h);
        total += h;
    }
    // Spacing lies between lines only. A label of nothing but spaces gives no lines, and the
    // unsigned size() - 1 would then wrap round to a huge number.
    if (!lines.empty())
        total += spacing * static_cast<double>(lines.size() - 1);
    // Two lines of height 16 with spacing 2 make 34, so in a height of 50 they are drawn at 8 and
    // 26.
    double y = (size.y - total) / 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        gc->DrawText(lines[i], (size.x - extents[i].first) / 2, y);
        y += extents[i].second + spacing;
    }
}

void JOXCustomMenuNavigationButton::onMouseEnter(wxMouseEvent&)
{
    hovered_ = true;
    Refresh();
}

void JOXCustomMenuNavigationButton::onMouseLeave(wxMouseEvent&)
{
    hovered_ = false;
    // Leaving cancels the press, even if the pointer comes back before the release. The capture
    // stays until onLeftUp, which is why that handler releases it before it looks at pressed_.
    pressed_ = false;
    Refresh();
}

void JOXCustomMenuNavigationButton::onLeftDown(wxMouseEvent& event)
{
    if (!GetClientRect().Contains(event.GetPosition()))
        return;
    SetFocus();
    pressed_ = true;
    Refresh();
    // With the capture, the release arrives here even when the pointer has moved off the button.
    if (!HasCapture())
        CaptureMouse();
}

void JOXCustomMenuNavigationButton::onLeftUp(wxMouseEvent& event)
{
    if (HasCapture())
        ReleaseMouse();
    if (!pressed_)
        return;
    pressed_ = false;
    Refresh();
    // A release outside the button cancels the click; the pressed state has been cleared by then
    // in either case.
    if (!GetClientRect().Contains(event.GetPosition()))
        return;
    if (onClick_)
        onClick_();
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
}

} // namespace JOX

/*
 * Provides a two-state switch and a rounded card panel, both painted by hand, and a static bitmap
 * with two resolutions. The painted controls share paintWith, which fills the background and hands
 * a graphics context to their draw methods. A left press on the switch flips value_ and sends
 * wxEVT_CHOICE, while SetValue changes it without an event. The card swaps its colours on hover;
 * child windows cover it and take its mouse events, so trackHoverOnChildren has to run after they
 * have been added.
 */
#include <manager_ui/controls/jox_toggle_switch.h>

#include <manager_ui/jox_colours.h>

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include <functional>
#include <memory>

namespace JOX {
namespace {

// Paints the parent's colour first, so that it shows outside rounded corners, and then calls draw
// on top. It creates a paint DC, so it may be called only from a paint handler, for a window with
// wxBG_STYLE_PAINT.
void paintWith(wxWindow* window, const std::function<void(wxGraphicsContext&, const wxSize&)>& draw)
{
    wxAutoBufferedPaintDC dc(window);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;
    const wxSize size = window->GetClientSize();
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(window->GetParent() != nullptr ? window->GetParent()->GetBackgroundColour()
                                                        : JOXColours::background()));
    gc->DrawRectangle(0, 0, size.x, size.y);
    draw(*gc, size);
}

// Multiplies before dividing, in int, so that little precision is lost: 200 at 40/100 gives 80.
// The fraction must not exceed 1, or a channel could overflow its unsigned char. Alpha is not
// scaled.
wxColour scaledColour(const wxColour& c, int num, int den, unsigned char alpha = 255)
{
    return {static_cast<unsigned char>(c.Red() * num / den), static_cast<unsigned char>(c.Green() * num / den),
            static_cast<unsigned char>(c.Blue() * num / den), alpha};
}

} // namespace

JOXToggleSwitch::JOXToggleSwitch(wxWindow* parent, wxWindowID id, int onValue, const wxPoint& pos,
                                 const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator, "control"), onValue_(onValue)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(FromDIP(wxSize(48, 24)));
    SetMaxSize(FromDIP(wxSize(48, 24)));
    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        paintWith(this, [this](wxGraphicsContext& gc, const wxSize& s) { draw(gc, s); });
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) {
        if (!enabled_)
            return;
        // This flips between 0 and 1 only, which is why SetValue reduces every other number to 1.
        value_ = 1 - value_;
        Refresh();
        wxCommandEvent event(wxEVT_CHOICE, GetId());
        event.SetEventObject(this);
        // Carries the raw 0 or 1. Whether that means on depends on onValue_, so a handler must not
        // take 1 for on. value_ is already updated when the event goes out.
        event.SetInt(value_);
        ProcessWindowEvent(event);
    });
}

void JOXToggleSwitch::SetValue(int value)
{
    value_ = value != 0 ? 1 : 0;
    Refresh();
}

bool JOXToggleSwitch::Enable(bool enable)
{
    enabled_ = enable;
    SetCursor(enable ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
    Refresh();
    return wxControl::Enable(enable);
}

void JOXToggleSwitch::draw(wxGraphicsContext& gc, const wxSize& client) const
{
    const double w = client.x;
    const double h = client.y;
    // With an onValue_ of 0, the switch shows as on while value_ is 0.
    const bool on = value_ == onValue_;
    const wxColour a = JOXColours::accentCyan();
    wxColour rim, track, knob;
    if (!enabled_) {
        rim = {50, 55, 65};
        track = {30, 38, 50};
        knob = {80, 88, 100};
    } else if (on) {
        rim = scaledColour(a, 40, 100);
        track = scaledColour(a, 1, 5);
        knob = a;
    } else {
        rim = {68, 71, 76};
        track = {30, 38, 50};
        knob = {100, 110, 125};
    }
    gc.SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(rim));
    gc.DrawRoundedRectangle(0, 0, w, h, h / 2);
    gc.SetBrush(wxBrush(track));
    // The track covers all but the outer 1.5 pixels of the rim shape, which leaves a thin ring.
    gc.DrawRoundedRectangle(1.5, 1.5, w - 3, h - 3, (h - 3) / 2);
    const double m = FromDIP(3);
    const double d = h - 2 * m;
    // At 48 by 24 pixels and 100% scale, m is 3 and the knob is 18 wide, so x is 3 when off and 48
    // - 3 - 18 = 27 when on.
    const double x = on ? w - m - d : m;
    if (on && enabled_) {
        // A faint halo reaches 2 pixels past the knob. It is drawn first so that the knob covers
        // its middle.
        gc.SetBrush(wxBrush(wxColour(a.Red(), a.Green(), a.Blue(), 45)));
        gc.DrawEllipse(x - 2, m - 2, d + 4, d + 4);
    }
    gc.SetBrush(wxBrush(knob));
    gc.DrawEllipse(x, m, d, d);
}

JOXCardPanel::JOXCardPanel(wxWindow* parent, wxWindowID id, const wxColour& accentColour, int accentWidth,
                           int cornerRadius, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE, "panel"),
      fill_(JOXColours::panelBackground()), accent_(accentColour), accentWidth_(accentWidth),
      cornerRadius_(cornerRadius)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // paintWith does not paint with this colour; it is kept equal to the fill because setHovered
    // recolours children by comparing their background with the fill.
    SetBackgroundColour(fill_);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        paintWith(this, [this](wxGraphicsContext& gc, const wxSize& s) { draw(gc, s); });
    });
    // Swallows the erase event, as onPaint covers the whole client area and an erase before it
    // would flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_ENTER_WINDOW, &JOXCardPanel::onMouseEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &JOXCardPanel::onMouseLeave, this);
}

void JOXCardPanel::setFillColour(const wxColour& c)
{
    fill_ = c;
    SetBackgroundColour(c);
    Refresh();
}

void JOXCardPanel::setBorderColour(const wxColour& c)
{
    border_ = c;
    Refresh();
}

void JOXCardPanel::draw(wxGraphicsContext& gc, const wxSize& client) const
{
    const double w = client.x;
    const double h = client.y;
    const double r = FromDIP(cornerRadius_);
    // A hover colour that was not set falls back to the normal one, so fill and border can react
    // to hover independently.
    const wxColour fill = hovered_ && hoverFill_.IsOk() ? hoverFill_ : fill_;
    const wxColour border = hovered_ && hoverBorder_.IsOk() ? hoverBorder_ : border_;
    gc.SetPen(*wxTRANSPARENT_PEN);
    if (accent_.IsOk() && accentWidth_ > 0) {
        // The accent fills the whole card and the fill then covers everything from m rightwards.
        // With an accent width of 4 at 100% scale, a strip of 4 pixels stays visible on the left
        // and follows the rounded corners.
        const double m = FromDIP(accentWidth_);
        gc.SetBrush(wxBrush(accent_));
        gc.DrawRoundedRectangle(0, 0, w, h, r);
        gc.SetBrush(wxBrush(fill));
        gc.DrawRoundedRectangle(m, 0, w - m, h, r);
    } else {
        gc.SetBrush(wxBrush(fill));
        gc.DrawRoundedRectangle(0, 0, w, h, r);
    }
    if (border.IsOk()) {
        gc.SetBrush(*wxTRANSPARENT_BRUSH);
        gc.SetPen(wxPen(border, 1));
        // The half-pixel inset puts the one-pixel pen on pixel centres, which keeps straight edges
        // sharp and inside the card.
        gc.DrawRoundedRectangle(0.5, 0.5, w - 1, h - 1, r);
    }
}

void JOXCardPanel::trackHoverOnChildren()
{
    // Binds the card's handlers to children at every depth, but only to those that exist now. A
    // std::function is used because the lambda has to call itself.
    std::function<void(wxWindow*)> walk = [&](wxWindow* window) {
        for (wxWindow* child : window->GetChildren()) {
            child->Bind(wxEVT_ENTER_WINDOW, &JOXCardPanel::onMouseEnter, this);
            child->Bind(wxEVT_LEAVE_WINDOW, &JOXCardPanel::onMouseLeave, this);
            walk(child);
        }
    };
    walk(this);
}

void JOXCardPanel::onMouseEnter(wxMouseEvent& event)
{
    if (hoverFill_.IsOk() || hoverBorder_.IsOk())
        setHovered(true);
    // The handler is bound to children too, and without Skip their own hover handling would be cut
    // off.
    event.Skip();
}

void JOXCardPanel::onMouseLeave(wxMouseEvent& event)
{
    // Moving from the card onto a child also raises a leave event. The pointer is then still
    // inside the card's screen rectangle, so the hover state stays and does not flicker.
    if (hovered_ && !GetScreenRect().Contains(wxGetMousePosition()))
        setHovered(false);
    event.Skip();
}

void JOXCardPanel::setHovered(bool hovered)
{
    if (hovered == hovered_)
        return;
    // Has to be read before hovered_ changes. Only children whose background equals this old fill
    // are recoloured, so a child with a colour of its own keeps it, though its children are still
    // visited.
    const wxColour oldColour = hovered_ && hoverFill_.IsOk() ? hoverFill_ : fill_;
    hovered_ = hovered;
    const wxColour newColour = hovered && hoverFill_.IsOk() ? hoverFill_ : fill_;
    SetBackgroundColour(newColour);
    std::function<void(wxWindow*)> walk = [&](wxWindow* window) {
        for (wxWindow* child : window->GetChildren()) {
            if (child->GetBackgroundColour() == oldColour)
                child->SetBackgroundColour(newColour);
            walk(child);
        }
    };
    walk(this);
    Refresh();
}

// Both bitmaps go into one bundle, from which wx picks the one that suits the window's scale.
JOXScalableImage::JOXScalableImage(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap1x,
                                   const wxBitmap& bitmap2x, const wxPoint& pos, const wxSize& size, long style,
                                   const wxString& name)
    : wxStaticBitmap(parent, id, wxBitmapBundle::FromBitmaps(bitmap1x, bitmap2x), pos, size, style, name)
{
}

} // namespace JOX

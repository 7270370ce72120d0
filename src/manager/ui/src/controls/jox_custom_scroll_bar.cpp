/*
 * Draws a scroll bar and turns thumb drags, track clicks and wheel turns into position requests.
 * The mouse handlers do not write state_: they pass a wanted position to request, which calls
 * onScroll_, and the thumb moves once SetScrollbar is called with the new position. ScrollGeometry
 * does the conversion between positions and pixels. Both sides must use the same track length and
 * 24 DIP minimum thumb, or the thumb would drift away from the pointer.
 */
#include <manager_ui/controls/jox_custom_scroll_bar.h>

#include <manager_ui/jox_colours.h>

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include <memory>

namespace JOX {

JOXCustomScrollBar::JOXCustomScrollBar(wxWindow* parent, wxWindowID id, int orientation)
    : wxControl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "control"),
      orientation_(orientation == wxHORIZONTAL ? wxHORIZONTAL : wxVERTICAL)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const int t = FromDIP(10);
    // The thickness is fixed through equal minimum and maximum sizes, while -1 leaves the length
    // to the layout.
    const wxSize fixed = isVertical() ? wxSize(t, -1) : wxSize(-1, t);
    SetMinSize(fixed);
    SetMaxSize(fixed);
    Bind(wxEVT_PAINT, &JOXCustomScrollBar::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &JOXCustomScrollBar::onLeftDown, this);
    Bind(wxEVT_MOTION, &JOXCustomScrollBar::onMotion, this);
    Bind(wxEVT_LEFT_UP, &JOXCustomScrollBar::onLeftUp, this);
    Bind(wxEVT_LEAVE_WINDOW, &JOXCustomScrollBar::onLeave, this);
    Bind(wxEVT_MOUSEWHEEL, &JOXCustomScrollBar::onWheel, this);
    // wx expects a window that captures the mouse to handle this event, and the release that would
    // end the drag may not arrive any more.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        dragging_ = false;
        Refresh();
    });
}

wxSize JOXCustomScrollBar::DoGetBestSize() const
{
    return FromDIP(wxSize(10, 10));
}

int JOXCustomScrollBar::length() const
{
    const wxSize c = GetClientSize();
    return isVertical() ? c.y : c.x;
}

int JOXCustomScrollBar::thumbLength() const
{
    return ScrollGeometry::thumbLength(state_, length(), FromDIP(24));
}

int JOXCustomScrollBar::thumbStart() const
{
    return ScrollGeometry::thumbStart(state_, length(), FromDIP(24));
}

void JOXCustomScrollBar::SetScrollbar(int position, int thumbSize, int range)
{
    // The values are compared after clamping, so a repeated call with the same effect costs no
    // repaint.
    const ScrollGeometry::State next = ScrollGeometry::normalized(position, thumbSize, range);
    if (next == state_)
        return;
    state_ = next;
    // The content may shrink until it fits while a drag is going on. No thumb is left to hold
    // then, so the capture and the drag end here.
    if (!ScrollGeometry::canScroll(state_)) {
        if (HasCapture())
            ReleaseMouse();
        hovered_ = false;
        dragging_ = false;
    }
    Refresh();
}

void JOXCustomScrollBar::request(int position)
{
    const int v = ScrollGeometry::clampRequest(state_, position);
    // A request for the current position is dropped, so a drag past either end does not keep
    // calling onScroll_.
    if (v != state_.position && onScroll_)
        onScroll_(v);
}

void JOXCustomScrollBar::draw(wxGraphicsContext& gc, const wxSize& client) const
{
    // A length of 0 means there is nothing to scroll, and then the track is left out as well.
    const int len = thumbLength();
    if (len == 0)
        return;
    const double m = FromDIP(2);
    // At 100% scale a bar 10 pixels thick leaves 10 - 2 * 2 = 6 for the track, with a corner
    // radius of 3.
    const double d = (isVertical() ? client.x : client.y) - 2 * m;
    if (d <= 0)
        return;
    gc.SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(JOXColours::panelBackground()));
    if (isVertical())
        gc.DrawRoundedRectangle(m, 0, d, client.y, d / 2);
    else
        gc.DrawRoundedRectangle(0, m, client.x, d, d / 2);
    const wxColour thumb = dragging_ ? wxColour(148, 163, 184) : hovered_ ? wxColour(100, 116, 139) : wxColour(71, 85, 105);
    gc.SetBrush(wxBrush(thumb));
    const double s = thumbStart();
    if (isVertical())
        gc.DrawRoundedRectangle(m, s, d, len, d / 2);
    else
        gc.DrawRoundedRectangle(s, m, len, d, d / 2);
}

void JOXCustomScrollBar::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent() != nullptr ? GetParent()->GetBackgroundColour() : JOXColours::background()));
    dc.Clear();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc)
        draw(*gc, GetClientSize());
}

void JOXCustomScrollBar::onLeftDown(wxMouseEvent& event)
{
    if (!ScrollGeometry::canScroll(state_)) {
        event.Skip();
        return;
    }
    const int c = along(event.GetPosition());
    const int start = thumbStart();
    const int len = thumbLength();
    // A press on the track centres the thumb on the pointer: with a thumb of 50, a press at 150
    // asks for a start at 125. A press on the thumb keeps its distance from the thumb's start, so
    // the thumb does not jump when the drag begins.
    if (c < start || c >= start + len) {
        grabOffset_ = len / 2;
        request(ScrollGeometry::positionForPixel(state_, length(), FromDIP(24), c - len / 2));
    } else {
        grabOffset_ = c - start;
    }
    dragging_ = true;
    if (!HasCapture())
        CaptureMouse();
    Refresh();
}

void JOXCustomScrollBar::onMotion(wxMouseEvent& event)
{
    if (dragging_) {
        request(ScrollGeometry::positionForPixel(state_, length(), FromDIP(24), along(event.GetPosition()) - grabOffset_));
    } else if (!hovered_) {
        hovered_ = true;
        Refresh();
    }
}

void JOXCustomScrollBar::onLeftUp(wxMouseEvent& event)
{
    if (HasCapture())
        ReleaseMouse();
    dragging_ = false;
    // onLeave ignores the pointer during a drag, so the hover state has to be worked out again
    // here.
    hovered_ = GetClientRect().Contains(event.GetPosition());
    Refresh();
}

void JOXCustomScrollBar::onLeave(wxMouseEvent&)
{
    if (!dragging_ && hovered_) {
        hovered_ = false;
        Refresh();
    }
}

void JOXCustomScrollBar::onWheel(wxMouseEvent& event)
{
    if (!ScrollGeometry::canScroll(state_) || event.GetWheelDelta() == 0) {
        event.Skip();
        return;
    }
    // A rotation of 120 with a delta of 120 is one step and lowers the position by 3; request
    // clamps the result at the ends.
    const int n = event.GetWheelRotation() / event.GetWheelDelta();
    if (n != 0)
        request(state_.position - 3 * n);
}

} // namespace JOX

#pragma once

#include <manager_ui/controls/scroll_geometry.h>

#include <wx/control.h>

#include <functional>

class wxGraphicsContext;

namespace JOX {

/// A thin scroll bar with a rounded track and thumb that never moves by
/// itself: clicks, drags and wheel steps ask its owner through the scroll
/// callback, and the owner answers with SetScrollbar. UI thread only.
class JOXCustomScrollBar : public wxControl {
public:
    JOXCustomScrollBar(wxWindow* parent, wxWindowID id, int orientation);

    /// Clamps and stores the three values; repaints only when they changed.
    void SetScrollbar(int position, int thumbSize, int range);
    using wxControl::SetScrollbar; // the native-scrollbar overload stays callable
    void setOnScroll(std::function<void(int)> callback) { onScroll_ = std::move(callback); }

    ScrollGeometry::State state() const { return state_; }
    bool isVertical() const { return orientation_ == wxVERTICAL; }
    bool isDragging() const { return dragging_; }
    bool isHovered() const { return hovered_; }
    int thumbLength() const;
    int thumbStart() const;
    /// Draws the bar (without its background) into `gc` for a client size.
    void draw(wxGraphicsContext& gc, const wxSize& client) const;

protected:
    wxSize DoGetBestSize() const override;

private:
    int length() const;
    int along(const wxPoint& p) const { return isVertical() ? p.y : p.x; }
    void request(int position);
    void onPaint(wxPaintEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onWheel(wxMouseEvent& event);

    int orientation_;
    ScrollGeometry::State state_;
    bool hovered_ = false;
    bool dragging_ = false;
    int grabOffset_ = 0;
    std::function<void(int)> onScroll_;
};

} // namespace JOX

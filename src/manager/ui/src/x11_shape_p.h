#pragma once
// The X11 calls of the workspace page: a window's native handle as the
// library windows take it, and the hole cut into the manage window where the
// hosted editor lies below it (X Shape extension). Kept apart from
// native_window_p.h, whose namespace shares its name with the window
// contract's handle type.

#include <vector>

class wxWindow;

namespace JOX::X11 {

/// A rectangle in a window's own pixels.
struct Hole {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// The X11 id of `window` as an opaque handle, its native window made first
/// when needed; null when it has none.
void* handleOf(wxWindow* window);

/// Cuts `hole` out of the window's shape (bounding and input), which
/// otherwise covers `width` x `height`: what lies below shows, and clicks
/// there go below. False when there is no X11 display or window.
bool cutHole(unsigned long xid, int width, int height, const Hole& hole);

/// Gives the window back its whole rectangle. False as `cutHole`.
bool clearShape(unsigned long xid);

/// The window's bounding shape as rectangles, for checks.
std::vector<Hole> shapeRectangles(unsigned long xid);

} // namespace JOX::X11

#include "window_adapter_native.h"

#include <slint/component.h>

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <mutex>

namespace {

std::mutex trapLock;
int trapped = 0;

int recordTrappedError(Display*, XErrorEvent* event)
{
    trapped = event->error_code;
    return 0;
}

/// Runs X calls on `display` with errors caught instead of ending the
/// program (a window of another process may go at any moment); false when
/// one failed.
template <class F>
bool trapErrors(Display* display, F&& calls)
{
    std::lock_guard<std::mutex> guard(trapLock);
    XSync(display, False);
    trapped = 0;
    const auto previous = XSetErrorHandler(recordTrappedError);
    calls();
    XSync(display, False);
    XSetErrorHandler(previous);
    return trapped == 0;
}

int windowPid(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 32 && count == 1)
            pid = static_cast<int>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

} // namespace

Window MyWindowAdapter::Native::findWindowOf(int wanted) const
{
    if (wanted <= 0)
        return 0;
    Window found = 0;
    trapErrors(display, [&] {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
            return;
        // Topmost first: a restarted process may briefly have two windows.
        for (unsigned i = count; i-- > 0 && found == 0;) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) != 0 && !attributes.override_redirect &&
                windowPid(display, children[i]) == wanted && attributes.map_state == IsViewable)
                found = children[i];
        }
        if (children != nullptr)
            XFree(children);
    });
    return found;
}

bool MyWindowAdapter::Native::stackedAbove(Window target) const
{
    if (chain.empty())
        return true;
    bool above = false;
    trapErrors(display, [&] {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
            return;
        // Windows that are not shown do not count between the two.
        Window below = 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (children[i] == target) {
                above = below == chain.back();
                break;
            }
            if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                below = children[i];
        }
        if (children != nullptr)
            XFree(children);
    });
    return above;
}

void MyWindowAdapter::Native::followChain(Window parent)
{
    chain.clear();
    trapErrors(display, [&] {
        const Window rootWindow = DefaultRootWindow(display);
        XSelectInput(display, rootWindow, SubstructureNotifyMask);
        Window current = parent;
        while (current != 0 && current != rootWindow) {
            chain.push_back(current);
            XSelectInput(display, current, StructureNotifyMask);
            Window root = 0, up = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display, current, &root, &up, &children, &count) == 0)
                break;
            if (children != nullptr)
                XFree(children);
            current = up;
        }
    });
}

void MyWindowAdapter::Native::prepare(Window target) const
{
    trapErrors(display, [&] {
        // The window manager draws no frame: flags = decorations, none.
        const Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
        const long motif[5] = {2, 0, 0, 0, 0};
        XChangeProperty(display, target, hints, hints, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(motif), 5);
        if (!chain.empty())
            XSetTransientForHint(display, target, chain.back());
    });
}

void MyWindowAdapter::Native::applyShape(const std::vector<ShapeRect>& rects) const
{
    if (window == 0)
        return;
    trapErrors(display, [&] {
        if (rects.empty()) {
            for (const int kind : {ShapeBounding, ShapeInput})
                XShapeCombineMask(display, window, kind, 0, 0, None, ShapeSet);
            return;
        }
        std::vector<XRectangle> shape;
        for (const ShapeRect& r : rects)
            shape.push_back({static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.width),
                             static_cast<unsigned short>(r.height)});
        for (const int kind : {ShapeBounding, ShapeInput})
            XShapeCombineRectangles(display, window, kind, 0, 0, shape.data(), static_cast<int>(shape.size()), ShapeSet,
                                    Unsorted);
    });
}

// ---- following the parent -------------------------------------------------

bool MyWindowAdapter::Native::drainEvents()
{
    // XSync and the replies of queries leave events in Xlib's queue without
    // the connection becoming readable again: drain that queue too.
    bool changed = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        changed = changed || event.type == ConfigureNotify || event.type == MapNotify || event.type == UnmapNotify ||
                  event.type == ReparentNotify || event.type == DestroyNotify;
        if (event.type == ReparentNotify && !chain.empty())
            followChain(chain.front());
        if (event.type == DestroyNotify && event.xdestroywindow.window == window)
            window = 0;
    }
    return changed;
}

void MyWindowAdapter::follow()
{
    // Bounded: placing changes nothing once the window is where it belongs.
    for (int round = 0; round < 4; ++round) {
        placeOnce();
        if (!native_->drainEvents())
            break;
    }
}

bool MyWindowAdapter::Native::spotOf(Window parent, int offsetX, int offsetY, int& x, int& y) const
{
    bool viewable = false;
    trapErrors(display, [&] {
        XWindowAttributes attributes{};
        viewable = XGetWindowAttributes(display, parent, &attributes) != 0 && attributes.map_state == IsViewable;
        Window child = 0;
        XTranslateCoordinates(display, parent, DefaultRootWindow(display), offsetX, offsetY, &x, &y, &child);
    });
    return viewable;
}

void MyWindowAdapter::Native::unmapNow()
{
    // At once, not when the process gets to its hide: the page that is
    // shown in its place must get the next press.
    if (window != 0 && !unmapped)
        trapErrors(display, [&] { XUnmapWindow(display, window); });
    unmapped = true;
}

void MyWindowAdapter::Native::adopt(const std::vector<ShapeRect>& shape)
{
    window = findWindowOf(pid);
    if (window == 0)
        return;
    placed = {};
    prepare(window);
    applyShape(shape);
}

void MyWindowAdapter::placeOnce()
{
    Native& n = *native_;
    if (window() == nullptr)
        return;
    int x = 0, y = 0;
    const bool viewable = n.spotOf(static_cast<Window>(parent_), offsetX_, offsetY_, x, y);
    // The place goes to the process before it may show the window, so that
    // the process maps its window there and nowhere else first.
    if (viewable)
        window()->set_screen_geometry({x, y, width_, height_});
    // Over a hidden page the window stays unmapped: mapped, it would lie on
    // top of the page that is shown and take the presses meant for that.
    window()->set_held(!viewable);
    if (!viewable || !visible_) {
        n.unmapNow();
        return;
    }
    // Shown again, the process maps the window itself (it was told to).
    n.unmapped = false;
    if (n.window == 0 && n.pid != 0)
        n.adopt(shape_);
    if (n.window == 0)
        return;
    const ShapeRect target{x, y, width_, height_};
    if (n.placed.width == target.width && n.placed.height == target.height && n.placed.x == target.x &&
        n.placed.y == target.y && n.stackedAbove(n.window))
        return;
    n.placed = target;
    trapErrors(n.display, [&] {
        XMoveResizeWindow(n.display, n.window, x, y, static_cast<unsigned>(std::max(1, width_)),
                          static_cast<unsigned>(std::max(1, height_)));
        if (!n.chain.empty()) {
            // Directly above the program's own window, never above others.
            XWindowChanges changes{};
            changes.sibling = n.chain.back();
            changes.stack_mode = Above;
            XReconfigureWMWindow(n.display, n.window, DefaultScreen(n.display), CWSibling | CWStackMode, &changes);
        }
    });
}

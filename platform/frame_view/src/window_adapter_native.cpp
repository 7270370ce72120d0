#include "window_adapter_native.h"

#include <slint/component.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <mutex>
#include <set>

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

/// The first 32-bit item of a window's property (`fallback` when unset).
long cardinal(Display* display, Window window, const char* name, long fallback)
{
    const Atom atom = XInternAtom(display, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long value = fallback;
    if (XGetWindowProperty(display, window, atom, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 32 && count == 1)
            value = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return value;
}

/// The children of a window, bottom first (empty when it is gone).
std::vector<Window> childrenOf(Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> list;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0 && children != nullptr) {
        list.assign(children, children + count);
        XFree(children);
    }
    return list;
}

Window parentOf(Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree(children);
    return parent;
}

/// The interpreter windows the adapters of this process embedded: a click
/// on one of them is that adapter's to handle.
std::set<Window>& embeddedWindows()
{
    static std::set<Window> windows;
    return windows;
}

constexpr auto withdrawPatience = std::chrono::seconds(1);
// How deep a window manager nests a client in its frame.
constexpr int frameDepth = 3;

} // namespace

Window MyWindowAdapter::Native::findWindowOf(int wanted) const
{
    if (wanted <= 0)
        return 0;
    Window found = 0;
    // A window of the process: shown (a withdrawn one may be unmapped), not
    // the 1 x 1 window that brought its renderer up, not a menu or tooltip.
    const auto matches = [&](Window candidate) {
        XWindowAttributes a{};
        return XGetWindowAttributes(display, candidate, &a) != 0 && !a.override_redirect &&
               a.map_state != IsUnmapped && (a.width > 1 || a.height > 1) &&
               cardinal(display, candidate, "_NET_WM_PID", 0) == wanted;
    };
    trapErrors(display, [&] {
        // Topmost first: a restarted process may briefly have two windows.
        std::vector<Window> level = childrenOf(display, DefaultRootWindow(display));
        for (int depth = 0; depth < frameDepth && found == 0 && !level.empty(); ++depth) {
            std::vector<Window> next;
            for (auto it = level.rbegin(); it != level.rend() && found == 0; ++it) {
                if (matches(*it))
                    found = *it;
                else if (depth + 1 < frameDepth)
                    for (Window child : childrenOf(display, *it))
                        next.push_back(child);
            }
            level = std::move(next);
        }
    });
    return found;
}

bool MyWindowAdapter::Native::managed() const
{
    bool held = false;
    trapErrors(display, [&] {
        const Window parent = parentOf(display, window);
        held = parent != DefaultRootWindow(display) || cardinal(display, window, "WM_STATE", WithdrawnState) !=
                                                           WithdrawnState;
    });
    return held;
}

bool MyWindowAdapter::Native::embed(Window parent, int x, int y, const std::vector<ShapeRect>& shape)
{
    if (window == 0)
        return false;
    const bool waitedEnough = withdrawnAt && Clock::now() - *withdrawnAt >= withdrawPatience;
    if (!waitedEnough && managed()) {
        // The window manager frames whatever a program maps on the root; it
        // lets go of a withdrawn window (and puts it back on the root).
        if (!withdrawnAt) {
            trapErrors(display, [&] { XWithdrawWindow(display, window, DefaultScreen(display)); });
            withdrawnAt = Clock::now();
        }
        return false;
    }
    const bool ok = trapErrors(display, [&] {
        // Never managed again, should it ever land on the root.
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
        XReparentWindow(display, window, parent, x, y);
        // A withdrawn window is unmapped; the process still shows it.
        XMapRaised(display, window);
    });
    withdrawnAt.reset();
    if (!ok)
        return false;
    embedded = true;
    exposedByResize = false;
    placed = {};
    embeddedWindows().insert(window);
    applyShape(shape);
    return true;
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
            // The parent's children too: the window stays above the others.
            XSelectInput(display, current, StructureNotifyMask | (current == parent ? SubstructureNotifyMask : 0));
            current = parentOf(display, current);
        }
    });
}

void MyWindowAdapter::Native::selectRawButtons()
{
    int event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &inputOpcode, &event, &error)) {
        inputOpcode = 0;
        return;
    }
    // 2.1 or later: raw events come during grabs too (the window manager's
    // click-to-focus grab, the pointer's own while a button is held).
    int major = 2, minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || (major == 2 && minor < 1)) {
        inputOpcode = 0;
        return;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    if (!trapErrors(display, [&] { XISelectEvents(display, DefaultRootWindow(display), &mask, 1); }))
        inputOpcode = 0;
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

// ---- the keyboard on click --------------------------------------------------

Window MyWindowAdapter::Native::windowUnderPointer() const
{
    Window deepest = 0;
    trapErrors(display, [&] {
        Window current = DefaultRootWindow(display);
        for (int depth = 0; depth < 32 && current != 0; ++depth) {
            Window root = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned mask = 0;
            if (!XQueryPointer(display, current, &root, &child, &rootX, &rootY, &x, &y, &mask))
                return;
            deepest = current;
            current = child;
        }
    });
    return deepest;
}

bool MyWindowAdapter::Native::inside(Window inner, Window outer) const
{
    const Window rootWindow = DefaultRootWindow(display);
    bool found = false;
    trapErrors(display, [&] {
        for (Window current = inner; current != 0 && current != rootWindow && !found;
             current = parentOf(display, current))
            found = current == outer;
    });
    return found;
}

void MyWindowAdapter::Native::onButton(bool press, Time time)
{
    if (window == 0 || !embedded || chain.empty())
        return;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // The release of a press on the window takes the keyboard again at its
    // own, later time: the window manager and the toolkit of the program
    // give it to the top-level on the press, after the adapter may have.
    // The pointer may have left the window by the time the release is read.
    if (!press) {
        if (pressedInside && focus != window)
            trapErrors(display, [&] { XSetInputFocus(display, window, RevertToParent, time); });
        pressedInside = false;
        return;
    }
    const Window under = windowUnderPointer();
    pressedInside = under != 0 && inside(under, window);
    if (pressedInside) {
        if (focus != window)
            trapErrors(display, [&] { XSetInputFocus(display, window, RevertToParent, time); });
        return;
    }
    // Leaving the window for another part of the same program (not for
    // another adapter's window, which takes the keyboard itself).
    if (under != 0 && focus == window && !embeddedWindows().contains(under) && inside(under, topLevel()))
        trapErrors(display, [&] { XSetInputFocus(display, under, RevertToParent, time); });
}

Window MyWindowAdapter::Native::topLevel() const
{
    // The highest of the parent's ancestors that a window manager marked
    // as its client; on a bare server, the root's child.
    Window client = chain.empty() ? 0 : chain.back();
    trapErrors(display, [&] {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            if (cardinal(display, *it, "WM_STATE", -1) != -1) {
                client = *it;
                return;
            }
    });
    return client;
}

void MyWindowAdapter::Native::keepOnTop() const
{
    if (window == 0 || !embedded || chain.empty())
        return;
    trapErrors(display, [&] {
        const std::vector<Window> siblings = childrenOf(display, chain.front());
        if (!siblings.empty() && siblings.back() != window)
            XRaiseWindow(display, window);
    });
}

// ---- following the parent -------------------------------------------------

namespace {

/// The window a structure event is about (0 for other events).
Window subjectOf(const XEvent& event)
{
    switch (event.type) {
    case ConfigureNotify:
        return event.xconfigure.window;
    case MapNotify:
        return event.xmap.window;
    case CreateNotify:
        return event.xcreatewindow.window;
    case ReparentNotify:
        return event.xreparent.window;
    default:
        return 0;
    }
}

} // namespace

void MyWindowAdapter::Native::onWindowEvent(const XEvent& event)
{
    switch (event.type) {
    case ConfigureNotify:
        if (event.xconfigure.width != reportedWidth || event.xconfigure.height != reportedHeight) {
            reportedWidth = event.xconfigure.width;
            reportedHeight = event.xconfigure.height;
            exposedByResize = true;
        }
        break;
    case Expose:
        if (event.xexpose.count != 0)
            break;
        // The process draws only what changed since its last frame, and a
        // window exposed again (shown again, restored, uncovered) lost its
        // pixels on the server; a new size is drawn whole anyway.
        if (exposedByResize)
            exposedByResize = false;
        else if (embedded)
            repaintWanted = true;
        break;
    case ReparentNotify:
        // Events of earlier moves (a window manager putting it back on the
        // root) may still be queued behind the adapter's own: where the
        // window is now counts.
        if (!chain.empty() && event.xreparent.parent != chain.front())
            trapErrors(display, [&] { embedded = parentOf(display, window) == chain.front(); });
        break;
    case DestroyNotify:
        forget();
        break;
    default:
        break;
    }
}

bool MyWindowAdapter::Native::drainEvents()
{
    // XSync and the replies of queries leave events in Xlib's queue without
    // the connection becoming readable again: drain that queue too.
    bool changed = false;
    bool siblingsChanged = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == GenericEvent && event.xcookie.extension == inputOpcode && inputOpcode != 0 &&
            XGetEventData(display, &event.xcookie)) {
            const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            const Time time = raw->time;
            const bool press = event.xcookie.evtype == XI_RawButtonPress;
            XFreeEventData(display, &event.xcookie);
            onButton(press, time);
            continue;
        }
        if (window != 0 && event.xany.window == window)
            onWindowEvent(event);
        // Another child of the parent came, moved or was restacked: the
        // program's own windows there (a top-level's client area) must not
        // cover the window.
        const Window subject = subjectOf(event);
        if (!chain.empty() && event.xany.window == chain.front() && subject != 0 && subject != chain.front() &&
            subject != window)
            siblingsChanged = true;
        changed = changed || event.type == ConfigureNotify || event.type == MapNotify || event.type == UnmapNotify ||
                  event.type == ReparentNotify || event.type == DestroyNotify || event.type == PropertyNotify;
        // The parent or an ancestor moved into another window (a window
        // manager framed the program's top-level).
        if (event.type == ReparentNotify && !chain.empty() &&
            std::find(chain.begin(), chain.end(), event.xreparent.window) != chain.end())
            followChain(chain.front());
    }
    if (siblingsChanged)
        keepOnTop();
    return changed;
}

bool MyWindowAdapter::Native::translate(Window parent, int offsetX, int offsetY, int& x, int& y) const
{
    bool ok = false;
    trapErrors(display, [&] {
        Window child = 0;
        ok = XTranslateCoordinates(display, parent, DefaultRootWindow(display), offsetX, offsetY, &x, &y, &child) !=
             0;
    });
    return ok;
}

bool MyWindowAdapter::Native::parentViewable() const
{
    bool viewable = false;
    if (chain.empty())
        return false;
    trapErrors(display, [&] {
        XWindowAttributes attributes{};
        viewable = XGetWindowAttributes(display, chain.front(), &attributes) != 0 &&
                   attributes.map_state == IsViewable;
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

void MyWindowAdapter::Native::take(Window found)
{
    window = found;
    if (window == 0)
        return;
    trapErrors(display, [&] {
        // Structure: its size, a reparenting and its end; properties: a
        // window manager letting go of it; exposures: pixels to draw again.
        XSelectInput(display, window, StructureNotifyMask | PropertyChangeMask | ExposureMask);
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) != 0) {
            reportedWidth = attributes.width;
            reportedHeight = attributes.height;
        }
    });
}

void MyWindowAdapter::Native::forget()
{
    embeddedWindows().erase(window);
    window = 0;
    embedded = false;
    withdrawnAt.reset();
    unmapped = false;
}

void MyWindowAdapter::follow()
{
    const bool hadWork = hasRefreshWork();
    // Bounded: placing changes nothing once the window is where it belongs.
    for (int round = 0; round < 4; ++round) {
        placeOnce();
        if (!native_->drainEvents())
            break;
    }
    if (native_->repaintWanted) {
        native_->repaintWanted = false;
        if (window() != nullptr)
            window()->repaint_whole();
    }
    wakeIfWorkAppeared(hadWork);
}

void MyWindowAdapter::tellPlace()
{
    Native& n = *native_;
    if (n.embedded) {
        window()->set_screen_geometry({offsetX_, offsetY_, width_, height_});
        return;
    }
    // Until it is the parent's child the window is a top-level: the process
    // shows it at its place on the screen, never elsewhere first.
    int x = 0, y = 0;
    if (n.translate(static_cast<Window>(parent_), offsetX_, offsetY_, x, y))
        window()->set_screen_geometry({x, y, width_, height_});
}

void MyWindowAdapter::placeOnce()
{
    Native& n = *native_;
    if (window() == nullptr)
        return;
    const bool viewable = n.parentViewable();
    // The place goes to the process before it may show the window.
    if (viewable)
        tellPlace();
    // Over a hidden page the window stays off the screen: the process is
    // held (it hides its window and ticks slowly) until the page is shown.
    window()->set_held(!viewable);
    if (!viewable || !visible_) {
        n.unmapNow();
        return;
    }
    // Shown again, the process maps the window itself (it was told to).
    n.unmapped = false;
    if (n.window == 0 && n.pid != 0)
        n.take(n.findWindowOf(n.pid));
    if (n.window == 0 || n.chain.empty())
        return;
    if (!n.embedded) {
        if (!n.embed(n.chain.front(), offsetX_, offsetY_, shape_))
            return;
        tellPlace();
    }
    // In the parent the window moves with it: only its own place changes.
    // Not back to it whenever the server reports another size: the process
    // changes it for a moment to draw itself whole.
    const ShapeRect target{offsetX_, offsetY_, width_, height_};
    if (n.placed.x == target.x && n.placed.y == target.y && n.placed.width == target.width &&
        n.placed.height == target.height)
        return;
    n.placed = target;
    trapErrors(n.display, [&] {
        XMoveResizeWindow(n.display, n.window, offsetX_, offsetY_, static_cast<unsigned>(std::max(1, width_)),
                          static_cast<unsigned>(std::max(1, height_)));
    });
}

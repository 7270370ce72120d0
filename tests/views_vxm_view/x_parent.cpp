/*
 * Puts a plain mapped window on the X server for a view to be placed over, and reads back where
 * windows are. An XParent keeps its connection open for its whole life, because the server
 * destroys a client's windows when the connection closes. The two query functions open a
 * connection of their own and ignore X errors until they put the earlier handler back.
 */
#include "x_parent.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <stdexcept>

namespace vexo::test {

XParent::XParent(int x, int y, int width, int height) : display_(XOpenDisplay(nullptr))
{
    if (display_ == nullptr)
        throw std::runtime_error("no X display for the test");
    auto* d = static_cast<Display*>(display_);
    window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, 0, 0x202020);
    XMapWindow(d, window_);
    // Waits until the server has handled both requests, so that other connections can use the
    // window id at once.
    XSync(d, False);
}

XParent::~XParent()
{
    auto* d = static_cast<Display*>(display_);
    XDestroyWindow(d, window_);
    XCloseDisplay(d);
}

void* XParent::handle() const
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window_));
}

} // namespace vexo::test

namespace vexo::test {

XWindowState xWindowState(unsigned long window)
{
    XWindowState state;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return state;
    // A window that is gone raises BadWindow: report it as not there.
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, window, &attributes) != 0) {
        Window child = 0;
        // The attributes' x and y are relative to the parent; translating the window's origin
        // gives its place on the screen.
        XTranslateCoordinates(d, window, attributes.root, 0, 0, &state.x, &state.y, &child);
        state.width = attributes.width;
        state.height = attributes.height;
        state.viewable = attributes.map_state == IsViewable;
    }
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return state;
}

unsigned long xWindowAt(int x, int y)
{
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return 0;
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    unsigned long found = 0;
    // Down from the root: children come bottom first, so the last viewable
    // one holding the point is the one a click there reaches.
    Window current = DefaultRootWindow(d);
    int left = 0, top = 0;
    for (bool deeper = true; deeper;) {
        deeper = false;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, current, &root, &parent, &children, &count) == 0)
            break;
        for (unsigned int i = count; i-- > 0 && !deeper;) {
            XWindowAttributes a{};
            // The right and bottom edges are outside: directly under the root, a window at 10 with
            // width 5 holds 10 to 14.
            if (XGetWindowAttributes(d, children[i], &a) != 0 && a.map_state == IsViewable &&
                x >= left + a.x && y >= top + a.y && x < left + a.x + a.width && y < top + a.y + a.height) {
                found = children[i];
                current = children[i];
                // Children are placed from the parent's inner corner, inside the border, so the
                // border is added to the offset.
                left += a.x + a.border_width;
                top += a.y + a.border_width;
                deeper = true;
            }
        }
        if (children != nullptr)
            XFree(children);
    }
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return found;
}

} // namespace vexo::test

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

unsigned long xTopWindowAt(int x, int y)
{
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return 0;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    // Children come bottom first: the last viewable one holding the point
    // is the one a click there reaches.
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = count; i-- > 0 && found == 0;) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(d, children[i], &a) != 0 && a.map_state == IsViewable && x >= a.x &&
                y >= a.y && x < a.x + a.width && y < a.y + a.height)
                found = children[i];
        }
        XFree(children);
    }
    XCloseDisplay(d);
    return found;
}

} // namespace vexo::test

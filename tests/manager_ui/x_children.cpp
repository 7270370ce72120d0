#include "x_children.h"

#include <X11/Xlib.h>

namespace vexo::test {

namespace {

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

int xChildCount(unsigned long window)
{
    // A connection of its own: the toolkit's requests are flushed by the
    // time the server answers another client's query after XSync below.
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr)
        return -1;
    auto* previous = XSetErrorHandler(ignoreErrors);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    const Status ok = XQueryTree(dpy, window, &root, &parent, &children, &count);
    XSync(dpy, False);
    if (children != nullptr)
        XFree(children);
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return ok != 0 ? static_cast<int>(count) : -1;
}

} // namespace vexo::test

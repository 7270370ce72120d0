/*
 * Opens its own X connection and maps one 1600 x 1000 window on the root, for tests to embed a
 * plug-in view in. The constructor connects and creates the window, the two queries sync with the
 * server before asking about it, and the destructor undoes both steps on the same connection.
 */
#include "x_parent.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <stdexcept>

namespace vexo::test {

namespace {
Display* dpy(void* d)
{
    return static_cast<Display*>(d);
}
} // namespace

XParent::XParent()
{
    // A server that has just announced itself may still turn a first
    // connection away on a loaded machine.
    Display* d = XOpenDisplay(nullptr);
    // At most 100 retries, 50 ms apart, so about five seconds pass before the constructor throws.
    for (int attempt = 0; d == nullptr && attempt < 100; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        d = XOpenDisplay(nullptr);
    }
    if (d == nullptr)
        throw std::runtime_error("no X display");
    display_ = d;
    window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1600, 1000, 0, 0, 0);
    XMapWindow(d, window_);
    XSync(d, False);
}

XParent::~XParent()
{
    // The window goes first, because destroying it needs the connection that the next call closes.
    XDestroyWindow(dpy(display_), window_);
    XCloseDisplay(dpy(display_));
}

void* XParent::handle() const
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window_));
}

bool XParent::geometry(unsigned long window, unsigned& width, unsigned& height)
{
    XSync(dpy(display_), False);
    Window root;
    int x, y;
    unsigned border, depth;
    return XGetGeometry(dpy(display_), window, &root, &x, &y, &width, &height, &border, &depth) != 0;
}

unsigned XParent::childCount()
{
    XSync(dpy(display_), False);
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(dpy(display_), window_, &root, &parent, &children, &count);
    // Xlib allocates the list and leaves the pointer null when there are no children, so it is
    // freed with XFree if set.
    if (children != nullptr)
        XFree(children);
    return count;
}

} // namespace vexo::test

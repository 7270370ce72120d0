/*
 * Stands in for a host program's window on a plain Xlib connection: a top-level with a panel
 * inside it, into which a test embeds a foreign window. The constructor returns only once the
 * top-level is mapped, so the other calls find it in place. Requests that change windows end in
 * XSync, so the server has received them on return, though a window manager may act on them later.
 * Queries ask the server anew instead of caching positions, stacking or focus.
 */
#include "x_host_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <stdexcept>

namespace vexo::test {

namespace {
Display* hostDisplay(void* d)
{
    return static_cast<Display*>(d);
}
} // namespace

XHostWindow::XHostWindow(int x, int y, int width, int height) : display_(XOpenDisplay(nullptr))
{
    if (display_ == nullptr)
        throw std::runtime_error("no X display for the test");
    Display* d = hostDisplay(display_);
    top_ = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 0, 0, 0x404040);
    panel_ = XCreateSimpleWindow(d, top_, panelX, panelY, static_cast<unsigned>(width - 2 * panelX),
                                 static_cast<unsigned>(height - 2 * panelY), 0, 0, 0x808080);
    // Presses in a child that does not select them propagate up to the panel and are counted here
    // as well.
    XSelectInput(d, panel_, ButtonPressMask);
    XSizeHints hints{};
    // Marks position and size as chosen by the user, so that a window manager is asked to keep
    // them.
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(d, top_, &hints);
    XMapWindow(d, panel_);
    // Selected before the map request, or the MapNotify awaited below could be missed.
    XSelectInput(d, top_, StructureNotifyMask);
    XMapWindow(d, top_);
    // A window manager maps it in its frame some time later.
    XEvent event;
    XWindowEvent(d, top_, StructureNotifyMask, &event);
    while (event.type != MapNotify)
        XWindowEvent(d, top_, StructureNotifyMask, &event);
    XSelectInput(d, top_, NoEventMask);
    XSync(d, False);
}

std::pair<int, int> XHostWindow::panelOrigin()
{
    Display* d = hostDisplay(display_);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, panel_, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return {x, y};
}

bool XHostWindow::holds(unsigned long window)
{
    Display* d = hostDisplay(display_);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Only the direct parent counts: a window nested deeper in the panel gives false.
    if (XQueryTree(d, window, &root, &parent, &children, &count) == 0)
        return false;
    if (children != nullptr)
        XFree(children);
    return parent == panel_;
}

void XHostWindow::coverPanel()
{
    Display* d = hostDisplay(display_);
    if (cover_ == 0) {
        XWindowAttributes panel{};
        XGetWindowAttributes(d, panel_, &panel);
        cover_ = XCreateSimpleWindow(d, panel_, 0, 0, static_cast<unsigned>(panel.width),
                                     static_cast<unsigned>(panel.height), 0, 0, 0x00ff00);
    }
    // Raises an existing cover too, so a repeated call puts it back on top of its siblings.
    XMapRaised(d, cover_);
    XSync(d, False);
}

unsigned long XHostWindow::topmostInPanel()
{
    Display* d = hostDisplay(display_);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    unsigned long topmost = 0;
    if (XQueryTree(d, panel_, &root, &parent, &children, &count) != 0 && children != nullptr) {
        // XQueryTree lists children from bottom to top, so the last is the highest; a panel
        // without children gives 0.
        topmost = count > 0 ? children[count - 1] : 0;
        XFree(children);
    }
    return topmost;
}

unsigned long XHostWindow::focus()
{
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(hostDisplay(display_), &focused, &revert);
    return focused;
}

XHostWindow::~XHostWindow()
{
    // Destroying the top-level takes its subwindows with it: panel, cover and other page.
    XDestroyWindow(hostDisplay(display_), top_);
    XCloseDisplay(hostDisplay(display_));
}

void* XHostWindow::panel() const
{
    // The pointer carries the window id itself and must not be dereferenced.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(panel_));
}

void* XHostWindow::otherPage()
{
    Display* d = hostDisplay(display_);
    if (otherPage_ == 0) {
        XWindowAttributes panel{};
        XGetWindowAttributes(d, panel_, &panel);
        otherPage_ = XCreateSimpleWindow(d, top_, panelX, panelY, static_cast<unsigned>(panel.width),
                                         static_cast<unsigned>(panel.height), 0, 0, 0x606060);
        XSync(d, False);
    }
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(otherPage_));
}

void XHostWindow::showOtherPage(bool shown)
{
    Display* d = hostDisplay(display_);
    // Creates the page on first use, since its id is needed below whichever way the switch goes.
    otherPage();
    XUnmapWindow(d, shown ? panel_ : otherPage_);
    XMapWindow(d, shown ? otherPage_ : panel_);
    XSync(d, False);
}

void XHostWindow::move(int x, int y)
{
    XMoveWindow(hostDisplay(display_), top_, x, y);
    XSync(hostDisplay(display_), False);
}

void XHostWindow::setMapped(bool mapped)
{
    if (mapped)
        XMapWindow(hostDisplay(display_), top_);
    else
        XUnmapWindow(hostDisplay(display_), top_);
    XSync(hostDisplay(display_), False);
}

int XHostWindow::panelPresses()
{
    Display* d = hostDisplay(display_);
    XEvent event;
    // Fetches presses the server has already sent; each is then removed from the queue, so the
    // total counts it once. After two clicks, two calls in a row both return 2.
    XSync(d, False);
    while (XCheckWindowEvent(d, panel_, ButtonPressMask, &event))
        ++presses_;
    return presses_;
}

} // namespace vexo::test

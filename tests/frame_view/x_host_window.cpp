#include "x_host_window.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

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
    XSelectInput(d, panel_, ButtonPressMask);
    XMapWindow(d, panel_);
    XMapWindow(d, top_);
    XSync(d, False);
}

XHostWindow::~XHostWindow()
{
    XDestroyWindow(hostDisplay(display_), top_);
    XCloseDisplay(hostDisplay(display_));
}

void* XHostWindow::panel() const
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(panel_));
}

void* XHostWindow::otherPage()
{
    Display* d = dpy(display_);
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
    Display* d = dpy(display_);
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
    XSync(d, False);
    while (XCheckWindowEvent(d, panel_, ButtonPressMask, &event))
        ++presses_;
    return presses_;
}

bool XHostWindow::directlyAbove(unsigned long window)
{
    Display* d = hostDisplay(display_);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0)
        return false;
    // Unmapped helper windows of other clients do not count.
    std::vector<Window> shown;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(d, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            shown.push_back(children[i]);
    }
    bool above = false;
    for (std::size_t i = 0; i + 1 < shown.size(); ++i)
        above = above || (shown[i] == top_ && shown[i + 1] == window);
    if (children != nullptr)
        XFree(children);
    return above;
}

} // namespace vexo::test

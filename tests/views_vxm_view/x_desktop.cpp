/*
 * Asks or changes one thing on the X server per call and keeps nothing between calls. Each such
 * call opens its own Connection, which ignores X errors while it lives, so a vanished window does
 * not end the test process. Minimising, restoring and counting windows first look for
 * _NET_SUPPORTING_WM_CHECK on the root window, then either go through the window manager or act on
 * the windows directly. XPicture's comparisons work on copied pixels and need no server.
 */
#include "x_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace vexo::test {
namespace {

/// One connection per call, errors of windows that went meanwhile ignored.
class Connection {
public:
    Connection() : display_(XOpenDisplay(nullptr))
    {
        // Xlib's own handler ends the process on a protocol error. There is one handler for the
        // whole process, so the earlier one is kept and put back.
        if (display_ != nullptr)
            previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Connection()
    {
        if (display_ == nullptr)
            return;
        // Errors can arrive well after the request that caused them. Waiting for the server here
        // makes those still under way reach the ignoring handler before it is removed.
        XSync(display_, False);
        XSetErrorHandler(previous_);
        XCloseDisplay(display_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* get() const { return display_; }

private:
    Display* display_;
    XErrorHandler previous_ = nullptr;
};

bool hasProperty(Display* d, Window window, const char* name)
{
    // True means the name is looked up and not created: a name the server does not know cannot be
    // set on a window.
    const Atom atom = XInternAtom(d, name, True);
    if (atom == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads one 32-bit unit at most, since the content does not matter. The call also succeeds for
    // an unset property and then reports the type None.
    const bool found = XGetWindowProperty(d, window, atom, 0, 1, False, AnyPropertyType, &type, &format, &count,
                                          &after, &data) == Success &&
                       type != None;
    if (data != nullptr)
        XFree(data);
    return found;
}

/// A property's 32-bit items (empty when unset).
std::vector<unsigned long> property(Display* d, Window window, const char* name, long most)
{
    std::vector<unsigned long> items;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, name, False), 0, most, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands out 32-bit items as unsigned long, eight bytes each on 64-bit Linux, so a
        // pointer to 32-bit values would read them wrongly.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data != nullptr)
        XFree(data);
    return items;
}

// Gives 0 for the root window and for one that is gone, which ends the climb in xTopLevelOf.
Window parentOf(Display* d, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree(children);
    return parent;
}

bool viewable(Display* d, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(d, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

void sendToRoot(Display* d, Window window, const char* message, long first)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root with these masks, the message reaches the window manager, while
    // event.xclient.window names the window meant.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
}

} // namespace

std::size_t XPicture::differences(const XPicture& other) const
{
    // Pictures of different size count as wholly different, by the larger of the two: an empty one
    // against 10x10 gives 100.
    if (width != other.width || height != other.height || pixels.size() != other.pixels.size())
        return std::max(pixels.size(), other.pixels.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        n += pixels[i] != other.pixels[i] ? 1 : 0;
    return n;
}

std::string XPicture::firstDifference(const XPicture& other) const
{
    if (width != other.width || height != other.height)
        return "sizes " + std::to_string(width) + "x" + std::to_string(height) + " and " +
               std::to_string(other.width) + "x" + std::to_string(other.height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != other.pixels[i]) {
            char colours[32];
            std::snprintf(colours, sizeof colours, " %06x/%06x", pixels[i], other.pixels[i]);
            // Pixels lie row by row: index 7 in a picture 5 wide is column 2, row 1, written
            // "2,1".
            return std::to_string(i % static_cast<std::size_t>(width)) + "," +
                   std::to_string(i / static_cast<std::size_t>(width)) + colours;
        }
    return {};
}

std::size_t XPicture::colours() const
{
    return std::set<std::uint32_t>(pixels.begin(), pixels.end()).size();
}

XPicture xPicture(int x, int y, int width, int height)
{
    XPicture picture;
    Connection connection;
    Display* d = connection.get();
    if (d == nullptr || width <= 0 || height <= 0)
        return picture;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // XGetImage fails for a rectangle that is not wholly on the screen. The size is set after this
    // check, so a failed picture stays 0x0.
    if (image == nullptr)
        return picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            picture.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
    XDestroyImage(image);
    return picture;
}

bool xWindowManagerRuns()
{
    Connection connection;
    return connection.get() != nullptr &&
           hasProperty(connection.get(), DefaultRootWindow(connection.get()), "_NET_SUPPORTING_WM_CHECK");
}

unsigned long xTopLevelOf(unsigned long window)
{
    Connection connection;
    Display* d = connection.get();
    if (d == nullptr)
        return 0;
    const Window root = DefaultRootWindow(d);
    Window topmost = 0;
    // Climbs towards the root. A window manager may put the client inside a frame, so the climb
    // stops at WM_STATE before reaching the frame; otherwise the last window below the root is the
    // answer.
    for (Window current = window; current != 0 && current != root; current = parentOf(d, current)) {
        if (hasProperty(d, current, "WM_STATE"))
            return current;
        topmost = current;
    }
    return topmost;
}

void xMinimise(unsigned long topLevel)
{
    Connection connection;
    Display* d = connection.get();
    if (d == nullptr)
        return;
    // An iconify request is a message to the window manager; without one nobody would act on it.
    if (hasProperty(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK"))
        XIconifyWindow(d, topLevel, DefaultScreen(d));
    else
        XUnmapWindow(d, topLevel);
}

void xRestore(unsigned long topLevel)
{
    Connection connection;
    Display* d = connection.get();
    if (d == nullptr)
        return;
    if (hasProperty(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK"))
        sendToRoot(d, topLevel, "_NET_ACTIVE_WINDOW", 2);
    else
        XMapWindow(d, topLevel);
}

bool xViewable(unsigned long window)
{
    Connection connection;
    return connection.get() != nullptr && viewable(connection.get(), window);
}

std::size_t xTopLevelsOf(int pid)
{
    Connection connection;
    Display* d = connection.get();
    if (d == nullptr)
        return 0;
    const Window rootWindow = DefaultRootWindow(d);
    std::vector<Window> windows;
    const bool managed = hasProperty(d, rootWindow, "_NET_SUPPORTING_WM_CHECK");
    if (managed) {
        const auto list = property(d, rootWindow, "_NET_CLIENT_LIST", 4096);
        windows.assign(list.begin(), list.end());
    } else {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, rootWindow, &root, &parent, &children, &count) != 0 && children != nullptr) {
            windows.assign(children, children + count);
            XFree(children);
        }
    }
    // A managed window counts even when minimised, as the client list still holds it. On a bare
    // server an unmapped one does not count. A window without a process id is left out in both
    // cases.
    return static_cast<std::size_t>(std::count_if(windows.begin(), windows.end(), [&](Window w) {
        const auto owner = property(d, w, "_NET_WM_PID", 1);
        return (managed || viewable(d, w)) && !owner.empty() && static_cast<int>(owner[0]) == pid;
    }));
}

unsigned long xFocusWindow()
{
    Connection connection;
    if (connection.get() == nullptr)
        return 0;
    // The server may also answer 0 for no focus or 1 for focus following the pointer; neither is a
    // real window.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(connection.get(), &focus, &revert);
    return focus;
}

} // namespace vexo::test

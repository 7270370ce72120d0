/*
 * Answers questions about X11 windows by asking the server directly, not the toolkit. Each public
 * function opens its own connection and closes it before returning, and reports a missing display
 * through its return value. Those that query or message a window swap in a silent error handler
 * first and put the previous one back afterwards. The handler is global to the process, so these
 * calls must not overlap with other code that changes it.
 */
#include "x_children.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vexo::test {

namespace {

// Xlib's default handler ends the process on a protocol error such as BadWindow. With this one, a
// window that has gone turns into a failed call; Xlib ignores the returned value.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Gives 0 when the property is absent or has another shape, so such a window doesn't match a real
// process id.
long windowPid(Display* dpy, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    // The length 1 asks for one 32-bit item. Xlib hands format 32 data over as an array of long,
    // even where long has 64 bits, so the cast has to be to long.
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data != nullptr)
        XFree(data);
    return pid;
}

// Prefers the UTF-8 title and falls back to WM_NAME. The length is counted in 32-bit units: 1024
// allows 4096 bytes, and a longer title is cut there.
std::string windowTitle(Display* dpy, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(dpy, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
        title.assign(reinterpret_cast<char*>(data), count);
    } else {
        char* name = nullptr;
        if (XFetchName(dpy, window, &name) != 0 && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    if (data != nullptr)
        XFree(data);
    return title;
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
    // The call always wants somewhere to put the list of children. It is allocated by Xlib and has
    // to be freed although just the count is used.
    const Status ok = XQueryTree(dpy, window, &root, &parent, &children, &count);
    XSync(dpy, False);
    if (children != nullptr)
        XFree(children);
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return ok != 0 ? static_cast<int>(count) : -1;
}

bool xWindowRect(unsigned long window, XRect& rect)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr)
        return false;
    auto* previous = XSetErrorHandler(ignoreErrors);
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0, y = 0;
    // The second call turns the window's own origin (0, 0) into root coordinates, and runs only if
    // the first found the window.
    const bool ok = XGetWindowAttributes(dpy, window, &attributes) != 0 &&
                    XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &x, &y, &child) != 0;
    XSync(dpy, False);
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    // On failure the caller's rectangle stays as it was.
    if (ok)
        rect = {x, y, attributes.width, attributes.height};
    return ok;
}

bool xScreenSize(int& width, int& height)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr)
        return false;
    // These values come from the data received when connecting. No window request is made, so no
    // error handler is needed.
    width = DisplayWidth(dpy, DefaultScreen(dpy));
    height = DisplayHeight(dpy, DefaultScreen(dpy));
    XCloseDisplay(dpy);
    return true;
}

std::map<unsigned long, std::string> xShownWindowsOf(long pid)
{
    std::map<unsigned long, std::string> shown;
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr)
        return shown;
    auto* previous = XSetErrorHandler(ignoreErrors);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Looks at direct children of the root window and does not descend further.
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            // A window can vanish between the listing and this query; it then fails here and is
            // skipped.
            if (XGetWindowAttributes(dpy, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
                windowPid(dpy, children[i]) == pid)
                shown[children[i]] = windowTitle(dpy, children[i]);
        }
    }
    if (children != nullptr)
        XFree(children);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return shown;
}

bool xRequestClose(unsigned long window)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr)
        return false;
    auto* previous = XSetErrorHandler(ignoreErrors);
    XEvent event{};
    event.xclient.type = ClientMessage;
    // A WM_PROTOCOLS message carries the protocol atom in the first long and a timestamp in the
    // second.
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    const bool sent = XSendEvent(dpy, window, False, NoEventMask, &event) != 0;
    // XSendEvent() just queues the request. The sync pushes it out and collects a possible error
    // while the silent handler is still installed.
    XSync(dpy, False);
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return sent;
}

} // namespace vexo::test

/*
 * Works on native windows over GDK's own X11 connection: it finds their ids, reads and writes
 * their properties, raises them and cuts holes in their shape. The calls that take an id first ask
 * display() for the connection and give back false, zero or an empty result when there is none or
 * the id is 0. A wxWindow has no id until it is realized, so handleOf goes through realize, while
 * setThemeVariant fails on an unrealized window. Calls that change something end with a flush or
 * sync, since Xlib otherwise keeps the requests in its buffer.
 */
#include "native_window_p.h"
#include "x11_shape_p.h"

#include <wx/window.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace JOX::X11Windows {
namespace {

// Null when GDK has no default display or runs on another backend such as Wayland, where the Xlib
// macro must not be applied. The connection belongs to GDK, so callers never close it.
Display* display()
{
    GdkDisplay* gdk = gdk_display_get_default();
    if (gdk == nullptr || !GDK_IS_X11_DISPLAY(gdk))
        return nullptr;
    return GDK_DISPLAY_XDISPLAY(gdk);
}

// Reads an 8-bit property as text. A null `type` accepts whatever type the property has; with a
// named type, a property of another type comes back with no items and so as an empty string, just
// like a missing one.
std::string textProperty(Display* dpy, Window w, const char* name, const char* type)
{
    const Atom property = XInternAtom(dpy, name, False);
    const Atom wanted = type != nullptr ? XInternAtom(dpy, type, False) : AnyPropertyType;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length is counted in 32-bit units, so 1024 reads at most 4096 bytes and longer text is
    // cut there.
    if (XGetWindowProperty(dpy, w, property, 0, 1024, False, wanted, &actualType, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        // With format 16 or 32 the items are shorts or longs in memory, so `count` would not be a
        // number of characters.
        if (format == 8)
            text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

std::string title(Display* dpy, Window w)
{
    std::string name = textProperty(dpy, w, "_NET_WM_NAME", "UTF8_STRING");
    if (name.empty())
        name = textProperty(dpy, w, "WM_NAME", nullptr);
    return name;
}

// Prefers the window manager's list and walks the window tree when that list is missing or empty.
std::vector<Window> clientList(Display* dpy, Window root)
{
    std::vector<Window> windows;
    // True asks for an existing atom only: None means that nobody on this server has used the
    // name, so there is no list to read.
    const Atom list = XInternAtom(dpy, "_NET_CLIENT_LIST", True);
    if (list != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, root, list, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
                Success &&
            data != nullptr) {
            // Xlib delivers 32-bit items as an array of C longs, 8 bytes each on 64-bit Linux, so
            // reading them as 32-bit integers would give wrong ids.
            const auto* ids = reinterpret_cast<const unsigned long*>(data);
            windows.assign(ids, ids + count);
            XFree(data);
        }
    }
    if (!windows.empty())
        return windows;
    // A reparenting window manager puts a program's window inside a frame window, one level below
    // the root's children; without one it is a direct child. Both levels are therefore collected,
    // each child followed by its own children.
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, root, &rootReturn, &parent, &children, &n) != 0 && children != nullptr) {
        for (unsigned int i = 0; i < n; ++i) {
            windows.push_back(children[i]);
            Window* inner = nullptr;
            unsigned int m = 0;
            if (XQueryTree(dpy, children[i], &rootReturn, &parent, &inner, &m) != 0 && inner != nullptr) {
                windows.insert(windows.end(), inner, inner + m);
                XFree(inner);
            }
        }
        XFree(children);
    }
    return windows;
}

} // namespace

// The GDK window is missing until the widget is realized, which gives 0. Asking for the id also
// turns a client-side child window into a native one, and realize relies on that.
unsigned long x11Window(wxWindow* window)
{
    if (window == nullptr)
        return 0;
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    if (widget == nullptr)
        return 0;
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (gdk == nullptr || !GDK_IS_X11_WINDOW(gdk))
        return 0;
    return gdk_x11_window_get_xid(gdk);
}

bool realize(wxWindow* window)
{
    if (window == nullptr)
        return false;
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    if (widget == nullptr)
        return false;
    gtk_widget_realize(widget);
    // A child's GDK window is client-side until asked for its X11 id, which
    // makes it native: the plug-in's editor needs a real X11 parent, on the
    // server before the plug-in's own connection names it.
    const bool native = x11Window(window) != 0;
    // A sync waits until the server has handled the requests, where a flush only sends them.
    // Requests from two connections have no fixed order, so another connection could otherwise
    // name the window too early.
    if (GdkDisplay* gdk = gdk_display_get_default(); gdk != nullptr)
        gdk_display_sync(gdk);
    return native;
}

bool setThemeVariant(wxWindow* window, const std::string& variant)
{
    Display* dpy = display();
    const unsigned long xid = x11Window(window);
    if (dpy == nullptr || xid == 0)
        return false;
    // Format 8 makes the length a number of bytes, 4 for "dark". Replace mode drops the earlier
    // value; an empty variant leaves a zero-length property, which themeVariant reads as "" like
    // an unset one.
    XChangeProperty(dpy, xid, XInternAtom(dpy, "_GTK_THEME_VARIANT", False), XInternAtom(dpy, "UTF8_STRING", False),
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(variant.data()),
                    static_cast<int>(variant.size()));
    XFlush(dpy);
    return true;
}

std::string themeVariant(unsigned long xid)
{
    Display* dpy = display();
    if (dpy == nullptr || xid == 0)
        return {};
    return textProperty(dpy, xid, "_GTK_THEME_VARIANT", "UTF8_STRING");
}

unsigned long findTopLevelByTitlePrefix(const std::string& prefix)
{
    Display* dpy = display();
    if (dpy == nullptr)
        return 0;
    // rfind with position 0 tests the start of the title and searches no further. An empty prefix
    // matches the first window listed.
    for (Window w : clientList(dpy, DefaultRootWindow(dpy)))
        if (title(dpy, w).rfind(prefix, 0) == 0)
            return w;
    return 0;
}

long windowProcessId(unsigned long xid)
{
    Display* dpy = display();
    if (dpy == nullptr || xid == 0)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    // One 32-bit item is requested, and it arrives as a long. A property of another type yields a
    // count of 0, which leaves the pid at 0.
    if (XGetWindowProperty(dpy, xid, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (count == 1)
            pid = *reinterpret_cast<const long*>(data);
        XFree(data);
    }
    return pid;
}

// True means that the requests were sent; the window manager may still decline to give the window
// the focus.
bool restoreAndRaise(unsigned long xid)
{
    Display* dpy = display();
    if (dpy == nullptr || xid == 0)
        return false;
    XMapRaised(dpy, xid);
    const Atom active = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = active;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // a request from a pager-like program
    // The message goes to the root window with the substructure masks, because that is where a
    // window manager listens; the window to activate is named inside the event.
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(dpy);
    return true;
}

} // namespace JOX::X11Windows

namespace JOX::X11 {

using X11Windows::display;

// The id travels inside the pointer value itself, so the result must not be dereferenced.
// Realizing first is what gives the window an id to return.
void* handleOf(wxWindow* window)
{
    if (window == nullptr || !X11Windows::realize(window))
        return nullptr;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(X11Windows::x11Window(window)));
}

// For a 100x80 window and a hole at 20,10 of size 30x40, left is 20, top 10, right 50 and bottom
// 50. The kept rectangles are 0,0 100x10, then 0,10 20x40, then 50,10 50x40, and last 0,50 100x30.
bool cutHole(unsigned long xid, int width, int height, const Hole& hole)
{
    Display* dpy = display();
    if (dpy == nullptr || xid == 0 || width <= 0 || height <= 0)
        return false;
    // The window less the hole: the bands above and below it, and the parts
    // left and right of it between them (empty ones left out).
    const int left = std::clamp(hole.x, 0, width), top = std::clamp(hole.y, 0, height);
    // The lower bound is `left`, so a negative width gives an empty hole, not a reversed one. A
    // hole from x -10 with width 30 becomes 0 to 20.
    const int right = std::clamp(hole.x + hole.width, left, width);
    const int bottom = std::clamp(hole.y + hole.height, top, height);
    std::vector<XRectangle> rects;
    const auto add = [&](int x, int y, int w, int h) {
        if (w > 0 && h > 0)
            rects.push_back({static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(w),
                             static_cast<unsigned short>(h)});
    };
    add(0, 0, width, top);
    add(0, top, left, bottom - top);
    add(right, top, width - right, bottom - top);
    add(0, bottom, width, height - bottom);
    // The bounding shape limits what is drawn and the input shape where the pointer hits, so the
    // hole both shows and passes clicks to what lies behind. ShapeSet replaces the earlier shape,
    // so holes do not add up over repeated calls.
    for (const int kind : {ShapeBounding, ShapeInput})
        XShapeCombineRectangles(dpy, xid, kind, 0, 0, rects.data(), static_cast<int>(rects.size()), ShapeSet,
                                Unsorted);
    XFlush(dpy);
    return true;
}

bool clearShape(unsigned long xid)
{
    Display* dpy = display();
    if (dpy == nullptr || xid == 0)
        return false;
    // Combining with the mask None removes the shape, which gives the window back its full
    // rectangle for drawing and input.
    for (const int kind : {ShapeBounding, ShapeInput})
        XShapeCombineMask(dpy, xid, kind, 0, 0, None, ShapeSet);
    XFlush(dpy);
    return true;
}

// Reads back the bounding shape, not the input one. The server may split or order the rectangles
// differently from how cutHole passed them, and an unshaped window reports its whole rectangle.
std::vector<Hole> shapeRectangles(unsigned long xid)
{
    std::vector<Hole> out;
    Display* dpy = display();
    if (dpy == nullptr || xid == 0)
        return out;
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(dpy, xid, ShapeBounding, &count, &ordering);
    for (int i = 0; rects != nullptr && i < count; ++i)
        out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
    if (rects != nullptr)
        XFree(rects);
    return out;
}

} // namespace JOX::X11

/*
 * Each query opens its own connection to the default display and closes it again, so the answer
 * comes from the X server and not from a toolkit's idea of its windows.
 */
#include "x_tree.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vexo::test {

namespace {

void collect(Display* d, Window window, std::vector<unsigned long>& out, int depth)
{
    // Toolkit windows nest a few levels; a bound keeps a broken tree finite.
    if (depth > 16)
        return;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i) {
        // Added before the recursion, which is what puts parents ahead of their children.
        out.push_back(children[i]);
        collect(d, children[i], out, depth + 1);
    }
    if (children != nullptr)
        XFree(children);
}

} // namespace

std::vector<unsigned long> xDescendants(unsigned long window)
{
    std::vector<unsigned long> out;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return out;
    // Xlib's default handler ends the process on an error such as a window that has just gone.
    // With this one XQueryTree returns 0 and collect() skips that branch.
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    collect(d, window, out, 0);
    // Brings in outstanding errors while the ignoring handler is still set.
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return out;
}

std::vector<std::uint32_t> xScreenRow(int x, int y, int width)
{
    std::vector<std::uint32_t> row;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr || width <= 0)
        return row;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
    if (image != nullptr) {
        for (int i = 0; i < width; ++i)
            row.push_back(static_cast<std::uint32_t>(XGetPixel(image, i, 0) & 0xFFFFFF));
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return row;
}

} // namespace vexo::test

/*
 * Feeds synthetic pointer events to a window and reads back its children and pixels, all over one
 * display connection that the constructor opens and the destructor closes. Each send ends in
 * XSync, so the server has handled the request when the call returns; the receiving program still
 * has to take the event from its own queue.
 */
#include "x_input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace vexo::test {

namespace {

Display* dpy(void* d)
{
    return static_cast<Display*>(d);
}

void sendButton(Display* display, unsigned long window, int type, int x, int y, unsigned button, unsigned long time,
                unsigned state)
{
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = button;
    event.xbutton.state = state;
    event.xbutton.time = time;
    event.xbutton.same_screen = True;
    // Propagation is off: only clients that selected this mask on the window itself get the event,
    // and it is not passed up to an ancestor.
    XSendEvent(display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    XSync(display, False);
}

} // namespace

XInput::XInput() : display_(XOpenDisplay(nullptr))
{
    // The destructor does not run after this throw, so XCloseDisplay never sees a null display.
    if (display_ == nullptr)
        throw std::runtime_error("no X display");
}

XInput::~XInput()
{
    XCloseDisplay(dpy(display_));
}

void XInput::press(unsigned long window, int x, int y, unsigned button, unsigned long time, unsigned state)
{
    sendButton(dpy(display_), window, ButtonPress, x, y, button, time, state);
}

void XInput::release(unsigned long window, int x, int y, unsigned button, unsigned long time, unsigned state)
{
    sendButton(dpy(display_), window, ButtonRelease, x, y, button, time, state);
}

void XInput::motion(unsigned long window, int x, int y, unsigned state)
{
    XEvent event{};
    event.xmotion.type = MotionNotify;
    event.xmotion.display = dpy(display_);
    event.xmotion.window = window;
    event.xmotion.x = x;
    event.xmotion.y = y;
    event.xmotion.state = state;
    event.xmotion.same_screen = True;
    XSendEvent(dpy(display_), window, False, PointerMotionMask, &event);
    XSync(dpy(display_), False);
}

unsigned long XInput::firstChild(unsigned long parent)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(dpy(display_), parent, &root, &up, &children, &count) == 0)
        return 0;
    // XQueryTree lists children from bottom to top, so this is the lowest in the stack. The id is
    // copied out before the list is freed.
    const unsigned long first = count > 0 ? children[0] : 0;
    if (children != nullptr)
        XFree(children);
    return first;
}

std::uint32_t XInput::pixel(unsigned long window, int x, int y)
{
    XImage* image = XGetImage(dpy(display_), window, x, y, 1, 1, AllPlanes, ZPixmap);
    // A pixel that was read is masked to 24 bits, so it can't equal this failure value.
    if (image == nullptr)
        return 0xffffffffu;
    const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
    return value;
}

} // namespace vexo::test

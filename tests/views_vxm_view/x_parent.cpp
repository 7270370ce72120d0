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

#include <frame_view/app_view.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

std::mutex platformLock;
Display* display = nullptr;

} // namespace

void AppView::initializeSlint()
{
    std::lock_guard<std::mutex> guard(platformLock);
    if (display != nullptr)
        return;
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        throw std::runtime_error(std::string("Failed to create the window platform: cannot open display \"") +
                                 (name != nullptr ? name : "") + "\"");
    }
}

void AppView::unregisterSlintPlatform()
{
    std::lock_guard<std::mutex> guard(platformLock);
    if (display != nullptr)
        XCloseDisplay(display);
    display = nullptr;
}

std::shared_ptr<JOX::IJOXGUIWindow> AppViewFactory::get()
{
    return AppView::create();
}

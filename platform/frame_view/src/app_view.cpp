/*
 * Owns the process's single X display connection and the Slint platform that goes with it, under
 * one lock. A non-null display marks the platform as set up: initializeSlint then returns at once,
 * and unregisterSlintPlatform sets it back to null so that a later call can start over.
 */
#include <frame_view/app_view.h>

#include "frame_view_platform_p.h"

#include <slint/platform.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

std::mutex platformLock;
Display* display = nullptr;

// The rendering back ends the interpreter knows; another name would only
// fail later, when the first window is created.
constexpr const char* knownBackends[] = {"winit",           "winit-skia",          "winit-skia-software",
                                         "winit-skia-opengl", "winit-femtovg",       "winit-femtovg-wgpu",
                                         "winit-software",  "qt",                  "linuxkms",
                                         "software"};

// An unset or empty variable passes and leaves the choice to Slint. The comparison is exact, so
// "Winit" is refused while "winit" is accepted.
void checkBackend()
{
    const char* backend = std::getenv("SLINT_BACKEND");
    if (backend == nullptr || *backend == '\0')
        return;
    for (const char* name : knownBackends) {
        if (std::strcmp(name, backend) == 0)
            return;
    }
    throw std::runtime_error(std::string("Failed to create the window platform: no rendering back end named ") +
                             backend);
}

} // namespace

void AppView::initializeSlint()
{
    std::lock_guard<std::mutex> guard(platformLock);
    if (display != nullptr)
        return;
    // Runs before the display is opened, so a refused name leaves nothing to close and the next
    // call checks again.
    checkBackend();
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        // getenv returns null when the variable is unset, and a std::string must not be built from
        // null.
        const char* name = std::getenv("DISPLAY");
        throw std::runtime_error(std::string("Failed to create the window platform: cannot open display \"") +
                                 (name != nullptr ? name : "") + "\"");
    }
    installFrameViewPlatform();
}

void AppView::unregisterSlintPlatform()
{
    std::lock_guard<std::mutex> guard(platformLock);
    if (display != nullptr) {
        frameViewDropAdapters();
        slint::platform::set_platform(nullptr);
        XCloseDisplay(display);
    }
    display = nullptr;
}

std::shared_ptr<JOX::IJOXGUIWindow> AppViewFactory::get()
{
    return AppView::create();
}

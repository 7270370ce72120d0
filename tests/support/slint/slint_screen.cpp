/*
 * Gives tests a view of the X screen and a way to act on it. SlintScreen reads pixels, windows and
 * positions over its own connection, and finds a program's windows by the process id they carry as
 * a property. Clicks go through a separate xdotool process, while pumpUntil runs the UI loop in
 * the test itself. RecordingPlatform installs a Recorder as the toolkit's platform, and both hold
 * the same list of log lines.
 */
#include <test_support_slint/slint_screen.h>

#include <test_support/run_program.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>
#include <thread>

namespace vexo::test {
namespace {

Display* dpy(void* d)
{
    return static_cast<Display*>(d);
}

// Returns 0 when the window has no usable _NET_WM_PID, for example because it has gone in the
// meantime.
int windowPid(Display* display, Window window)
{
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        // Xlib hands out format 32 items as unsigned long, even where that type has 64 bits, so
        // the data must be read through that type.
        if (format == 32 && count == 1)
            pid = static_cast<int>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// The toolkit owns this object once it is installed; the shared list lets RecordingPlatform read
// the lines without keeping a pointer to it.
class Recorder final : public slint::platform::Platform {
public:
    explicit Recorder(std::shared_ptr<std::vector<std::string>> lines) : lines_(std::move(lines)) {}
    slint::Subscription watch_descriptor(int fd, std::function<void()> onReadable) override
    {
        return slint::platform::watch_with_builtin_loop(fd, std::move(onReadable));
    }
    // Stores a copy, because the view need not outlive the call.
    void log(std::string_view line) override { lines_->emplace_back(line); }

private:
    std::shared_ptr<std::vector<std::string>> lines_;
};

} // namespace

SlintScreen::SlintScreen() : display_(XOpenDisplay(nullptr))
{
    // Throwing here means the destructor never runs, so XCloseDisplay is not called with a null
    // display.
    if (display_ == nullptr)
        throw std::runtime_error("no X display for the test");
    // The tests read windows of other processes, which may go at any
    // moment (a restarted interpreter's): a window that is gone is simply
    // not found, instead of ending the test program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

SlintScreen::~SlintScreen()
{
    XCloseDisplay(dpy(display_));
}

std::uint32_t SlintScreen::pixel(int x, int y)
{
    Display* d = dpy(display_);
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    // Real pixels are masked to 24 bits, so 0xFFFFFFFF can't be mistaken for a colour, not even
    // for white, 0xFFFFFF.
    if (image == nullptr)
        return 0xFFFFFFFFu;
    const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return value;
}

std::vector<unsigned long> SlintScreen::windowsOf(int pid)
{
    Display* d = dpy(display_);
    std::vector<unsigned long> found;
    // Depth first from the root: a window may be a top-level, framed by a
    // window manager, or the child of a program's panel.
    std::vector<Window> pending{DefaultRootWindow(d)};
    while (!pending.empty()) {
        const Window current = pending.back();
        pending.pop_back();
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, current, &root, &parent, &children, &count) == 0)
            continue;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            // Skipping a window also skips its children. None is lost by that, as a window is
            // viewable only if its ancestors are mapped.
            if (XGetWindowAttributes(d, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            // A match ends the descent on this branch, so windows nested inside a found one are
            // not listed separately.
            if (windowPid(d, children[i]) == pid)
                found.push_back(children[i]);
            else
                pending.push_back(children[i]);
        }
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

std::vector<unsigned long> SlintScreen::topLevelsOf(int pid)
{
    Display* d = dpy(display_);
    const Window rootWindow = DefaultRootWindow(d);
    std::vector<Window> candidates;
    // With True the atom is only looked up, not created; None means that no client of this server
    // has used the name.
    const Atom clientList = XInternAtom(d, "_NET_CLIENT_LIST", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The atom can exist without the property on the root. Then type is None and the root's
    // children are used instead. A list that is present but empty counts as managed and gives no
    // windows.
    const bool managed = clientList != None &&
                         XGetWindowProperty(d, rootWindow, clientList, 0, 4096, False, XA_WINDOW, &type, &format,
                                            &count, &after, &data) == Success &&
                         data != nullptr && type == XA_WINDOW;
    if (managed) {
        const auto* ids = reinterpret_cast<const unsigned long*>(data);
        candidates.assign(ids, ids + count);
    }
    if (data != nullptr)
        XFree(data);
    if (!managed) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, rootWindow, &root, &parent, &children, &n) != 0 && children != nullptr) {
            for (unsigned i = 0; i < n; ++i) {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(d, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                    candidates.push_back(children[i]);
            }
            XFree(children);
        }
    }
    std::vector<unsigned long> found;
    for (const Window window : candidates)
        if (windowPid(d, window) == pid)
            found.push_back(window);
    return found;
}

SlintScreen::Rect SlintScreen::geometry(unsigned long window)
{
    Display* d = dpy(display_);
    XWindowAttributes attributes{};
    Rect rect;
    // A window that has gone gives a rectangle of zeros.
    if (XGetWindowAttributes(d, window, &attributes) == 0)
        return rect;
    Window child = 0;
    // The attributes hold a position relative to the parent, which may be a window manager's
    // frame. Translating the window's own corner (0, 0) to the root gives the screen position.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &rect.x, &rect.y, &child);
    rect.width = attributes.width;
    rect.height = attributes.height;
    return rect;
}

void heldClick(int x, int y, unsigned button)
{
    const std::string b = std::to_string(button);
    // Each run returns only after xdotool has ended, so the press is sent before the hold begins
    // and the release comes after it. The button stays down between the two processes.
    runProgram({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "mousedown", b},
               {}, std::chrono::seconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(90)); // the hold is part of the gesture
    runProgram({"xdotool", "mouseup", b}, {}, std::chrono::seconds(20));
}

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    return slint::platform::run_until(condition, deadline);
}

RecordingPlatform::RecordingPlatform() : lines_(std::make_shared<std::vector<std::string>>())
{
    // The list is created before the platform that shares it, so lines logged from the
    // installation on have a place to go.
    slint::platform::set_platform(std::make_unique<Recorder>(lines_));
}

RecordingPlatform::~RecordingPlatform()
{
    slint::platform::set_platform(nullptr);
}

std::vector<std::string> RecordingPlatform::lines() const
{
    return *lines_;
}

int RecordingPlatform::count(const std::string& text) const
{
    int n = 0;
    // Counts lines, not occurrences: a line that contains the text twice adds one.
    for (const auto& line : *lines_)
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

} // namespace vexo::test

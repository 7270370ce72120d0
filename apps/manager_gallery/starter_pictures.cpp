// The starter window as the programs show it: the view attached to a panel
// (here a plain X window at the screen's top left), its toolkit window laid
// over it by frame_view, and the screen's pixels over the panel's rectangle
// (the toolkit window is a top-level of its own, which a copy of the panel
// would miss).
#include "starter_pictures.h"

#include "gallery_pump.h"

#include <views_vxm_view/starter_view.h>

#include <frame_view/app_view.h>
#include <frame_view/builtin_event_loop.h>
#include <frame_view/window_adapter.h>

#include <os/child_process.h>

#include <slint/platform.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using JOX::views::SessionEntry;
using JOX::views::StarterApp;

bool run(const std::string& program, const std::vector<std::string>& arguments)
{
    auto child = vexo::os::ChildProcess::spawn({program, arguments, std::nullopt, true});
    if (!child.started())
        return false;
    const auto status = child.wait();
    return status && status->exitedWith(0);
}

/// A held click where a user would make it.
void click(int x, int y, int button = 1)
{
    run("xdotool", {"mousemove", std::to_string(x), std::to_string(y), "mousedown", std::to_string(button)});
    pumpFor(90);
    run("xdotool", {"mouseup", std::to_string(button)});
    run("xdotool", {"mousemove", "0", "0"});
}

/// A panel of the program: a mapped X window at the screen's top left.
class Panel {
public:
    Panel(Display* display, int width, int height) : display_(display)
    {
        window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, 0, 0x050f1c);
        XMapWindow(display, window_);
        XSync(display, False);
    }
    ~Panel()
    {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
    }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
    void* handle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window_)); }

private:
    Display* display_;
    Window window_ = 0;
};

struct Shot {
    const char* name;
    std::function<void(StarterView&)> prepare;
    /// Clicks after the window is drawn, given its size.
    std::function<void(int width, int height)> act;
};

std::vector<JOX::IJOXStarterWindow::RecentSession> fiveSessions()
{
    std::vector<JOX::IJOXStarterWindow::RecentSession> sessions;
    const char* names[] = {"Live at the Hall", "Vocal comp", "Drum bus", "Mastering A", "Overdubs"};
    for (int i = 0; i < 5; ++i)
        sessions.push_back({"/home/user/Sessions/" + std::string(names[i]) + ".joxp", names[i],
                            "2026-12-1" + std::to_string(i) + " 14:0" + std::to_string(i) + ":00"});
    return sessions;
}

const std::vector<Shot>& shots()
{
    static const std::vector<Shot> list{
        {"applications", [](StarterView&) {}, nullptr},
        {"getting_started", [](StarterView& v) { v.setActiveView("getting-started"); }, nullptr},
        {"workspace_setup_empty", [](StarterView& v) { v.setActiveView("workspace-setup"); }, nullptr},
        {"workspace_setup_5_sessions",
         [](StarterView& v) {
             v.setActiveView("workspace-setup");
             v.setRecentSessions(fiveSessions());
         },
         nullptr},
        {"alerts_open",
         [](StarterView& v) { v.setAlerts({true, true, "19.1.6000", "At least one unit is in bootloader state"}); },
         [](int width, int) { click(width - 48, 24); }},
        {"delete_dialog",
         [](StarterView& v) {
             v.setActiveView("workspace-setup");
             v.setRecentSessions(fiveSessions());
         },
         [](int width, int height) {
             // Scrolled to the end (wheel steps stop there), the first row's
             // place follows from the content's height: 3 row pairs below
             // the 452 px panel.
             for (int i = 0; i < 10; ++i)
                 click(width / 2, height / 2, 5);
             const int maxScroll = std::max(76 * 3 + 452 + 208 - (height - 148), 0);
             const int column = std::min(width - 96, 1100);
             const int rowWidth = (column - 12) / 2;
             click((width - column) / 2 + rowWidth - 32, 92 + 580 + 32 - maxScroll);
         }},
        {"host_mode",
         [](StarterView& v) {
             v.setHostMode(true);
             v.setActiveView("workspace-setup");
             v.setRecentSessions(fiveSessions());
         },
         nullptr},
    };
    return list;
}

bool shootScreen(const std::string& path, int width, int height)
{
    const bool ok = writeScreenArea(path, 0, 0, width, height);
    if (ok)
        std::printf("%s\n", path.c_str());
    else
        std::fprintf(stderr, "could not write %s (ImageMagick's convert is needed)\n", path.c_str());
    return ok;
}

/// Attaches a fresh view, waits for its window, lays it over the panel and
/// lets it draw.
void showStarter(StarterView& view, const Panel& panel, int width, int height)
{
    view.initializeWindow(panel.handle(), static_cast<float>(width), static_cast<float>(height), 1.0f);
    pumpUntil([&] { return view.getHWND() != nullptr; });
    // A size given before the window's first frame can be lost: give it again.
    pumpFor(300);
    view.setGeometry(0, 0, width, height);
    view.resizeWindow(width, height);
}

void starterShots(Display* display, const std::string& folder, int width, int height)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    for (const Shot& shot : shots()) {
        Panel panel(display, width, height);
        StarterView view;
        showStarter(view, panel, width, height);
        view.setConnectionType("USB");
        view.setVersion("19.0.5973");
        shot.prepare(view);
        pumpFor(1200);
        if (shot.act) {
            shot.act(width, height);
            pumpFor(800);
        }
        shootScreen(folder + "starter_" + shot.name + "_" + size + ".png", width, height);
        view.destroyWindow();
        pumpFor(200);
    }
}

/// The root no program shows, laid over a panel the same way.
void workspaceSetupShot(Display* display, const std::string& folder)
{
    const int width = 1440;
    const int height = 880;
    Panel panel(display, width, height);
    WindowAdapterFactory::recordWindowAdapter(panel.handle(), width, height, 1.0f, nullptr);
    MyWindowAdapter* adapter = WindowAdapterFactory::get();
    auto root = JOX::views::WorkspaceSetup::create();
    root->set_recent_sessions(std::make_shared<slint::VectorModel<SessionEntry>>(std::vector<SessionEntry>{
        {"Live at the Hall", "/home/user/Sessions/Live at the Hall.joxp", "2026-12-10 14:00:00"},
        {"Vocal comp", "/home/user/Sessions/Vocal comp.joxp", "2026-12-11 14:01:00"}}));
    root->set_recent_session_count(2);
    root->window().show();
    pumpUntil([&] { return adapter->nativeWindow() != 0; });
    pumpFor(300);
    adapter->setWindowPos(0, 0, width, height);
    pumpFor(1200);
    shootScreen(folder + "workspace_setup_root_1440x880.png", width, height);
    root->window().hide();
    pumpFor(200);
}

} // namespace

bool writeScreenArea(const std::string& path, int x, int y, int width, int height)
{
    // The screen's own pixels: xwd composes a picture window by window and
    // draws a 32-bit window (the toolkit's) over its whole rectangle, so a
    // hole cut into it would come out black.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || width <= 0 || height <= 0)
        return false;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    std::vector<unsigned char> rgb;
    if (image != nullptr) {
        rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                rgb.insert(rgb.end(), {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                       static_cast<unsigned char>(pixel)});
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    if (rgb.empty())
        return false;
    const std::string raw = path + ".rgb";
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
        if (!out)
            return false;
    }
    const bool ok = run("/usr/bin/convert", {"-size", std::to_string(width) + "x" + std::to_string(height), "-depth",
                                             "8", "rgb:" + raw, path});
    std::filesystem::remove(raw);
    return ok;
}

void writeStarterPictures(const std::string& folder)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    if (screenWidth < 1440 || screenHeight < 880) {
        std::fprintf(stderr, "starter pictures skipped: the screen (%dx%d) is smaller than 1440x880\n", screenWidth,
                     screenHeight);
        XCloseDisplay(display);
        return;
    }
    JOX::BuiltinEventLoop loop;
    WindowAdapterFactory::setEventLoop(&loop);
    AppView::initializeSlint();
    starterShots(display, folder, 1440, 880);
    starterShots(display, folder, 1024, 700);
    workspaceSetupShot(display, folder);
    slint::ComponentBase::hide_all_windows();
    AppView::unregisterSlintPlatform();
    WindowAdapterFactory::setEventLoop(nullptr);
    XCloseDisplay(display);
}

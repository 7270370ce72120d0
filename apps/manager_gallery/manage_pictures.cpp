// The manage window's root as the programs show it, laid over a panel at
// the screen's top left, its properties written as the view writes them;
// the overlays opened by their flags or by the clicks that open them.
#include "manage_pictures.h"

#include "starter_pictures.h"

#include <views_fleet_view/list_models.h>
#include <views_fleet_view/manage_app.h>

#include <frame_view/app_view.h>
#include <frame_view/window_adapter.h>

#include <os/child_process.h>

#include <slint/platform.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using JOX::views::AvailableDevice;
using JOX::views::DeviceEntry;
using JOX::views::LinkCandidate;
using JOX::views::ManageApp;

constexpr int width = 1200;
constexpr int height = 800;

class BuiltinLoop final : public JOX::IJOXEventLoop {
public:
    bool watchFd(int fd, std::function<void()> onReadable) override
    {
        watches_[fd] = slint::platform::watch_with_builtin_loop(fd, std::move(onReadable));
        return true;
    }
    void unwatchFd(int fd) override { watches_.erase(fd); }
    std::uintptr_t startTimer(std::uint32_t, std::function<void()>) override { return 0; }
    void stopTimer(std::uintptr_t) override {}

private:
    std::map<int, slint::Subscription> watches_;
};

void pumpFor(int milliseconds)
{
    slint::platform::run_until([] { return false; }, std::chrono::milliseconds(milliseconds));
}

void xdotool(const std::vector<std::string>& arguments)
{
    auto child = vexo::os::ChildProcess::spawn({"xdotool", arguments, std::nullopt, true});
    if (child.started())
        (void)child.wait();
}

void click(int x, int y)
{
    xdotool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
    pumpFor(90);
    xdotool({"mouseup", "1"});
    xdotool({"mousemove", "0", "0"});
}

/// The left edge of the header's LINK button: of the three framed buttons
/// at the header's right end, the first (read from the screen).
int linkButtonLeft(Display* display)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 11, width, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    const unsigned long ground = XGetPixel(image, width - 5, 0) & 0xFFFFFF;
    std::vector<int> starts;
    for (int x = width - 400; x < width; ++x) {
        const bool inside = (XGetPixel(image, x, 0) & 0xFFFFFF) != ground;
        const bool before = (XGetPixel(image, x - 1, 0) & 0xFFFFFF) != ground;
        if (inside && !before)
            starts.push_back(x);
    }
    XDestroyImage(image);
    return starts.size() == 3 ? starts.front() : -1;
}

/// Rests the pointer on the topmost help icon of the create page's HOST card
/// (the only amber drawn left of its switches), so that its hint shows.
void restOnFirstHelpIcon(Display* display)
{
    const int left = 300;
    const int top = 150;
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, 400, 500, AllPlanes, ZPixmap);
    if (image == nullptr)
        return;
    for (int y = 0; y < 500; ++y) {
        for (int x = 0; x < 400; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const int r = static_cast<int>((p >> 16) & 0xFF);
            const int g = static_cast<int>((p >> 8) & 0xFF);
            const int b = static_cast<int>(p & 0xFF);
            if (r > 120 && r > b + 50 && g > b + 10) {
                XDestroyImage(image);
                xdotool({"mousemove", std::to_string(left + x + 1), std::to_string(top + y + 6)});
                return;
            }
        }
    }
    XDestroyImage(image);
}

DeviceEntry unit(int id, const char* name, int slot, bool stereoCapable)
{
    DeviceEntry row;
    row.id = id;
    row.name = name;
    row.hw_type = stereoCapable ? 3 : 24;
    row.slot = slot;
    row.connected = true;
    row.module = true;
    row.has_plugin = true;
    row.paired = true;
    row.stereo_capable = stereoCapable;
    return row;
}

/// A workspace of a chassis with three units, the first one selected.
void fillWorkspace(ManageApp& root)
{
    DeviceEntry chassis;
    chassis.id = 1000;
    chassis.name = "Chassis";
    chassis.chassis = true;
    chassis.connected = true;
    JOX::views::syncRows(JOX::views::devicesOf(root),
                         std::vector<DeviceEntry>{chassis, unit(2001, "vtLoria", 0, true),
                                                  unit(2002, "vtLoria", 1, true), unit(2003, "vtCrestor", 2, false)});
    root.set_selected_device_id(2001);
    root.set_selected_device_name("vtLoria");
    root.set_selected_device_status("ID: 2001 / CONNECTED");
    root.set_selected_flag_a(true);
    root.set_selected_flag_b(true);
    root.set_selected_flag_c(true);
    root.set_session_name("Crestor Mix");
    root.set_session_mode_text("HOST");
    root.set_session_modified(true);
}

void openCreatePage(ManageApp& root)
{
    root.set_new_workspace_name("Untitled");
    root.set_create_form_flag_c(true);
    root.set_create_form_flag_a(true);
    root.set_create_form_flag_b(true);
    root.set_create_form_flag_d(true);
}

struct Shot {
    const char* name;
    std::function<void(ManageApp&)> prepare;
    /// Input after the window is drawn.
    std::function<void(ManageApp&, Display*)> act;
};

const std::vector<Shot>& shots()
{
    static const std::vector<Shot> list{
        {"session_bar_host", [](ManageApp&) {}, nullptr},
        {"session_bar_mirror", [](ManageApp& r) { r.set_session_mode_text("MIRROR"); }, nullptr},
        {"available_devices",
         [](ManageApp& r) {
             JOX::views::syncRows(JOX::views::availableOf(r),
                                  std::vector<AvailableDevice>{{3000, "Chassis", "ID: 3000", true, false, 0},
                                                               {3001, "vtCrestor", "ID: 3001", false, true, 0},
                                                               {3002, "vtLoria", "ID: 3002", false, true, 1}});
             r.set_show_available_devices(true);
         },
         nullptr},
        {"connect_dialog",
         [](ManageApp& r) {
             JOX::views::syncRows(JOX::views::availableOf(r),
                                  std::vector<AvailableDevice>{{3001, "vtCrestor", "ID: 3001", false, false, 0}});
             r.set_show_available_devices(true);
         },
         // The first row of the 900 x 500 card centred in the window.
         [](ManageApp&, Display*) { click(width / 2, (height - 500) / 2 + 56 + 16 + 32); }},
        {"create_page", openCreatePage, nullptr},
        {"create_page_hint", openCreatePage, [](ManageApp&, Display* display) { restOnFirstHelpIcon(display); }},
        {"create_page_dark_mirror",
         [](ManageApp& r) {
             r.set_theme_dark_plugin(true);
             r.set_mirror_available(true);
             openCreatePage(r);
         },
         nullptr},
        {"link_popup", [](ManageApp&) {},
         [](ManageApp& r, Display* display) {
             // LINK stores its place; the view then fills the rows and opens.
             const int left = linkButtonLeft(display);
             if (left < 0)
                 return;
             click(left + 20, 24);
             JOX::views::syncRows(JOX::views::candidatesOf(r), std::vector<LinkCandidate>{{2002, "vtLoria"}});
             r.set_show_link_popup(true);
         }},
        {"save_question",
         [](ManageApp& r) {
             r.set_save_confirm_session_name("Crestor \"Mix\" B");
             r.set_show_save_confirm(true);
         },
         nullptr},
        {"close_question", [](ManageApp& r) { r.set_show_close_confirm(true); }, nullptr},
    };
    return list;
}

/// A panel of the program: a mapped X window at the screen's top left.
Window makePanel(Display* display)
{
    const Window panel = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0x050f1c);
    XMapWindow(display, panel);
    XSync(display, False);
    return panel;
}

void shoot(Display* display, const std::string& folder, const Shot& shot)
{
    const Window panel = makePanel(display);
    void* handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(panel));
    WindowAdapterFactory::recordWindowAdapter(handle, width, height, 1.0f, nullptr);
    MyWindowAdapter* adapter = WindowAdapterFactory::get();
    auto root = ManageApp::create();
    fillWorkspace(*root);
    shot.prepare(*root);
    root->window().show();
    slint::platform::run_until([&] { return adapter->nativeWindow() != 0; }, std::chrono::seconds(20));
    pumpFor(300);
    adapter->setWindowPos(0, 0, width, height);
    pumpFor(1200);
    if (shot.act) {
        shot.act(*root, display);
        pumpFor(800);
    }
    const std::string path = folder + "manage_" + shot.name + ".png";
    if (writeScreenArea(path, 0, 0, width, height))
        std::printf("%s\n", path.c_str());
    else
        std::fprintf(stderr, "could not write %s\n", path.c_str());
    xdotool({"mousemove", "0", "0"});
    root->window().hide();
    pumpFor(200);
    XDestroyWindow(display, panel);
    XSync(display, False);
}

} // namespace

void writeManagePictures(const std::string& folder)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    if (DisplayWidth(display, DefaultScreen(display)) < width || DisplayHeight(display, DefaultScreen(display)) < height) {
        std::fprintf(stderr, "manage window pictures skipped: the screen is smaller than %dx%d\n", width, height);
        XCloseDisplay(display);
        return;
    }
    BuiltinLoop loop;
    WindowAdapterFactory::setEventLoop(&loop);
    AppView::initializeSlint();
    for (const Shot& shot : shots())
        shoot(display, folder, shot);
    slint::ComponentBase::hide_all_windows();
    AppView::unregisterSlintPlatform();
    WindowAdapterFactory::setEventLoop(nullptr);
    XCloseDisplay(display);
}

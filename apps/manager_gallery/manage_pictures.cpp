// The device-management window as the programs show it: the root's markup
// laid over a panel by frame_view (a plain X window at the screen's top
// left), the selected unit's editor in a child window of the panel showing
// through the hole cut into the toolkit window, and a detached plug-in
// window's header strip over its editor; and, at 1200 x 800 over a
// workspace of three units, the bottom bar in both modes and each overlay
// opened by its flags or by the clicks that open it. The screen's pixels are
// the picture: the toolkit window is a top-level of its own.
#include "manage_pictures.h"

#include "editor_pictures.h"
#include "gallery_pump.h"
#include "starter_pictures.h"

#include <views_fleet_view/list_models.h>
#include <views_fleet_view/manage_app.h>
#include <views_fleet_view/records.h>

#include <frame_view/app_view.h>
#include <frame_view/builtin_event_loop.h>
#include <frame_view/window_adapter.h>

#include <core/jox_config_manager.h>

#include <os/child_process.h>

#include <slint/model.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using JOX::views::AvailableDevice;
using JOX::views::DetachedPluginApp;
using JOX::views::DeviceEntry;
using JOX::views::LinkCandidate;
using JOX::views::ManageApp;

constexpr int windowWidth = 1600;
constexpr int windowHeight = 900;
// The plug-in area lies right of the 256 px device column, between the
// 48 px header and the 48 px session bar; the editor is centred in it.
constexpr int editorWidth = 1306;
constexpr int editorHeight = 740;
constexpr int editorX = 256 + (windowWidth - 256 - editorWidth) / 2;
constexpr int editorY = 48 + (windowHeight - 96 - editorHeight) / 2;
// A detached window: the header strip, 4 px, the editor, 4 px.
constexpr int stripHeight = 48;
// The overlays' pictures: the window at the size their clicks are placed for.
constexpr int overlayWidth = 1200;
constexpr int overlayHeight = 800;

/// A mapped X window, a top-level at (0, 0) or a child of `parent`.
class XBox {
public:
    XBox(Display* display, unsigned long parent, int x, int y, int width, int height) : display_(display)
    {
        window_ = XCreateSimpleWindow(display, parent != 0 ? parent : DefaultRootWindow(display), x, y,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0x050f1c);
        XMapWindow(display, window_);
        XSync(display, False);
    }
    ~XBox()
    {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
    }
    XBox(const XBox&) = delete;
    XBox& operator=(const XBox&) = delete;
    unsigned long id() const { return window_; }
    void* handle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window_)); }

private:
    Display* display_;
    Window window_ = 0;
};

/// The vtCrestor editor open in a child window of `parent` at (x, y).
class Editor {
public:
    Editor(Display* display, JOX::IJOXEventLoop& loop, unsigned long parent, int x, int y)
        : box_(display, parent, x, y, editorWidth, editorHeight), view_(AppView::create())
    {
        // The editor handles its window's exposures in the program's loop.
        view_->setEventLoop(&loop);
        if (view_->initializeAppWindow(box_.handle(), 16, false, editorWidth, editorHeight, 1.0f)) {
            showCrestorPanel(*view_, true);
            view_->refreshGUI(true);
        }
    }
    ~Editor() { view_->destroyWindow(); }
    /// Paints the panel again: one drawn while the toolkit window still
    /// covered it is lost (the gallery runs no meter ticks that would
    /// repaint it).
    void repaint() { view_->refreshGUI(true); }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

private:
    XBox box_;
    std::shared_ptr<AppView> view_;
};

std::string productName(int hwType)
{
    return JOX::JOXConfigManager::getUnitName(1, static_cast<std::uint16_t>(hwType), false, true);
}

JOX::ManageDeviceRow unitRow(std::uint32_t id, std::uint16_t hwType, std::uint8_t slot)
{
    JOX::ManageDeviceRow row;
    row.elementId = id;
    row.name = productName(hwType);
    row.hwType = hwType;
    row.slot = slot;
    row.connected = true;
    row.hasPlugin = true;
    row.paired = true;
    row.stereoLinkable = true;
    return row;
}

/// A chassis with two vtCrestor units, and a dark-look unit of its own, as
/// the view converts the application's rows.
std::vector<DeviceEntry> studioUnits()
{
    JOX::ManageDeviceRow chassis = unitRow(1000, 1, 0);
    chassis.isChassis = true;
    chassis.hasPlugin = chassis.paired = chassis.stereoLinkable = false;
    JOX::ManageDeviceRow left = unitRow(2001, 24, 0);
    JOX::ManageDeviceRow right = unitRow(2002, 24, 1);
    left.inChassis = right.inChassis = true;
    std::vector<DeviceEntry> entries;
    for (const JOX::ManageDeviceRow& row : {chassis, left, right, unitRow(2017, 17, 252)})
        entries.push_back(JOX::views::toDeviceEntry(row));
    return entries;
}

/// What a click on the row stores in the root.
void select(ManageApp& root, const DeviceEntry& entry)
{
    root.set_selected_device_id(entry.id);
    root.set_selected_channel(entry.channel);
    root.set_selected_device_name(entry.name);
    root.set_selected_flag_a(entry.has_plugin);
    root.set_selected_name_underscored(entry.name_underscored);
    root.set_selected_flag_b(entry.paired);
    root.set_selected_flag_c(entry.stereo_capable);
    root.set_selected_flag_d(entry.stereo_linked);
    root.set_selected_device_status("ID: " + std::to_string(entry.id) + " / CONNECTED");
}

struct UnitShot {
    const char* name;
    std::function<void(ManageApp&)> prepare;
    /// The selected unit's editor shows through the window.
    bool editor;
};

const std::vector<UnitShot>& unitShots()
{
    static const std::vector<UnitShot> list{
        {"no_device", [](ManageApp&) {}, false},
        {"unit_with_plugin",
         [](ManageApp& root) {
             root.set_devices(std::make_shared<slint::VectorModel<DeviceEntry>>(studioUnits()));
             select(root, studioUnits()[2]);
         },
         true},
        {"detached",
         [](ManageApp& root) {
             root.set_devices(std::make_shared<slint::VectorModel<DeviceEntry>>(studioUnits()));
             select(root, studioUnits()[2]);
             root.set_device_detached(true);
         },
         false},
        {"dark_plugin",
         [](ManageApp& root) {
             root.set_devices(std::make_shared<slint::VectorModel<DeviceEntry>>(studioUnits()));
             select(root, studioUnits()[3]);
             root.set_theme_dark_plugin(true);
         },
         false},
    };
    return list;
}

void writePicture(const std::string& path, int width, int height)
{
    if (writeScreenArea(path, 0, 0, width, height))
        std::printf("%s\n", path.c_str());
    else
        std::fprintf(stderr, "could not write %s (ImageMagick's convert is needed)\n", path.c_str());
}

/// The toolkit window cut away over the editor, as the workspace page
/// cuts it.
std::vector<MyWindowAdapter::ShapeRect> aroundEditor()
{
    return {{0, 0, windowWidth, editorY},
            {0, editorY + editorHeight, windowWidth, windowHeight - editorY - editorHeight},
            {0, editorY, editorX, editorHeight},
            {editorX + editorWidth, editorY, windowWidth - editorX - editorWidth, editorHeight}};
}

void manageShot(Display* display, JOX::BuiltinEventLoop& loop, const std::string& folder, const UnitShot& shot)
{
    XBox panel(display, 0, 0, 0, windowWidth, windowHeight);
    WindowAdapterFactory::recordWindowAdapter(panel.handle(), windowWidth, windowHeight, 1.0f, nullptr);
    MyWindowAdapter* adapter = WindowAdapterFactory::get();
    auto root = ManageApp::create();
    root->set_session_name("Studio A");
    root->set_session_mode_text("HOST");
    root->set_auto_add_units(true);
    root->set_auto_connect(true);
    shot.prepare(*root);
    root->window().show();
    pumpUntil([&] { return adapter->nativeWindow() != 0; });
    pumpFor(300);
    adapter->setWindowPos(0, 0, windowWidth, windowHeight);
    std::unique_ptr<Editor> editor;
    if (shot.editor) {
        adapter->setShape(aroundEditor());
        editor = std::make_unique<Editor>(display, loop, panel.id(), editorX, editorY);
    }
    pumpFor(1500);
    if (editor) {
        editor->repaint();
        pumpFor(300);
    }
    writePicture(folder + "manage_" + shot.name + "_1600x900.png", windowWidth, windowHeight);
    root->window().hide();
    pumpFor(200);
}

/// A detached plug-in window's client area: the header strip over the
/// editor, for a vtCrestor; the dark look, a dark-look unit's strip alone
/// (no editor of such a product is pictured).
void detachedHeaderShot(Display* display, JOX::BuiltinEventLoop& loop, const std::string& folder, bool dark)
{
    const int height = stripHeight + 4 + editorHeight + 4;
    XBox panel(display, 0, 0, 0, editorWidth, height);
    WindowAdapterFactory::recordWindowAdapter(panel.handle(), editorWidth, stripHeight, 1.0f, nullptr);
    MyWindowAdapter* adapter = WindowAdapterFactory::get();
    auto header = DetachedPluginApp::create();
    header->set_dark_plugin(dark);
    header->set_title(productName(dark ? 17 : 24));
    header->set_status_text(dark ? "ID: 2017 / CONNECTED" : "ID: 2002 / CONNECTED");
    header->window().show();
    pumpUntil([&] { return adapter->nativeWindow() != 0; });
    pumpFor(300);
    adapter->setWindowPos(0, 0, editorWidth, stripHeight);
    std::unique_ptr<Editor> editor;
    if (!dark)
        editor = std::make_unique<Editor>(display, loop, panel.id(), 0, stripHeight + 4);
    pumpFor(1500);
    writePicture(folder + "manage_detached_header" + (dark ? "_dark" : "") + ".png", editorWidth,
          dark ? stripHeight + 4 : height);
    header->window().hide();
    pumpFor(200);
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

/// Clicks at (x, y) until `heard` is set by the window's callback: a window
/// can drop a press it gets early. False when three clicks went unheard.
bool clickUntilHeard(int x, int y, const bool& heard)
{
    for (int attempt = 0; attempt < 3 && !heard; ++attempt) {
        click(x, y);
        slint::platform::run_until([&] { return heard; }, std::chrono::seconds(3));
    }
    return heard;
}

/// The left edge of the header's LINK button: of the three framed buttons
/// at the header's right end, the first (read from the screen).
int linkButtonLeft(Display* display)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 11, overlayWidth, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    const unsigned long ground = XGetPixel(image, overlayWidth - 5, 0) & 0xFFFFFF;
    std::vector<int> starts;
    for (int x = overlayWidth - 400; x < overlayWidth; ++x) {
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

struct OverlayShot {
    const char* name;
    std::function<void(ManageApp&)> prepare;
    /// Input after the window is drawn.
    std::function<void(ManageApp&, Display*)> act;
};

const std::vector<OverlayShot>& overlayShots()
{
    static const std::vector<OverlayShot> list{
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
         [](ManageApp&, Display*) { click(overlayWidth / 2, (overlayHeight - 500) / 2 + 56 + 16 + 32); }},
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
             // The popup opens only once the click is heard: a release
             // handled after it opened would close it again.
             auto heard = std::make_shared<bool>(false);
             r.on_link_clicked([heard](int) { *heard = true; });
             if (!clickUntilHeard(left + 20, 24, *heard))
                 std::fprintf(stderr, "manage_link_popup: the LINK click was not heard\n");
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

void overlayShot(Display* display, const std::string& folder, const OverlayShot& shot)
{
    XBox panel(display, 0, 0, 0, overlayWidth, overlayHeight);
    WindowAdapterFactory::recordWindowAdapter(panel.handle(), overlayWidth, overlayHeight, 1.0f, nullptr);
    MyWindowAdapter* adapter = WindowAdapterFactory::get();
    auto root = ManageApp::create();
    fillWorkspace(*root);
    shot.prepare(*root);
    root->window().show();
    pumpUntil([&] { return adapter->nativeWindow() != 0; });
    pumpFor(300);
    adapter->setWindowPos(0, 0, overlayWidth, overlayHeight);
    pumpFor(1200);
    if (shot.act) {
        shot.act(*root, display);
        pumpFor(800);
    }
    writePicture(folder + "manage_" + shot.name + ".png", overlayWidth, overlayHeight);
    xdotool({"mousemove", "0", "0"});
    root->window().hide();
    pumpFor(200);
}

} // namespace

void writeManagePictures(const std::string& folder)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    if (screenWidth < windowWidth || screenHeight < windowHeight) {
        std::fprintf(stderr, "manage pictures skipped: the screen (%dx%d) is smaller than %dx%d\n", screenWidth,
                     screenHeight, windowWidth, windowHeight);
        XCloseDisplay(display);
        return;
    }
    JOX::BuiltinEventLoop loop;
    WindowAdapterFactory::setEventLoop(&loop);
    AppView::initializeSlint();
    for (const UnitShot& shot : unitShots())
        manageShot(display, loop, folder, shot);
    for (const OverlayShot& shot : overlayShots())
        overlayShot(display, folder, shot);
    for (const bool dark : {false, true})
        detachedHeaderShot(display, loop, folder, dark);
    slint::ComponentBase::hide_all_windows();
    AppView::unregisterSlintPlatform();
    WindowAdapterFactory::setEventLoop(nullptr);
    XCloseDisplay(display);
}

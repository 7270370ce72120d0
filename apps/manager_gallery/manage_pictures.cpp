// The device-management window as the programs show it: the root's markup
// laid over a panel by frame_view (a plain X window at the screen's top
// left), the selected unit's editor in a child window of the panel showing
// through the hole cut into the toolkit window, and a detached plug-in
// window's header strip over its editor. The screen's pixels are the
// picture: the toolkit window is a top-level of its own.
#include "manage_pictures.h"

#include "builtin_loop.h"
#include "editor_pictures.h"
#include "starter_pictures.h"

#include <views_fleet_view/list_models.h>
#include <views_fleet_view/manage_app.h>
#include <views_fleet_view/records.h>

#include <frame_view/app_view.h>
#include <frame_view/window_adapter.h>

#include <core/jox_config_manager.h>

#include <slint/model.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using JOX::views::DetachedPluginApp;
using JOX::views::DeviceEntry;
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

struct Shot {
    const char* name;
    std::function<void(ManageApp&)> prepare;
    /// The selected unit's editor shows through the window.
    bool editor;
};

const std::vector<Shot>& shots()
{
    static const std::vector<Shot> list{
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

void shoot(const std::string& path, int width, int height)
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

void manageShot(Display* display, BuiltinLoop& loop, const std::string& folder, const Shot& shot)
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
    shoot(folder + "manage_" + shot.name + "_1600x900.png", windowWidth, windowHeight);
    root->window().hide();
    pumpFor(200);
}

/// A detached plug-in window's client area: the header strip over the
/// editor, for a vtCrestor; the dark look, a dark-look unit's strip alone
/// (no editor of such a product is pictured).
void detachedHeaderShot(Display* display, BuiltinLoop& loop, const std::string& folder, bool dark)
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
    shoot(folder + "manage_detached_header" + (dark ? "_dark" : "") + ".png", editorWidth,
          dark ? stripHeight + 4 : height);
    header->window().hide();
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
    BuiltinLoop loop;
    WindowAdapterFactory::setEventLoop(&loop);
    AppView::initializeSlint();
    for (const Shot& shot : shots())
        manageShot(display, loop, folder, shot);
    for (const bool dark : {false, true})
        detachedHeaderShot(display, loop, folder, dark);
    slint::ComponentBase::hide_all_windows();
    AppView::unregisterSlintPlatform();
    WindowAdapterFactory::setEventLoop(nullptr);
    XCloseDisplay(display);
}

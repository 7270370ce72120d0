// The manage window in the programs' frame, end to end: the frame built as
// VexoManager and VexoHost build it, opened on a new workspace, its workspace
// page showing the real window of libfleet_view.so through the window
// bridge, a chassis with two vtCrestor units (or two linkable units of the
// test plug-in) simulated by the local service (a process of its own), input
// as a user gives it.
#include "x_tree.h"

#include "../views_vxm_view/x_parent.h"
#include "../../src/manager/ui/src/native_window_p.h"
#include "../../src/manager/ui/src/x11_shape_p.h"

#include <views_fleet_view/manage_view.h>

#include <manager_ui/joxsa.h>
#include <manager_ui/manage_page.h>

#include <bridge/manage_bridge.h>
#include <bridge/ui_loop_timers.h>

#include <manager_core/start_choice.h>

#include <frame_view/app_view.h>
#include <frame_view/window_adapter.h>

#include <host/plugin_provider.h>
#include <host/plugin_state_values.h>
#include <host/plugin_stream.h>
#include <host/session_manager.h>

#include <core/jox_config_manager.h>
#include <core/logger/logger_jox.h>

#include <runtime/iconnection_manager_ext.h>
#include <runtime/runtime_options.h>
#include <runtime/vexo_context_ext.h>

#include <sim_service/service_process.h>

#include <os/child_process.h>

#include <test_support/free_port.h>
#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>
#include <test_support_wx/wx_testing.h>

#include <vst3/iedit_controller.h>

#include <wx/app.h>
#include <wx/gdicmn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vexo::test {
namespace {

using JOX::views::ManageApp;

constexpr const char* scenario = "unit id=1000 type=1 firmware=19.0.5973 status=1\n"
                                 "unit id=2001 type=24 parent=1000 slot=0 firmware=19.0.5973 status=1\n"
                                 "unit id=2002 type=24 parent=1000 slot=1 firmware=19.0.5973 status=1\n";

/// A chassis with two units of a type the window links into stereo pairs
/// (the test plug-in with a stereo class stands for them).
constexpr const char* linkableScenario = "unit id=1000 type=1 firmware=19.0.5973 status=1\n"
                                         "unit id=2001 type=3 parent=1000 slot=0 firmware=19.0.5973 status=1\n"
                                         "unit id=2002 type=3 parent=1000 slot=1 firmware=19.0.5973 status=1\n";

/// Which plug-in the data folder holds, and for which hardware type.
struct InstalledPlugin {
    std::string bundle;
    int hwType;
};

const InstalledPlugin crestorPlugin{VEXO_TEST_CRESTOR_VST3_BUNDLE, 24};
const InstalledPlugin stereoTestPlugin{VEXO_TEST_HOSTING_MODES_BUNDLE, 3};

/// The bundle installed in the data folder and named for its hardware
/// type, as an installation leaves it: the page adds only units whose
/// plug-in it finds.
void installPlugin(const InstalledPlugin& plugin)
{
    namespace fs = std::filesystem;
    const fs::path bundle = plugin.bundle;
    fs::create_directories(dataFolder() + "vst3");
    fs::copy(bundle, dataFolder() + "vst3/" + bundle.filename().string(),
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    writeDataFile("config/joxconfig.xml", "<jox-config><plugins><plugin HWType=\"" + std::to_string(plugin.hwType) +
                                              "\" HWVersion=\"1\"><vst3>" + bundle.filename().string() +
                                              "</vst3></plugin></plugins></jox-config>");
}

/// Runs of one screen row, from x0 to x1, whose pixels differ from the
/// row's pixel at `groundX`: the buttons of a bar or a header, left to
/// right, as (first x, last x).
std::vector<std::pair<int, int>> screenSpans(int y, int x0, int x1, int groundX)
{
    std::vector<std::pair<int, int>> spans;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return spans;
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, y, static_cast<unsigned>(x1 + 1), 1, AllPlanes,
                              ZPixmap);
    if (image != nullptr) {
        const unsigned long ground = XGetPixel(image, groundX, 0) & 0xFFFFFF;
        int start = -1;
        for (int x = x0; x <= x1 + 1; ++x) {
            const bool inside = x <= x1 && (XGetPixel(image, x, 0) & 0xFFFFFF) != ground;
            if (inside && start < 0)
                start = x;
            if (!inside && start >= 0) {
                spans.emplace_back(start, x - 1);
                start = -1;
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return spans;
}

/// The longest run of rows in screen column x, from y0 to y1, whose pixel
/// is one of `colours`, as (first y, last y); (-1, -1) when none.
std::pair<int, int> screenColumnRun(int x, int y0, int y1, const std::vector<std::uint32_t>& colours)
{
    std::pair<int, int> best{-1, -1};
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return best;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, 0, 1, static_cast<unsigned>(y1 + 1), AllPlanes,
                              ZPixmap);
    if (image != nullptr) {
        int start = -1;
        for (int y = y0; y <= y1 + 1; ++y) {
            const auto p = static_cast<std::uint32_t>(y <= y1 ? XGetPixel(image, 0, y) & 0xFFFFFF : 0xFF000000u);
            const bool inside = std::find(colours.begin(), colours.end(), p) != colours.end();
            if (inside && start < 0)
                start = y;
            if (!inside && start >= 0) {
                if (y - 1 - start > best.second - best.first)
                    best = {start, y - 1};
                start = -1;
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return best;
}

/// Runs xdotool with these arguments; false when it could not.
bool xdotool(std::vector<std::string> arguments)
{
    auto child = vexo::os::ChildProcess::spawn({"xdotool", std::move(arguments), std::nullopt, true});
    return child.started() && child.wait().has_value();
}

/// A click as a user makes it: press, hold 90 ms (the UI loop runs), release.
void heldClick(int x, int y)
{
    xdotool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
    pumpFor(std::chrono::milliseconds(90));
    xdotool({"mouseup", "1"});
    xdotool({"mousemove", "0", "0"});
}

/// A fresh interpreter window can drop a press that reaches it before it
/// takes input: clicks again, as a user would, until `heard` holds.
bool clickUntil(int x, int y, const std::function<bool()>& heard)
{
    for (int press = 0; press < 5; ++press) {
        heldClick(x, y);
        if (pumpUntil(heard, std::chrono::seconds(4)))
            return true;
    }
    return false;
}

/// One device row of the window as "id/channel name".
std::string rowText(const slint::Json& row)
{
    const slint::Json* id = row.find("id");
    const slint::Json* channel = row.find("channel");
    const slint::Json* name = row.find("name");
    if (id == nullptr || channel == nullptr || name == nullptr)
        return row.dump();
    return id->dump() + "/" + channel->dump() + " " + name->asString();
}

/// The window's rows as rowText gives them.
std::vector<std::string> windowRows(ManageView& view)
{
    const slint::Json devices = view.root()->fetch("devices");
    std::vector<std::string> rows;
    for (const slint::Json& row : devices.asArray())
        rows.push_back(rowText(row));
    return rows;
}

/// The page's own rows in the same form, whole units with channel -1.
std::vector<std::string> pageRows(JOX::JOXSAManager& page)
{
    std::vector<std::string> rows;
    for (const JOX::ManageDeviceRow& row : page.getDevices()) {
        const int channel = row.channel == 255 ? -1 : row.channel;
        rows.push_back(std::to_string(row.elementId) + "/" + std::to_string(channel) + " " + row.name);
    }
    return rows;
}

/// A boolean field of the window's whole-unit row of `id`; empty when the
/// window shows no such row.
std::optional<bool> windowRowFlag(ManageView& view, int id, const char* field)
{
    const slint::Json devices = view.root()->fetch("devices");
    for (const slint::Json& row : devices.asArray()) {
        const slint::Json* rowId = row.find("id");
        const slint::Json* channel = row.find("channel");
        const slint::Json* flag = row.find(field);
        if (rowId != nullptr && channel != nullptr && flag != nullptr && rowId->dump() == std::to_string(id) &&
            channel->dump() == "-1")
            return flag->dump() == "true";
    }
    return std::nullopt;
}

/// The ids of the window's available-devices list.
std::vector<std::string> availableIds(ManageView& view)
{
    std::vector<std::string> ids;
    const slint::Json rows = view.root()->fetch("available-devices");
    for (const slint::Json& row : rows.asArray())
        if (const slint::Json* id = row.find("id"))
            ids.push_back(id->dump());
    return ids;
}

/// The columns where runs of pixels differ from the row's first pixel:
/// the middle of each run, left to right.
std::vector<int> runCentres(const std::vector<std::uint32_t>& row)
{
    std::vector<int> centres;
    int start = -1;
    for (int x = 0; x <= static_cast<int>(row.size()); ++x) {
        const bool inside = x < static_cast<int>(row.size()) && row[static_cast<std::size_t>(x)] != row.front();
        if (inside && start < 0)
            start = x;
        if (!inside && start >= 0) {
            centres.push_back((start + x - 1) / 2);
            start = -1;
        }
    }
    return centres;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// An item of an open editor's front panel as last drawn; empty when the
/// panel has none by that name.
std::optional<PanelItemInfo> panelItem(const AppView& editor, const std::string& name)
{
    for (const PanelItemInfo& item : editor.drawnItems())
        if (item.name == name)
            return item;
    return std::nullopt;
}

constexpr std::uint32_t kLeft = 2001;
constexpr std::uint32_t kRight = 2002;
/// vtCrestor's input high-pass frequency.
constexpr std::uint32_t kInputHpf = 3;

/// The sizes of the log files this process writes (the service's own are
/// left out: it is a program of its own).
std::map<std::string, std::uintmax_t> programLogSizes()
{
    std::map<std::string, std::uintmax_t> sizes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder() + "logs", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find("service") == std::string::npos)
            sizes[name] = entry.file_size(error);
    }
    return sizes;
}

/// A state without the values the link keeps of itself (its slot and
/// status change as units come and go).
std::vector<char> userSettingsOf(const std::string& state)
{
    return JOX::withoutStateValues(std::span<const char>(state.data(), state.size()), JOX::connectionStateIds);
}

/// The state bytes a session file holds for a whole unit of vendor 1.
std::string chunkState(const std::string& file, std::uint32_t id)
{
    JOX::SessionManager onDisk;
    if (!onDisk.loadSession(file) || !onDisk.hasChunk(static_cast<std::int32_t>(id), 249, 1))
        return {};
    JOX::PluginStream* stream =
        onDisk.getChunkStream(static_cast<std::int32_t>(id), 249, 1, 0, 0, 0, nullptr, nullptr, nullptr, false);
    std::int32_t length = 0;
    const char* bytes = stream->getData(&length);
    return std::string(bytes, static_cast<std::size_t>(length));
}

/// What the plug-in would save now.
std::string pluginState(Steinberg::Vst::PluginProvider& provider)
{
    auto controller = Steinberg::IPtr<Steinberg::Vst::IEditController>::adopt(provider.getController());
    auto* stream = new JOX::PluginStream;
    controller->getState(stream);
    std::int32_t length = 0;
    const char* bytes = stream->getData(&length);
    std::string state(bytes, static_cast<std::size_t>(length));
    stream->release();
    return state;
}

/// What the log files gained since `before` was read, each file's new
/// text after its name.
std::string addedLogText(const std::map<std::string, std::uintmax_t>& before)
{
    std::string added;
    for (const auto& [name, size] : programLogSizes()) {
        const auto it = before.find(name);
        const std::uintmax_t from = it == before.end() ? 0 : it->second;
        if (size == from)
            continue;
        std::ifstream in(dataFolder() + "logs/" + name, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from));
        added += "--- " + name + "\n" +
                 std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()).substr(0, 4000);
    }
    return added;
}


class ManageInFrame : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (frame_ != nullptr) {
            frame_->timer().Stop();
            frame_->Destroy();
            wxTheApp->ProcessIdle();
        }
    }

    /// The local service on a free port of its own, simulating the scenario's
    /// units, and the programs' settings pointing at it.
    bool startService(const char* units)
    {
        const std::uint16_t port = freeTcpPort();
        writeDataFile("scenario.txt", units);
        writeDataFile("config/joxconfig_user.xml", "<?xml version=\"1.0\"?><jox-config><network><service-port>" +
                                                       std::to_string(port) +
                                                       "</service-port></network></jox-config>");
        return service_.start(JOX::sim::ServiceProcess::defaultProgram(), {"--scenario", dataFolder() + "scenario.txt"});
    }

    /// The frame opened on a new workspace, as a start with a workspace
    /// path on the command line opens it.
    JOX::JOXSA* makeFrame(JOX::Flavour flavour, const char* units = scenario,
                          const InstalledPlugin& plugin = crestorPlugin)
    {
        EXPECT_TRUE(startService(units)) << "the local service did not start";
        JOX::RuntimeOptions options;
        options.mode = JOX::RuntimeOptions::Mode::Service;
        EXPECT_TRUE(JOX::VexoContextExt::configure(options));
        JOX::FrameEnvironment environment;
        environment.flavour = flavour;
        environment.screenHeight = 1024;
        environment.timerMs = 50;
        environment.updateOptions = [] {
            JOX::UpdateCheckOptions o = JOX::UpdateCheckOptions::fromSettings();
            o.site.clear(); // no network
            return o;
        };
        installPlugin(plugin);
        const JOX::StartChoice choice = JOX::chooseStart({}, flavour == JOX::Flavour::Host, "19.0.5973");
        frame_ = new JOX::JOXSA(wxString::FromUTF8(choice.title), 0, 0, workspace(), environment);
        frame_->SetPosition(wxPoint(0, 0));
        frame_->Show();
        return frame_;
    }

    static std::string workspace() { return dataFolder() + "studio.joxp"; }
    JOX::JOXSAManager& page() { return *frame_->managerPage(); }

    /// The view the workspace page's host attached, once it is on screen.
    ManageView* shownManageWindow()
    {
        JOX::SlintManageHost* host = frame_->manageHost();
        if (host == nullptr || !pumpUntil([&] { return host->holder().isAttached(); }, std::chrono::seconds(30)))
            return nullptr;
        auto* view = dynamic_cast<ManageView*>(host->manageWindow());
        if (view == nullptr || view->root() == nullptr)
            return nullptr;
        const bool shown = pumpUntil(
            [&] {
                const auto hwnd = reinterpret_cast<unsigned long>(view->getHWND());
                return hwnd != 0 && xWindowState(hwnd).viewable;
            },
            std::chrono::seconds(30));
        return shown ? view : nullptr;
    }

    /// The window's rows once they equal the page's (which the units fill)
    /// and hold at least `count` rows.
    bool rowsMatchThePage(ManageView& view, std::size_t count = 3)
    {
        return pumpUntil(
            [&] {
                const std::vector<std::string> expected = pageRows(page());
                return expected.size() >= count && windowRows(view) == expected;
            },
            std::chrono::seconds(20));
    }

    /// The manage window on the new workspace with every unit's row, drawn
    /// at its final size; null (with a failure) when it never got there.
    ManageView* openWorkspace(JOX::Flavour flavour, const char* units = scenario,
                              const InstalledPlugin& plugin = crestorPlugin)
    {
        makeFrame(flavour, units, plugin);
        EXPECT_EQ(frame_->pageState(), 4) << "the workspace is open";
        ManageView* view = shownManageWindow();
        if (view == nullptr) {
            ADD_FAILURE() << "the workspace page never showed the manage window of libfleet_view.so";
            return nullptr;
        }
        if (!rowsMatchThePage(*view)) {
            ADD_FAILURE() << view->root()->fetch("devices").dump() << " against "
                          << ::testing::PrintToString(pageRows(page()));
            return nullptr;
        }
        pumpFor(std::chrono::milliseconds(800));
        return view;
    }

    static XWindowState windowOf(ManageView& view)
    {
        return xWindowState(reinterpret_cast<unsigned long>(view.getHWND()));
    }

    /// Clicks the whole-unit row of `id` in the real window until the page
    /// has it selected.
    bool selectByClick(ManageView& view, std::uint32_t id)
    {
        const std::vector<std::string> rows = windowRows(view);
        const std::string prefix = std::to_string(id) + "/-1 ";
        std::size_t index = 0;
        while (index < rows.size() && rows[index].rfind(prefix, 0) != 0)
            ++index;
        if (index == rows.size())
            return false;
        const XWindowState window = windowOf(view);
        const int rowY = window.y + 42 + static_cast<int>(index) * 42 + 20;
        return clickUntil(window.x + 120, rowY, [&] { return page().getSelectedDeviceId() == id; });
    }

    /// Whether the whole-unit row of `id` shows the bootloader icon: its
    /// 18 px cyan glyph, the only cyan in a device row, in the band across
    /// the row's middle.
    bool rowShowsBootloaderIcon(ManageView& view, std::uint32_t id)
    {
        const std::vector<std::string> rows = windowRows(view);
        const std::string prefix = std::to_string(id) + "/-1 ";
        std::size_t index = 0;
        while (index < rows.size() && rows[index].rfind(prefix, 0) != 0)
            ++index;
        if (index == rows.size())
            return false;
        const XWindowState window = windowOf(view);
        const int middle = window.y + 42 + static_cast<int>(index) * 42 + 20;
        std::ptrdiff_t cyan = 0;
        for (int y = middle - 6; y <= middle + 6; ++y) {
            const std::vector<std::uint32_t> line = xScreenRow(window.x, y, 256);
            cyan += std::count_if(line.begin(), line.end(), [](std::uint32_t p) {
                const std::uint32_t r = p >> 16;
                const std::uint32_t g = (p >> 8) & 0xFF;
                const std::uint32_t b = p & 0xFF;
                return r < 0x90 && g > 0xB0 && b > 0xD0;
            });
        }
        return cyan >= 6;
    }

    /// The editor open in the page's plug-in panel, once every control of
    /// its front panel shows a value (a control without one takes no input).
    std::shared_ptr<AppView> shownEditor()
    {
        wxWindow* panel = page().pluginHost();
        std::shared_ptr<AppView> editor;
        const bool ready = pumpUntil(
            [&] {
                if (panel == nullptr || !panel->IsShown())
                    return false;
                for (unsigned long window : xDescendants(JOX::X11Windows::x11Window(panel)))
                    if ((editor = AppView::findOpen(window)) != nullptr)
                        break;
                if (editor == nullptr || editor->drawnItems().empty())
                    return false;
                for (const PanelItemInfo& item : editor->drawnItems())
                    if (item.kind != "header" && item.kind != "meter" && !item.present)
                        return false;
                return true;
            },
            std::chrono::seconds(30));
        return ready ? editor : nullptr;
    }

    /// The normalized value of the hosted plug-in's parameter titled
    /// `title` for unit `id`; empty when the unit has no plug-in or none
    /// by that title.
    std::optional<double> hostedValue(std::uint32_t id, const std::u16string& title)
    {
        auto* provider = page().plugins().findFirstProvider(id);
        if (provider == nullptr)
            return std::nullopt;
        auto controller = Steinberg::IPtr<Steinberg::Vst::IEditController>::adopt(provider->getController());
        if (!controller)
            return std::nullopt;
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i) {
            Steinberg::Vst::ParameterInfo info{};
            if (controller->getParameterInfo(i, info) != Steinberg::kResultOk)
                continue;
            if (std::u16string(reinterpret_cast<const char16_t*>(info.title)) == title)
                return controller->getParamNormalized(info.id);
        }
        return std::nullopt;
    }

    LogCapture log_;
    std::unique_ptr<JOX::UiLoopTimers> timers_ = std::make_unique<JOX::UiLoopTimers>();
    JOX::sim::ServiceProcess service_;
    JOX::JOXSA* frame_ = nullptr;
};

TEST_F(ManageInFrame, ManagerRowsFollowTheUnitsAndAHeldClickSelectsOneAndShowsItsEditorThroughAHole)
{
    ManageView* view = openWorkspace(JOX::Flavour::Manager);
    ASSERT_NE(view, nullptr);
    // The chassis heads its units; it is not a module of itself.
    EXPECT_EQ(windowRowFlag(*view, 1000, "chassis"), true);
    EXPECT_EQ(windowRowFlag(*view, 1000, "module"), false);
    for (const std::uint32_t unit : {kLeft, kRight}) {
        EXPECT_EQ(windowRowFlag(*view, static_cast<int>(unit), "module"), true) << unit;
        EXPECT_EQ(windowRowFlag(*view, static_cast<int>(unit), "connected"), true) << unit;
    }

    ASSERT_NE(page().getSelectedDeviceId(), kRight) << "the unit was chosen before the click";
    ASSERT_TRUE(selectByClick(*view, kRight)) << "selected " << page().getSelectedDeviceId();
    EXPECT_TRUE(pumpUntil([&] { return view->root()->fetch("selected-device-id").dump() == "2002"; },
                          std::chrono::seconds(20)));
    EXPECT_TRUE(pumpUntil(
        [&] { return view->root()->fetch("selected-device-status").asString() == "ID: 2002 / CONNECTED"; },
        std::chrono::seconds(20)))
        << view->root()->fetch("selected-device-status").dump();

    // The unit's editor shows in the plug-in panel, and the manage window
    // keeps nothing over it.
    wxWindow* editorPanel = page().pluginHost();
    ASSERT_NE(editorPanel, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return editorPanel->IsShown(); }, std::chrono::seconds(20)));
    const wxRect hole = editorPanel->GetRect();
    const auto xid = reinterpret_cast<unsigned long>(view->getHWND());
    ASSERT_TRUE(pumpUntil([&] { return JOX::X11::shapeRectangles(xid).size() > 1; }, std::chrono::seconds(20)))
        << "no hole was cut into the manage window";
    for (const JOX::X11::Hole& r : JOX::X11::shapeRectangles(xid))
        EXPECT_FALSE(wxRect(r.x, r.y, r.width, r.height).Intersects(hole))
            << "the window keeps " << r.x << "," << r.y << " " << r.width << "x" << r.height << " over the editor at "
            << hole.x << "," << hole.y << " " << hole.width << "x" << hole.height;

    // The screen shows the editor there: its header's light title text,
    // where the manage window's plug-in area would be one dark colour.
    const std::shared_ptr<AppView> editor = shownEditor();
    ASSERT_NE(editor, nullptr);
    const PanelItemInfo header = editor->drawnItems().front();
    ASSERT_EQ(header.kind, "header");
    const auto lightPixels = [&] {
        const XWindowState at = xWindowState(editor->windowId());
        std::ptrdiff_t light = 0;
        for (int y = header.y; y < header.y + header.height; y += 2) {
            const std::vector<std::uint32_t> line = xScreenRow(at.x + header.x, at.y + y, std::min(header.width, 300));
            light += std::count_if(line.begin(), line.end(), [](std::uint32_t p) {
                return (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0;
            });
        }
        return light;
    };
    EXPECT_TRUE(pumpUntil([&] { return lightPixels() >= 20; }, std::chrono::seconds(20)))
        << lightPixels() << " light pixels where the editor's title is";
}

TEST_F(ManageInFrame, AUnitEnteringItsBootloaderShowsTheIconWithinASecond)
{
    ManageView* view = openWorkspace(JOX::Flavour::Manager);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(windowRowFlag(*view, kRight, "bootloader"), false);
    ASSERT_EQ(windowRowFlag(*view, kLeft, "bootloader"), false);
    ASSERT_FALSE(rowShowsBootloaderIcon(*view, kRight)) << "the icon showed before the command";

    std::shared_ptr<JOX::IUnitElement> element;
    ASSERT_TRUE(frame_->connectionManager()->getElement(element, kRight) && element);
    // The time the command went out; the time the window shows the icon is
    // taken when its pixels are first seen in the unit's row.
    const auto sent = std::chrono::steady_clock::now();
    std::uint16_t cause = 0;
    ASSERT_TRUE(element->enterBootloader(cause)) << "cause " << cause;
    std::chrono::steady_clock::time_point seen{};
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (!rowShowsBootloaderIcon(*view, kRight))
                return false;
            seen = std::chrono::steady_clock::now();
            return true;
        },
        std::chrono::seconds(20)))
        << view->root()->fetch("devices").dump();
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(seen - sent).count(), 1000)
        << "the window showed the bootloader state late";
    EXPECT_EQ(windowRowFlag(*view, kRight, "bootloader"), true);
    EXPECT_EQ(windowRowFlag(*view, kLeft, "bootloader"), false) << "the other unit runs its application";
    EXPECT_FALSE(rowShowsBootloaderIcon(*view, kLeft));
}

TEST_F(ManageInFrame, AClickInTheHoleReachesTheHostedEditor)
{
    ManageView* view = openWorkspace(JOX::Flavour::Manager);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(selectByClick(*view, kRight));
    const std::shared_ptr<AppView> editor = shownEditor();
    ASSERT_NE(editor, nullptr) << "the unit's editor never showed in the plug-in panel";
    const std::optional<PanelItemInfo> knob = panelItem(*editor, "Input Trim");
    ASSERT_TRUE(knob.has_value());
    const std::optional<double> before = hostedValue(kRight, u"Input Trim");
    ASSERT_TRUE(before.has_value());

    // The knob's middle on the screen lies in the hole: the manage window
    // is cut away there, so the editor below gets the pointer. The page
    // places its plug-in panel and cuts the hole after the editor opened.
    int x = 0;
    int y = 0;
    const auto knobInHole = [&] {
        const XWindowState at = xWindowState(editor->windowId());
        const XWindowState window = windowOf(*view);
        x = at.x + knob->x + knob->width / 2;
        y = at.y + knob->y + knob->height / 2;
        const auto rects = JOX::X11::shapeRectangles(reinterpret_cast<unsigned long>(view->getHWND()));
        return rects.size() > 1 && std::none_of(rects.begin(), rects.end(), [&](const JOX::X11::Hole& r) {
                   return wxRect(window.x + r.x, window.y + r.y, r.width, r.height).Contains(x, y);
               });
    };
    ASSERT_TRUE(pumpUntil(knobInHole, std::chrono::seconds(20)))
        << "the knob at " << x << "," << y << " lies under the manage window";
    pumpFor(std::chrono::milliseconds(300));

    // A drag upwards raises the knob, as on a unit's panel.
    const auto moved = [&] {
        const std::optional<double> now = hostedValue(kRight, u"Input Trim");
        return now.has_value() && *now > *before;
    };
    bool heard = false;
    for (int press = 0; press < 5 && !heard; ++press) {
        xdotool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
        pumpFor(std::chrono::milliseconds(90));
        xdotool({"mousemove", std::to_string(x), std::to_string(y - 30)});
        pumpFor(std::chrono::milliseconds(90));
        xdotool({"mouseup", "1"});
        xdotool({"mousemove", "0", "0"});
        heard = pumpUntil(moved, std::chrono::seconds(4));
    }
    ASSERT_TRUE(heard) << "the drag never reached the editor; value " << *before;
    EXPECT_TRUE(pumpUntil([&] { return panelItem(*editor, "Input Trim")->text != knob->text; },
                          std::chrono::seconds(10)))
        << "the editor still shows " << knob->text;
}

TEST_F(ManageInFrame, DetachingFromTheWindowGivesTheDetachedWindowItsHeader)
{
    ManageView* view = openWorkspace(JOX::Flavour::Manager);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(selectByClick(*view, kRight));
    ASSERT_NE(shownEditor(), nullptr);

    // The frame fits itself around the editor and can be wider than the
    // screen: it is moved left until the window's right end shows.
    const int screenWidth = wxGetDisplaySize().x;
    if (windowOf(*view).x + windowOf(*view).width > screenWidth) {
        frame_->Move(screenWidth - frame_->GetSize().x, 0);
        ASSERT_TRUE(pumpUntil([&] { return windowOf(*view).x + windowOf(*view).width <= screenWidth; },
                              std::chrono::seconds(20)))
            << "the manage window did not follow its frame";
        pumpFor(std::chrono::milliseconds(400));
    }

    // The detach button ends the centre's header: 32 px square, 32 px from
    // the window's right edge, in the middle of the 48 px bar.
    const XWindowState window = windowOf(*view);
    ASSERT_TRUE(clickUntil(window.x + window.width - 32 - 16, window.y + 24, [&] { return page().isDetached(kRight); }))
        << "the detach button never reached the page";
    ASSERT_TRUE(pumpUntil([&] { return view->headerRoots().size() == 1; }, std::chrono::seconds(20)));
    JOX::views::DetachedPluginApp* header = view->headerRoots().front();

    // What the header's own window shows, read back from it.
    const std::string product = JOX::JOXConfigManager::getUnitName(1, 24, false, true);
    EXPECT_TRUE(pumpUntil([&] { return header->fetch("title").asString() == product; }, std::chrono::seconds(20)))
        << header->fetch("title").dump();
    EXPECT_TRUE(pumpUntil([&] { return header->fetch("status-text").asString() == "ID: 2002 / CONNECTED"; },
                          std::chrono::seconds(20)))
        << header->fetch("status-text").dump();
    EXPECT_EQ(header->fetch("dark-plugin").dump(), "false");

    // It lies across the top of the detached window's client area.
    const JOX::DetachedPluginWindow* detached = page().detachedEditors().window(kRight);
    ASSERT_TRUE(detached != nullptr && detached->frame() != nullptr);
    auto* adapter = dynamic_cast<MyWindowAdapter*>(header->window().adapter());
    ASSERT_NE(adapter, nullptr);
    const wxPoint client = detached->frame()->ClientToScreen(wxPoint(0, 0));
    EXPECT_TRUE(pumpUntil(
        [&] {
            const XWindowState strip = xWindowState(adapter->nativeWindow());
            return strip.viewable && strip.x == client.x && strip.y == client.y &&
                   strip.width == detached->frame()->GetClientSize().x;
        },
        std::chrono::seconds(20)))
        << "header at " << xWindowState(adapter->nativeWindow()).x << "," << xWindowState(adapter->nativeWindow()).y
        << " width " << xWindowState(adapter->nativeWindow()).width << ", client at " << client.x << "," << client.y
        << " width " << detached->frame()->GetClientSize().x;

    // The manage window shows the unit as detached.
    EXPECT_TRUE(pumpUntil([&] { return view->root()->fetch("device-detached").dump() == "true"; },
                          std::chrono::seconds(20)));
}

TEST_F(ManageInFrame, AddDeviceListsTheUnitOutsideTheWorkspaceAndAddBringsItInWithTheEditorShownAgain)
{
    ManageView* view = openWorkspace(JOX::Flavour::Manager);
    ASSERT_NE(view, nullptr);
    // Auto-add off, and the right unit taken out of the workspace.
    page().setAutoAdd(false);
    page().deviceAction(kRight, "delete");
    ASSERT_TRUE(pumpUntil(
        [&] {
            const std::vector<std::string> rows = pageRows(page());
            return windowRows(*view) == rows && std::none_of(rows.begin(), rows.end(), [](const std::string& r) {
                       return r.rfind("2002/", 0) == 0;
                   });
        },
        std::chrono::seconds(20)))
        << ::testing::PrintToString(windowRows(*view));
    ASSERT_TRUE(selectByClick(*view, kLeft));
    ASSERT_NE(shownEditor(), nullptr);
    wxWindow* editorPanel = page().pluginHost();

    // ADD DEVICE sits at the column's foot, above the auto-add and
    // auto-show rows and the session bar.
    const XWindowState window = windowOf(*view);
    ASSERT_TRUE(pumpUntil([&] { return view->root()->fetch("auto-add-units").dump() == "false"; },
                          std::chrono::seconds(20)));
    pumpFor(std::chrono::milliseconds(400));
    ASSERT_TRUE(clickUntil(window.x + 128, window.y + window.height - 132,
                           [&] { return view->root()->fetch("show-available-devices").dump() == "true"; }))
        << "ADD DEVICE never opened the list";
    EXPECT_EQ(availableIds(*view), std::vector<std::string>{"2002"}) << "only the unit outside the workspace";
    EXPECT_FALSE(editorPanel->IsShown()) << "the list covers the plug-in area";

    // The list's card and the connect dialog's card are centred.
    const int cardWidth = std::min(window.width - 80, 900);
    const int cardHeight = std::min(window.height - 80, 500);
    const int cardX = window.x + (window.width - cardWidth) / 2;
    const int cardY = window.y + (window.height - cardHeight) / 2;
    // The glue only logs the pick; here it is recorded as well.
    std::vector<int> picked;
    view->root()->on_add_unit_selected([&](int id) { picked.push_back(id); });
    ASSERT_TRUE(clickUntil(cardX + cardWidth - 82, cardY + 104, [&] { return !picked.empty(); }))
        << "the pick never landed";
    EXPECT_EQ(picked, std::vector<int>{2002});
    // DEFAULT, then ADD, in the connect dialog (520 x 330, centred).
    pumpFor(std::chrono::milliseconds(400));
    const int dialogX = window.x + (window.width - 520) / 2;
    const int dialogY = window.y + (window.height - 330) / 2;
    heldClick(dialogX + 450, dialogY + 91);
    pumpFor(std::chrono::milliseconds(300));
    ASSERT_TRUE(clickUntil(dialogX + 432, dialogY + 282,
                           [&] { return view->root()->fetch("show-available-devices").dump() == "false"; }))
        << "ADD never closed the dialog";
    EXPECT_TRUE(pumpUntil([&] { return log_.has("addDevice ID=2002 default=1 connect=1"); }, std::chrono::seconds(10)))
        << "the page was not asked to add the unit with its default settings";

    EXPECT_TRUE(pumpUntil(
        [&] {
            const std::vector<std::string> rows = pageRows(page());
            return windowRows(*view) == rows && std::any_of(rows.begin(), rows.end(), [](const std::string& r) {
                       return r.rfind("2002/-1 ", 0) == 0;
                   });
        },
        std::chrono::seconds(20)))
        << ::testing::PrintToString(windowRows(*view));
    EXPECT_TRUE(pumpUntil([&] { return editorPanel->IsShown(); }, std::chrono::seconds(20)))
        << "the plug-in host stayed hidden after ADD";
}

TEST_F(ManageInFrame, LoadWithUnsavedChangesAsksAndNoReturnsToTheStarterWithoutWriting)
{
    ManageView* view = openWorkspace(JOX::Flavour::Manager);
    ASSERT_NE(view, nullptr);
    const bool existed = std::filesystem::exists(workspace());
    const std::string stored = existed ? readFile(workspace()) : std::string();
    page().setAutoShow(!page().getAutoShow());
    ASSERT_TRUE(page().isSessionModified());
    ASSERT_TRUE(pumpUntil([&] { return view->root()->fetch("session-modified").dump() == "true"; },
                          std::chrono::seconds(20)));
    pumpFor(std::chrono::milliseconds(400));

    // The bar's items, found by their pixels along a row across them:
    // CLOSE, the name chip, SAVE, SAVE AS, LOAD, NEW, MIDI GLOBAL CONFIG.
    const XWindowState window = windowOf(*view);
    const int barY = window.y + window.height - 48 + 11;
    std::vector<int> items;
    ASSERT_TRUE(pumpUntil(
        [&] {
            items = runCentres(xScreenRow(window.x, barY, window.width));
            return items.size() == 7;
        },
        std::chrono::seconds(20)))
        << items.size() << " items in the bar";
    ASSERT_TRUE(clickUntil(window.x + items[4], barY + 13,
                           [&] { return view->root()->fetch("show-save-confirm").dump() == "true"; }))
        << "LOAD never asked";
    EXPECT_EQ(view->root()->fetch("show-close-confirm").dump(), "false");
    EXPECT_EQ(view->root()->fetch("save-confirm-session-name").asString(), "studio");

    // NO in the question's card (420 x 210, centred; its buttons 14 px into
    // the 64 px band at the bottom).
    const int buttonY = window.y + (window.height - 210) / 2 + 210 - 64 + 14 + 18;
    const int noX = window.x + window.width / 2 + 30;
    ASSERT_TRUE(clickUntil(noX, buttonY, [&] { return frame_->pageState() != 4; })) << "NO never left the workspace";
    EXPECT_FALSE(page().isSessionOpen());
    EXPECT_EQ(std::filesystem::exists(workspace()), existed);
    if (existed) {
        EXPECT_EQ(readFile(workspace()), stored) << "the session file was written";
    }
}

TEST_F(ManageInFrame, ASavedSessionComesToRestReadingNoPluginStateAndWritingNoLogLine)
{
    // The level a user's installation logs at (each test's capture starts
    // at TRACE).
    JOX::LoggerJOX::getInstance()->setLevel(3);
    ManageView* view = openWorkspace(JOX::Flavour::Host);
    ASSERT_NE(view, nullptr);
    page().saveCurrentSession();
    ASSERT_TRUE(pumpUntil(
        [&] { return !page().hasUnsavedChanges() && view->root()->fetch("session-modified").dump() == "false"; },
        std::chrono::seconds(20)))
        << "the saved session never showed as saved";

    // Once the units are connected nothing happens: a second of the
    // window's 10 ms refresh and the page's 30 ms work passes without a
    // line in any log (a plug-in's state read logs its save).
    auto before = programLogSizes();
    ASSERT_FALSE(before.empty()) << "no log file to watch";
    std::string added;
    const bool quiet = pumpUntil(
        [&] {
            before = programLogSizes();
            pumpFor(std::chrono::seconds(1));
            added = addedLogText(before);
            return added.empty();
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(quiet) << "still written to after 20 s:\n" << added;
    EXPECT_EQ(view->root()->fetch("session-modified").dump(), "false");
}

TEST_F(ManageInFrame, AModifiedSessionWhoseUnitsVanishStillAsksBeforeClosingAndSavesTheirStates)
{
    ManageView* view = openWorkspace(JOX::Flavour::Host);
    ASSERT_NE(view, nullptr);
    page().saveCurrentSession();
    ASSERT_FALSE(page().hasUnsavedChanges());
    const std::string original = chunkState(workspace(), kRight);
    ASSERT_FALSE(original.empty());

    // An edit from a mapped MIDI fader, then the service goes away with
    // every unit: the plug-ins stay, holding the edit.
    auto* provider = page().plugins().findFirstProvider(kRight);
    ASSERT_NE(provider, nullptr);
    page().plugins().setParameterFromMidi(kRight, kInputHpf, 96);
    ASSERT_TRUE(pumpUntil([&] { return view->root()->fetch("session-modified").dump() == "true"; },
                          std::chrono::seconds(20)));
    (void)service_.stop();
    ASSERT_FALSE(service_.running());
    ASSERT_TRUE(pumpUntil(
        [&] {
            const auto rows = page().getDevices();
            return std::all_of(rows.begin(), rows.end(), [](const JOX::ManageDeviceRow& r) { return r.offline; });
        },
        std::chrono::seconds(30)))
        << "the units never went away";
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(page().isSessionModified()) << "the edit is forgotten with its unit";
    EXPECT_EQ(view->root()->fetch("session-modified").dump(), "true");
    const std::string edited = pluginState(*provider);
    ASSERT_NE(userSettingsOf(edited), userSettingsOf(original));

    // Closing asks; YES saves the plug-ins of the units that are gone.
    frame_->Close();
    ASSERT_TRUE(pumpUntil([&] { return view->root()->fetch("show-save-confirm").dump() == "true"; },
                          std::chrono::seconds(10)))
        << "the program closes without asking";
    JOX::JOXSA* closing = frame_;
    page().onSaveConfirmed();
    ASSERT_TRUE(pumpUntil([&] { return wxTopLevelWindows.Find(closing) == nullptr; }, std::chrono::seconds(20)))
        << "YES did not close the program";
    frame_ = nullptr;
    EXPECT_EQ(userSettingsOf(chunkState(workspace(), kRight)), userSettingsOf(edited))
        << "the file does not hold the edit made before the unit went away";
}

TEST_F(ManageInFrame, HostShowsTheManageWindowWithTheUnitsRows)
{
    makeFrame(JOX::Flavour::Host);
    ASSERT_EQ(frame_->pageState(), 4) << "the workspace is open";
    ManageView* view = shownManageWindow();
    ASSERT_NE(view, nullptr) << "VexoHost never showed the manage window";
    EXPECT_TRUE(rowsMatchThePage(*view)) << view->root()->fetch("devices").dump();
}


TEST_F(ManageInFrame, HostNewHidesThePluginHostForTheCreatePageAndBackShowsItAgain)
{
    ManageView* view = openWorkspace(JOX::Flavour::Host);
    ASSERT_NE(view, nullptr) << "VexoHost never showed the manage window";
    ASSERT_TRUE(selectByClick(*view, kRight));
    wxWindow* editorPanel = frame_->managerPage()->pluginHost();
    ASSERT_NE(editorPanel, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return editorPanel->IsShown(); }, std::chrono::seconds(20)));
    // The frame fits the editor and grows past the test's screen: narrow
    // it so that the bar's right end, where NEW is, can be clicked.
    const auto xid = reinterpret_cast<unsigned long>(view->getHWND());
    frame_->SetMinSize(wxSize(1200, 900));
    frame_->SetSize(wxSize(1200, 900));
    ASSERT_TRUE(pumpUntil([&] { return xWindowState(xid).width > 0 && xWindowState(xid).width <= 1200; },
                          std::chrono::seconds(20)))
        << "the manage window kept its width " << xWindowState(xid).width;
    // NEW is the sixth item of the bottom bar (CLOSE, the name chip, SAVE,
    // SAVE AS, LOAD, NEW, MIDI GLOBAL CONFIG). The bar is read again until
    // the resized window has been drawn whole.
    XWindowState window{};
    int barY = 0;
    std::vector<std::pair<int, int>> items;
    pumpUntil(
        [&] {
            window = xWindowState(xid);
            barY = window.y + window.height - 48;
            items = screenSpans(barY + 11, window.x, window.x + window.width - 1, window.x + 5);
            return items.size() == 7u;
        },
        std::chrono::seconds(20));
    ASSERT_EQ(items.size(), 7u) << "the bar's items in a window " << window.width << " x " << window.height;
    auto pageOpen = [&] { return view->root()->fetch("create-form-flag-d").dump() == "true"; };
    ASSERT_TRUE(clickUntil((items[5].first + items[5].second) / 2, barY + 24, pageOpen)) << "NEW opened no page";
    EXPECT_TRUE(pumpUntil([&] { return !editorPanel->IsShown(); }, std::chrono::seconds(20)))
        << "the plug-in host stays over the create page";
    EXPECT_EQ(view->root()->fetch("new-workspace-name").asString(), "Untitled");

    // BACK sits 16 px into the card's 56 px footer, in either look.
    const int cardWidth = std::min(window.width - 60, 1010);
    const int cardLeft = window.x + (window.width - cardWidth) / 2;
    std::pair<int, int> footer{-1, -1};
    ASSERT_TRUE(pumpUntil(
        [&] {
            footer = screenColumnRun(cardLeft + 300, window.y, window.y + window.height - 1, {0x1e293b, 0x323238});
            return footer.second - footer.first >= 50;
        },
        std::chrono::seconds(20)))
        << "no footer under the create page's card";
    ASSERT_TRUE(clickUntil(cardLeft + 16 + 50, footer.first + 27, [&] { return !pageOpen(); })) << "BACK";
    EXPECT_TRUE(pumpUntil([&] { return editorPanel->IsShown(); }, std::chrono::seconds(20)))
        << "BACK left the plug-in host hidden";
}

TEST_F(ManageInFrame, LinkOffersThePartnerUnitAndAPickLinksThePairAndShowsUnlink)
{
    ManageView* view = openWorkspace(JOX::Flavour::Manager, linkableScenario, stereoTestPlugin);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(selectByClick(*view, kLeft)) << "the first unit of the pair";
    ASSERT_TRUE(pumpUntil([&] { return view->root()->fetch("selected-flag-c").dump() == "true"; },
                          std::chrono::seconds(20)))
        << "the unit is not offered for linking";

    // The header's buttons, right-aligned: LINK, MIDI and detach. A row
    // 3 px under their top edge crosses their frames, not their labels.
    const XWindowState window = xWindowState(reinterpret_cast<unsigned long>(view->getHWND()));
    std::vector<std::pair<int, int>> buttons;
    ASSERT_TRUE(pumpUntil(
        [&] {
            buttons = screenSpans(window.y + 11, window.x + window.width - 400, window.x + window.width - 1,
                                  window.x + window.width - 5);
            return buttons.size() == 3;
        },
        std::chrono::seconds(20)))
        << buttons.size() << " header buttons";
    const int linkLeft = buttons[0].first;
    auto popupOpen = [&] { return view->root()->fetch("show-link-popup").dump() == "true"; };
    ASSERT_TRUE(clickUntil(linkLeft + 20, window.y + 24, popupOpen)) << "LINK opened no popup";
    const slint::Json offered = view->root()->fetch("link-candidates");
    ASSERT_EQ(offered.asArray().size(), 1u) << offered.dump();
    EXPECT_EQ(offered.asArray()[0].find("id")->dump(), "2002");

    // The card opens 4 px under the anchor (the button's top + 32); its one
    // row lies under the 52 px title band, the line and the 40 px subtitle.
    const int cardX = std::max(std::min(linkLeft - window.x, window.width - 328), 8);
    const int rowY = window.y + 8 + 32 + 4 + 52 + 1 + 40 + 20;
    ASSERT_TRUE(clickUntil(window.x + cardX + 100, rowY, [&] { return !popupOpen(); })) << "the row click";
    EXPECT_TRUE(pumpUntil(
        [&] {
            const auto rows = frame_->managerPage()->getDevices();
            return std::any_of(rows.begin(), rows.end(), [](const JOX::ManageDeviceRow& row) {
                return row.elementId == 2001u && row.linked && row.partnerId == 2002u;
            });
        },
        std::chrono::seconds(20)))
        << "the page never linked the pair";
    EXPECT_TRUE(pumpUntil([&] { return view->root()->fetch("selected-flag-d").dump() == "true"; },
                          std::chrono::seconds(20)))
        << "the selected unit is not shown as linked";
    // UNLINK stands where LINK stood, wider by its label.
    EXPECT_TRUE(pumpUntil(
        [&] {
            const auto now = screenSpans(window.y + 11, window.x + window.width - 400, window.x + window.width - 1,
                                         window.x + window.width - 5);
            return now.size() == 3 && now[0].second - now[0].first > buttons[0].second - buttons[0].first;
        },
        std::chrono::seconds(20)))
        << "UNLINK never showed";
}

} // namespace
} // namespace vexo::test

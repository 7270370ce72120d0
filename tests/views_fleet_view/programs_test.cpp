// The manage window in the programs' frame, end to end: the frame built as
// VexoManager and VexoHost build it, opened on a new workspace, its workspace
// page showing the real window of libfleet_view.so through the window
// bridge, a chassis with two vtCrestor units simulated in this process,
// input as a user gives it.
#include "../views_vxm_view/x_parent.h"
#include "../../src/manager/ui/src/x11_shape_p.h"

#include <views_fleet_view/manage_view.h>

#include <manager_ui/joxsa.h>
#include <manager_ui/manage_page.h>

#include <bridge/manage_bridge.h>
#include <bridge/ui_loop_timers.h>

#include <manager_core/start_choice.h>

#include <runtime/runtime_options.h>
#include <runtime/vexo_context_ext.h>

#include <os/child_process.h>

#include <test_support/temp_data_folder.h>
#include <test_support_wx/wx_testing.h>

#include <wx/app.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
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

/// A click as a user makes it: press, hold 90 ms (the UI loop runs), release.
void heldClick(int x, int y)
{
    auto run = [](std::vector<std::string> arguments) {
        auto child = vexo::os::ChildProcess::spawn({"xdotool", std::move(arguments), std::nullopt, true});
        return child.started() && child.wait().has_value();
    };
    run({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
    pumpFor(std::chrono::milliseconds(90));
    run({"mouseup", "1"});
    run({"mousemove", "0", "0"});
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

    /// The frame opened on a new workspace, as a start with a workspace
    /// path on the command line opens it.
    JOX::JOXSA* makeFrame(JOX::Flavour flavour, const char* units = scenario,
                          const InstalledPlugin& plugin = crestorPlugin)
    {
        JOX::RuntimeOptions options;
        options.mode = JOX::RuntimeOptions::Mode::Direct;
        options.scenarioText = units;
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
        writeDataFile("config/joxconfig_user.xml", "<?xml version=\"1.0\"?><jox-config/>");
        const std::string workspace = dataFolder() + "studio.joxp";
        const JOX::StartChoice choice = JOX::chooseStart({}, flavour == JOX::Flavour::Host, "19.0.5973");
        frame_ = new JOX::JOXSA(wxString::FromUTF8(choice.title), 0, 0, workspace, environment);
        frame_->SetPosition(wxPoint(0, 0));
        frame_->Show();
        return frame_;
    }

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

    /// The window's rows once they equal the page's (which the units fill).
    bool rowsMatchThePage(ManageView& view)
    {
        return pumpUntil(
            [&] {
                const std::vector<std::string> expected = pageRows(*frame_->managerPage());
                return expected.size() >= 3 && windowRows(view) == expected;
            },
            std::chrono::seconds(20));
    }

    /// Selects a unit by a held click on its row of the device column.
    bool selectRow(ManageView& view, std::size_t index, std::uint32_t id)
    {
        const XWindowState window = xWindowState(reinterpret_cast<unsigned long>(view.getHWND()));
        const int rowY = window.y + 42 + static_cast<int>(index) * 42 + 20;
        heldClick(window.x + 120, rowY);
        return pumpUntil([&] { return frame_->managerPage()->getSelectedDeviceId() == id; },
                         std::chrono::seconds(20));
    }

    /// Presses (x, y) until `heard` holds: a fresh window may drop a press
    /// that reached it before it took input, as a user would press again.
    static bool pressUntil(int x, int y, const std::function<bool()>& heard)
    {
        for (int press = 0; press < 5; ++press) {
            heldClick(x, y);
            if (pumpUntil(heard, std::chrono::seconds(4)))
                return true;
        }
        return false;
    }

    std::unique_ptr<JOX::UiLoopTimers> timers_ = std::make_unique<JOX::UiLoopTimers>();
    JOX::JOXSA* frame_ = nullptr;
};

TEST_F(ManageInFrame, ManagerRowsFollowTheUnitsAndAHeldClickSelectsOneAndShowsItsEditorThroughAHole)
{
    makeFrame(JOX::Flavour::Manager);
    ASSERT_EQ(frame_->pageState(), 4) << "the workspace is open";
    ManageView* view = shownManageWindow();
    ASSERT_NE(view, nullptr) << "the workspace page never showed the manage window of libfleet_view.so";
    ASSERT_TRUE(rowsMatchThePage(*view)) << view->root()->fetch("devices").dump() << " against "
                                         << ::testing::PrintToString(pageRows(*frame_->managerPage()));

    // Let the window draw at its final size, then click the last row: the
    // second vtCrestor unit.
    pumpFor(std::chrono::milliseconds(800));
    const XWindowState window = xWindowState(reinterpret_cast<unsigned long>(view->getHWND()));
    const std::size_t count = windowRows(*view).size();
    const int rowY = window.y + 42 + static_cast<int>(count - 1) * 42 + 20;
    ASSERT_NE(frame_->managerPage()->getSelectedDeviceId(), 2002u) << "the unit was chosen before the click";
    heldClick(window.x + 120, rowY);
    EXPECT_TRUE(pumpUntil([&] { return frame_->managerPage()->getSelectedDeviceId() == 2002u; },
                          std::chrono::seconds(20)))
        << "clicked at " << window.x + 120 << "," << rowY << ", selected "
        << frame_->managerPage()->getSelectedDeviceId();
    EXPECT_TRUE(pumpUntil([&] { return view->root()->fetch("selected-device-id").dump() == "2002"; },
                          std::chrono::seconds(20)));
    EXPECT_TRUE(pumpUntil(
        [&] { return view->root()->fetch("selected-device-status").asString() == "ID: 2002 / CONNECTED"; },
        std::chrono::seconds(20)))
        << view->root()->fetch("selected-device-status").dump();

    // The unit's editor shows in the plug-in panel, and the manage window
    // keeps nothing over it.
    wxWindow* editorPanel = frame_->managerPage()->pluginHost();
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
    makeFrame(JOX::Flavour::Host);
    ASSERT_EQ(frame_->pageState(), 4) << "the workspace is open";
    ManageView* view = shownManageWindow();
    ASSERT_NE(view, nullptr) << "VexoHost never showed the manage window";
    ASSERT_TRUE(rowsMatchThePage(*view));
    pumpFor(std::chrono::milliseconds(800));
    ASSERT_TRUE(selectRow(*view, windowRows(*view).size() - 1, 2002u));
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
    pumpFor(std::chrono::milliseconds(800));

    // NEW is the sixth item of the bottom bar (CLOSE, the name chip, SAVE,
    // SAVE AS, LOAD, NEW, MIDI GLOBAL CONFIG).
    const XWindowState window = xWindowState(reinterpret_cast<unsigned long>(view->getHWND()));
    const int barY = window.y + window.height - 48;
    const auto items = screenSpans(barY + 11, window.x, window.x + window.width - 1, window.x + 5);
    ASSERT_EQ(items.size(), 7u) << "the bar's items in a window " << window.width << " x " << window.height;
    auto pageOpen = [&] { return view->root()->fetch("create-form-flag-d").dump() == "true"; };
    ASSERT_TRUE(pressUntil((items[5].first + items[5].second) / 2, barY + 24, pageOpen)) << "NEW opened no page";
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
    ASSERT_TRUE(pressUntil(cardLeft + 16 + 50, footer.first + 27, [&] { return !pageOpen(); })) << "BACK";
    EXPECT_TRUE(pumpUntil([&] { return editorPanel->IsShown(); }, std::chrono::seconds(20)))
        << "BACK left the plug-in host hidden";
}

TEST_F(ManageInFrame, LinkOffersThePartnerUnitAndAPickLinksThePairAndShowsUnlink)
{
    makeFrame(JOX::Flavour::Manager, linkableScenario, stereoTestPlugin);
    ASSERT_EQ(frame_->pageState(), 4) << "the workspace is open";
    ManageView* view = shownManageWindow();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(rowsMatchThePage(*view)) << view->root()->fetch("devices").dump();
    pumpFor(std::chrono::milliseconds(800));
    ASSERT_TRUE(selectRow(*view, 1, 2001u)) << "the first unit of the pair";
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
    ASSERT_TRUE(pressUntil(linkLeft + 20, window.y + 24, popupOpen)) << "LINK opened no popup";
    const slint::Json offered = view->root()->fetch("link-candidates");
    ASSERT_EQ(offered.asArray().size(), 1u) << offered.dump();
    EXPECT_EQ(offered.asArray()[0].find("id")->dump(), "2002");

    // The card opens 4 px under the anchor (the button's top + 32); its one
    // row lies under the 52 px title band, the line and the 40 px subtitle.
    const int cardX = std::max(std::min(linkLeft - window.x, window.width - 328), 8);
    const int rowY = window.y + 8 + 32 + 4 + 52 + 1 + 40 + 20;
    ASSERT_TRUE(pressUntil(window.x + cardX + 100, rowY, [&] { return !popupOpen(); })) << "the row click";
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

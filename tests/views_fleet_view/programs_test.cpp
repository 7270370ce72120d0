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

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vexo::test {
namespace {

using JOX::views::ManageApp;

constexpr const char* scenario = "unit id=1000 type=1 firmware=19.0.5973 status=1\n"
                                 "unit id=2001 type=24 parent=1000 slot=0 firmware=19.0.5973 status=1\n"
                                 "unit id=2002 type=24 parent=1000 slot=1 firmware=19.0.5973 status=1\n";

/// The vtCrestor bundle installed in the data folder and named for its
/// hardware type, as an installation leaves it: the page adds only units
/// whose plug-in it finds.
void installCrestorPlugin()
{
    namespace fs = std::filesystem;
    const fs::path bundle = VEXO_TEST_CRESTOR_VST3_BUNDLE;
    fs::create_directories(dataFolder() + "vst3");
    fs::copy(bundle, dataFolder() + "vst3/" + bundle.filename().string(),
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    writeDataFile("config/joxconfig.xml", "<jox-config><plugins><plugin HWType=\"24\" HWVersion=\"1\"><vst3>" +
                                              bundle.filename().string() + "</vst3></plugin></plugins></jox-config>");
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
    JOX::JOXSA* makeFrame(JOX::Flavour flavour)
    {
        JOX::RuntimeOptions options;
        options.mode = JOX::RuntimeOptions::Mode::Direct;
        options.scenarioText = scenario;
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
        installCrestorPlugin();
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

} // namespace
} // namespace vexo::test

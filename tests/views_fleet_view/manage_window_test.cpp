// The manage window with real windows: frame_view's adapters over a panel
// on the test's Xvfb, the markup run by the interpreter, the view refreshed
// every 10 ms as the programs' holders do; the stand-in classes against
// their markup.
#include "scripted_app.h"

#include "../views_vxm_view/x_parent.h"

#include <views_fleet_view/manage_view.h>

#include <frame_view/app_view.h>
#include <frame_view/builtin_event_loop.h>
#include <frame_view/window_adapter.h>

#include <test_support_slint/slint_contract.h>
#include <test_support_slint/slint_screen.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace vexo::test {
namespace {

using JOX::views::AvailableDevice;
using JOX::views::DetachedPluginApp;
using JOX::views::DeviceEntry;
using JOX::views::LinkCandidate;
using JOX::views::ManageApp;

constexpr int panelX = 40;
constexpr int panelY = 40;

class ManageWindowTest : public ::testing::Test {
protected:
    ManageWindowTest() { WindowAdapterFactory::setEventLoop(&loop); }
    ~ManageWindowTest() override
    {
        slint::ComponentBase::hide_all_windows();
        AppView::unregisterSlintPlatform();
        WindowAdapterFactory::setEventLoop(nullptr);
    }
    /// Attaches the view over the panel and waits for its first frame.
    ManageApp& attach()
    {
        view.registerManageApp(&app);
        EXPECT_TRUE(view.initializeWindow(parent.handle(), 900, 600, 1.0f));
        view.setGeometry(0, 0, 900, 600);
        EXPECT_TRUE(pumpUntil([&] { return screen.windowsOf(view.root()->bridgePid()).size() == 1; }));
        EXPECT_TRUE(view.root()->sync());
        return *view.root();
    }
    /// Runs the UI loop with the holder's 10 ms refresh until `done` holds.
    bool refreshUntil(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(20))
    {
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < until) {
            if (pumpUntil(done, std::chrono::milliseconds(10)))
                return true;
            view.refreshGUI(false);
        }
        return done();
    }
    /// The screen y of the middle of device row `index`.
    static int rowY(int index) { return panelY + 42 + index * 42 + 20; }

    JOX::BuiltinEventLoop loop;
    SlintScreen screen;
    XParent parent{panelX, panelY, 900, 600};
    ScriptedManageApp app;
    ManageView view;
};

JOX::ManageDeviceRow halfRow(std::uint32_t id, std::string name, std::uint8_t channel)
{
    JOX::ManageDeviceRow row = unitRow(id, std::move(name));
    row.channel = channel;
    return row;
}

TEST_F(ManageWindowTest, AHeldClickSelectsTheRowItLandsOnWhileTheListRefreshes)
{
    // The connection state of the first unit flips on every refresh: rows
    // keep being written while the button is held.
    app.devices = {unitRow(3, "Crestor"), halfRow(4, "Left", 0), halfRow(4, "Right", 1)};
    ManageApp& root = attach();
    std::atomic<bool> released{false};
    std::thread click([&] {
        heldClick(panelX + 120, rowY(2));
        released = true;
    });
    int ticks = 0;
    const bool selected = refreshUntil([&] {
        app.devices[0].connected = (++ticks % 2) == 0;
        return released && root.get_selected_channel() == 1 && !app.calls.empty();
    });
    click.join();
    ASSERT_TRUE(selected) << "the click never selected the right half";
    EXPECT_EQ(app.calls.front(), "selectDevice 4 1");
    EXPECT_EQ(root.get_selected_device_id(), 4);
    EXPECT_TRUE(refreshUntil([&] { return root.get_selected_device_name().str() == "Right"; }));
    EXPECT_EQ(root.get_selected_device_status().str(), "ID: 4 / CONNECTED");
    EXPECT_EQ(root.modelRevision("devices"), 1u);
}

TEST_F(ManageWindowTest, TheSwitchSendsTheOppositeOfTheRowAndMovesOnlyWhenARefreshDelivers)
{
    app.devices = {unitRow(3, "Crestor")};
    app.autoAdd = false;
    ManageApp& root = attach();
    // The switch sits at the right end of the row: 256 - 12 - 36 / 2. On a
    // loaded machine a press can reach the interpreter before its window
    // takes input; it is then pressed again, as a user would, a few times.
    bool heard = false;
    for (int press = 0; press < 5 && !heard; ++press) {
        heldClick(panelX + 226, rowY(0));
        heard = refreshUntil([&] { return !app.calls.empty(); }, std::chrono::seconds(4));
    }
    ASSERT_TRUE(heard);
    EXPECT_EQ(app.calls.front(), "deviceAction 3 disconnect");
    EXPECT_TRUE(root.get_devices()->row_data(0)->connected) << "the row changed before the app did";
}

TEST_F(ManageWindowTest, TheSaveQuestionHoldsTheSessionNameExactlyAsTheAppStoredIt)
{
    // Quotes, a backslash and letters beyond ASCII cross the pipe to the
    // interpreter and come back unchanged, with no escaping left in them.
    const std::string names[] = {"Mix \"B\"", "say \"hi\" \\ then \\\"go\\\"", "Ümlaut \u2013 \"1\"'2'"};
    ManageApp& root = attach();
    for (const std::string& name : names) {
        view.showSaveConfirmation(name);
        ASSERT_TRUE(root.sync());
        EXPECT_EQ(root.fetch("save-confirm-session-name").asString(), name);
        EXPECT_EQ(root.fetch("show-save-confirm").dump(), "true");
        root.set_show_save_confirm(false);
    }
}

TEST_F(ManageWindowTest, AHeldClickPicksAnAvailableUnitWhileTheRefreshRewritesTheList)
{
    app.devices = {unitRow(3, "Crestor")};
    app.available = {unitRow(4, "Unit A"), unitRow(9, "Unit B"), unitRow(12, "Unit C")};
    app.autoAdd = false;
    ManageApp& root = attach();
    // ADD DEVICE at the column's foot, above the auto-add and auto-show rows
    // and the session bar.
    bool opened = false;
    for (int press = 0; press < 5 && !opened; ++press) {
        heldClick(panelX + 128, panelY + 600 - 132);
        opened = refreshUntil([&] { return root.get_show_available_devices(); }, std::chrono::seconds(4));
    }
    ASSERT_TRUE(opened) << "ADD DEVICE never opened the list";
    ASSERT_EQ(root.get_available_devices()->row_count(), 3u);
    // The glue only logs the pick; here it is recorded as well.
    std::vector<int> picked;
    root.on_add_unit_selected([&](int id) { picked.push_back(id); });

    // The list's card is 820 x 500 at (40, 50) in the 900 x 600 window, its
    // rows 104 px below the card's top and 72 px apart, ADD UNIT 82 px in
    // from the card's right edge. While the button is held the first row's
    // name changes on every refresh, so rows keep being written.
    struct Pick {
        const char* name;
        int x;
        int y;
    };
    const Pick picks[] = {
        {"ADD UNIT of the second row", panelX + 40 + 820 - 82, panelY + 50 + 104 + 72},
        {"the second row's name", panelX + 40 + 160, panelY + 50 + 104 + 72},
    };
    for (const Pick& pick : picks) {
        SCOPED_TRACE(pick.name);
        root.set_show_available_devices(true);
        picked.clear();
        int ticks = 0;
        std::size_t written = 0;
        // A press that reaches the list before its window takes input is
        // dropped: pressed again, as a user would, a few times.
        bool landed = false;
        for (int press = 0; press < 5 && !landed; ++press) {
            std::atomic<bool> released{false};
            std::thread click([&] {
                heldClick(pick.x, pick.y);
                released = true;
            });
            const auto pickedAfterRelease = [&] {
                app.available[0].name = (++ticks % 2) == 0 ? "Unit A" : "Unit A (busy)";
                written += view.lastRowsWritten();
                return released && !picked.empty();
            };
            landed = refreshUntil(pickedAfterRelease, std::chrono::seconds(4));
            click.join();
            landed = landed || refreshUntil(pickedAfterRelease, std::chrono::seconds(4));
        }
        ASSERT_TRUE(landed) << "the pick never landed";
        EXPECT_EQ(picked, std::vector<int>{9});
        EXPECT_GT(ticks, 5) << "too few refreshes while the button was held";
        EXPECT_EQ(root.get_available_devices()->row_count(), 3u);
        EXPECT_GT(written, 0u) << "no row was rewritten while the button was held";
        // CANCEL in the connect dialog (520 x 330, centred) closes both.
        bool closed = false;
        for (int press = 0; press < 5 && !closed; ++press) {
            heldClick(panelX + 190 + 310, panelY + 135 + 282);
            closed = refreshUntil([&] { return !root.get_show_available_devices(); }, std::chrono::seconds(4));
        }
        ASSERT_TRUE(closed);
    }
    EXPECT_EQ(root.modelRevision("available-devices"), 1u) << "the list kept its model";
}

TEST_F(ManageWindowTest, StandInClassesMatchTheirMarkup)
{
    const StructFields structs{{"DeviceEntry", fieldsOf<DeviceEntry>()},
                               {"AvailableDevice", fieldsOf<AvailableDevice>()},
                               {"LinkCandidate", fieldsOf<LinkCandidate>()}};
    AppView::initializeSlint();
    auto manage = ManageApp::create();
    ASSERT_TRUE(manage->bridged());
    EXPECT_EQ(contractDifferences(*manage, structs), std::vector<std::string>{});
    auto header = DetachedPluginApp::create();
    ASSERT_TRUE(header->bridged());
    EXPECT_EQ(contractDifferences(*header, {}), std::vector<std::string>{});
}

} // namespace
} // namespace vexo::test

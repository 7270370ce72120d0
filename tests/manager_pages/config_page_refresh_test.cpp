// The configuration page keeps itself current and waits for restarted
// units: the reconnection outcomes (back, never back, cancelled), units that
// come and go, one rebuild for many notices, one status worker at a time,
// administrative access for the modules and the shown unit selected.
#include "config_page_fixture.h"

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_pages/device_page/device_list_panel.h>
#include "../../src/manager/pages/src/device_page/property_data_p.h"
#include "../../src/manager/pages/src/device_page/property_data_main_p.h"

#include <runtime/simulation_control.h>
#include <unit/message_type.h>
#include <manager_ui/event_ids.h>
#include <manager_core/vexo_helper.h>

#include <thread>

namespace {

using namespace JOX;
using vexo::test::ConfigPageTest;
using vexo::test::MessageBox;
using vexo::test::ReconnectionRun;
using vexo::test::pumpFor;
using vexo::test::pumpUntil;

TEST_F(ConfigPageTest, RestartWaitsForTheUnitAndTellsWhetherItCameBack)
{
    ASSERT_NO_FATAL_FAILURE(openPage());
    selectUnit(2002);

    // REBOOT: no box, the unit back after its restart.
    wxTEST_DIALOG(click(status()->button(PropertyDataMain::RebootId)); pumpUntil([&] {
                      return framesOf(2002, 18).size() == 1 && !page()->busy();
                  }),
                  ReconnectionRun());
    EXPECT_TRUE(unitListed(2002));
    EXPECT_EQ(list()->getSelectedElementId(), 2002u);

    // Cancelled while the unit is away: false, and no box.
    ASSERT_TRUE(SimulationControl::injectFault({2002, "disconnect", 18, 4000, 1}));
    bool back = true;
    wxTEST_DIALOG(back = page()->restartUnit(false), ReconnectionRun(true));
    EXPECT_FALSE(back);
    EXPECT_FALSE(page()->busy());
    ASSERT_TRUE(pumpUntil([&] { return unitListed(2002); }, std::chrono::seconds(10)));
    // It was away when the wait ended, so the selection fell to row 0.
    ASSERT_TRUE(pumpUntil([&] { return list()->list()->rows().size() == 4; }));
    EXPECT_EQ(list()->getSelection(), 0);

    // Never back: the "Problem" box, false, and the selection falls to row 0.
    selectUnit(2002);
    ASSERT_TRUE(SimulationControl::injectFault({2002, "disconnect", 18, 0, 1}));
    wxTEST_DIALOG(back = page()->restartUnit(false), ReconnectionRun(),
                  MessageBox("Can't connect to unit...It could be caused by wrong Network settings or other "
                             "problem. Please contact"));
    EXPECT_FALSE(back);
    EXPECT_FALSE(unitListed(2002));
    ASSERT_TRUE(pumpUntil([&] { return list()->list()->rows().size() == 3; }));
    EXPECT_EQ(list()->getSelection(), 0);
    EXPECT_TRUE(pumpUntil([&] { return properties()->shownElementId() == list()->getElementIdAt(0); }));
}

TEST_F(ConfigPageTest, RefreshFollowsTheUnitsWithOneRebuildPerTickAndOneWorker)
{
    ASSERT_NO_FATAL_FAILURE(openPage(vexo::test::pageScenario, 4, 1));
    selectUnit(2002);

    // The selected unit goes away for a while: gone at the next tick with
    // row 0 shown instead, then listed again.
    ASSERT_TRUE(SimulationControl::injectFault({2002, "disconnect", 26, 4000, 1}));
    ASSERT_TRUE(pumpUntil([&] { return list()->list()->rows().size() == 3; }));
    EXPECT_EQ(list()->getSelection(), 0);
    ASSERT_TRUE(pumpUntil([&] { return properties()->shownElementId() == list()->getElementIdAt(0); }));
    ASSERT_TRUE(pumpUntil([&] { return list()->list()->rows().size() == 4; }));
    EXPECT_EQ(list()->getSelectedElementId(), 1000u) << "the shown unit stays selected";


    // Only the notices rebuild the list from here on.
    ConfigPageTimings slow = vexo::test::fastTimings();
    slow.listCheck = std::chrono::hours(1);
    slow.promptDelay = std::chrono::hours(1);
    page()->setTimings(slow);
    pumpFor(std::chrono::milliseconds(300));
    const int base = page()->listRebuilds();
    std::thread runtimeThread([this] {
        for (int i = 0; i < 200; ++i)
            page()->update();
        for (int i = 0; i < 100; ++i)
            page()->onReply(nullptr);
    });
    runtimeThread.join();
    ASSERT_TRUE(pumpUntil([&] { return page()->listRebuilds() > base; }));
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(page()->listRebuilds(), base + 1) << "many notices, one rebuild";

    // A notice of the shown unit (type 29, unsolicited) rebuilds once more.
    SimulatedFault notice{1000, "notify", 26, 0, 1};
    notice.cause = 29;
    ASSERT_TRUE(SimulationControl::injectFault(notice));
    ASSERT_TRUE(pumpUntil([&] { return page()->listRebuilds() == base + 2; }));
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(page()->listRebuilds(), base + 2);
    // So does one of type 78; a notice of another unit does not.
    notice.cause = 78;
    ASSERT_TRUE(SimulationControl::injectFault(notice));
    ASSERT_TRUE(pumpUntil([&] { return page()->listRebuilds() == base + 3; }));
    SimulatedFault elsewhere{1001, "notify", 26, 0, 1};
    elsewhere.cause = 29;
    ASSERT_TRUE(SimulationControl::injectFault(elsewhere));
    ASSERT_EQ(unitValue(1001, 6, 4).size(), 4u) << "the read that carries the notice";
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(page()->listRebuilds(), base + 3);

    // Selections in quick succession: each joins the worker before the next.
    const int started = page()->workersStarted();
    for (std::uint32_t id : {1001u, 1234u, 2002u, 1000u, 1001u})
        selectUnit(id);
    EXPECT_EQ(page()->workersStarted(), started + 5);
    EXPECT_EQ(page()->mostWorkersAtOnce(), 1);
    EXPECT_EQ(page()->workersRunning(), 1);
    EXPECT_FALSE(status()->uptimeText().empty()) << "the worker reports the uptime";
}

TEST_F(ConfigPageTest, AdminModeGivesAdminAccessToNodeTypeTwoAndTheShownUnitIsSelected)
{
    ASSERT_NO_FATAL_FAILURE(openPage("unit id=1000 type=1 firmware=19.0.5973 status=1\n"
                                     "unit id=1001 type=22 parent=1000 slot=0 node=2 firmware=19.0.5973 status=1\n"
                                     "unit id=2002 type=24 slot=252 node=3 firmware=19.0.5973 status=1\n",
                                     3, 1));
    // A refresh in administrative mode: access for the node-type-2 unit only.
    page()->update();
    ASSERT_TRUE(pumpUntil([&] { return !framesOf(1001, 32).empty(); }));
    EXPECT_EQ(framesOf(1001, 32).back().back(), 1);
    EXPECT_TRUE(framesOf(2002, 32).empty());
    EXPECT_TRUE(framesOf(1000, 32).empty());

    // Showing a unit tells it that it is the selected one.
    selectUnit(2002);
    ASSERT_FALSE(framesOf(2002, 31).empty());
    EXPECT_EQ(framesOf(2002, 31).back().back(), 1);
}

// The status worker reads the uptime in administrative mode (every 300 ms
// with the tests' timings) only while the page is shown.
TEST_F(ConfigPageTest, TheUptimeIsReadOnlyWhileThePageIsShown)
{
    ASSERT_NO_FATAL_FAILURE(openPage("unit id=1000 type=1 firmware=19.0.5973 status=1\n"
                                     "unit id=1001 type=22 parent=1000 slot=0 node=2 firmware=19.0.5973 status=1\n"
                                     "unit id=2002 type=24 slot=252 node=3 firmware=19.0.5973 status=1\n",
                                     3, 1));
    selectUnit(2002);
    auto uptimeReads = [&] {
        std::size_t reads = 0;
        for (const auto& frame : framesOf(2002, MessageType::ConfigExtRead))
            reads += frame.size() > 13 && frame[13] == VexoHelper::ConfigExt::Uptime ? 1 : 0;
        return reads;
    };
    const std::size_t shown = uptimeReads();
    ASSERT_TRUE(pumpUntil([&] { return uptimeReads() >= shown + 2; })) << "reads while shown: " << uptimeReads();

    command(Ids::BackFromConfig);
    pumpFor(std::chrono::milliseconds(100)); // a read under way ends
    const std::size_t hidden = uptimeReads();
    pumpFor(std::chrono::milliseconds(1000));
    EXPECT_EQ(uptimeReads(), hidden) << "reads while hidden";

    command(Ids::ConfigPage);
    EXPECT_TRUE(pumpUntil([&] { return uptimeReads() > hidden; })) << "no read after the page came back";
}

} // namespace

// The configuration page's own layout and the port change of all units: the
// DEFAULT / ADVANCED tabs, the fixed widths of the device list and the
// shadow strip, the model pictures, and the question and reconnection
// waits of a port change.
#include "config_page_fixture.h"

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_pages/device_page/device_list_panel.h>
#include "../../src/manager/pages/src/device_page/property_data_p.h"
#include "../../src/manager/pages/src/device_page/property_data_main_p.h"
#include <manager_pages/device_page/vexo_helper_dialogs.h>
#include <manager_ui/jox_colours.h>

#include <runtime/iconnection_manager_ext.h>
#include <runtime/simulation_control.h>

namespace {

using namespace JOX;
using vexo::test::ConfigPageTest;
using vexo::test::MessageBox;
using vexo::test::ReconnectionRun;
using vexo::test::pumpFor;

/// Fill and label colour of a tab, for comparison.
std::pair<wxColour, wxColour> look(JOXCustomMenuNavigationButton* tab)
{
    return {tab->currentFill(), tab->labelColour()};
}

TEST_F(ConfigPageTest, TabsSwitchTheirColoursWidthsStayFixedAndEachModelShowsItsPicture)
{
    ASSERT_NO_FATAL_FAILURE(openPage(vexo::test::pageScenario, 4, 1));
    // The chassis, its Dante IO module (the chassis' picture), the Tolvi and
    // the vtCrestor.
    for (const auto& [id, type] : std::vector<std::pair<std::uint32_t, int>>{{1000, 1}, {1001, 22}, {1234, 3}, {2002, 24}}) {
        selectUnit(id);
        EXPECT_EQ(status()->shownImageType(), type) << "unit " << id;
    }

    ASSERT_TRUE(page()->adminOnlyElement()->IsShown());
    JOXCustomMenuNavigationButton* defaultTab = page()->tabButton(false);
    JOXCustomMenuNavigationButton* advancedTab = page()->tabButton(true);
    const wxColour selected(33, 43, 57);
    const wxColour unselected(43, 53, 68);
    const wxColour muted(95, 100, 110);
    const auto defaultAtStart = look(defaultTab);
    const auto advancedAtStart = look(advancedTab);
    EXPECT_EQ(defaultAtStart.second, JOXColours::accentCyan());
    EXPECT_EQ(advancedAtStart.second, muted);

    click(advancedTab);
    EXPECT_TRUE(page()->advancedTabSelected());
    click(page()->applyButton()->GetParent()); // the pointer leaves the tab
    EXPECT_EQ(look(advancedTab), std::make_pair(selected, JOXColours::accentCyan()));
    EXPECT_EQ(look(defaultTab), std::make_pair(unselected, muted));

    click(defaultTab);
    EXPECT_FALSE(page()->advancedTabSelected());
    click(page()->applyButton()->GetParent());
    EXPECT_EQ(look(defaultTab), defaultAtStart);
    EXPECT_EQ(look(advancedTab), advancedAtStart);

    // The list keeps 260 DIP and the strip 12 DIP when the page grows.
    frame_->SetSize(frame_->FromDIP(wxSize(1600, 1000)));
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(list()->GetSize().x, page()->FromDIP(260));
    const wxWindow* strip = nullptr;
    for (const wxWindow* child : page()->GetChildren())
        if (child->GetPosition().x == list()->GetRect().GetRight() + 1 && child != properties())
            strip = child;
    ASSERT_NE(strip, nullptr) << "the strip right of the list";
    EXPECT_EQ(strip->GetSize().x, page()->FromDIP(12));
    EXPECT_GT(properties()->GetSize().x, page()->FromDIP(1000));
}

TEST_F(ConfigPageTest, PortChangeAsksRestartsTheUnitsThatNeedItAndNothingToDoIsSuccess)
{
    ASSERT_NO_FATAL_FAILURE(openPage("restart-delay-ms 300\n"
                                     "unit id=1000 type=1 firmware=19.0.5973 status=1\n"
                                     "unit id=1234 type=3 firmware=19.0.5973 status=1\n"
                                     "unit id=2002 type=24 slot=252 firmware=19.0.5973 status=1\n",
                                     3));
    IConnectionManager* manager = frame_->connectionManager();
    const ReconnectionTiming fast = vexo::test::fastTimings().reconnection;
    const std::vector<std::uint8_t> port50000{0x50, 0xC3};
    const std::vector<std::uint8_t> port50200{0x18, 0xC4};
    ASSERT_EQ(unitValue(2002, 3, 2), port50000);

    // No: nothing changes.
    bool result = true;
    wxTEST_DIALOG(result = VexoHelper::changeCommunicationPort(frame_, manager, 50200, 30, fast),
                  MessageBox("Port change has to be mediated on each Vexo device in your network.", wxID_NO));
    EXPECT_FALSE(result);
    EXPECT_EQ(unitValue(2002, 3, 2), port50000);

    // Yes: both networked units get the port, each restarted and awaited;
    // the Tolvi is no networked unit.
    wxTEST_DIALOG(result = VexoHelper::changeCommunicationPort(frame_, manager, 50200, 30, fast),
                  MessageBox("Each device would have to be restarted.", wxID_YES), ReconnectionRun(),
                  ReconnectionRun());
    EXPECT_TRUE(result);
    EXPECT_EQ(unitValue(1000, 3, 2), port50200);
    EXPECT_EQ(unitValue(2002, 3, 2), port50200);
    EXPECT_EQ(framesOf(1234, 18).size(), 0u);

    // Every unit already on the port: asked, nothing restarted, success.
    const std::size_t restarts = framesOf(2002, 18).size();
    wxTEST_DIALOG(result = VexoHelper::changeCommunicationPort(frame_, manager, 50200, 30, fast),
                  MessageBox("Port change has to be mediated", wxID_YES));
    EXPECT_TRUE(result);
    EXPECT_EQ(framesOf(2002, 18).size(), restarts);
}

TEST_F(ConfigPageTest, PortChangeRefusedPartWayMovesTheMovedUnitsBackAndListsWhereEachIs)
{
    ASSERT_NO_FATAL_FAILURE(openPage("restart-delay-ms 300\n"
                                     "unit id=1000 type=1 firmware=19.0.5973 status=1\n"
                                     "unit id=2002 type=24 slot=252 firmware=19.0.5973 status=1\n",
                                     2));
    IConnectionManager* manager = frame_->connectionManager();
    const ReconnectionTiming fast = vexo::test::fastTimings().reconnection;
    const std::vector<std::uint8_t> port50000{0x50, 0xC3};
    // The chassis takes the port first; the vtCrestor refuses it.
    ASSERT_TRUE(SimulationControl::injectFault({2002, "refuse", 23, 0, 1}));
    bool result = true;
    wxTEST_DIALOG(result = VexoHelper::changeCommunicationPort(frame_, manager, 50200, 30, fast),
                  MessageBox("Each device would have to be restarted.", wxID_YES), ReconnectionRun(),
                  ReconnectionRun(),
                  MessageBox("Unit 2002 did not take port 50200. The port change was undone where possible.\n"
                             "Unit 1000: port 50000\nUnit 2002: port 50000\n"));
    EXPECT_FALSE(result);
    EXPECT_EQ(unitValue(1000, 3, 2), port50000) << "moved back";
    EXPECT_EQ(unitValue(2002, 3, 2), port50000);
    EXPECT_EQ(framesOf(1000, 18).size(), 2u) << "restarted on the new port and again on the old one";
}

} // namespace

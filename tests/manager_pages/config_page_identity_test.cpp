// The configuration page changes a unit's element ID: typed, applied with
// APPLY or Enter, confirmed, and the unit comes back under its new ID and is
// selected there; a taken ID is refused before anything is sent; a reverted
// text disables APPLY and CANCEL.
#include "config_page_fixture.h"
#include <manager_ui/manage_page.h>

#include <manager_ui/controls/jox_custom_dropdown.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_pages/device_page/device_list_panel.h>
#include "../../src/manager/pages/src/device_page/property_data_p.h"
#include "../../src/manager/pages/src/device_page/property_data_main_p.h"

#include <core/jox_config_manager.h>
#include <midi/jox_midi_manager.h>

#include <wx/msgdlg.h>

namespace {

using namespace JOX;
using vexo::test::ConfigPageTest;
using vexo::test::MessageBox;
using vexo::test::ReconnectionRun;
using vexo::test::pumpFor;
using vexo::test::pumpUntil;

TEST_F(ConfigPageTest, ElementIdChangeRestartsTheUnitUnderItsNewIdAndSelectsIt)
{
    ASSERT_NO_FATAL_FAILURE(openPage());
    selectUnit(2002);
    EXPECT_EQ(page()->unitLabelText().utf8_string(), JOXConfigManager::getUnitName(1, 24, false, true) + " / 2002");
    EXPECT_FALSE(page()->applyButton()->IsEnabled());
    const std::size_t setsBefore = framesOf(2002, 23).size();

    // An ID another unit carries: the warning, and nothing reaches the unit.
    typeInto(properties()->idField(), "1000");
    EXPECT_TRUE(page()->applyButton()->IsEnabled());
    EXPECT_TRUE(page()->cancelButton()->IsEnabled());
    wxTEST_DIALOG(click(page()->applyButton()); pumpFor(std::chrono::milliseconds(300)),
                  MessageBox("Can't change ID, because other unit is connected with same ID!"));
    EXPECT_EQ(framesOf(2002, 23).size(), setsBefore);
    EXPECT_TRUE(unitListed(2002));

    // Typed and reverted by hand: APPLY and CANCEL off, Enter does nothing.
    typeInto(properties()->idField(), "2009");
    EXPECT_TRUE(page()->applyButton()->IsEnabled());
    typeInto(properties()->idField(), "2002");
    EXPECT_FALSE(page()->applyButton()->IsEnabled());
    EXPECT_FALSE(page()->cancelButton()->IsEnabled());
    pressEnter();
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(framesOf(2002, 23).size(), setsBefore);

    // Enter while APPLY is enabled applies; No to the question sends nothing.
    typeInto(properties()->idField(), "2003");
    wxTEST_DIALOG(pressEnter(); pumpFor(std::chrono::milliseconds(300)),
                  MessageBox("updated with new ID: 2003.", wxID_NO));
    EXPECT_EQ(framesOf(2002, 23).size(), setsBefore);
    EXPECT_TRUE(unitListed(2002));

    // Yes: the unit restarts under the new ID and is selected there.
    typeInto(properties()->idField(), "2003");
    wxTEST_DIALOG(click(page()->applyButton());
                  pumpUntil([&] { return list()->getSelectedElementId() == 2003; }, std::chrono::seconds(15)),
                  MessageBox("updated with new ID: 2003.", wxID_YES), ReconnectionRun());
    EXPECT_EQ(framesOf(2003, 18).size(), 1u) << "one restart (the journal follows the unit to its new ID)";
    EXPECT_TRUE(unitListed(2003));
    EXPECT_FALSE(unitListed(2002));
    EXPECT_EQ(unitValue(2003, 0, 4), (std::vector<std::uint8_t>{0xD3, 0x07, 0, 0}));
    ASSERT_TRUE(pumpUntil([&] { return properties()->idField()->GetValue() == "2003"; }));
    EXPECT_EQ(status()->shownElementId(), 2003u);
    EXPECT_FALSE(page()->applyButton()->IsEnabled());

    // With MIDI mappings for the unit the workspace page's mappings move
    // along on Yes.
    JOXSAManager manage(nullptr, page());
    manage.midiManager().addParameterMapping(0, JOXMidiManager::CONTROL_CHANGE, 7, 2003, 3, 0, 0);
    page()->setManageApp(&manage);
    typeInto(properties()->idField(), "2004");
    wxTEST_DIALOG(click(page()->applyButton());
                  pumpUntil([&] { return list()->getSelectedElementId() == 2004; }, std::chrono::seconds(15)),
                  MessageBox("updated with new ID: 2004.", wxID_YES),
                  MessageBox("MIDI configuration detected for this element", wxID_YES), ReconnectionRun());
    EXPECT_TRUE(manage.hasMidiMapping(2004));
    EXPECT_FALSE(manage.hasMidiMapping(2003)) << "moved, not copied";
    page()->setManageApp(nullptr);
    EXPECT_TRUE(unitListed(2004));
}

} // namespace

// The configuration page changes a unit's address, mask, DHCP state and
// communication mode, accepted and refused by the simulated unit; BOOTLOADER
// and a chassis' stereo-link and slot boxes.
#include "config_page_fixture.h"

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_dropdown.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/controls/jox_toggle_switch.h>
#include <manager_pages/device_page/device_list_panel.h>
#include "../../src/manager/pages/src/device_page/property_data_p.h"
#include "../../src/manager/pages/src/device_page/property_data_main_p.h"

#include <runtime/iconnection_manager_ext.h>
#include <runtime/simulation_control.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>

#include <wx/msgdlg.h>

namespace {

using namespace JOX;
using Bytes = std::vector<std::uint8_t>;
using vexo::test::ConfigPageTest;
using vexo::test::MessageBox;
using vexo::test::ReconnectionRun;
using vexo::test::pumpFor;
using vexo::test::pumpUntil;

// Fill of a field whose value was refused, by the page or by the unit; the tests read the marks by
// comparing with it.
const wxColour red(255, 0, 0);

// Read from the same source the DHCP test writes to; the value is a comma-separated list of
// addresses.
std::string endpoints()
{
    return ConfigReader::getInstance()->getValue(ConfigKeys::NetworkEndpoint, true, ConfigSource::User);
}

TEST_F(ConfigPageTest, AddressMaskAndDhcpOfAnIoModuleAcceptedAndRefused)
{
    ASSERT_NO_FATAL_FAILURE(openPage());
    selectUnit(1001);
    PropertyData* p = properties();
    EXPECT_EQ(p->ipField()->GetValue(), "192.168.1.11");
    ASSERT_TRUE(p->ipMaskField()->IsShown()) << "an IO module with DHCP off offers its mask";
    EXPECT_EQ(p->ipMaskField()->GetValue(), "255.255.255.0");
    // The last two bytes, 03:E9, are the element ID: 0x03E9 is 1001.
    EXPECT_EQ(p->macField()->GetValue(), "02:56:58:00:03:E9");
    EXPECT_FALSE(p->communicationModeChoice()->IsShown());

    // Address and mask in one APPLY: the unit takes both, nothing restarts.
    typeInto(p->ipField(), "10.0.5.7");
    typeInto(p->ipMaskField(), "255.255.0.0");
    ASSERT_TRUE(page()->applyButton()->IsEnabled());
    click(page()->applyButton());
    // Index 1 holds the address and index 8 the mask, four bytes each in the order they are
    // written.
    ASSERT_TRUE(pumpUntil([&] { return unitValue(1001, 1, 4) == Bytes{10, 0, 5, 7}; }));
    EXPECT_EQ(unitValue(1001, 8, 4), (Bytes{255, 255, 0, 0}));
    // A frame of type 18 tells a unit to restart; none means that both values were taken in
    // operation.
    EXPECT_TRUE(framesOf(1001, 18).empty());
    ASSERT_TRUE(pumpUntil([&] { return p->ipField()->GetValue() == "10.0.5.7"; }));
    EXPECT_NE(p->ipField()->fillColour(), red);
    EXPECT_FALSE(page()->applyButton()->IsEnabled());

    // Refused by the unit (a loopback address, an empty mask; neither is
    // caught before sending): the error box, the unit keeps its values and
    // the fields show them again.
    typeInto(p->ipField(), "127.0.0.1");
    typeInto(p->ipMaskField(), "0.0.0.0");
    // The marks are checked while the box is up, because the page shows the unit again afterwards
    // and clears them.
    wxTEST_DIALOG(click(page()->applyButton()); pumpFor(std::chrono::milliseconds(300)),
                  MessageBox("Something went wrong, if problem will occur again, please contact", wxID_OK,
                             [&] { return p->ipField()->fillColour() == red && p->ipMaskField()->fillColour() == red; }));
    EXPECT_EQ(unitValue(1001, 1, 4), (Bytes{10, 0, 5, 7}));
    EXPECT_EQ(unitValue(1001, 8, 4), (Bytes{255, 255, 0, 0}));
    ASSERT_TRUE(pumpUntil([&] { return p->ipField()->GetValue() == "10.0.5.7"; }));
    EXPECT_EQ(p->ipMaskField()->GetValue(), "255.255.0.0");
    EXPECT_NE(p->ipField()->fillColour(), red) << "showing the unit again clears the marks";

    // Typed and taken back with CANCEL: the unit's values again.
    typeInto(p->ipField(), "10.0.5.99");
    click(page()->cancelButton());
    ASSERT_TRUE(pumpUntil([&] { return p->ipField()->GetValue() == "10.0.5.7"; })) << "CANCEL shows the unit again";

    // DHCP on, refused: the error box, the unit and the endpoint list as they were.
    ASSERT_TRUE(ConfigReader::getInstance()->setValue(ConfigKeys::NetworkEndpoint, "10.0.5.7,10.9.9.9",
                                                      ConfigSource::User));
    // Refuses a frame of type 23, the one that sets a value. The later click on the same switch is
    // accepted without lifting the fault, so it covers this one attempt.
    ASSERT_TRUE(SimulationControl::injectFault({1001, "refuse", 23, 0, 1}));
    wxTEST_DIALOG(click(p->dhcpSwitch()); pumpFor(std::chrono::milliseconds(300)),
                  MessageBox("Something went wrong, if problem will occur again, please contact"));
    EXPECT_EQ(unitValue(1001, 4, 1), Bytes{0});
    EXPECT_EQ(endpoints(), "10.0.5.7,10.9.9.9") << "the address stays listed when the unit refuses DHCP";
    // Has to settle before the next click: a switch still showing 1 would be turned off by it, not
    // on.
    ASSERT_TRUE(pumpUntil([&] { return p->dhcpSwitch()->GetValue() == 0; })) << "shown again as the unit has it";

    // DHCP on, accepted: the address leaves the list, the unit restarts with
    // a leased address, the address field is locked and the mask row gone.
    wxTEST_DIALOG(click(p->dhcpSwitch());
                  pumpUntil([&] { return p->ipField()->GetValue() == "10.0.0.21"; }, std::chrono::seconds(15)),
                  MessageBox("Your action requires restart of the unit."), ReconnectionRun());
    // Index 4 holds the DHCP state in one byte, 1 for on and 0 for off.
    EXPECT_EQ(unitValue(1001, 4, 1), Bytes{1});
    EXPECT_EQ(endpoints(), "10.9.9.9");
    // The count runs from the start of the test, so it also shows that the refused attempt
    // restarted nothing.
    EXPECT_EQ(framesOf(1001, 18).size(), 1u);
    EXPECT_FALSE(p->ipField()->IsEnabled());
    EXPECT_FALSE(p->ipMaskField()->IsShown());

    // DHCP off, accepted: the static address again, the list untouched.
    wxTEST_DIALOG(click(p->dhcpSwitch());
                  pumpUntil([&] { return p->ipField()->GetValue() == "10.0.5.7"; }, std::chrono::seconds(15)),
                  MessageBox("Your action requires restart of the unit."), ReconnectionRun());
    EXPECT_EQ(unitValue(1001, 4, 1), Bytes{0});
    EXPECT_EQ(endpoints(), "10.9.9.9");
    EXPECT_TRUE(p->ipField()->IsEnabled());
    EXPECT_TRUE(p->ipMaskField()->IsShown());
}

// One APPLY that the page itself refuses: the text for each field, null to leave it as the unit
// filled it, and the marks expected. A false flag is checked as well: that field must not be red.
struct RefusedOnPage {
    const char* name;
    const char* ip;
    const char* mask;
    const char* id;
    bool ipMarked;
    bool maskMarked;
    bool idMarked;
};

// Each case starts from the unit's own values and is taken back with CANCEL, so the cases don't
// affect each other.
TEST_F(ConfigPageTest, ValuesNoUnitCanTakeAreMarkedAndNothingIsSent)
{
    ASSERT_NO_FATAL_FAILURE(openPage());
    selectUnit(1001);
    PropertyData* p = properties();
    const RefusedOnPage cases[] = {
        {"NoAddress", "0.0.0.0", nullptr, nullptr, true, false, false},
        {"Broadcast", "255.255.255.255", nullptr, nullptr, true, false, false},
        {"MaskWithHolesBesideAGoodAddress", "10.0.5.8", "255.0.255.0", nullptr, false, true, false},
        {"ReservedIdBesideAGoodMask", nullptr, "255.255.0.0", "65531", false, false, true},
    };
    const std::size_t setsBefore = framesOf(1001, 23).size();
    for (const RefusedOnPage& c : cases) {
        SCOPED_TRACE(c.name);
        const std::pair<const char*, JOXCustomTextCtrl*> typed[] = {
            {c.ip, p->ipField()}, {c.mask, p->ipMaskField()}, {c.id, p->idField()}};
        for (const auto& [text, field] : typed)
            if (text != nullptr)
                typeInto(field, text);
        // Typing a bad value doesn't disable APPLY; the check comes with the click.
        ASSERT_TRUE(page()->applyButton()->IsEnabled());
        // Compares all three fields in both directions and is used twice, with the box up and
        // after it is closed.
        auto marks = [&] {
            return (p->ipField()->fillColour() == red) == c.ipMarked &&
                   (p->ipMaskField()->fillColour() == red) == c.maskMarked &&
                   (p->idField()->fillColour() == red) == c.idMarked;
        };
        wxTEST_DIALOG(click(page()->applyButton()); pumpFor(std::chrono::milliseconds(300)),
                      MessageBox("Nothing was sent.", wxID_OK, marks));
        EXPECT_EQ(framesOf(1001, 23).size(), setsBefore) << "nothing reaches the unit";
        EXPECT_TRUE(marks()) << "the marks stay until the text is corrected";
        for (const auto& [text, field] : typed) {
            if (text != nullptr) {
                EXPECT_EQ(field->GetValue().utf8_string(), text) << "the typed text stays to be corrected";
            }
        }
        // Resets the fields; without the wait the next case could start with the address of this
        // one.
        click(page()->cancelButton());
        ASSERT_TRUE(pumpUntil([&] { return p->ipField()->GetValue() == "192.168.1.11"; }));
    }
    EXPECT_EQ(unitValue(1001, 1, 4), (Bytes{192, 168, 1, 11}));
    EXPECT_EQ(unitValue(1001, 8, 4), (Bytes{255, 255, 255, 0}));
    EXPECT_TRUE(unitListed(1001));
    EXPECT_TRUE(framesOf(1001, 18).empty()) << "no restart";

    // Leading zeros are the same address: taken, read back, no error box.
    typeInto(p->ipField(), "192.168.001.079");
    click(page()->applyButton());
    // The parts are read as decimal: 001 is 1 and 079 is 79, which as octal would be no number at
    // all.
    ASSERT_TRUE(pumpUntil([&] { return unitValue(1001, 1, 4) == Bytes{192, 168, 1, 79}; }));
    ASSERT_TRUE(pumpUntil([&] { return p->ipField()->GetValue() == "192.168.1.79"; }))
        << "the page shows the address as the unit holds it";
    EXPECT_NE(p->ipField()->fillColour(), red);
    EXPECT_FALSE(page()->applyButton()->IsEnabled());
}

// ID and address go out with one APPLY and get different answers. The dialogs are expected in this
// order: the question, the restart under the new ID, and the error for the address last, once the
// unit is back.
TEST_F(ConfigPageTest, AnIdTakenBesideARefusedAddressIsFollowedAndShown)
{
    ASSERT_NO_FATAL_FAILURE(openPage());
    selectUnit(2002);
    PropertyData* p = properties();
    ASSERT_TRUE(p->ipField()->IsShown());
    typeInto(p->ipField(), "127.0.0.1"); // passes the page, refused by the unit
    typeInto(p->idField(), "2005");
    wxTEST_DIALOG(click(page()->applyButton());
                  pumpUntil([&] { return list()->getSelectedElementId() == 2005; }, std::chrono::seconds(15)),
                  MessageBox("updated with new ID: 2005.", wxID_YES), ReconnectionRun(),
                  MessageBox("Something went wrong, if problem will occur again, please contact"));
    EXPECT_TRUE(unitListed(2005)) << "restarted under the ID it took";
    EXPECT_FALSE(unitListed(2002));
    // The received frames are found under the new ID after the change, so the restart asked of
    // 2002 is counted for 2005.
    EXPECT_EQ(framesOf(2005, 18).size(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return p->idField()->GetValue() == "2005"; })) << "the page shows the truth";
    EXPECT_EQ(status()->shownElementId(), 2005u);
    EXPECT_NE(p->ipField()->GetValue(), "127.0.0.1");
    EXPECT_EQ(unitValue(2005, 1, 4).size(), 4u);
    EXPECT_NE(unitValue(2005, 1, 4), (Bytes{127, 0, 0, 1}));
}

TEST_F(ConfigPageTest, ChassisModeSwitchesAndBootloaderReachTheUnits)
{
    ASSERT_NO_FATAL_FAILURE(openPage(vexo::test::pageScenario, 4, 1));
    selectUnit(1000);
    PropertyData* p = properties();
    ASSERT_TRUE(p->communicationModeChoice()->IsShown());
    ASSERT_TRUE(p->stereoLinkBox(0)->IsShown());

    // Communication mode: accepted, then refused with the error box.
    p->communicationModeChoice()->pick(2);
    // The position in the choice is the value stored: pick(2) puts {2} at index 7, and
    // GetSelection() gives 2 again.
    ASSERT_TRUE(pumpUntil([&] { return unitValue(1000, 7, 1) == Bytes{2}; }));
    ASSERT_TRUE(SimulationControl::injectFault({1000, "refuse", 23, 0, 1}));
    wxTEST_DIALOG(p->communicationModeChoice()->pick(3); pumpFor(std::chrono::milliseconds(200)),
                  MessageBox("Something went wrong, if problem will occur again, please contact"));
    EXPECT_EQ(unitValue(1000, 7, 1), Bytes{2});
    EXPECT_TRUE(pumpUntil([&] { return p->communicationModeChoice()->GetSelection() == 2; }))
        << "shown again as the unit has it";
    EXPECT_TRUE(framesOf(1000, 18).empty()) << "a mode change restarts nothing";

    // Stereo-link and slot boxes reach the chassis as (type, index, state).
    click(p->stereoLinkBox(2));
    click(p->slotBox(4));
    // A second click on the same box brings out the other state: on in the first frame, off in the
    // third.
    click(p->stereoLinkBox(2));
    ASSERT_TRUE(pumpUntil([&] { return framesOf(1000, 33).size() == 3; }));
    const auto switches = framesOf(1000, 33);
    // Drops the first 13 bytes and keeps what follows, so a frame must be at least that long. The
    // click on slot box 4 leaves {1, 4, 1}: type 1, index 4, on.
    auto body = [](const Bytes& frame) { return Bytes(frame.begin() + 13, frame.end()); };
    EXPECT_EQ(body(switches[0]), (Bytes{0, 2, 1}));
    EXPECT_EQ(body(switches[1]), (Bytes{1, 4, 1}));
    EXPECT_EQ(body(switches[2]), (Bytes{0, 2, 0}));

    // BOOTLOADER leaves the Tolvi in its bootloader; the list marks it.
    selectUnit(1234);
    JOXCustomMenuNavigationButton* bootloader = status()->button(PropertyDataMain::BootloaderId);
    ASSERT_TRUE(bootloader->IsShown()) << "offered in administrative mode";
    wxTEST_DIALOG(click(bootloader);
                  pumpUntil([&] { return status()->softwareStateText() == " | BOOTLOADER"; }, std::chrono::seconds(15)),
                  ReconnectionRun());
    std::shared_ptr<ConnectionEntry> entry;
    // The scenario starts 1234 with status=1; in its bootloader its entry reads 0.
    ASSERT_TRUE(frame_->connectionManager()->getConnectionEntry(entry, 1234));
    EXPECT_EQ(entry->getSWStatus(), 0);
    EXPECT_EQ(list()->getSelectedElementId(), 1234u);
    EXPECT_EQ(status()->deviceStatus(), "UPGRADE ONGOING");
    EXPECT_FALSE(bootloader->IsShown()) << "a unit in its bootloader is not sent there again";
}

} // namespace

// The configuration page leads to firmware upgrades: the mismatch prompt at
// most once per run, and the three upgrade buttons, which open the upgrade
// dialog with the right unit, file and route and remember the folders of
// the chosen files per hardware type and kind.
#include "config_page_fixture.h"

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_pages/device_page/device_list_panel.h>
#include "../../src/manager/pages/src/device_page/property_data_p.h"
#include "../../src/manager/pages/src/device_page/property_data_main_p.h"
#include "../../src/manager/pages/src/device_page/yes_no_with_check_box_dialog_p.h"
#include <manager_pages/joxsa_upgrade.h>

#include <test_support/temp_data_folder.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace JOX;
using vexo::test::ConfigPageTest;
using vexo::test::dataFolder;
using vexo::test::ReconnectionRun;
using vexo::test::pumpFor;
using vexo::test::pumpUntil;

/// A chassis, a Tolvi with firmware the deployment does not accept, and a
/// Jorrel (FPGA unit).
constexpr const char* firmwareScenario = "unit id=1000 type=1 firmware=19.0.5973 status=1\n"
                                         "unit id=1234 type=3 firmware=18.0.1 status=1\n"
                                         "unit id=3008 type=8 firmware=19.0.5973 status=1\n";

/// The upgrade dialog as the page prepared it.
struct Prepared {
    std::uint32_t elementId = 0;
    std::string file;
    bool viaBootloader = true;
    bool operator==(const Prepared&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Prepared& p)
{
    return out << p.elementId << " '" << p.file << "' " << p.viaBootloader;
}

class UpgradeShown : public ExpectDialog<JOXSAUpgrade> {
public:
    explicit UpgradeShown(Prepared& seen)
        : ExpectDialog<JOXSAUpgrade>(wxID_CANCEL, [&seen](JOXSAUpgrade* dialog) {
              seen = {dialog->preparedElementId(), dialog->preparedFirmwareFile(), dialog->preparedViaBootloader()};
          })
    {
    }
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ConfigPageTest, FirmwarePromptShowsOnceAndItsBoxSwitchesTheCheckOff)
{
    ASSERT_NO_FATAL_FAILURE(openPage(firmwareScenario, 3));
    EXPECT_FALSE(page()->firmwarePromptShown()) << "no prompt while the check is not switched on";
    ASSERT_TRUE(ConfigReader::getInstance()->setValue(ConfigKeys::CoreVersionCheck, "1", ConfigSource::User));

    // START with the box ticked: the upgrade of all units, and the check off.
    std::string message;
    Prepared seen;
    wxTEST_DIALOG(EXPECT_TRUE(pumpUntil([&] { return page()->firmwarePromptShown(); }));
                  pumpFor(std::chrono::milliseconds(200)),
                  ExpectDialog<YesNoWithCheckBoxDialog>(wxID_OK,
                                                        [&](YesNoWithCheckBoxDialog* prompt) {
                                                            message = prompt->FindWindow("staticText")
                                                                          ->GetLabel()
                                                                          .utf8_string();
                                                            ASSERT_NE(prompt->checkBox, nullptr);
                                                            EXPECT_FALSE(prompt->checkBox->GetValue());
                                                            prompt->checkBox->SetValue(true);
                                                        }),
                  UpgradeShown(seen));
    std::replace(message.begin(), message.end(), '\n', ' ');
    EXPECT_NE(message.find("Firmware version mismatch - At least one unit has incompatible firmware version. It is "
                           "highly recommended"),
              std::string::npos)
        << message;
    EXPECT_EQ(seen, (Prepared{65530, "", false}));
    EXPECT_EQ(ConfigReader::getInstance()->getValue(ConfigKeys::CoreVersionCheck, false, ConfigSource::User), "0");

    // Switched on again: still no second prompt in this run (any dialog
    // would fail this scope).
    ASSERT_TRUE(ConfigReader::getInstance()->setValue(ConfigKeys::CoreVersionCheck, "1", ConfigSource::User));
    {
        VexoTestingModalHook noDialog(__FILE__, __LINE__, "");
        pumpFor(std::chrono::milliseconds(1500));
    }
    EXPECT_EQ(JOXSAUpgrade::openDialogCount.load(), 0);
}

TEST_F(ConfigPageTest, UpgradeButtonsOpenTheDialogWithTheirFileAndRouteAndRememberTheFolders)
{
    const std::string hexFolder = dataFolder() + "firmware/hex/";
    const std::string mcsFolder = dataFolder() + "firmware/mcs/";
    std::filesystem::create_directories(hexFolder);
    std::filesystem::create_directories(mcsFolder);
    ASSERT_NO_FATAL_FAILURE(openPage(firmwareScenario, 3, 1));
    selectUnit(3008);
    ASSERT_TRUE(status()->button(PropertyDataMain::UpgradeFpgaId)->IsShown());

    std::vector<std::pair<std::string, std::string>> asked; // start folder, wildcard
    std::string answer;
    page()->chooseFirmwareFile = [&](const wxString& start, const wxString& wildcard) {
        asked.emplace_back(start.utf8_string(), wildcard.utf8_string());
        return wxString::FromUTF8(answer);
    };

    // Cancelled file choice: no dialog, the page goes on refreshing.
    answer.clear();
    {
        VexoTestingModalHook noDialog(__FILE__, __LINE__, "");
        click(status()->button(PropertyDataMain::UpgradeWithId));
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::pair<std::string, std::string>{"", "*.hex"}));
    const int rebuilds = page()->listRebuilds();
    EXPECT_TRUE(pumpUntil([&] { return page()->listRebuilds() > rebuilds; })) << "the timer runs again";

    // Each button in turn: the dialog prepared as the table says, then the
    // reconnection wait.
    struct Case {
        int button;
        std::string file;
        Prepared expected;
        std::string startFolder; // where the file dialog opened
    };
    const Case cases[] = {
        {PropertyDataMain::UpgradeWithId, hexFolder + "main.hex", {3008, hexFolder + "main.hex", false}, ""},
        {PropertyDataMain::UpgradeFpgaId, mcsFolder + "fpga.mcs", {3008, mcsFolder + "fpga.mcs", true}, ""},
        {PropertyDataMain::UpgradeWithId, hexFolder + "next.hex", {3008, hexFolder + "next.hex", false}, hexFolder},
        {PropertyDataMain::UpgradeId, "", {3008, "", false}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        asked.clear();
        answer = c.file;
        Prepared seen;
        wxTEST_DIALOG(click(status()->button(c.button)), UpgradeShown(seen), ReconnectionRun());
        EXPECT_EQ(seen, c.expected);
        if (c.button == PropertyDataMain::UpgradeId) {
            EXPECT_TRUE(asked.empty()) << "the deployment's firmware needs no file";
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].first, c.startFolder);
        }
        EXPECT_FALSE(page()->busy());
        EXPECT_EQ(list()->getSelectedElementId(), 3008u);
    }

    // The folders per kind, in the file, and after a restart of the page.
    EXPECT_EQ(page()->findFirmwareFolder(8, "hex").utf8_string(), hexFolder);
    EXPECT_EQ(page()->findFirmwareFolder(8, "mcs").utf8_string(), mcsFolder);
    EXPECT_TRUE(page()->findFirmwareFolder(3, "hex").empty());
    const std::string file = readFile(dataFolder() + "config/joxsa_upgrade_paths.config");
    EXPECT_NE(file.find("8|,|"), std::string::npos) << file;
    EXPECT_NE(file.find("|,|hex|,|" + hexFolder), std::string::npos) << file;
    EXPECT_NE(file.find("|,|mcs|,|" + mcsFolder), std::string::npos) << file;
    page()->restoreFirmwareFolders();
    EXPECT_EQ(page()->findFirmwareFolder(8, "mcs").utf8_string(), mcsFolder);

    // A remembered folder that is gone opens the dialog in its default folder.
    std::filesystem::remove_all(mcsFolder);
    EXPECT_TRUE(page()->findFirmwareFolder(8, "mcs").empty());
}

} // namespace

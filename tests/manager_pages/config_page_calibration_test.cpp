// Calibration sessions on the configuration page: start, move to another
// unit (asked first), stop with the report written from the simulated unit
// into a reports tree below GDRIVE_LOCAL, and the end of a session when the
// program quits.
#include "config_page_fixture.h"

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_pages/device_page/device_list_panel.h>
#include "../../src/manager/pages/src/device_page/property_data_p.h"
#include "../../src/manager/pages/src/device_page/property_data_main_p.h"

#include <test_support/temp_data_folder.h>

#include <firmware/calibration_state_files.h>

#include <core/file/file_helpers.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace JOX;
using vexo::test::ConfigPageTest;
using vexo::test::dataFolder;
using vexo::test::MessageBox;

class CalibrationTest : public ConfigPageTest {
protected:
    void SetUp() override
    {
        ConfigPageTest::SetUp();
        reports_ = dataFolder() + "gdrive/Lorvenix/_UPLOAD/_BIN/_SETUP/reports";
        std::filesystem::create_directories(reports_);
        ::setenv("GDRIVE_LOCAL", (dataFolder() + "gdrive").c_str(), 1);
        removeIdFile(getActiveCalibrationFilePath());
        removeIdFile(getActiveServiceIdFilePath());
    }
    void TearDown() override
    {
        ConfigPageTest::TearDown();
        ::unsetenv("GDRIVE_LOCAL");
    }

    /// Clicks the calibration button and lets its handler run.
    void pressCalibration()
    {
        click(status()->button(PropertyDataMain::CalibrationId));
        vexo::test::pumpFor(std::chrono::milliseconds(250));
    }
    std::string calibrationLabel() const
    {
        return status()->button(PropertyDataMain::CalibrationId)->labelText().utf8_string();
    }

    std::string reports_;
};

TEST_F(CalibrationTest, SessionStartsMovesStopsWithItsReportAndEndsOnQuit)
{
    ASSERT_NO_FATAL_FAILURE(openPage(vexo::test::pageScenario, 4, 2));
    selectUnit(2002);
    ASSERT_TRUE(status()->button(PropertyDataMain::CalibrationId)->IsShown());
    EXPECT_EQ(calibrationLabel(), "START CALIBRATION");

    // Start: the unit without SERVICE ID gets its element ID as one.
    pressCalibration();
    EXPECT_EQ(readActiveCalibrationId(), 2002u);
    EXPECT_EQ(readActiveServiceId(), 2002u);
    EXPECT_EQ(unitValue(2002, 9, 4), (std::vector<std::uint8_t>{0xD2, 0x07, 0, 0}));
    EXPECT_EQ(calibrationLabel(), "STOP CALIBRATION");

    // Another unit: asked first; No keeps the session, Yes moves it without
    // a report for the first unit.
    selectUnit(1234);
    wxTEST_DIALOG(pressCalibration(),
                  MessageBox("Calibration for unit ID: 2002 will be stopped. Do you want to continue?", wxID_NO));
    EXPECT_EQ(readActiveCalibrationId(), 2002u);
    wxTEST_DIALOG(pressCalibration(), MessageBox("Calibration for unit ID: 2002 will be stopped.", wxID_YES));
    EXPECT_EQ(readActiveCalibrationId(), 1234u);
    EXPECT_EQ(readActiveServiceId(), 1234u);
    EXPECT_FALSE(fileExists(reports_ + "/2002_hw_params.txt"));

    // Stop: the report named after the SERVICE ID, the files gone.
    wxTEST_DIALOG(pressCalibration(), MessageBox("Calibration report created.\n\nFolder:\n" + reports_ +
                                                 "\n\nFile:\n1234_hw_params.txt"));
    ASSERT_TRUE(fileExists(reports_ + "/1234_hw_params.txt"));
    EXPECT_GT(std::filesystem::file_size(reports_ + "/1234_hw_params.txt"), 0u);
    EXPECT_EQ(readActiveCalibrationId(), 0u);
    EXPECT_FALSE(fileExists(getActiveServiceIdFilePath()));
    EXPECT_EQ(calibrationLabel(), "START CALIBRATION");

    // Pressed again: a new session, whose stop asks before overwriting; No
    // leaves the report alone and still ends the session.
    pressCalibration();
    EXPECT_EQ(readActiveCalibrationId(), 1234u);
    const auto written = std::filesystem::last_write_time(reports_ + "/1234_hw_params.txt");
    wxTEST_DIALOG(pressCalibration(), MessageBox("Calibration report 1234_hw_params.txt already exists in:", wxID_NO));
    EXPECT_EQ(std::filesystem::last_write_time(reports_ + "/1234_hw_params.txt"), written);
    EXPECT_EQ(readActiveCalibrationId(), 0u);

    // Without GDRIVE_LOCAL: the box says why, and the session ends anyway.
    pressCalibration();
    ::unsetenv("GDRIVE_LOCAL");
    wxTEST_DIALOG(pressCalibration(), MessageBox("GDRIVE_LOCAL is not set, so the reports folder cannot be located."));
    EXPECT_EQ(readActiveCalibrationId(), 0u);

    // A session open at quit ends without a report.
    pressCalibration();
    EXPECT_EQ(readActiveCalibrationId(), 1234u);
    destroyFrame();
    EXPECT_EQ(readActiveCalibrationId(), 0u);
    EXPECT_FALSE(fileExists(getActiveServiceIdFilePath()));
}

TEST_F(CalibrationTest, NothingSelectedOrNoReportsFolderIsSaidAndTheSessionGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(openPage(vexo::test::pageScenario, 4, 2));
    selectUnit(2002);
    pressCalibration();
    ASSERT_EQ(readActiveCalibrationId(), 2002u);

    // The reports tree missing below GDRIVE_LOCAL: the full expected folder.
    std::filesystem::remove_all(reports_);
    wxTEST_DIALOG(pressCalibration(), MessageBox("The reports folder does not exist:\n" + reports_));
    EXPECT_EQ(readActiveCalibrationId(), 0u);
    pressCalibration();

    // No row selected (the list check selects row 0 again at its next run,
    // so the press is sent right away).
    list()->list()->SetSelection(wxNOT_FOUND);
    wxCommandEvent press(wxEVT_BUTTON, PropertyDataMain::CalibrationId);
    wxTEST_DIALOG(page()->ProcessWindowEvent(press), MessageBox("Select a unit before starting calibration."));
    EXPECT_EQ(readActiveCalibrationId(), 2002u) << "the session goes on";
}

} // namespace

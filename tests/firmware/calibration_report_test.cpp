// The calibration report of simulated units reached through the runtime
// (direct mode), against golden texts with the time and version lines
// masked, and its file.
#include "firmware_test_support.h"
#include "runtime_units.h"

#include <firmware/calibration_report.h>
#include <firmware/calibration_state_files.h>

#include <test_support/file_size_limit.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

/// The report with the values of its time and version lines replaced.
std::string masked(const std::string& text)
{
    // The text is taken apart and put together line by line, so the golden texts can be compared
    // whole although the time and version change from run to run.
    std::istringstream lines(text);
    std::string line;
    std::string out;
    while (std::getline(lines, line)) {
        // rfind with position 0 matches only at the start of a line, so the same words further
        // inside a line are left alone. The cut keeps the label with its padding, so a wrong
        // column width still shows in the comparison.
        for (const char* field : {"GENERATED:", "JOX VERSION:"})
            if (line.rfind(field, 0) == 0)
                line = line.substr(0, JOX::CalibrationReport::FieldWidth) + "<masked>";
        // Each line gets a line feed, also a last one that had none; a missing line feed at the
        // very end of a report is therefore not noticed.
        out += line + "\n";
    }
    return out;
}

// Starts four simulated units and an open calibration session for each test. The units cover the
// cases a report tells apart: channels with 8-bit values, no reply, no channels, and 16-bit
// values.
class CalibrationReportOfUnits : public ::testing::Test, public vexo::test::UpgradeEnvironment {
protected:
    void SetUp() override
    {
        // The fault line silences unit 4502 only. Unit 4503 names no channels, and wide=1 gives
        // 4504 the 16-bit values. If the start fails, the assertion ends SetUp and gtest skips the
        // test body.
        ASSERT_TRUE(units.start(vexo::test::Road::Direct,
                                "unit id=4501 type=18 channels=2 params=3,3\n"
                                "unit id=4502 type=9\n"
                                "fault unit=4502 kind=no-reply\n"
                                "unit id=4503 type=13 params=12\n"
                                "unit id=4504 type=12 params=12,12 wide=1\n",
                                4, 150));
        // The session names 4501, so the golden heads show that ID even in the reports of other
        // units. The service ID 777 belongs to the session's unit and must not appear in the
        // others.
        ASSERT_TRUE(JOX::writeIdToFile(JOX::getActiveCalibrationFilePath(), 4501));
        ASSERT_TRUE(JOX::setActiveServiceId(777));
    }
    // gtest calls this even after SetUp failed, so stop also has to cope with units that did not
    // start.
    void TearDown() override { units.stop(); }

    vexo::test::RuntimeUnits units;
};

// The raw strings are compared character by character, so spaces and blank lines count. This head
// ends with a line feed, and the body below begins with one; together they make the blank line
// before the first section.
const char* const headTwoChannels = R"(================================================================================
 Lorvenix calibration report
================================================================================
GENERATED:                                <masked>
JOX VERSION:                              <masked>
CALIBRATION SESSION:                      ACTIVE for Vexo ID 4501
REPORTED ELEMENT ID:                      4501
)";

// The expected values follow the unit's ID and type. The last two bytes of the MAC, 11:95, are
// 0x1195 = 4501. Channel 0 starts at the type number 18 and rises by 17 (18, 35, 52), and channel
// 1 lies 5 higher, so mixed-up channels or indexes show. The label of the communication mode is
// wider than its column and is followed by a single space. The unit itself reports service ID 0;
// 777 stands on a line of its own because it comes from the session file.
const char* const twoChannels = R"(
--------------------------------------------------------------------------------
 UNIT
--------------------------------------------------------------------------------
PRODUCT:                                  _zarnet
DESCRIPTION:                              vtModule Multiband Compressor
VENDOR ID:                                1
HW TYPE:                                  18
HW VERSION:                               1
FIRMWARE VERSION:                         19.0.5973
BOOTLOADER STATE:                         NO
VEXO IF VERSION:                          0
SLOT NUMBER:                              252
CONTROLLER ID:                            4501
VIRTUAL CHANNELS:                         2

--------------------------------------------------------------------------------
 CONFIGURATION PARAMETERS (VEXO CONFIG EXT)
--------------------------------------------------------------------------------
VEXO_CONFIG_EXT_ELEMENT_ID:               4501
VEXO_CONFIG_EXT_SERVICE_ID:               0 (not assigned)
VEXO_CONFIG_EXT_IP:                       192.168.1.111
VEXO_CONFIG_EXT_IP_MASK:                  255.255.255.0
VEXO_CONFIG_EXT_IP_DHCP:                  0.0.0.0
VEXO_CONFIG_EXT_DHCP_STATE:               0
VEXO_CONFIG_EXT_MAC:                      02:56:58:00:11:95
VEXO_CONFIG_EXT_UDP_PORT:                 50000
VEXO_CONFIG_EXT_UPTIME:                   2h:5m
VEXO_CONFIG_EXT_MODULES_COMMUNICATION_MODE: 0
SERVICE ID (from calibration session):    777

--------------------------------------------------------------------------------
 HW CONFIG PARAMETERS (EEPROM) - CHANNEL 0 - STANDARD RESOLUTION
--------------------------------------------------------------------------------
PARAMETER                                             INDEX   VALUE
LED pattern                                           0       18
VCA bottom shift (CH1)                                1       35
VCA top shift (CH1)                                   2       52

--------------------------------------------------------------------------------
 HW CONFIG PARAMETERS (EEPROM) - CHANNEL 1 - STANDARD RESOLUTION
--------------------------------------------------------------------------------
PARAMETER                                             INDEX   VALUE
LED pattern                                           0       23
VCA bottom shift (CH1)                                1       40
VCA top shift (CH1)                                   2       57

================================================================================
 END OF REPORT
================================================================================
)";

// The unit section is complete even though the unit does not answer, while each of the two queries
// leaves its own message in place of values. Channel 0 is queried although the unit has 0 virtual
// channels. The line with the session's service ID is missing, as the session belongs to 4501.
const char* const silent = R"(================================================================================
 Lorvenix calibration report
================================================================================
GENERATED:                                <masked>
JOX VERSION:                              <masked>
CALIBRATION SESSION:                      ACTIVE for Vexo ID 4501
REPORTED ELEMENT ID:                      4502

--------------------------------------------------------------------------------
 UNIT
--------------------------------------------------------------------------------
PRODUCT:                                  _quenlor
DESCRIPTION:                              vtModule Passive EQ
VENDOR ID:                                1
HW TYPE:                                  9
HW VERSION:                               1
FIRMWARE VERSION:                         19.0.5973
BOOTLOADER STATE:                         NO
VEXO IF VERSION:                          0
SLOT NUMBER:                              252
CONTROLLER ID:                            4502
VIRTUAL CHANNELS:                         0

--------------------------------------------------------------------------------
 CONFIGURATION PARAMETERS (VEXO CONFIG EXT)
--------------------------------------------------------------------------------
Unit did not reply to the configuration request.

--------------------------------------------------------------------------------
 HW CONFIG PARAMETERS (EEPROM) - CHANNEL 0 - STANDARD RESOLUTION
--------------------------------------------------------------------------------
Unit did not reply to the HW config request.

================================================================================
 END OF REPORT
================================================================================
)";

// With 0 virtual channels the report still holds one section, for channel 0. The values rise by 17
// from 13, which shows how each byte is read: index 7 would be 132 and appears as 132 - 256 =
// -124, so it is signed. Index 10 appears as 183 and index 11 as 200, so these two are unsigned.
// The MAC ends in 0x1197 = 4503.
const char* const noChannels = R"(================================================================================
 Lorvenix calibration report
================================================================================
GENERATED:                                <masked>
JOX VERSION:                              <masked>
CALIBRATION SESSION:                      ACTIVE for Vexo ID 4501
REPORTED ELEMENT ID:                      4503

--------------------------------------------------------------------------------
 UNIT
--------------------------------------------------------------------------------
PRODUCT:                                  _plix
DESCRIPTION:                              vtModule Tube Compressor
VENDOR ID:                                1
HW TYPE:                                  13
HW VERSION:                               1
FIRMWARE VERSION:                         19.0.5973
BOOTLOADER STATE:                         NO
VEXO IF VERSION:                          0
SLOT NUMBER:                              252
CONTROLLER ID:                            4503
VIRTUAL CHANNELS:                         0

--------------------------------------------------------------------------------
 CONFIGURATION PARAMETERS (VEXO CONFIG EXT)
--------------------------------------------------------------------------------
VEXO_CONFIG_EXT_ELEMENT_ID:               4503
VEXO_CONFIG_EXT_SERVICE_ID:               0 (not assigned)
VEXO_CONFIG_EXT_IP:                       192.168.1.113
VEXO_CONFIG_EXT_IP_MASK:                  255.255.255.0
VEXO_CONFIG_EXT_IP_DHCP:                  0.0.0.0
VEXO_CONFIG_EXT_DHCP_STATE:               0
VEXO_CONFIG_EXT_MAC:                      02:56:58:00:11:97
VEXO_CONFIG_EXT_UDP_PORT:                 50000
VEXO_CONFIG_EXT_UPTIME:                   2h:5m
VEXO_CONFIG_EXT_MODULES_COMMUNICATION_MODE: 0

--------------------------------------------------------------------------------
 HW CONFIG PARAMETERS (EEPROM) - CHANNEL 0 - STANDARD RESOLUTION
--------------------------------------------------------------------------------
PARAMETER                                             INDEX   VALUE
VCA input top                                         0       13
VCA input bottom                                      1       30
VCA output top                                        2       47
VCA output bottom                                     3       64
Meter analog shift                                    4       81
Meter digital shift                                   5       98
Analog circuit                                        6       115
Mix A/D pot                                           7       -124
Mix compensation                                      8       -107
LED pattern                                           9       -90
ADC value at 0 dB GR                                  10      183
ADC value at 4 dB GR                                  11      200

================================================================================
 END OF REPORT
================================================================================
)";

TEST_F(CalibrationReportOfUnits, GoldenTexts)
{
    // One report object is built three times on purpose: each build has to replace the text and
    // the service ID of the one before.
    JOX::CalibrationReport report(units.manager());
    ASSERT_TRUE(report.build(4501));
    EXPECT_EQ(masked(report.text()), std::string(headTwoChannels) + twoChannels);
    // The unit reports 0 for its own service ID, so this value can only stem from the session
    // file.
    EXPECT_EQ(report.serviceId(), 777u) << "from the calibration session";
    EXPECT_EQ(report.hwType(), 18);

    // Silence is not a failed build. The unit is connected, so a report is made, and the missing
    // answers are part of its content.
    ASSERT_TRUE(report.build(4502)) << "a silent unit is reported as such";
    EXPECT_EQ(masked(report.text()), silent);
    // The 777 of the previous build must not linger, because the service ID names the report file.
    EXPECT_EQ(report.serviceId(), 0u);

    ASSERT_TRUE(report.build(4503));
    EXPECT_EQ(masked(report.text()), noChannels) << "built twice: the second unit's report only";
}

// A unit with 16-bit values gets two sections per channel, one for each resolution. The test looks
// for single passages and not for a whole golden text.
TEST_F(CalibrationReportOfUnits, SixteenBitValuesAreReportedInHighResolution)
{
    JOX::CalibrationReport report(units.manager());
    ASSERT_TRUE(report.build(4504));
    const std::string& text = report.text();
    for (const char* channel : {"0", "1"}) {
        EXPECT_NE(text.find(std::string("CHANNEL ") + channel + " - HIGH RESOLUTION"), std::string::npos);
        // The searched text runs over three lines: the title, the rule of 80 dashes and the
        // message. This ties the message to the section of this very channel, as the same words
        // could stand elsewhere in the report.
        EXPECT_NE(text.find(std::string("CHANNEL ") + channel + " - STANDARD RESOLUTION\n" + std::string(80, '-') +
                            "\nUnit did not reply to the HW config request."),
                  std::string::npos)
            << "the unit does not answer the 8-bit query";
    }
    // 54 and 8 are the widths of the name and index columns. The values -600 and 507 do not fit
    // into 8 bits, so they prove that the wide answer was used.
    EXPECT_NE(text.find(JOX::padRight("THD bottom", 54) + JOX::padRight("0", 8) + "-600\n"), std::string::npos);
    EXPECT_NE(text.find(JOX::padRight("Red output shift", 54) + JOX::padRight("11", 8) + "507\n"), std::string::npos);
    // Channel 1 lies 7 above channel 0 at the same index (-593 against -600), so a report that
    // repeats channel 0 fails here.
    EXPECT_NE(text.find(JOX::padRight("THD bottom", 54) + JOX::padRight("0", 8) + "-593\n"), std::string::npos)
        << "channel 1";
}

TEST_F(CalibrationReportOfUnits, UnknownUnitsHaveNoReport)
{
    JOX::CalibrationReport report(units.manager());
    // Fills the report first, so that the empty text below shows that a failed build clears the
    // earlier content.
    ASSERT_TRUE(report.build(4501));
    EXPECT_FALSE(report.build(9999));
    EXPECT_EQ(report.text(), "");
    // The failure has to be logged exactly once, with the ID that was asked for.
    EXPECT_EQ(monitor.count("log(Cannot build calibration report - element 9999 is not connected.)"), 1u);
}

TEST_F(CalibrationReportOfUnits, TheReportFileIsWrittenWholeOrNotAtAll)
{
    ::setenv("GDRIVE_LOCAL", (vexo::test::dataFolder() + "gdrive").c_str(), 1);
    JOX::CalibrationReport report(units.manager());
    ASSERT_TRUE(report.build(4501));
    // The folder is worked out from GDRIVE_LOCAL at the time of the call, so the variable has to
    // be set before. The file is named after the service ID 777 and not after element 4501.
    const std::string path =
        JOX::calibrationReportsFolder() + "/" + JOX::calibrationReportFileName(report.serviceId());
    EXPECT_EQ(path, vexo::test::dataFolder() + "gdrive/Lorvenix/_UPLOAD/_BIN/_SETUP/reports/777_hw_params.txt");
    // The folders below gdrive are created by the write.
    ASSERT_TRUE(report.writeToFile(path));
    EXPECT_EQ(vexo::test::readTextFile(path), report.text());

    // A second report with a different text goes to the same path, so an overwritten or mixed file
    // could be told from the old one.
    JOX::CalibrationReport other(units.manager());
    ASSERT_TRUE(other.build(4503));
    {
        // The report is well over the limit: its ten rules of 80 characters and a line feed alone
        // take 810 bytes. The write therefore starts but cannot finish.
        const vexo::test::FileSizeLimit limit(512);
        EXPECT_FALSE(other.writeToFile(path)) << "a report cut short is a failed write";
    }
    // Read after the block, once the limit has ended. The file has to equal the first report in
    // full, so a failed write may neither shorten nor remove it.
    EXPECT_EQ(vexo::test::readTextFile(path), report.text()) << "the old report stays";
    ::unsetenv("GDRIVE_LOCAL");
}

} // namespace

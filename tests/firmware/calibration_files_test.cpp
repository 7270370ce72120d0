// The calibration session files and the small text rules of the
// calibration report: file name, reports folder, addresses, uptime, columns.
#include <firmware/calibration_report.h>
#include <firmware/calibration_state_files.h>

#include <core/file/file_helpers.h>

#include <test_support/file_size_limit.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Both paths are relative to the data folder and share the subfolder that the fixture removes.
const char* const calibrationFile = "calibration/active_calibration.dat";
const char* const serviceFile = "calibration/active_service_id.dat";

/// Each test starts and ends without the calibration folder: the tests of a
/// program share its data folder when it runs whole.
class CalibrationStateFiles : public ::testing::Test {
protected:
    // remove_all does not treat a missing folder as an error, so the first test needs no special
    // case.
    void SetUp() override { fs::remove_all(vexo::test::dataFolder() + "calibration"); }
    void TearDown() override { fs::remove_all(vexo::test::dataFolder() + "calibration"); }
};

// The same content goes into both files, so a row shows directly where the two readers differ.
struct ReadCase {
    const char* name;
    std::optional<std::string> content; ///< none: no file
    std::uint32_t calibration;
    std::uint32_t service;
};

// Leading blanks are skipped and digits are read up to the first other character, so "42 units"
// gives 42 while "x17" and "-5" give 0. The readers disagree on two values: 65530 is none for the
// calibration but an ID for the service, and 4294967295 is the reverse. 4294967296 is one more
// than 32 bits can hold and reads as 0.
TEST_F(CalibrationStateFiles, ReadTheFirstNumberAndTheValuesThatMeanNone)
{
    const ReadCase cases[] = {
        {"missing", std::nullopt, 0, 0},
        {"plain", std::string("1234"), 1234, 1234},
        {"blank, digits, line feed", std::string(" 17\n"), 17, 17},
        {"trailing text", std::string("42 units"), 42, 42},
        {"empty", std::string(""), 0, 0},
        {"letter first", std::string("x17"), 0, 0},
        {"sign", std::string("-5"), 0, 0},
        {"zero", std::string("0"), 0, 0},
        {"no unit", std::string("65530"), 0, 65530},
        {"never assigned", std::string("4294967295"), 4294967295u, 0},
        {"beyond 32 bits", std::string("4294967296"), 0, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the previous row must go, or a row without content would read them wherever it
        // stands in the table.
        fs::remove_all(vexo::test::dataFolder() + "calibration");
        if (c.content) {
            vexo::test::writeDataFile(calibrationFile, *c.content);
            vexo::test::writeDataFile(serviceFile, *c.content);
        }
        EXPECT_EQ(JOX::readActiveCalibrationId(), c.calibration);
        EXPECT_EQ(JOX::readActiveServiceId(), c.service);
    }
}

TEST_F(CalibrationStateFiles, WritesTheDigitsAloneAndCreatesTheFolder)
{
    const std::string path = JOX::getActiveCalibrationFilePath();
    EXPECT_EQ(path, vexo::test::dataFolder() + calibrationFile);
    // Proves that the folder is missing, so the write that follows must have created it.
    ASSERT_FALSE(fs::exists(vexo::test::dataFolder() + "calibration"));
    ASSERT_TRUE(JOX::writeIdToFile(path, 4711));
    EXPECT_EQ(vexo::test::readTextFile(path), "4711");
    EXPECT_EQ(JOX::readActiveCalibrationId(), 4711u);
    // These two values are refused, and a refusal must not empty or remove the file written
    // before.
    for (std::uint32_t none : {0u, 65530u}) {
        EXPECT_FALSE(JOX::writeIdToFile(path, none));
        EXPECT_EQ(vexo::test::readTextFile(path), "4711") << "left as it was";
    }
}

TEST_F(CalibrationStateFiles, AFailedWriteKeepsTheOldFile)
{
    const std::string path = JOX::getActiveCalibrationFilePath();
    ASSERT_TRUE(JOX::writeIdToFile(path, 4711));
    {
        // The six digits of 123456 do not fit into two bytes, so the write fails on its way. The
        // block ends the limit before the longer "blocked" file is written below.
        const vexo::test::FileSizeLimit limit(2);
        EXPECT_FALSE(JOX::writeIdToFile(path, 123456));
    }
    // The old number survives only if the new one is not written straight over it.
    EXPECT_EQ(vexo::test::readTextFile(path), "4711");
    // A plain file takes the place of the parent folder, so the folder cannot be created and the
    // write has to report failure.
    vexo::test::writeDataFile("blocked", "a file where a folder should be");
    EXPECT_FALSE(JOX::writeIdToFile(vexo::test::dataFolder() + "blocked/active.dat", 5));
}

TEST_F(CalibrationStateFiles, TheServiceIdIsRecordedOrCleared)
{
    EXPECT_EQ(JOX::getActiveServiceIdFilePath(), vexo::test::dataFolder() + serviceFile);
    ASSERT_TRUE(JOX::setActiveServiceId(99));
    EXPECT_EQ(JOX::readActiveServiceId(), 99u);
    EXPECT_FALSE(JOX::setActiveServiceId(65530)) << "the write rule refuses 65530 for either file";
    EXPECT_EQ(JOX::readActiveServiceId(), 99u);
    // Here 0 and 0xFFFFFFFF are a valid wish to clear the ID: the call succeeds and the file is
    // gone. This differs from 65530 above, which is refused and leaves 99 in place.
    for (std::uint32_t none : {0u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(JOX::setActiveServiceId(none));
        EXPECT_FALSE(fs::exists(JOX::getActiveServiceIdFilePath()));
    }
    JOX::removeIdFile(JOX::getActiveServiceIdFilePath()); // a missing file: nothing happens
    EXPECT_FALSE(fs::exists(JOX::getActiveServiceIdFilePath()));
}

TEST(CalibrationReportTexts, FileNameAndPaddedFields)
{
    // The name starts with the decimal ID. The two values that mean no service ID give an empty
    // name, which callers have to check before they build a path.
    EXPECT_EQ(JOX::calibrationReportFileName(1234), "1234_hw_params.txt");
    EXPECT_EQ(JOX::calibrationReportFileName(0), "");
    EXPECT_EQ(JOX::calibrationReportFileName(0xFFFFFFFF), "");

    // Text is filled up to the width, but at least one space follows even when it is as long or
    // longer. A label therefore cannot run into the value behind it.
    EXPECT_EQ(JOX::padRight("AB", 5), "AB   ");
    EXPECT_EQ(JOX::padRight("ABCDE", 5), "ABCDE ");
    EXPECT_EQ(JOX::padRight("ABCDEF", 5), "ABCDEF ");
}

// An empty variable counts the same as an unset one and gives no folder. A trailing slash does not
// lead to a double slash, and a relative path stays relative.
TEST(CalibrationReportTexts, TheReportsFolderFollowsGdriveLocal)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"/srv/drive", "/srv/drive/Lorvenix/_UPLOAD/_BIN/_SETUP/reports"},
        {"/srv/drive/", "/srv/drive/Lorvenix/_UPLOAD/_BIN/_SETUP/reports"},
        {"relative", "relative/Lorvenix/_UPLOAD/_BIN/_SETUP/reports"},
    };
    for (const auto& [value, folder] : cases) {
        SCOPED_TRACE(value);
        ::setenv("GDRIVE_LOCAL", value, 1);
        EXPECT_EQ(JOX::calibrationReportsFolder(), folder);
    }
    ::unsetenv("GDRIVE_LOCAL");
    EXPECT_EQ(JOX::calibrationReportsFolder(), "");
}

TEST(CalibrationReportTexts, WithoutConnectionManagerThereIsNoReport)
{
    // Without a manager a build fails cleanly: the text stays empty and the service ID is 0.
    JOX::CalibrationReport report(nullptr);
    EXPECT_FALSE(report.build(5));
    EXPECT_EQ(report.text(), "");
    EXPECT_EQ(report.serviceId(), 0u);

    const std::string path = vexo::test::dataFolder() + "reports/new/1_hw_params.txt";
    // Writing does not depend on a successful build; the empty report still becomes a file, with
    // its missing folders created.
    ASSERT_TRUE(report.writeToFile(path)) << "folders are created";
    EXPECT_TRUE(JOX::fileExists(path));
    vexo::test::writeDataFile("blocked", "a file where a folder should be");
    EXPECT_FALSE(report.writeToFile(vexo::test::dataFolder() + "blocked/1_hw_params.txt"));
}

} // namespace

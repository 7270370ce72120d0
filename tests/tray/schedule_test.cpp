/*
 * Tests when the reminder about new software is due. The schedule reads the time of the last
 * reminder from a small file, compares its age in days with a threshold chosen by the configured
 * frequency, and writes the current time back on save(). A fake clock supplies "now", so weeks
 * pass without waiting. load() has to come before isDue(), and the file must be in place before
 * load().
 */
#include "tray_test_support.h"

#include <tray/software_check_schedule.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX;

constexpr std::int64_t Day = 86400;

// A failed assertion leaves only this helper; the calling test goes on.
void setFrequency(int value)
{
    ASSERT_TRUE(ConfigReader::getInstance()->setValue(ConfigKeys::CoreNewVersionCheck, std::to_string(value),
                                                      ConfigSource::User));
}

struct DueCase {
    const char* name;
    int frequency;
    std::int64_t ageSeconds; ///< now - time stamp (negative: a stamp in the future)
    bool due;
};

class ReminderRule : public testing::TestWithParam<DueCase> {};

TEST_P(ReminderRule, ThresholdOfTheFrequency)
{
    vexo::test::LogCapture log;
    const DueCase& c = GetParam();
    vexo::test::FakeTrayClock clock;
    // The stamp is derived from the fake clock, so the age is exact to the second.
    vexo::test::writeDataFile("config/vexo_control_last_sw_check.config", std::to_string(clock.wall - c.ageSeconds));
    setFrequency(c.frequency);
    SoftwareCheckSchedule schedule(clock);
    schedule.load();
    EXPECT_EQ(schedule.lastTimeStamp(), clock.wall - c.ageSeconds);
    EXPECT_EQ(schedule.isDue(), c.due);
    // The log line must appear exactly when the reminder is due, and must be absent otherwise.
    EXPECT_EQ(log.has(3, "Threshold met - diff in days: "), c.due);
}

// Frequency 0 never reminds, 1 needs 7 whole days, 2 needs 30, and other values need 0. The age is
// cut to whole days towards zero: 604799 seconds count as 6 days, so weekly is not yet due. A
// stamp 86399 seconds ahead counts as 0 days and is due for value 5 or 7, while 86401 seconds
// ahead gives -1 and is not.
INSTANTIATE_TEST_SUITE_P(
    Table, ReminderRule,
    testing::Values(DueCase{"NeverEvenAfterAYear", 0, 365 * Day, false},
                    DueCase{"WeeklySixDays", 1, 7 * Day - 1, false},
                    DueCase{"WeeklySevenDays", 1, 7 * Day, true},
                    DueCase{"MonthlyTwentyNineDays", 2, 30 * Day - 1, false},
                    DueCase{"MonthlyThirtyDays", 2, 30 * Day, true},
                    DueCase{"OtherValueAtOnce", 5, 0, true},
                    DueCase{"OtherValueLessThanADayAhead", 7, -(Day - 1), true},
                    DueCase{"OtherValueMoreThanADayAhead", 7, -(Day + 1), false},
                    DueCase{"WeeklyStampFarAhead", 1, -30 * Day, false}),
    [](const testing::TestParamInfo<DueCase>& info) { return info.param.name; });

TEST(TimeStampFile, AMissingFileIsCreatedWithNow)
{
    vexo::test::LogCapture log; // prepares the data folder
    vexo::test::FakeTrayClock clock;
    SoftwareCheckSchedule schedule(clock);
    // Loading without a file writes one with the current time, so a new installation is not
    // reminded right away.
    schedule.load();
    EXPECT_EQ(schedule.lastTimeStamp(), clock.wall);
    EXPECT_EQ(vexo::test::readTextFile(SoftwareCheckSchedule::timeStampPath()), std::to_string(clock.wall));
    setFrequency(1);
    EXPECT_FALSE(schedule.isDue()) << "the first reminder comes a week later";
    // Exactly 7 days, or 604800 seconds: reaching the threshold is enough.
    clock.advance(std::chrono::hours(24 * 7));
    EXPECT_TRUE(schedule.isDue());
}

TEST(TimeStampFile, DamagedFilesCountAsZero)
{
    struct Case {
        const char* name;
        const char* content;
        std::int64_t stamp;
        bool error;
    };
    // The number may carry a base prefix: "0x10" is read as 16 and "010" as 8. Blank lines ahead
    // of it are skipped. Text that gives no usable number leaves the stamp at 0 and logs an error.
    const Case cases[] = {
        {"empty", "", 0, true},
        {"no digits", "soon", 0, true},
        {"out of range", "99999999999999999999999", 0, true},
        {"blank lines first", "\r\n\n1700000000\n", 1700000000, false},
        {"hexadecimal", "0x10", 16, false},
        {"octal", "010", 8, false},
    };
    vexo::test::LogCapture log;
    const char* line = "Something went wrong - still it is optional functionality";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log gathers the lines of all cases, so each case looks only at what it added itself.
        const auto before = vexo::test::LogCapture::count(log.lines(), 1, line);
        vexo::test::writeDataFile("config/vexo_control_last_sw_check.config", c.content);
        vexo::test::FakeTrayClock clock;
        SoftwareCheckSchedule schedule(clock);
        schedule.load();
        EXPECT_EQ(schedule.lastTimeStamp(), c.stamp);
        EXPECT_EQ(vexo::test::LogCapture::count(log.lines(), 1, line) > before, c.error);
    }
}

TEST(TimeStampFile, SaveReplacesTheFileWithNowAndAChangedFrequencyIsLoggedOnce)
{
    vexo::test::LogCapture log;
    vexo::test::FakeTrayClock clock;
    SoftwareCheckSchedule schedule(clock);
    schedule.load();
    // Moves the clock so that the saved stamp differs from the one load() has just written.
    clock.advance(std::chrono::hours(50));
    schedule.save();
    EXPECT_EQ(schedule.lastTimeStamp(), clock.wall);
    EXPECT_EQ(vexo::test::readTextFile(SoftwareCheckSchedule::timeStampPath()), std::to_string(clock.wall));
    EXPECT_TRUE(log.has(3, "Updating new time stamp for SW upgrade notification: " + std::to_string(clock.wall)));
    setFrequency(2);
    (void)schedule.isDue();
    (void)schedule.isDue();
    // The previous value 1 applies without having been set in this test. The first isDue() call
    // notices the change to 2, and the second must stay silent.
    EXPECT_EQ(vexo::test::LogCapture::count(log.lines(), 3, "SW Update frequency changed previous: 1, NEW: 2"), 1u);
}

} // namespace

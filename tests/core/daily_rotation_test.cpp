/*
 * Checks the count of local wall-clock seconds and the daily rotation built on it. The helper
 * wall() turns calendar fields into such a count, and the rotation cases feed a row of these times
 * to one DailyRotation. The order of the checks matters, because due() remembers what the earlier
 * calls saw.
 */
#include <core/logger/daily_rotation.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

std::int64_t wall(int year, int month, int day, int hour, int minute, int second)
{
    // std::tm counts years from 1900 and months from 0, so May 2026 is stored as 126 and 4.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    return JOX::localWallSeconds(local);
}

TEST(LocalWallSeconds, CountsCalendarDaysAndSeconds)
{
    EXPECT_EQ(wall(1970, 1, 1, 0, 0, 0), 0);
    // 01:02:03 is 3600 + 120 + 3 = 3723 seconds into the second day. Times before 1970 count down
    // from 0, so noon on the last day of 1969 is half a day below it.
    EXPECT_EQ(wall(1970, 1, 2, 1, 2, 3), 86400 + 3723);
    EXPECT_EQ(wall(2026, 3, 1, 0, 0, 0) - wall(2026, 2, 28, 0, 0, 0), 86400) << "2026 is not a leap year";
    EXPECT_EQ(wall(2024, 3, 1, 0, 0, 0) - wall(2024, 2, 28, 0, 0, 0), 2 * 86400) << "2024 is";
    EXPECT_EQ(wall(2026, 1, 1, 0, 0, 0) - wall(2025, 12, 31, 23, 59, 59), 1);
    EXPECT_EQ(wall(1969, 12, 31, 12, 0, 0), -43200);
}

struct Check {
    std::int64_t at;
    bool due;
};

// The checks run in order against the same rotation, so each expected answer depends on those
// before it.
struct RotationCase {
    const char* name;
    std::vector<Check> checks;
};

class DailyRotationAtNoon : public ::testing::TestWithParam<RotationCase> {};

TEST_P(DailyRotationAtNoon, RotatesOnceAfterEachNoon)
{
    JOX::DailyRotation rotation(12, 0, 0);
    for (std::size_t i = 0; i < GetParam().checks.size(); ++i) {
        const Check& check = GetParam().checks[i];
        // Read before due(), which moves the next time on. The first check is left out of the
        // comparison: nextDue() is then the smallest value, yet due() only starts the count and
        // answers false.
        const std::int64_t next = rotation.nextDue();
        const bool due = rotation.due(check.at);
        EXPECT_EQ(due, check.due) << "check " << i;
        if (i > 0) {
            EXPECT_EQ(due, check.at >= next) << "check " << i << ": nextDue agrees with due";
        }
    }
}

// Noons that passed without a check are not made up for. In QuietDaysGiveOneRotation the check on
// 8 May at 08:00 rotates once for the noons of 5, 6 and 7 May, and noon on the 8th is a new one.
const RotationCase rotationCases[] = {
    {"FirstCheckOnlyStarts", {{wall(2026, 5, 4, 13, 0, 0), false}, {wall(2026, 5, 4, 13, 0, 1), false}}},
    {"MorningStartRotatesAtNoonTheSameDay",
     {{wall(2026, 5, 4, 9, 0, 0), false},
      {wall(2026, 5, 4, 11, 59, 59), false},
      {wall(2026, 5, 4, 12, 0, 0), true},
      {wall(2026, 5, 4, 12, 0, 1), false},
      {wall(2026, 5, 5, 11, 59, 59), false},
      {wall(2026, 5, 5, 12, 0, 0), true}}},
    {"StartAtNoonWaitsForTheNextDay",
     {{wall(2026, 5, 4, 12, 0, 0), false},
      {wall(2026, 5, 4, 18, 0, 0), false},
      {wall(2026, 5, 5, 11, 0, 0), false},
      {wall(2026, 5, 5, 12, 30, 0), true}}},
    {"QuietDaysGiveOneRotation",
     {{wall(2026, 5, 4, 13, 0, 0), false},
      {wall(2026, 5, 8, 8, 0, 0), true},
      {wall(2026, 5, 8, 12, 0, 0), true},
      {wall(2026, 5, 8, 13, 0, 0), false}}},
    {"AcrossTheYear",
     {{wall(2025, 12, 31, 13, 0, 0), false},
      {wall(2026, 1, 1, 11, 0, 0), false},
      {wall(2026, 1, 1, 12, 0, 0), true}}},
    {"ClockSetBackDoesNotRotate",
     {{wall(2026, 5, 4, 13, 0, 0), false},
      {wall(2026, 5, 4, 10, 0, 0), false},
      {wall(2026, 5, 5, 12, 0, 0), true}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DailyRotationAtNoon, ::testing::ValuesIn(rotationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DailyRotation, EveryTimeNeedsACheckBeforeTheFirst)
{
    JOX::DailyRotation rotation(12, 0, 0);
    EXPECT_EQ(rotation.nextDue(), std::numeric_limits<std::int64_t>::min());
    rotation.due(wall(2026, 5, 4, 9, 30, 0));
    EXPECT_EQ(rotation.nextDue(), wall(2026, 5, 4, 12, 0, 0));
}

} // namespace

#include <core/logger/log_line.h>

#include <gtest/gtest.h>

#include <string>

namespace {

JOX::LogTime fixedTime()
{
    JOX::LogTime time;
    time.local.tm_mday = 7;
    time.local.tm_mon = 2; // March
    time.local.tm_year = 126;
    time.local.tm_hour = 9;
    time.local.tm_min = 5;
    time.local.tm_sec = 3;
    time.millisecond = 123;
    return time;
}

struct LineCase {
    const char* name;
    int level;
    int line;
    const char* file;
    const char* expected;
};

class LogLineLayout : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLineLayout, ComposesTheFixedLayout)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(JOX::composeLogLine(c.level, c.line, c.file, "text here", fixedTime(), 42), c.expected);
}

const LineCase lineCases[] = {
    {"InfoWithUnixPath", 3, 12, "/src/core/a.cpp",
     "07/03/2026 09:05:03.000123 INFO_LEVEL    a.cpp:12                       text here (42)"},
    {"WindowsPathGivesSameLocation", 3, 12, "C:\\src\\core\\a.cpp",
     "07/03/2026 09:05:03.000123 INFO_LEVEL    a.cpp:12                       text here (42)"},
    {"BareFileName", 1, 7, "b.cpp",
     "07/03/2026 09:05:03.000123 ERROR_LEVEL   b.cpp:7                        text here (42)"},
    {"WarningFillsItsWidth", 2, 1, "c.cpp",
     "07/03/2026 09:05:03.000123 WARNING_LEVEL c.cpp:1                        text here (42)"},
    {"UnknownLevelAndNegativeLine", 6, -4, "d.cpp",
     "07/03/2026 09:05:03.000123 UN_LEVEL      d.cpp:-4                       text here (42)"},
    {"LongLocationIsNotCut", 5, 123456, "a_very_long_source_file_name_x.cpp",
     "07/03/2026 09:05:03.000123 TRACE_LEVEL   a_very_long_source_file_name_x.cpp:123456 text here (42)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LogLineLayout, ::testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines of one thread in turn, each differing from the line before in one
// field of its time: each shows its own time, not the one before.
TEST(LogLine, EachLineShowsItsOwnTimeWhenOneFieldChanges)
{
    struct Step {
        const char* name;
        void (*change)(JOX::LogTime&);
        const char* stamp;
    };
    const Step steps[] = {
        {"Base", [](JOX::LogTime&) {}, "07/03/2026 09:05:03.000123"},
        {"Millisecond", [](JOX::LogTime& t) { t.millisecond = 999; }, "07/03/2026 09:05:03.000999"},
        {"Second", [](JOX::LogTime& t) { t.local.tm_sec = 4; }, "07/03/2026 09:05:04.000123"},
        {"Minute", [](JOX::LogTime& t) { t.local.tm_min = 6; }, "07/03/2026 09:06:03.000123"},
        {"Hour", [](JOX::LogTime& t) { t.local.tm_hour = 23; }, "07/03/2026 23:05:03.000123"},
        {"Day", [](JOX::LogTime& t) { t.local.tm_mday = 8; }, "08/03/2026 09:05:03.000123"},
        {"Month", [](JOX::LogTime& t) { t.local.tm_mon = 3; }, "07/04/2026 09:05:03.000123"},
        {"Year", [](JOX::LogTime& t) { t.local.tm_year = 127; }, "07/03/2027 09:05:03.000123"},
        {"OutOfRangeYear", [](JOX::LogTime& t) { t.local.tm_year = -1901; }, "07/03/-001 09:05:03.000123"},
    };
    const auto stampOf = [](const JOX::LogTime& time) {
        const std::string line = JOX::composeLogLine(3, 1, "a.cpp", "t", time, 42);
        return line.substr(0, line.find(' ', 11));
    };
    for (const Step& step : steps) {
        // The base time, then the step's: the two differ in one field only.
        EXPECT_EQ(stampOf(fixedTime()), "07/03/2026 09:05:03.000123") << "before " << step.name;
        JOX::LogTime time = fixedTime();
        step.change(time);
        EXPECT_EQ(stampOf(time), step.stamp) << step.name;
    }
}

TEST(LogLine, LevelNames)
{
    EXPECT_STREQ(JOX::logLevelName(0), "UN_LEVEL");
    EXPECT_STREQ(JOX::logLevelName(4), "DEBUG_LEVEL");
    EXPECT_STREQ(JOX::logLevelName(-1), "UN_LEVEL");
}

TEST(LogLine, ThreadMarkIsFnv1aOfTheFourIdBytes)
{
    // Reference values computed independently from the published FNV-1a
    // offset basis and prime over the bytes, least significant first.
    EXPECT_EQ(JOX::hashThreadId(0), 5558979605539197941ULL);
    EXPECT_EQ(JOX::hashThreadId(1234), 7359067979067344955ULL);
    EXPECT_EQ(JOX::hashThreadId(0x01020304), 12917768894214892981ULL);
}

TEST(LogLine, SourceFileNameTakesTheLastComponent)
{
    EXPECT_EQ(JOX::sourceFileName("a/b\\c.cpp"), "c.cpp");
    EXPECT_EQ(JOX::sourceFileName("a\\b/c.cpp"), "c.cpp");
    EXPECT_EQ(JOX::sourceFileName("c.cpp"), "c.cpp");
    EXPECT_EQ(JOX::sourceFileName("dir/"), "");
}

} // namespace

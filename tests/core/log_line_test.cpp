#include <core/logger/daily_rotation.h>
#include <core/logger/log_line.h>
#include <core/logger/log_text_stream.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ctime>
#include <functional>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>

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

// The stamp of a line written now, at the moment of `fixedTime`.
JOX::LogStamp fixedStamp(std::string_view second = "07/03/2026 09:05:03.")
{
    JOX::LogStamp stamp;
    stamp.second = second;
    stamp.millisecond = 123;
    return stamp;
}

// The line composed from `stamp` into a buffer of `capacity` bytes (and its
// size), and whether the bytes past the capacity were left alone.
struct Composed {
    std::size_t size;
    std::string line;
    bool stayedWithin;
};

Composed composeWithStamp(const JOX::LogStamp& stamp, std::size_t capacity, int level, int line, const char* file,
                          std::string_view text)
{
    std::string buffer(capacity + 64, '#');
    const std::size_t size = JOX::composeLogLine(buffer.data(), capacity, level, JOX::LogSite(file, line), text, stamp, 42);
    const bool stayedWithin = buffer.find_first_not_of('#', capacity) == std::string::npos;
    return {size, size <= capacity ? buffer.substr(0, size) : std::string(), stayedWithin};
}

TEST_P(LogLineLayout, ComposesTheFixedLayout)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(JOX::composeLogLine(c.level, c.line, c.file, "text here", fixedTime(), 42), c.expected);
    // A line of the current time comes out the same.
    const Composed now = composeWithStamp(fixedStamp(), 511, c.level, c.line, c.file, "text here");
    EXPECT_EQ(now.line, c.expected);
    EXPECT_TRUE(now.stayedWithin);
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
    {"LocationFillsItsWidth", 4, 9999, "src/twenty_five_chars_nam.cpp",
     "07/03/2026 09:05:03.000123 DEBUG_LEVEL   twenty_five_chars_nam.cpp:9999 text here (42)"},
    {"LocationOneOverItsWidth", 4, 10000, "twenty_five_chars_nam.cpp",
     "07/03/2026 09:05:03.000123 DEBUG_LEVEL   twenty_five_chars_nam.cpp:10000 text here (42)"},
    {"LineOfThreeDigits", 3, 100, "e.cpp",
     "07/03/2026 09:05:03.000123 INFO_LEVEL    e.cpp:100                      text here (42)"},
    {"LineZero", 3, 0, "e.cpp",
     "07/03/2026 09:05:03.000123 INFO_LEVEL    e.cpp:0                        text here (42)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LogLineLayout, ::testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The log macros work out their call's site when the call is compiled: the
// line is the one the same path and line number give at run time, whether
// the location fits its field or not.
TEST(LogLine, ASiteWorkedOutWhenCompiledGivesTheLineOfItsPathAndNumber)
{
    static constexpr JOX::LogSite fitsExactly("src/twenty_five_chars_nam.cpp", 9999);
    static constexpr JOX::LogSite oneOver("C:\\src\\twenty_five_chars_nam.cpp", 10000);
    static constexpr JOX::LogSite negative("/d.cpp", -4);
    static_assert(fitsExactly.fits && fitsExactly.file == "twenty_five_chars_nam.cpp");
    static_assert(!oneOver.fits && oneOver.file == "twenty_five_chars_nam.cpp" && oneOver.line == 10000);
    static_assert(!negative.fits);
    const struct {
        const JOX::LogSite& site;
        const char* path;
    } sites[] = {{fitsExactly, "src/twenty_five_chars_nam.cpp"},
                 {oneOver, "C:\\src\\twenty_five_chars_nam.cpp"},
                 {negative, "/d.cpp"}};
    for (const auto& c : sites) {
        std::string buffer(512, '#');
        const std::size_t size = JOX::composeLogLine(buffer.data(), 511, 4, c.site, "text here", fixedStamp(), 42);
        EXPECT_EQ(buffer.substr(0, size), JOX::composeLogLine(4, c.site.line, c.path, "text here", fixedTime(), 42))
            << c.path;
    }
}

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
        {"SixDigits", [](JOX::LogTime& t) { t.millisecond = 987654; }, "07/03/2026 09:05:03.987654"},
        {"Zero", [](JOX::LogTime& t) { t.millisecond = 0; }, "07/03/2026 09:05:03.000000"},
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

TEST(LogLine, ALineOfTheCurrentTimeIsWrittenOnlyWhenItFits)
{
    const std::string text(300, 't');
    const std::string expected = JOX::composeLogLine(3, 12, "a.cpp", text, fixedTime(), 42);
    const std::size_t size = expected.size();
    for (const std::size_t capacity : {size + 100, size + 1, size}) {
        const Composed fits = composeWithStamp(fixedStamp(), capacity, 3, 12, "a.cpp", text);
        EXPECT_EQ(fits.size, size) << capacity;
        EXPECT_EQ(fits.line, expected) << capacity;
        EXPECT_TRUE(fits.stayedWithin) << capacity;
    }
    const Composed tooSmall = composeWithStamp(fixedStamp(), size - 1, 3, 12, "a.cpp", text);
    EXPECT_EQ(tooSmall.size, size);
    EXPECT_TRUE(tooSmall.stayedWithin);
    std::string untouched(size + 63, '#');
    EXPECT_EQ(JOX::composeLogLine(untouched.data(), size - 1, 3, JOX::LogSite("a.cpp", 12), text, fixedStamp(), 42), size);
    EXPECT_EQ(untouched, std::string(size + 63, '#'));
}

TEST(LogLine, ALineOfTheCurrentTimeWithAnOddSecondKeepsItsText)
{
    const Composed odd = composeWithStamp(fixedStamp("07/03/12345 09:05:03."), 511, 3, 12, "a.cpp", "t");
    EXPECT_EQ(odd.line, "07/03/12345 09:05:03.000123 INFO_LEVEL    a.cpp:12                       t (42)");
}

TEST(LogLine, StampOfNowIsTheLocalTime)
{
    // Retried when the second changes while the stamp is taken. The second
    // comes from the stamp's own clock: std::time reads a coarser one, which
    // can still show the previous second after the stamp's has moved on.
    const auto clockSecond = [] {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return now.tv_sec;
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = clockSecond();
        const JOX::LogStamp stamp = JOX::LogStamp::now();
        if (clockSecond() != before)
            continue;
        std::tm local{};
        localtime_r(&before, &local);
        char expected[32];
        std::strftime(expected, sizeof expected, "%d/%m/%Y %H:%M:%S.", &local);
        EXPECT_EQ(stamp.second, expected);
        EXPECT_EQ(stamp.localSecond, JOX::localWallSeconds(local));
        EXPECT_GE(stamp.millisecond, 0);
        EXPECT_LE(stamp.millisecond, 999);
        return;
    }
    FAIL() << "the second changed during every attempt";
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

// The log text writes plain values itself; what it writes must be what a
// standard stream writes, also once a value or a manipulator has changed the
// stream's state (then the stream's own operators take over).
struct StreamCase {
    const char* name;
    std::function<void(std::ostream&)> standard;    // through std::ostream only
    std::function<void(JOX::LogTextStream&)> log;   // the same values on the log text
};

template <typename... Values>
StreamCase valuesCase(const char* name, Values... values)
{
    return {name, [=](std::ostream& out) { ((out << values), ...); },
            [=](JOX::LogTextStream& out) { ((out << values), ...); }};
}

class LogTextValues : public ::testing::TestWithParam<StreamCase> {};

TEST_P(LogTextValues, AreWrittenAsAStandardStreamWritesThem)
{
    const StreamCase& c = GetParam();
    std::ostringstream expected;
    c.standard(expected);
    JOX::LogText text;
    c.log(text.stream());
    EXPECT_EQ(text.text(), expected.str());
}

const char* const noText = nullptr;
char mutableText[] = "mutable";

INSTANTIATE_TEST_SUITE_P(
    Values, LogTextValues,
    ::testing::Values(
        valuesCase("Texts", "literal ", std::string("string "), std::string_view("view "), mutableText,
                   static_cast<char*>(mutableText)),
        valuesCase("Characters", 'c', static_cast<signed char>('s'), static_cast<unsigned char>('u')),
        valuesCase("Bools", true, ' ', false),
        valuesCase("IntegerLimits", SHRT_MIN, ' ', USHRT_MAX, ' ', INT_MIN, ' ', UINT_MAX, ' ', LONG_MIN, ' ',
                   ULONG_MAX, ' ', LLONG_MIN, ' ', ULLONG_MAX),
        valuesCase("Doubles", 0.1, ' ', 3.5, ' ', -0.0, ' ', 1e20, ' ', 1.5e-5, ' ', 123456789.0, ' ', 1.0 / 3, ' ',
                   std::numeric_limits<double>::max(), ' ', std::numeric_limits<double>::denorm_min()),
        valuesCase("NotANumberAndInfinities", std::nan(""), ' ', -std::numeric_limits<double>::infinity(), ' ',
                   std::numeric_limits<float>::infinity()),
        valuesCase("Floats", 0.1f, ' ', 16777217.0f, ' ', 3.4e38f),
        StreamCase{"ManipulatorsInBetween",
                   [](std::ostream& out) {
                       out << 255 << ' ' << std::hex << 255 << ' ' << std::setw(6) << "right" << ' '
                           << std::setprecision(2) << 3.14159;
                   },
                   [](JOX::LogTextStream& out) {
                       out << 255 << ' ' << std::hex << 255 << ' ' << std::setw(6) << "right" << ' '
                           << std::setprecision(2) << 3.14159;
                   }},
        // A null text marks the stream bad: nothing after it is written.
        StreamCase{"NullTextStopsTheLine",
                   [](std::ostream& out) { out << "before " << noText << " after " << 5; },
                   [](JOX::LogTextStream& out) { out << "before " << noText << " after " << 5; }},
        StreamCase{"WidthSetOnTheStream",
                   [](std::ostream& out) {
                       out.width(5);
                       out << 42 << '|' << "x";
                   },
                   [](JOX::LogTextStream& out) {
                       out.width(5);
                       out << 42 << '|' << "x";
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbers go straight into the text while it has room for any number, and
// through a copy otherwise: each is written whole on both sides of that
// limit and of the end of the text's fixed storage.
TEST(LogTextValues, NumbersNearTheEndOfTheInlineTextAreWrittenWhole)
{
    constexpr std::size_t inlineSize = JOX::detail::LogTextBuffer::InlineCapacity;
    for (const std::size_t lead : {inlineSize - 64, inlineSize - 33, inlineSize - 32, inlineSize - 31, inlineSize - 20,
                                   inlineSize - 2, inlineSize - 1, inlineSize, inlineSize + 10}) {
        const std::string text(lead, 'x');
        const auto write = [&](auto& out) {
            out << text << LLONG_MIN << ULLONG_MAX << -std::numeric_limits<double>::max() << 7 << 2.5;
        };
        std::ostringstream expected;
        write(expected);
        JOX::LogText logText;
        write(logText.stream());
        EXPECT_EQ(logText.text(), expected.str()) << lead;
    }
}

// Thousands grouped by three with '.', decimal comma.
struct GroupingPunctuation : std::numpunct<char> {
    char do_thousands_sep() const override { return '.'; }
    char do_decimal_point() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(LogTextValues, AStreamWithAnotherLocaleFormatsNumbersByIt)
{
    const std::locale grouping(std::locale::classic(), new GroupingPunctuation);
    auto write = [](std::ostream& out) { out << 1234567 << ' ' << 2.5 << ' ' << "text"; };
    std::ostringstream expected;
    expected.imbue(grouping);
    write(expected);
    ASSERT_EQ(expected.str(), "1.234.567 2,5 text");
    JOX::LogTextStream stream;
    static_cast<std::ostream&>(stream).imbue(grouping);
    stream << 1234567 << ' ' << 2.5 << ' ' << "text";
    EXPECT_EQ(stream.text(), expected.str());
    static_cast<std::ostream&>(stream).imbue(std::locale::classic());
    stream.reset();
    stream << 1234567 << ' ' << 2.5;
    EXPECT_EQ(stream.text(), "1234567 2.5");
}

} // namespace

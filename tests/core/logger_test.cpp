// The loggers write real files in this process's fresh data folder. The
// configuration they read is written before the first use of the process-wide
// services, so each case runs in its own process (as CTest runs them).
#include <core/file/config_keys.h>
#include <core/logger/boost_logger.h>
#include <core/logger/log.h>
#include <core/logger/log_sinks.h>
#include <core/logger/scope_logger.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iomanip>
#include <regex>
#include <set>
#include <unistd.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using vexo::test::dataFolder;

namespace {

// Runs the loggers against real files and checks what reaches the disk: levels, forwarding,
// channels, file numbering, rotation, removal of old files, and whole lines under several threads.
// A test normally turns a LogSettings into the XML configuration first, and only then opens a
// logger, because opening reads that configuration. It logs through the macros or the back end and
// reads the files back, with channelFiles finding them by channel name and linePattern judging the
// layout. The default logger and the channel loggers are shared by the whole process, so a level
// or an open file set by one step is still there for the next.
struct LogSettings {
    std::string level = "3";
    // With "0" the levels up to the configured one are written, with "1" only the configured one
    // itself.
    std::string oneLevelMode = "0";
    // Counts finished files; the file being written comes on top of it.
    std::string filesNumber = "10";
    std::string rotationSize = "10485760";
    // Sets the diagnostics channel apart from `level`: with these defaults that channel reports
    // level 0, not 3.
    std::string diagnostics = "0";
};

// Must run before the first log call or open of a test, since a logger made earlier has already
// looked for its settings.
void writeMainConfig(const LogSettings& s)
{
    vexo::test::writeDataFile("config/joxconfig.xml",
                              "<jox-config><logs><level>" + s.level + "</level><one-level-mode>" + s.oneLevelMode +
                                  "</one-level-mode><files_number>" + s.filesNumber +
                                  "</files_number><rotation-size>" + s.rotationSize +
                                  "</rotation-size><diagnostics>" + s.diagnostics +
                                  "</diagnostics></logs></jox-config>");
    // channelFiles lists this folder, and a directory iterator throws when the folder does not
    // exist.
    fs::create_directories(dataFolder() + "logs");
}

// A missing file gives an empty list, not an error, so callers assert the number of lines before
// they index into it.
std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Returns full paths. The sort is by text, so number 10 comes before number 2; use it for a
// repeatable order, not as the order of writing.
std::vector<std::string> channelFiles(const std::string& name)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dataFolder() + "logs"))
        if (JOX::BoostLogger::isChannelLogFile(entry.path().filename().string(), name))
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Date, time with the milliseconds as the last three of six digits, level name, file and line,
// text, and the thread mark in parentheses. The text may be empty, but the mark must end the line,
// so a line cut short does not match.
const std::regex linePattern(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.000\d{3} [A-Z_]+ +\S+:-?\d+ +.* \(\d+\)$)");

TEST(Logger, WritesNothingBeforeOpen)
{
    JOX::DefaultLogger logger(0, 5);
    EXPECT_FALSE(logger.isEnabled(1));
    // A direct call skips the level check that the macros make, so log itself has to cope with a
    // logger that has no file.
    logger.log(1, 1, __FILE__, "dropped");
    EXPECT_FALSE(logger.isOpened());
}

/// Notes what reaches it; enabled up to `level`.
class RecordingLogger : public JOX::DefaultLogger {
public:
    explicit RecordingLogger(int level) : level_(level) {}
    // Levels count upwards in detail, from Error 1 to Trace 5, so a logger made with Info (3)
    // takes Warning (2) and refuses Debug (4).
    bool isEnabled(int level) const override { return level <= level_; }
    // Keeps an entry as level, space and text, such as "2 forwarded 1". The text is copied because
    // a view does not keep the caller's buffer alive. There is no lock, so log to it from one
    // thread only.
    void log(int level, const int&, std::string_view, std::string_view text) override
    {
        lines.push_back(std::to_string(level) + " " + std::string(text));
    }
    std::vector<std::string> lines;

private:
    int level_;
};

TEST(Logger, DefaultLoggerForwardsToTheProgramsLoggerWhoseLevelDecides)
{
    JOX::LoggerJOX library; // a shared library's own copy, never opened
    RecordingLogger program(JOX::LogLevel::Info);
    JOX_LOG_TO(&library, JOX::LogLevel::Error, "before");
    library.forwardTo(&program);
    JOX_LOG_TO(&library, JOX::LogLevel::Warning, "forwarded " << 1);
    JOX_LOG_TO(&library, JOX::LogLevel::Debug, "below the program's level");
    EXPECT_TRUE(library.isEnabled(JOX::LogLevel::Info));
    EXPECT_FALSE(library.isEnabled(JOX::LogLevel::Debug));
    library.forwardTo(&library); // never to itself: back to its own (closed) file
    JOX_LOG_TO(&library, JOX::LogLevel::Error, "after");
    // One entry out of four calls: "before" came ahead of the forwarding, the Debug line is above
    // the program's level 3, and "after" went back to the library's own closed file. The leading 2
    // is Warning.
    EXPECT_EQ(program.lines, std::vector<std::string>{"2 forwarded 1"});
}

// The macros first test a gate word that the loggers keep in step with their
// state; each step changes the state and logs a line that must, or must not,
// reach the file (or the program's logger while forwarded).
TEST(Logger, TheMacrosFollowEveryChangeOfLevelForwardingAndClosing)
{
    writeMainConfig({});
    JOX::LoggerJOX* logger = JOX::LoggerJOX::getInstance();
    RecordingLogger program(JOX::LogLevel::Info);
    struct Step {
        const char* line;
        std::function<void()> change;
        int level;
        bool written; // to the file, or to `program` while forwarded
    };
    // The order matters, as each change builds on the state left by the steps above it. An empty
    // change logs again under the same state with another level. "forwarded warning" follows
    // setLevel(1), under which the logger's own file would refuse it, so it passes only because
    // the program's level decides.
    const Step steps[] = {
        {"before open", [] {}, JOX::LogLevel::Error, false},
        {"debug at 3", [&] { logger->open("jox_gate"); }, JOX::LogLevel::Debug, false},
        {"info at 3", [] {}, JOX::LogLevel::Info, true},
        {"negative level at 3", [] {}, -1, true},
        {"debug at 4", [&] { logger->setLevel(4); }, JOX::LogLevel::Debug, true},
        {"level 40 at 50", [&] { logger->setLevel(50); }, 40, true},
        {"warning at 1", [&] { logger->setLevel(1); }, JOX::LogLevel::Warning, false},
        {"forwarded warning", [&] { logger->forwardTo(&program); }, JOX::LogLevel::Warning, true},
        {"forwarded debug", [] {}, JOX::LogLevel::Debug, false},
        {"error back home", [&] { logger->forwardTo(nullptr); }, JOX::LogLevel::Error, true},
        {"error when closed", [] { JOX::removeAllLogSinks(); }, JOX::LogLevel::Error, false},
        {"error reopened", [&] { logger->open("jox_gate"); }, JOX::LogLevel::Error, true},
    };
    for (const Step& step : steps) {
        step.change();
        JOX_LOG(step.level, step.line);
    }
    // The log is opened twice in the steps and each opening starts its own file, so the texts of
    // all files are joined before the search.
    std::string files;
    for (const auto& file : channelFiles("jox_gate"))
        files += vexo::test::readTextFile(file);
    for (const Step& step : steps) {
        // A text is followed by a space and the thread mark, so adding " (" ties the match to the
        // end of the text.
        const bool inFile = files.find(std::string(step.line) + " (") != std::string::npos;
        const bool forwarded = std::find(program.lines.begin(), program.lines.end(),
                                         std::to_string(step.level) + " " + step.line) != program.lines.end();
        EXPECT_EQ(inFile || forwarded, step.written) << step.line;
        EXPECT_FALSE(inFile && forwarded) << step.line;
    }
    // Only "forwarded warning" may arrive; "forwarded debug" has level 4, above the program's 3.
    EXPECT_EQ(program.lines.size(), 1u);
}

TEST(LogChannels, TheChannelMacroFollowsTheChannelsLevelFromItsFirstCall)
{
    // Has to come first: the macro call below creates and opens the channel's logger, which takes
    // its level from this configuration.
    writeMainConfig({});
    // No logger of the channel exists yet: the first call makes it.
    JOX_LOG_CHANNEL(JOX::LogChannel::Midi, JOX::LogLevel::Info, "first midi line");
    JOX::DefaultLogger* midi = JOX::LoggerFactoryJOX::getInstance()->getLogger(JOX::LogChannel::Midi);
    midi->setLevel(JOX::LogLevel::Error);
    JOX_LOG_CHANNEL(JOX::LogChannel::Midi, JOX::LogLevel::Info, "quiet midi line");
    midi->setLevel(JOX::LogLevel::Trace);
    JOX_LOG_CHANNEL(JOX::LogChannel::Midi, JOX::LogLevel::Trace, "loud midi line");
    JOX::removeAllLogSinks();
    JOX_LOG_CHANNEL(JOX::LogChannel::Midi, JOX::LogLevel::Error, "closed midi line");
    const std::string text = vexo::test::readTextFile(dataFolder() + "logs/jox_midi_0.log");
    EXPECT_NE(text.find("first midi line"), std::string::npos);
    EXPECT_EQ(text.find("quiet midi line"), std::string::npos);
    EXPECT_NE(text.find("loud midi line"), std::string::npos);
    EXPECT_EQ(text.find("closed midi line"), std::string::npos);
}

struct LevelCase {
    const char* name;
    const char* level;
    const char* oneLevelMode;
    // The "Log opened by" line is itself an Info line, so it appears only where level 3 is
    // written: not at level 2, nor in one-level mode at level 4.
    bool headerWritten;
    std::vector<int> writtenLevels; // of the calls at levels 0..6
};

class LoggerLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LoggerLevels, FiltersByConfiguredLevelAndMode)
{
    const LevelCase& c = GetParam();
    LogSettings settings;
    settings.level = c.level;
    settings.oneLevelMode = c.oneLevelMode;
    writeMainConfig(settings);

    JOX::DefaultLogger* logger = JOX::LoggerJOX::getInstance();
    logger->open("jox_levels");
    for (int level = 0; level <= 6; ++level)
        JOX_LOG(level, "call at " << level);

    std::vector<int> written;
    bool header = false;
    for (const auto& line : readLines(dataFolder() + "logs/jox_levels_0.log")) {
        EXPECT_TRUE(std::regex_match(line, linePattern)) << line;
        if (line.find("Log opened by ") != std::string::npos)
            header = true;
        // The digit stands 8 characters after the start of "call at ". One character is read,
        // which is enough for levels 0 to 6.
        const auto at = line.find("call at ");
        if (at != std::string::npos)
            written.push_back(line[at + 8] - '0');
    }
    EXPECT_EQ(header, c.headerWritten);
    EXPECT_EQ(written, c.writtenLevels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoggerLevels,
    ::testing::Values(LevelCase{"Level3", "3", "0", true, {0, 1, 2, 3}},
                      LevelCase{"Level2HasNoHeader", "2", "0", false, {0, 1, 2}},
                      LevelCase{"Level5", "5", "0", true, {0, 1, 2, 3, 4, 5}},
                      LevelCase{"OneLevelMode4", "4", "1", false, {4}},
                      LevelCase{"OneLevelMode3KeepsHeader", "3", "1", true, {3}},
                      LevelCase{"UnknownModeWritesNothing", "5", "2", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Logger, UnknownLevelsAreWrittenAsUnLevel)
{
    writeMainConfig({});
    JOX::LoggerJOX::getInstance()->open("jox_un");
    JOX_LOG(0, "level zero");
    const auto lines = readLines(dataFolder() + "logs/jox_un_0.log");
    // The header and the call: at level 3 the header is written, so the tested line has index 1.
    ASSERT_EQ(lines.size(), 2u);
    // Level names are padded to 13 characters, the length of WARNING_LEVEL, and one separating
    // space follows: UN_LEVEL has 8, which leaves 5 + 1 = 6 spaces.
    EXPECT_NE(lines[1].find(" UN_LEVEL      "), std::string::npos) << lines[1];
}

TEST(Logger, HeaderNamesTheProgramAndProcess)
{
    writeMainConfig({});
    JOX::LoggerJOX::getInstance()->open("jox_header");
    const auto lines = readLines(dataFolder() + "logs/jox_header_0.log");
    ASSERT_EQ(lines.size(), 1u);
    // /proc/self/exe is a link to the running program, so the expected path comes from the system
    // rather than from the test's own arguments.
    EXPECT_NE(lines[0].find("Log opened by " + fs::read_symlink("/proc/self/exe").string() +
                            ", process id: " + std::to_string(::getpid())),
              std::string::npos);
}

TEST(Logger, OpenIsIdempotentAndSetLevelTakesEffect)
{
    writeMainConfig({});
    JOX::DefaultLogger* logger = JOX::LoggerJOX::getInstance();
    logger->open("jox_once");
    // A logger that is already open keeps its file: the second name creates none, and the two
    // lines counted below leave no room for a second header.
    logger->open("jox_other");
    logger->setLevel(5);
    JOX_LOG(JOX::LogLevel::Trace, "traced");
    EXPECT_FALSE(fs::exists(dataFolder() + "logs/jox_other_0.log"));
    const auto lines = readLines(dataFolder() + "logs/jox_once_0.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("traced"), std::string::npos);
}

TEST(Logger, ConcurrentThreadsWriteWholeLines)
{
    writeMainConfig({});
    JOX::LoggerJOX::getInstance()->open("jox_threads");
    constexpr int perThread = 2000;
    auto work = [](char tag) {
        for (int i = 0; i < perThread; ++i)
            JOX_LOG(JOX::LogLevel::Info, std::string(40, tag) << ' ' << i);
    };
    std::thread a(work, 'a');
    std::thread b(work, 'b');
    a.join();
    b.join();

    const auto lines = readLines(dataFolder() + "logs/jox_threads_0.log");
    ASSERT_EQ(lines.size(), 1u + 2 * perThread);
    int countA = 0;
    int countB = 0;
    std::set<std::string> marks;
    // Starts behind the header, which the main thread wrote: it carries neither tag, and its mark
    // would be a third one in the set.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        ASSERT_TRUE(std::regex_match(lines[i], linePattern)) << lines[i];
        countA += lines[i].find(std::string(40, 'a')) != std::string::npos;
        countB += lines[i].find(std::string(40, 'b')) != std::string::npos;
        // From the last opening parenthesis to the end of the line, which is the thread mark with
        // its parentheses.
        marks.insert(lines[i].substr(lines[i].rfind('(')));
    }
    EXPECT_EQ(countA, perThread);
    EXPECT_EQ(countB, perThread);
    EXPECT_EQ(marks.size(), 2u) << "each thread carries its own mark";
}

TEST(LogFiles, EachProcessStartStartsANewFile)
{
    writeMainConfig({});
    // Files 0 and 1 stand for earlier runs, so the new file must get number 2 and leave their
    // content as it was.
    vexo::test::writeDataFile("logs/jox_sa_0.log", "earlier run\n");
    vexo::test::writeDataFile("logs/jox_sa_1.log", "earlier run\n");
    JOX::LoggerJOX::getInstance()->open("jox_sa");
    JOX_LOG(JOX::LogLevel::Info, "this run");
    EXPECT_EQ(vexo::test::readTextFile(dataFolder() + "logs/jox_sa_1.log"), "earlier run\n");
    const auto lines = readLines(dataFolder() + "logs/jox_sa_2.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("this run"), std::string::npos);
}

TEST(LogFiles, RotatesAtTheConfiguredSize)
{
    LogSettings settings;
    settings.rotationSize = "20000";
    writeMainConfig(settings);
    JOX::LoggerJOX::getInstance()->open("jox_rot");
    // A line takes up to about 160 bytes, so 700 lines make some 110000 bytes, or about six files
    // of 20000. That is below the ten files kept, so none is removed and the count of 701, header
    // included, can be exact.
    for (int i = 0; i < 700; ++i)
        JOX_LOG(JOX::LogLevel::Info, std::string(60, 'x') << i);

    const auto files = channelFiles("jox_rot");
    ASSERT_GE(files.size(), 3u);
    std::size_t lines = 0;
    for (const auto& file : files) {
        // The extra 200 bytes leave room for one line across the limit.
        EXPECT_LE(fs::file_size(file), 20000u + 200u) << file;
        lines += readLines(file).size();
    }
    EXPECT_EQ(lines, 701u) << "no line lost across rotations";
}

TEST(LogFiles, RotationKeepsAtMostTheConfiguredNumberOfFiles)
{
    LogSettings settings;
    settings.rotationSize = "20000";
    settings.filesNumber = "2";
    writeMainConfig(settings);
    JOX::LoggerJOX::getInstance()->open("jox_count");
    // At up to 160 bytes a line this fills more than twenty files, far past the limit of two. The
    // missing file 0 then shows that the oldest files are the ones to go.
    for (int i = 0; i < 3000; ++i)
        JOX_LOG(JOX::LogLevel::Info, std::string(60, 'y') << i);
    // Two kept files plus the one being written.
    EXPECT_LE(channelFiles("jox_count").size(), 3u);
    EXPECT_FALSE(fs::exists(dataFolder() + "logs/jox_count_0.log"));
}

TEST(LogFiles, OpeningRemovesTheOldestFilesOfItsChannelOnly)
{
    LogSettings settings;
    settings.filesNumber = "3";
    writeMainConfig(settings);
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 5; ++i) {
        const std::string name = "logs/jox_sa_" + std::to_string(i) + ".log";
        vexo::test::writeDataFile(name, "old\n");
        // Written in one go, the files would have nearly equal times. Setting them 10, 9, 8, 7 and
        // 6 hours back makes number 0 clearly the oldest, and with a limit of 3 numbers 0 and 1
        // have to go.
        fs::last_write_time(dataFolder() + name, now - std::chrono::hours(10 - i));
    }
    vexo::test::writeDataFile("logs/jox_midi_7.log", "other channel\n");
    // No digits stand where the number belongs, so it is not counted as a file of the channel and
    // is not removed.
    vexo::test::writeDataFile("logs/jox_sa_x.log", "not a channel file\n");

    JOX::LoggerJOX::getInstance()->open("jox_sa");

    EXPECT_FALSE(fs::exists(dataFolder() + "logs/jox_sa_0.log"));
    EXPECT_FALSE(fs::exists(dataFolder() + "logs/jox_sa_1.log"));
    for (const char* kept : {"jox_sa_2.log", "jox_sa_3.log", "jox_sa_4.log", "jox_midi_7.log", "jox_sa_x.log"})
        EXPECT_TRUE(fs::exists(dataFolder() + "logs/" + kept)) << kept;
    // The new file takes the number after the highest one, 4, and does not fill the gap left by
    // the removed files.
    EXPECT_TRUE(fs::exists(dataFolder() + "logs/jox_sa_5.log"));
}

TEST(LogFiles, ChannelFileNamePattern)
{
    struct Case {
        const char* file;
        bool matches;
    };
    // The channel name, an underscore, at least one digit and ".log", in exactly this case.
    // "jox_sax_3.log" only shares its beginning with the channel; taking it would let one channel
    // delete another's files.
    const Case cases[] = {{"jox_sa_12.log", true}, {"jox_sa_0.log", true},   {"jox_sa_.log", false},
                          {"jox_sa_1a.log", false}, {"jox_sa_3.txt", false}, {"jox_sa_3.LOG", false},
                          {"jox_sax_3.log", false}, {"Jox_sa_3.log", false}};
    for (const auto& c : cases)
        EXPECT_EQ(JOX::BoostLogger::isChannelLogFile(c.file, "jox_sa"), c.matches) << c.file;
}

TEST(LogFiles, RotationSizeBelowTenMeansTenMebibytes)
{
    // 10 * 1024 * 1024 = 10485760. Zero and negative sizes fall back to it too, while 20000, which
    // the rotation tests depend on, is kept as it is.
    EXPECT_EQ(JOX::BoostLogger::effectiveRotationSize(5), 10485760u);
    EXPECT_EQ(JOX::BoostLogger::effectiveRotationSize(0), 10485760u);
    EXPECT_EQ(JOX::BoostLogger::effectiveRotationSize(-3), 10485760u);
    EXPECT_EQ(JOX::BoostLogger::effectiveRotationSize(20000), 20000u);
}

TEST(LogFiles, NoSinkWithoutAReadableMainConfiguration)
{
    // The folder exists, so that the failing open is down to the missing configuration alone; the
    // write after it must simply drop its text.
    fs::create_directories(dataFolder() + "logs");
    JOX::BoostLogger backEnd(0);
    EXPECT_FALSE(backEnd.open("jox_none"));
    backEnd.write(3, "lost");
    EXPECT_TRUE(channelFiles("jox_none").empty());
}

TEST(LogChannels, ChannelsWriteTheirOwnFiles)
{
    writeMainConfig({});
    JOX::LoggerJOX::getInstance()->open("jox_sa");
    JOX_LOG(JOX::LogLevel::Info, "default line");
    JOX_LOG_CHANNEL(JOX::LogChannel::Discovery, JOX::LogLevel::Info, "discovery line");
    // A number without a channel of its own goes to the jox_unknown file, yet its logger still
    // reports the number it was asked for with.
    JOX_LOG_CHANNEL(9, JOX::LogLevel::Info, "unknown channel line");

    const std::string saText = vexo::test::readTextFile(dataFolder() + "logs/jox_sa_0.log");
    const std::string discoveryText = vexo::test::readTextFile(dataFolder() + "logs/jox_discovery_0.log");
    const std::string unknownText = vexo::test::readTextFile(dataFolder() + "logs/jox_unknown_0.log");
    EXPECT_NE(saText.find("default line"), std::string::npos);
    EXPECT_EQ(saText.find("discovery line"), std::string::npos);
    EXPECT_NE(discoveryText.find("discovery line"), std::string::npos);
    EXPECT_EQ(discoveryText.find("default line"), std::string::npos);
    EXPECT_NE(unknownText.find("unknown channel line"), std::string::npos);
    EXPECT_EQ(JOX::LoggerFactoryJOX::getInstance()->getLogger(9)->getType(), 9);
}

TEST(LogChannels, DiagnosticsChannelIsSilentAtLevelZero)
{
    writeMainConfig({});
    JOX::DefaultLogger* diagnostics = JOX::LoggerFactoryJOX::getInstance()->getLogger(JOX::LogChannel::Diagnostics);
    EXPECT_EQ(diagnostics->getLevel(), 0);
    JOX_LOG_CHANNEL(JOX::LogChannel::Diagnostics, JOX::LogLevel::Error, "not written");
    // The file may or may not exist, but if it does it must be empty, without even a header line.
    for (const auto& file : channelFiles("jox_diagnostics"))
        EXPECT_EQ(vexo::test::readTextFile(file), "");
}

TEST(LogChannels, ConcurrentRequestsShareOneLogger)
{
    writeMainConfig({});
    JOX::DefaultLogger* seen[2] = {};
    // Each thread writes its own element, and the elements are read only after both joins, so the
    // test itself needs no lock.
    std::thread a([&] { seen[0] = JOX::LoggerFactoryJOX::getInstance()->getLogger(1); });
    std::thread b([&] { seen[1] = JOX::LoggerFactoryJOX::getInstance()->getLogger(1); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(channelFiles("jox_discovery").size(), 1u) << "opened once";
}

TEST(ScopeTrace, WritesEntryAndTimedExitAlsoOnException)
{
    writeMainConfig({});
    JOX::LoggerJOX::getInstance()->open("jox_scope");
    {
        // Trace (5) is above the configured 3, so neither the entry nor the exit of this scope may
        // appear. The block ends the scope before the next one starts.
        JOX_TRACE_SCOPE("JOX::Silent::scope", JOX::LogLevel::Trace);
    }
    try {
        JOX_TRACE_SCOPE("JOX::Traced::scope", JOX::LogLevel::Info);
        // Leaving by an exception still destroys the scope object, and that writes the timed exit
        // line. With the header and the entry this makes three lines.
        throw std::runtime_error("leaving");
    } catch (const std::exception&) {
    }
    const auto lines = readLines(dataFolder() + "logs/jox_scope_0.log");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find(" JOX::Traced::scope ("), std::string::npos) << lines[1];
    EXPECT_TRUE(std::regex_search(lines[2], std::regex(R"( JOX::Traced::scope, TIME: \d+ \(\d+\)$)"))) << lines[2];
}

TEST(LogFiles, ConcurrentWritersAroundSizeRotationLoseAndSplitNothing)
{
    LogSettings settings;
    settings.rotationSize = "20000";
    // About 6000 lines of some 155 bytes fill fewer than fifty files, so with this limit no file
    // is removed and a line that is not found is a lost one.
    settings.filesNumber = "1000";
    writeMainConfig(settings);
    JOX::LoggerJOX::getInstance()->open("jox_crot");
    constexpr int writers = 4;
    constexpr int perWriter = 1500;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([w] {
            for (int i = 0; i < perWriter; ++i)
                JOX_LOG(JOX::LogLevel::Info, "writer " << w << " line " << i << ' ' << std::string(40, 'z'));
        });
    for (auto& thread : threads)
        thread.join();

    const auto files = channelFiles("jox_crot");
    ASSERT_GE(files.size(), 10u) << "the writers crossed many rotations";
    std::set<unsigned> numbers;
    // Counts how often each writer's line was found: 0 means lost, 2 or more means written twice.
    std::vector<std::vector<int>> seen(writers, std::vector<int>(perWriter, 0));
    int headers = 0;
    for (const auto& file : files) {
        // Reads the digits after the last underscore; stoul stops at the dot, so "jox_crot_12.log"
        // gives 12.
        numbers.insert(static_cast<unsigned>(std::stoul(file.substr(file.rfind('_') + 1))));
        const std::string content = vexo::test::readTextFile(file);
        EXPECT_LE(content.size(), 20000u) << file;
        EXPECT_TRUE(content.empty() || content.back() == '\n') << file << " ends inside a line";
        for (const auto& line : readLines(file)) {
            ASSERT_TRUE(std::regex_match(line, linePattern)) << file << ": " << line;
            int w = -1;
            int i = -1;
            const auto at = line.find("writer ");
            // Both numbers must be read and lie within the table before they are used as indexes.
            // A line that fails this can only add to the headers.
            if (at != std::string::npos && std::sscanf(line.c_str() + at, "writer %d line %d", &w, &i) == 2 &&
                w >= 0 && w < writers && i >= 0 && i < perWriter)
                ++seen[static_cast<std::size_t>(w)][static_cast<std::size_t>(i)];
            else
                headers += line.find("Log opened by ") != std::string::npos;
        }
    }
    EXPECT_EQ(headers, 1);
    // The numbers are distinct, so the highest plus one equals their count only if none is
    // missing: 0, 1, 2 gives 2 + 1 = 3, while 0, 2 gives 3 against 2.
    EXPECT_EQ(*numbers.rbegin() + 1, numbers.size()) << "files numbered from 0 without gaps";
    int wrong = 0;
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < perWriter; ++i)
            if (seen[static_cast<std::size_t>(w)][static_cast<std::size_t>(i)] != 1 && ++wrong <= 5)
                ADD_FAILURE() << "writer " << w << " line " << i << " found "
                              << seen[static_cast<std::size_t>(w)][static_cast<std::size_t>(i)] << " times";
    EXPECT_EQ(wrong, 0);
}

TEST(LogFiles, RotationBoundsTheFinishedFilesOfAllChannelsTogether)
{
    LogSettings settings;
    settings.rotationSize = "20000";
    settings.filesNumber = "3";
    writeMainConfig(settings);
    JOX::LoggerJOX::getInstance()->open("jox_first");
    for (int i = 0; i < 700; ++i)
        JOX_LOG(JOX::LogLevel::Info, std::string(60, 'f') << i);
    const auto firstFiles = channelFiles("jox_first");
    // Three finished files and the open one, so the limit is already used up before the second
    // channel starts.
    ASSERT_GE(firstFiles.size(), 4u);
    // Fills about seven files of its own, enough for its finished ones to push out all three of
    // the first channel.
    for (int i = 0; i < 1000; ++i)
        JOX_LOG_CHANNEL(JOX::LogChannel::Discovery, JOX::LogLevel::Info, std::string(60, 'd') << i);

    // Three finished files in all, the newest ones: the discovery channel's.
    const auto remaining = channelFiles("jox_first");
    ASSERT_EQ(remaining.size(), 1u) << "only the file still being written";
    // The surviving file must hold the last line, 699; the space after the number is the one
    // before the thread mark.
    EXPECT_NE(vexo::test::readTextFile(remaining[0]).find(std::string(60, 'f') + "699 "), std::string::npos);
    EXPECT_EQ(channelFiles("jox_discovery").size(), 4u) << "three finished and the open one";
}

TEST(LogFiles, BackEndAddsALineEndOnlyWhenMissing)
{
    writeMainConfig({});
    JOX::BoostLogger backEnd(0);
    // The back end is used directly, without a logger around it, so there is no header and the
    // file holds just the records.
    ASSERT_TRUE(backEnd.open("jox_raw"));
    const std::string longRecord(3000, 'r');
    backEnd.write(3, "first");
    backEnd.write(3, "second\n");
    // An empty record still gets its line end, which is the blank line in the expected text;
    // "second" already has one and gets no other.
    backEnd.write(3, "");
    backEnd.write(3, longRecord);
    EXPECT_EQ(vexo::test::readTextFile(dataFolder() + "logs/jox_raw_0.log"),
              "first\nsecond\n\n" + longRecord + "\n");
}

TEST(Logger, TextsAroundTheBufferSizesAreWrittenWhole)
{
    writeMainConfig({});
    JOX::LoggerJOX::getInstance()->open("jox_sizes");
    // An empty text, lengths on both sides of 256, 416 and 512, and one far beyond them.
    const std::size_t sizes[] = {0, 1, 255, 256, 257, 400, 415, 416, 417, 511, 512, 513, 5000};
    for (const std::size_t size : sizes)
        JOX_LOG(JOX::LogLevel::Info, std::string(size, 'q'));

    const auto lines = readLines(dataFolder() + "logs/jox_sizes_0.log");
    ASSERT_EQ(lines.size(), 1u + std::size(sizes));
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const std::string& line = lines[i + 1];
        EXPECT_TRUE(std::regex_match(line, linePattern)) << line;
        // No other part of the line contains a q, neither the level nor this file's name, so the
        // count is the length of the text that arrived.
        EXPECT_EQ(static_cast<std::size_t>(std::count(line.begin(), line.end(), 'q')), sizes[i]) << line;
        // Requires the text in one piece between its spaces; for length 0 this comes down to two
        // spaces before the parenthesis.
        EXPECT_NE(line.find(" " + std::string(sizes[i], 'q') + " ("), std::string::npos) << line;
    }
}

struct SelfLogging {
    int value;
};

// Logs a complete line of its own while the caller's line on the same thread is still being put
// together, so the two must not share a text buffer in use.
std::ostream& operator<<(std::ostream& out, const SelfLogging& v)
{
    JOX_LOG(JOX::LogLevel::Info, "inner " << v.value << " line");
    return out << "value " << v.value;
}

TEST(Logger, AValueThatLogsWhileStreamedKeepsBothLinesWhole)
{
    writeMainConfig({});
    JOX::LoggerJOX::getInstance()->open("jox_nested");
    JOX_LOG(JOX::LogLevel::Info, "outer before " << SelfLogging{7} << " after");
    JOX_LOG(JOX::LogLevel::Info, "next call");

    const auto lines = readLines(dataFolder() + "logs/jox_nested_0.log");
    // The header, then the inner line ahead of the outer one, since the outer is written only once
    // all its values are streamed. The last call shows that nothing of either text is left behind.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(std::regex_search(lines[1], std::regex(R"( inner 7 line \(\d+\)$)"))) << lines[1];
    EXPECT_TRUE(std::regex_search(lines[2], std::regex(R"( outer before value 7 after \(\d+\)$)"))) << lines[2];
    EXPECT_TRUE(std::regex_search(lines[3], std::regex(R"( next call \(\d+\)$)"))) << lines[3];
}

TEST(Logger, FormatSettingsEndWithTheirCall)
{
    writeMainConfig({});
    JOX::LoggerJOX::getInstance()->open("jox_format");
    JOX_LOG(JOX::LogLevel::Info, "set " << std::hex << std::showbase << std::uppercase << 255 << ' ' << std::fixed
                                        << std::setprecision(2) << 1.5 << ' ' << std::setfill('*') << std::setw(5)
                                        << 7 << ' ' << std::boolalpha << true);
    JOX_LOG(JOX::LogLevel::Info, "plain " << 255 << ' ' << 1.23456789 << ' ' << std::setw(4) << 7 << ' ' << true);

    const auto lines = readLines(dataFolder() + "logs/jox_format_0.log");
    ASSERT_EQ(lines.size(), 3u);
    // Hex, base and upper case still apply to the 7, which becomes 0X7 and is filled with two
    // stars to width 5.
    EXPECT_NE(lines[1].find(" set 0XFF 1.50 **0X7 true ("), std::string::npos) << lines[1];
    // Back to the defaults: decimal, six significant digits (1.23456789 becomes 1.23457), blanks
    // as fill, and 1 for true.
    EXPECT_NE(lines[2].find(" plain 255 1.23457    7 1 ("), std::string::npos) << lines[2];
}

} // namespace

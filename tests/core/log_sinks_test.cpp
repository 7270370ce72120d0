// Closing every log file of the process and opening them again, also while
// other threads keep logging. Each case runs in its own process with a fresh
// data folder (as CTest runs them).
#include <core/logger/boost_logger.h>
#include <core/logger/log.h>
#include <core/logger/log_sinks.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using vexo::test::dataFolder;
using vexo::test::LogCapture;

namespace {

void writeMainConfig(const std::string& filesNumber = "10")
{
    vexo::test::writeDataFile("config/joxconfig.xml", "<jox-config><logs><level>3</level><files_number>" +
                                                          filesNumber + "</files_number></logs></jox-config>");
    fs::create_directories(dataFolder() + "logs");
}

std::vector<std::string> channelFiles(const std::string& name)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dataFolder() + "logs"))
        if (JOX::BoostLogger::isChannelLogFile(entry.path().filename().string(), name))
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string logText(const std::string& fileName)
{
    return vexo::test::readTextFile(dataFolder() + "logs/" + fileName);
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

JOX::DefaultLogger* channel(int type)
{
    return JOX::LoggerFactoryJOX::getInstance()->getLogger(type);
}

TEST(LogSinks, RemovalClosesEveryFileDropsLinesAndOpenStartsAgain)
{
    writeMainConfig();
    JOX::LoggerJOX* logger = JOX::LoggerJOX::getInstance();
    logger->open("jox_sinks");
    JOX_LOG(JOX::LogLevel::Info, "before removal");
    JOX_LOG_CHANNEL(JOX::LogChannel::Discovery, JOX::LogLevel::Info, "channel before removal");
    EXPECT_EQ(LogCapture::openLogFiles(), (std::vector<std::string>{"jox_discovery_0.log", "jox_sinks_0.log"}));

    JOX::removeAllLogSinks();
    EXPECT_EQ(LogCapture::openLogFiles(), std::vector<std::string>{});
    EXPECT_FALSE(logger->isEnabled(JOX::LogLevel::Error));
    EXPECT_FALSE(logger->isOpened());
    EXPECT_FALSE(channel(JOX::LogChannel::Discovery)->isEnabled(JOX::LogLevel::Error));

    // Dropped, through the macros and by a direct call that skips the check.
    JOX_LOG(JOX::LogLevel::Error, "after removal");
    const int line = __LINE__;
    logger->log(JOX::LogLevel::Error, line, __FILE__, "direct after removal");
    JOX_LOG_CHANNEL(JOX::LogChannel::Discovery, JOX::LogLevel::Error, "channel after removal");
    // A channel first asked for now is made closed.
    JOX_LOG_CHANNEL(JOX::LogChannel::Midi, JOX::LogLevel::Error, "new channel after removal");
    JOX::removeAllLogSinks(); // a second removal changes nothing
    EXPECT_EQ(LogCapture::openLogFiles(), std::vector<std::string>{});
    EXPECT_EQ(channelFiles("jox_midi"), std::vector<std::string>{});
    EXPECT_EQ(channelFiles("jox_sinks"), std::vector<std::string>{"jox_sinks_0.log"});
    EXPECT_FALSE(contains(logText("jox_sinks_0.log"), "after removal"));
    EXPECT_FALSE(contains(logText("jox_discovery_0.log"), "after removal"));

    // Opening the default logger again brings every channel back, each in a
    // new file, under the configured level again.
    logger->open("jox_sinks");
    JOX_LOG(JOX::LogLevel::Info, "reopened");
    JOX_LOG(JOX::LogLevel::Debug, "below the configured level");
    JOX_LOG_CHANNEL(JOX::LogChannel::Discovery, JOX::LogLevel::Info, "channel reopened");
    JOX_LOG_CHANNEL(JOX::LogChannel::Midi, JOX::LogLevel::Info, "new channel reopened");
    EXPECT_EQ(LogCapture::openLogFiles(), (std::vector<std::string>{"jox_discovery_1.log", "jox_midi_0.log",
                                                                    "jox_sinks_1.log"}));
    const std::string reopened = logText("jox_sinks_1.log");
    EXPECT_TRUE(contains(reopened, "Log opened by "));
    EXPECT_TRUE(contains(reopened, "reopened"));
    EXPECT_FALSE(contains(reopened, "below the configured level"));
    EXPECT_FALSE(contains(reopened, "after removal"));
    EXPECT_TRUE(contains(logText("jox_discovery_1.log"), "channel reopened"));
    EXPECT_TRUE(contains(logText("jox_midi_0.log"), "new channel reopened"));
    EXPECT_FALSE(contains(logText("jox_sinks_0.log"), "reopened"));
}

TEST(LogSinks, RemovalBeforeAnyOpenLeavesTheFirstOpenWorking)
{
    writeMainConfig();
    JOX::removeAllLogSinks();
    JOX::LoggerJOX::getInstance()->open("jox_late");
    JOX_LOG(JOX::LogLevel::Info, "first line");
    EXPECT_EQ(LogCapture::openLogFiles(), std::vector<std::string>{"jox_late_0.log"});
    EXPECT_TRUE(contains(logText("jox_late_0.log"), "first line"));
}

// Writers log without pause while one thread removes the sinks and opens the
// log again. After each removal no file of the log may be open, even with the
// writers still running, and a descriptor the removal freed (taken at once by
// a file of our own) must receive nothing. In the end every written line is
// whole. Meant to run under ThreadSanitizer as well.
TEST(LogSinks, RemovalAndReopeningWhileThreadsLog)
{
    constexpr int cycles = 25;
    writeMainConfig(std::to_string(cycles + 5));
    JOX::LoggerJOX* logger = JOX::LoggerJOX::getInstance();
    logger->open("jox_race");

    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            for (long i = 0; !stop.load(std::memory_order_relaxed); ++i) {
                JOX_LOG(JOX::LogLevel::Info, "writer " << w << " line " << i);
                JOX_LOG_CHANNEL(JOX::LogChannel::Discovery, JOX::LogLevel::Info, "writer " << w << " line " << i);
                calls.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }

    const std::string decoyPath = dataFolder() + "decoy";
    std::vector<std::string> stillOpen;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // Let the writers get going in the open file first.
        const long before = calls.load();
        while (calls.load() < before + 20)
            std::this_thread::yield();
        JOX::removeAllLogSinks();
        const int decoy = ::open(decoyPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(decoy, 0);
        for (const std::string& name : LogCapture::openLogFiles())
            stillOpen.push_back(name);
        const long removed = calls.load();
        while (calls.load() < removed + 20)
            std::this_thread::yield();
        ::close(decoy);
        EXPECT_EQ(vexo::test::readTextFile(decoyPath), "") << "a line went to a descriptor closed in cycle " << cycle;
        logger->open("jox_race");
    }
    stop = true;
    for (auto& writer : writers)
        writer.join();

    EXPECT_EQ(stillOpen, std::vector<std::string>{});
    const std::regex wholeLine(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.000\d{3} [A-Z_]+ +\S+:-?\d+ +.* \(\d+\)$)");
    for (const char* name : {"jox_race", "jox_discovery"}) {
        const auto files = channelFiles(name);
        EXPECT_EQ(files.size(), std::size_t(cycles + 1)) << name << ": one file per opening";
        for (const std::string& file : files) {
            std::ifstream in(dataFolder() + "logs/" + file);
            for (std::string line; std::getline(in, line);)
                ASSERT_TRUE(std::regex_match(line, wholeLine)) << file << ": " << line;
        }
    }
}

} // namespace

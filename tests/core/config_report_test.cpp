// A configuration file that cannot be used is left as it is, and the log says
// which file and what was wrong with it, once.
#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/xml_limits.h>

#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using vexo::test::LogCapture;

struct FaultCase {
    const char* name;
    std::string content;
    const char* what; ///< part of the report that says what was wrong
};

std::string nestedTooDeep()
{
    std::string text = "<jox-config>";
    for (int i = 0; i < 300; ++i)
        text += "<a>";
    for (int i = 0; i < 300; ++i)
        text += "</a>";
    return text + "</jox-config>";
}

/// A well-formed file of `bytes` bytes whose level is 5 (padded with a
/// comment).
std::string wellFormedOfSize(std::size_t bytes)
{
    const std::string head = "<jox-config><logs><level>5</level></logs><!--";
    const std::string tail = "--></jox-config>";
    return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
}

class DamagedUserFile : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DamagedUserFile, IsReportedOnceWithItsNameAndLeftAsItIs)
{
    const FaultCase& c = GetParam();
    const std::string path = vexo::test::dataFolder() + "config/joxconfig_user.xml";
    vexo::test::writeDataFile("config/joxconfig_user.xml", c.content);
    // The configuration is read before the log opens, as at every start.
    LogCapture log;
    JOX::ConfigReader* config = JOX::ConfigReader::getInstance();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(config->getInt(JOX::ConfigKeys::LogsLevel, true, JOX::ConfigSource::User), 3);
    config->reportFileProblems();
    config->reportFileProblems();

    const auto lines = log.defaultLines();
    EXPECT_EQ(LogCapture::count(lines, path), 1u);
    EXPECT_EQ(LogCapture::count(lines, 1, c.what), 1u) << "an ERROR line says what was wrong";
    EXPECT_EQ(vexo::test::readTextFile(path), c.content);
    // What the log says is what the program can show.
    const std::string problem = config->fileProblem(JOX::ConfigSource::User);
    EXPECT_NE(problem.find(path), std::string::npos) << problem;
    EXPECT_NE(problem.find(c.what), std::string::npos) << problem;
    EXPECT_EQ(config->fileProblem(JOX::ConfigSource::Main), "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedUserFile,
    ::testing::Values(FaultCase{"Damaged", "not xml at all", "expected < at byte 0"},
                      FaultCase{"Truncated", "<jox-config><logs><level>5</le", "expected > at byte 30"},
                      FaultCase{"WrongRoot", "<settings><logs><level>5</level></logs></settings>",
                                "root element <settings>, not <jox-config>"},
                      FaultCase{"NoRootElement", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n", "no root element"},
                      FaultCase{"NestedTooDeep", nestedTooDeep(), "nested deeper than 256 levels"},
                      FaultCase{"WellFormedButLargerThan4MiB", wellFormedOfSize(JOX::xmlMaxFileBytes + 1),
                                "larger than 4 MiB"},
                      FaultCase{"GarbageLargerThan4MiB", std::string(JOX::xmlMaxFileBytes + 4096, '\x01'),
                                "larger than 4 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

// Once the file is mended, a later fault is new and reported again.
TEST(ConfigReport, AMendedFileThatBreaksAgainIsReportedAgain)
{
    vexo::test::writeDataFile("config/joxconfig_user.xml", "<jox-config><x>1</x></jox-config>");
    LogCapture log;
    JOX::ConfigReader* config = JOX::ConfigReader::getInstance();
    const std::string path = vexo::test::dataFolder() + "config/joxconfig_user.xml";
    for (const char* content : {"broken", "<jox-config/>", "broken"}) {
        vexo::test::writeDataFile("config/joxconfig_user.xml", content);
        config->getValue(JOX::ConfigKeys::LogsLevel, true, JOX::ConfigSource::User);
        config->getValue(JOX::ConfigKeys::LogsLevel, true, JOX::ConfigSource::User);
    }
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, path), 2u);
}

// The size limit holds the file's size, not its parse: a file of exactly
// 4 MiB is read.
TEST(ConfigReport, AFileOfExactlyTheLimitIsRead)
{
    vexo::test::writeDataFile("config/joxconfig_user.xml", wellFormedOfSize(JOX::xmlMaxFileBytes));
    LogCapture log;
    JOX::ConfigReader* config = JOX::ConfigReader::getInstance();
    EXPECT_EQ(config->getInt(JOX::ConfigKeys::LogsLevel, true, JOX::ConfigSource::User), 5);
    EXPECT_EQ(LogCapture::count(log.defaultLines(), 1, "larger than"), 0u);
}

} // namespace

// The boot log below the data folder.
#include <core/file/boot_log.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

TEST(BootLog, LinesAreAppendedWithTheirTimeAndTheFileIsCreatedOnce)
{
    EXPECT_EQ(std::string(JOX::bootLogPath()), vexo::test::dataFolder() + "logs/jox_sa_boot.log");
    JOX::appendBootLog("[BOOT] first");
    JOX::appendBootLog("[BOOT] second");
    // A step's block of lines follows, each line stamped; an empty block
    // writes nothing.
    const std::vector<std::string> block = {"[FONT] Loading: a", "[FONT] OK: a"};
    JOX::appendBootLogLines(block);
    JOX::appendBootLogLines({});
    const std::string text = vexo::test::readTextFile(JOX::bootLogPath());
    const std::string stamp = R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] )";
    const std::regex lines(stamp + R"(\[BOOT\] first\n)" + stamp + R"(\[BOOT\] second\n)" + stamp +
                           R"(\[FONT\] Loading: a\n)" + stamp + R"(\[FONT\] OK: a\n)");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;
}

} // namespace

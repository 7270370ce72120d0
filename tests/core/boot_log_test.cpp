// The boot log below the data folder.
#include <core/file/boot_log.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(BootLog, LinesAreAppendedWithTheirTimeAndTheFileIsCreatedOnce)
{
    EXPECT_EQ(std::string(JOX::bootLogPath()), vexo::test::dataFolder() + "logs/jox_sa_boot.log");
    JOX::appendBootLog("[BOOT] first");
    JOX::appendBootLog("[BOOT] second");
    const std::string text = vexo::test::readTextFile(JOX::bootLogPath());
    const std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[BOOT\] first\n\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[BOOT\] second\n)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

} // namespace

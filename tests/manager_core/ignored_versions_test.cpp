// The ignored-versions list in the test's data folder.
#include <manager_core/ignored_versions.h>

#include <core/file/file_functions.h>
#include <core/file/path_manager.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using JOX::IgnoredVersions;

// Runs the ignored-versions list against a real file in the test's data folder and checks both its
// answers and the exact text it writes. The fixture creates the config folder before each test but
// not the list itself, so a test starts without a file unless it writes one. The path here must
// stay the same as the relative one given to writeDataFile.
std::string listFile()
{
    return vexo::test::dataFolder() + "config/vexo_ignored_versions.config";
}

class IgnoredVersionsTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(vexo::test::dataFolder() + "config"); }
};

TEST_F(IgnoredVersionsTest, FirstAddCreatesTheFileAndAVersionIsListedOnce)
{
    EXPECT_FALSE(IgnoredVersions::isIgnored("19.1.6000"));
    IgnoredVersions::addIgnored("19.1.6000");
    IgnoredVersions::addIgnored("19.1.6000");
    IgnoredVersions::addIgnored("20.0.0");
    EXPECT_EQ(vexo::test::readTextFile(listFile()), "19.1.6000\n20.0.0\n");
    EXPECT_TRUE(IgnoredVersions::isIgnored("19.1.6000"));
    // 19.1.600 is the start of the listed 19.1.6000, so a prefix or substring search would wrongly
    // find it.
    EXPECT_FALSE(IgnoredVersions::isIgnored("19.1.600"));
}

TEST_F(IgnoredVersionsTest, LinesMatchExactlyAndCrLfFilesAreRead)
{
    // The blank after 1.0.0 belongs to the entry, while the CR before the line feed does not.
    vexo::test::writeDataFile("config/vexo_ignored_versions.config", "1.0.0 \r\n\r\n2.0.0\r\n");
    EXPECT_FALSE(IgnoredVersions::isIgnored("1.0.0"));
    EXPECT_TRUE(IgnoredVersions::isIgnored("1.0.0 "));
    EXPECT_TRUE(IgnoredVersions::isIgnored("2.0.0"));
}

TEST_F(IgnoredVersionsTest, EmptyVersionIsNeverWrittenNorIgnored)
{
    IgnoredVersions::addIgnored("");
    EXPECT_FALSE(std::filesystem::exists(listFile()));
    EXPECT_FALSE(IgnoredVersions::isIgnored(""));
}

TEST_F(IgnoredVersionsTest, UnwritableListIsLeftAlone)
{
    // A folder in the file's place cannot be opened for writing, even as root.
    std::filesystem::create_directories(listFile());
    IgnoredVersions::addIgnored("3.0.0");
    EXPECT_FALSE(IgnoredVersions::isIgnored("3.0.0"));
}

} // namespace

// The first start of a program on a machine without an installer. (The
// main program's own start-up is tested with the manager shell.)
#include <core/data_folder.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(FirstStart, PreparesTheTreeAndKeepsExistingFiles)
{
    vexo::test::TempFolder folder;
    std::string error;
    ASSERT_TRUE(JOX::prepareDataFolder(folder.path(), error)) << error;
    for (const char* sub : {"config", "logs", "deploy/config", "hw", "queues", "presets", "tmp"})
        EXPECT_TRUE(fs::is_directory(folder.path() + sub)) << sub;
    EXPECT_EQ(vexo::test::readTextFile(folder.path() + "config/joxconfig.xml"), JOX::defaultMainConfiguration());

    std::ofstream(folder.path() + "config/joxconfig.xml") << "<jox-config><mine/></jox-config>";
    ASSERT_TRUE(JOX::prepareDataFolder(folder.path(), error));
    EXPECT_EQ(vexo::test::readTextFile(folder.path() + "config/joxconfig.xml"), "<jox-config><mine/></jox-config>");
}

TEST(FirstStart, FolderThatCannotBeCreatedIsReported)
{
    vexo::test::TempFolder folder;
    std::ofstream(folder.path() + "blocker") << "a file where the data folder should be";
    std::string error;
    EXPECT_FALSE(JOX::prepareDataFolder(folder.path() + "blocker", error));
    EXPECT_NE(error.find("cannot create"), std::string::npos);
}

} // namespace

// Copy, removal and line-reading functions over the file system.
#include <core/file/file_functions.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace JOX;
namespace fs = std::filesystem;

TEST(FileFunctions, RemovalOfFoldersOnly)
{
    vexo::test::TempFolder t;
    fs::create_directories(t.path() + "full/sub");
    std::ofstream(t.path() + "full/sub/f.txt") << "x";
    std::ofstream(t.path() + "file.txt") << "x";
    std::string error = "untouched";
    EXPECT_FALSE(removeEmptyDirectory(t.path() + "full", error));
    EXPECT_NE(error, "untouched");
    error = "untouched";
    EXPECT_FALSE(removeDirectory(t.path() + "file.txt", error));
    EXPECT_FALSE(removeEmptyDirectory(t.path() + "missing", error));
    EXPECT_EQ(error, "untouched");
    EXPECT_TRUE(removeDirectory(t.path() + "full", error));
    EXPECT_FALSE(fs::exists(t.path() + "full"));
    EXPECT_TRUE(createDirectory(t.path() + "file.txt"));
    EXPECT_FALSE(createDirectory(t.path() + "no/parent"));
    EXPECT_TRUE(createDirectory(t.path() + "new"));
    EXPECT_TRUE(removeEmptyDirectory(t.path() + "new", error));
}

TEST(FileFunctions, CopiesInFolderAndFileMode)
{
    vexo::test::TempFolder t;
    fs::create_directories(t.path() + "src/inner");
    std::ofstream(t.path() + "src/a.txt") << "a";
    std::ofstream(t.path() + "src/inner/b.txt") << "b";
    std::string error;
    ASSERT_TRUE(copyPath(t.path() + "src", t.path() + "dst", error)) << error;
    EXPECT_EQ(vexo::test::readTextFile(t.path() + "dst/inner/b.txt"), "b");
    std::ofstream(t.path() + "src/a.txt") << "changed";
    EXPECT_TRUE(copyPath(t.path() + "src", t.path() + "dst", error));
    EXPECT_EQ(vexo::test::readTextFile(t.path() + "dst/a.txt"), "changed");
    EXPECT_FALSE(copyPathToFile(t.path() + "src/a.txt", t.path() + "dst/a.txt", error));
    EXPECT_TRUE(copyPathToFile(t.path() + "src/a.txt", t.path() + "copy.txt", error));
    EXPECT_FALSE(copyPath(t.path() + "nothing", t.path() + "dst", error));
    EXPECT_EQ(error, "Source doesn't exist: " + t.path() + "nothing");
    EXPECT_FALSE(copyPathToFile(t.path() + "src", t.path() + "x", error));
    EXPECT_EQ(error.rfind("Destination is marked as file, but for whatever reason it is not regular file: ", 0), 0u);
    EXPECT_EQ(getFileName("a/b/plugin_x64.vst3", true), "plugin_x64.vst3");
    EXPECT_EQ(getFileName("a/b/plugin_x64.vst3", false), "plugin_x64");
}

TEST(FileFunctions, NonEmptyLinesKeepSpaces)
{
    vexo::test::TempFolder t;
    std::ofstream(t.path() + "lines.txt") << "x\n\n \r\ny\r\n";
    EXPECT_EQ(readNonEmptyLines(t.path() + "lines.txt"), (std::vector<std::string>{"x", " ", "y"}));
    EXPECT_TRUE(readNonEmptyLines(t.path() + "missing.txt").empty());
}

} // namespace

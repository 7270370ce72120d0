// Copy, removal and line-reading functions over the file system.
#include <core/file/file_functions.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using namespace JOX;
namespace fs = std::filesystem;

// A path of the wrong kind is refused without an error text, and a failed removal of a real folder
// does set one.
TEST(FileFunctions, RemovalOfFoldersOnly)
{
    vexo::test::TempFolder t;
    fs::create_directories(t.path() + "full/sub");
    std::ofstream(t.path() + "full/sub/f.txt") << "x";
    std::ofstream(t.path() + "file.txt") << "x";
    // The marker text tells a call that wrote to error from one that left it alone. It is set
    // again further down because the first refusal overwrites it.
    std::string error = "untouched";
    EXPECT_FALSE(removeEmptyDirectory(t.path() + "full", error));
    EXPECT_NE(error, "untouched");
    error = "untouched";
    EXPECT_FALSE(removeDirectory(t.path() + "file.txt", error));
    EXPECT_FALSE(removeEmptyDirectory(t.path() + "missing", error));
    // One check covers the two calls before it: neither the regular file nor the missing path
    // touched the text.
    EXPECT_EQ(error, "untouched");
    EXPECT_TRUE(removeDirectory(t.path() + "full", error));
    EXPECT_FALSE(fs::exists(t.path() + "full"));
    // True means only that the path is taken, here by a regular file, so a caller can't read it as
    // proof of a folder.
    EXPECT_TRUE(createDirectory(t.path() + "file.txt"));
    // Only the last level of a path is created, so a missing parent makes the call fail.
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
    // The contents of src land directly in dst, so src/inner/b.txt becomes dst/inner/b.txt and not
    // dst/src/inner/b.txt.
    ASSERT_TRUE(copyPath(t.path() + "src", t.path() + "dst", error)) << error;
    EXPECT_EQ(vexo::test::readTextFile(t.path() + "dst/inner/b.txt"), "b");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the copy reads it.
    std::ofstream(t.path() + "src/a.txt") << "changed";
    EXPECT_TRUE(copyPath(t.path() + "src", t.path() + "dst", error));
    EXPECT_EQ(vexo::test::readTextFile(t.path() + "dst/a.txt"), "changed");
    // Unlike copyPath, which has just overwritten this same file, copyPathToFile refuses a
    // destination that exists.
    EXPECT_FALSE(copyPathToFile(t.path() + "src/a.txt", t.path() + "dst/a.txt", error));
    EXPECT_TRUE(copyPathToFile(t.path() + "src/a.txt", t.path() + "copy.txt", error));
    EXPECT_FALSE(copyPath(t.path() + "nothing", t.path() + "dst", error));
    EXPECT_EQ(error, "Source doesn't exist: " + t.path() + "nothing");
    EXPECT_FALSE(copyPathToFile(t.path() + "src", t.path() + "x", error));
    // Searching from position 0 and expecting 0 is a prefix test, so whatever follows the colon is
    // left open.
    EXPECT_EQ(error.rfind("Destination is marked as file, but for whatever reason it is not regular file: ", 0), 0u);
    EXPECT_EQ(getFileName("a/b/plugin_x64.vst3", true), "plugin_x64.vst3");
    EXPECT_EQ(getFileName("a/b/plugin_x64.vst3", false), "plugin_x64");
}

// A link inside the copied tree is copied as the link it is, never what it
// leads to, and neither a named pipe nor anything else that is no file or
// folder is copied (nor does it stop the copy).
TEST(FileFunctions, FolderCopiesKeepLinksAsLinksAndLeaveOutWhatIsNoFile)
{
    // The outside folder lies beside src and can be reached from it through links alone, so a copy
    // that followed one would bring secret.txt or more.txt into dst.
    vexo::test::TempFolder t;
    fs::create_directories(t.path() + "outside/deep");
    std::ofstream(t.path() + "outside/secret.txt") << "secret";
    std::ofstream(t.path() + "outside/deep/more.txt") << "more";
    fs::create_directories(t.path() + "src/inner");
    std::ofstream(t.path() + "src/inner/own.txt") << "own";
    fs::create_symlink(t.path() + "outside/secret.txt", t.path() + "src/file_link");
    fs::create_symlink(t.path() + "outside", t.path() + "src/inner/folder_link");
    // This target is resolved against the folder of the link, so the copy has to keep the text
    // "own.txt" as it stands.
    fs::create_symlink("own.txt", t.path() + "src/inner/relative_link");
    fs::create_symlink(t.path() + "nowhere", t.path() + "src/dangling_link");
    // Opening a pipe for reading blocks until a writer comes, so a copy that treated it as a file
    // would hang here.
    ASSERT_EQ(::mkfifo((t.path() + "src/pipe").c_str(), 0600), 0);
    std::string error;
    ASSERT_TRUE(copyPath(t.path() + "src", t.path() + "dst", error)) << error;
    EXPECT_EQ(vexo::test::readTextFile(t.path() + "dst/inner/own.txt"), "own");
    struct Link {
        const char* path;
        std::string target;
    };
    for (const Link& link : {Link{"file_link", t.path() + "outside/secret.txt"},
                             Link{"inner/folder_link", t.path() + "outside"}, Link{"inner/relative_link", "own.txt"},
                             Link{"dangling_link", t.path() + "nowhere"}}) {
        SCOPED_TRACE(link.path);
        const std::string copied = t.path() + "dst/" + link.path;
        // This looks at the link itself and so holds for the dangling one too. It has to stop the
        // test on failure, since read_symlink throws for anything that is no link.
        ASSERT_TRUE(fs::is_symlink(copied));
        EXPECT_EQ(fs::read_symlink(copied).string(), link.target);
    }
    // The status is taken without following links, so even a dangling link under this name would
    // count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.path() + "dst/pipe")));
    // Copying again over the copy replaces the links as it replaces files.
    EXPECT_TRUE(copyPath(t.path() + "src", t.path() + "dst", error)) << error;
    EXPECT_TRUE(fs::is_symlink(t.path() + "dst/inner/folder_link"));
    std::size_t below = 0;
    // The iterator does not descend into linked folders by default, so folder_link counts as one
    // entry and the files behind it are not counted.
    for (auto it = fs::recursive_directory_iterator(t.path() + "dst"); it != fs::recursive_directory_iterator(); ++it)
        ++below;
    EXPECT_EQ(below, 6u) << "inner, own.txt and the four links";
}

TEST(FileFunctions, NonEmptyLinesKeepSpaces)
{
    vexo::test::TempFolder t;
    std::ofstream(t.path() + "lines.txt") << "x\n\n \r\ny\r\n";
    // The lines are "x", "", " \r" and "y\r". The carriage return goes and the empty line is
    // dropped, but the line with one space stays.
    EXPECT_EQ(readNonEmptyLines(t.path() + "lines.txt"), (std::vector<std::string>{"x", " ", "y"}));
    EXPECT_TRUE(readNonEmptyLines(t.path() + "missing.txt").empty());
}

} // namespace

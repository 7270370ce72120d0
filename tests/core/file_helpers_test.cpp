#include <core/file/file_helpers.h>

#include <os/shared_library.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Pieces = std::vector<std::string>;

TEST(SplitString, SplitsLikeLineReads)
{
    EXPECT_EQ(JOX::splitString("", ','), Pieces{});
    EXPECT_EQ(JOX::splitString("a,,b", ','), (Pieces{"a", "", "b"}));
    EXPECT_EQ(JOX::splitString("a/b/", '/'), (Pieces{"a", "b"}));
    EXPECT_EQ(JOX::splitString(",a", ','), (Pieces{"", "a"}));
}

TEST(SplitByString, KeepsEmptyPiecesBeforeSeparatorsOnly)
{
    EXPECT_EQ(JOX::splitByString("a|,|b", "|,|"), (Pieces{"a", "b"}));
    EXPECT_EQ(JOX::splitByString("a|,|", "|,|"), (Pieces{"a"}));
    EXPECT_EQ(JOX::splitByString("|,|a", "|,|"), (Pieces{"", "a"}));
    EXPECT_EQ(JOX::splitByString("", "|,|"), Pieces{});
    EXPECT_EQ(JOX::splitByString("a|,||,|b", "|,|"), (Pieces{"a", "", "b"}));
}

TEST(FileHelpers, RemoveFileRemovesRegularFilesOnly)
{
    vexo::test::TempFolder folder;
    const std::string file = folder.path() + "f.txt";
    { std::ofstream(file) << "x"; }
    fs::create_directory(folder.path() + "sub");
    EXPECT_FALSE(JOX::removeFile(folder.path() + "sub"));
    EXPECT_TRUE(fs::exists(folder.path() + "sub"));
    EXPECT_FALSE(JOX::removeFile(folder.path() + "missing"));
    EXPECT_TRUE(JOX::removeFile(file));
    EXPECT_FALSE(fs::exists(file));
}

TEST(FileHelpers, MakeFileWritableAddsWritePermission)
{
    vexo::test::TempFolder folder;
    const std::string file = folder.path() + "ro.txt";
    { std::ofstream(file) << "x"; }
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_TRUE(JOX::makeFileWritable(file));
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_FALSE(JOX::makeFileWritable(folder.path() + "missing"));
}

TEST(FileHelpers, ModulePathIsThisProgram)
{
    EXPECT_EQ(JOX::getModuleFilePath(), fs::read_symlink("/proc/self/exe").string());
}

TEST(FileHelpers, ModulePathInsideAPluginIsThePlugin)
{
    auto plugin = vexo::os::SharedLibrary::open(VEXO_CORE_MODULE_PROBE);
    ASSERT_TRUE(plugin.loaded()) << plugin.error();
    auto* probeCoreModulePath = plugin.function<const char*()>("probeCoreModulePath");
    ASSERT_NE(probeCoreModulePath, nullptr) << plugin.error();
    const fs::path reported = probeCoreModulePath();
    EXPECT_TRUE(fs::equivalent(reported, VEXO_CORE_MODULE_PROBE)) << reported;
    EXPECT_EQ(JOX::getModuleFilePath(), fs::read_symlink("/proc/self/exe").string());
}

TEST(AtomicWrite, ReplacesTheFileWithoutTruncatingWhatAReaderHolds)
{
    vexo::test::TempFolder folder;
    const std::string path = folder.path() + "shared.xml";
    ASSERT_TRUE(JOX::writeFileAtomically(path, "old content\n"));

    // A reader that has the old file open keeps reading the whole old content.
    const int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(JOX::writeFileAtomically(path, "new\n"));
    char buffer[64] = {};
    const ssize_t got = ::read(reader, buffer, sizeof buffer - 1);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "old content\n");
    EXPECT_EQ(vexo::test::readTextFile(path), "new\n");

    // No temporary file is left behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(AtomicWrite, FailureKeepsTheOldFile)
{
    vexo::test::TempFolder folder;
    const std::string path = folder.path() + "keep.txt";
    ASSERT_TRUE(JOX::writeFileAtomically(path, "kept"));
    EXPECT_FALSE(JOX::writeFileAtomically(folder.path() + "no/such/folder/file", "x"));
    // A target that is a folder cannot be replaced by a file.
    fs::create_directory(folder.path() + "dir");
    EXPECT_FALSE(JOX::writeFileAtomically(folder.path() + "dir", "x"));
    EXPECT_TRUE(fs::is_directory(folder.path() + "dir"));
    EXPECT_EQ(vexo::test::readTextFile(path), "kept");
}

} // namespace

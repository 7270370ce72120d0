/*
 * Checks string splitting, file removal and permissions, the path of the running module, and above
 * all saves that replace a file as a whole. Tests that touch files work in a temporary folder of
 * their own, while the umask is shared by the whole process and is therefore changed only through
 * a scope guard. The save tests go from the plain replacement, through modes and failures, to
 * temporary files left by dead writers. Those are recognised by the process id in their name and
 * by their age, so the tests plant names and set file times back instead of waiting.
 */
#include <core/file/file_helpers.h>

#include <os/child_process.h>
#include <os/shared_library.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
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
    // A separator at the end adds no empty piece, just as std::getline yields no line after the
    // last newline, while one at the start does.
    EXPECT_EQ(JOX::splitString("a/b/", '/'), (Pieces{"a", "b"}));
    EXPECT_EQ(JOX::splitString(",a", ','), (Pieces{"", "a"}));
}

TEST(SplitByString, KeepsEmptyPiecesBeforeSeparatorsOnly)
{
    EXPECT_EQ(JOX::splitByString("a|,|b", "|,|"), (Pieces{"a", "b"}));
    EXPECT_EQ(JOX::splitByString("a|,|", "|,|"), (Pieces{"a"}));
    EXPECT_EQ(JOX::splitByString("|,|a", "|,|"), (Pieces{"", "a"}));
    EXPECT_EQ(JOX::splitByString("", "|,|"), Pieces{});
    // Two separators stand back to back here, and the nothing between them counts as a piece.
    EXPECT_EQ(JOX::splitByString("a|,||,|b", "|,|"), (Pieces{"a", "", "b"}));
}

TEST(FileHelpers, RemoveFileRemovesRegularFilesOnly)
{
    vexo::test::TempFolder folder;
    const std::string file = folder.path() + "f.txt";
    { std::ofstream(file) << "x"; }
    fs::create_directory(folder.path() + "sub");
    // A folder is refused even when it is empty, so the call can't be used in place of a folder
    // removal.
    EXPECT_FALSE(JOX::removeFile(folder.path() + "sub"));
    EXPECT_TRUE(fs::exists(folder.path() + "sub"));
    EXPECT_FALSE(JOX::removeFile(folder.path() + "missing"));
    EXPECT_TRUE(JOX::removeFile(file));
    EXPECT_FALSE(fs::exists(file));
}

/// The process's umask for one scope.
class ScopedUmask {
public:
    // umask returns the mask it replaces, so one call both sets the new value and saves the old
    // one.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    // Restoring in the destructor also covers a failed ASSERT, which returns from the test early
    // and would otherwise leave the mask set for later tests.
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

/// The permission bits of `path` in octal, as "0644".
std::string modeOf(const std::string& path)
{
    // Zeroed first, so that a failed stat gives "0000" and not leftover memory.
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    char text[8];
    // st_mode also carries the file type, which the mask cuts off: 0100644 becomes 0644. The width
    // of four keeps the leading zero that the expected texts have.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return text;
}

TEST(FileHelpers, MakeFileWritableAddsTheOwnersWritePermissionOnly)
{
    vexo::test::TempFolder folder;
    const std::string file = folder.path() + "ro.txt";
    { std::ofstream(file) << "x"; }
    // Even where the umask would allow more, nobody but the owner gets to
    // write a file that was read-only.
    const ScopedUmask open(0);
    // The file starts as 0444, and the expected 0644 differs from it by the owner's write bit
    // alone.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(JOX::makeFileWritable(file));
    EXPECT_EQ(modeOf(file), "0644");
    EXPECT_FALSE(JOX::makeFileWritable(folder.path() + "missing"));
}

TEST(FileHelpers, ModulePathIsThisProgram)
{
    EXPECT_EQ(JOX::getModuleFilePath(), fs::read_symlink("/proc/self/exe").string());
}

// The path depends on which module contains the asking code, not on which program runs it.
TEST(FileHelpers, ModulePathInsideAPluginIsThePlugin)
{
    auto plugin = vexo::os::SharedLibrary::open(VEXO_CORE_MODULE_PROBE);
    ASSERT_TRUE(plugin.loaded()) << plugin.error();
    auto* probeCoreModulePath = plugin.function<const char*()>("probeCoreModulePath");
    ASSERT_NE(probeCoreModulePath, nullptr) << plugin.error();
    const fs::path reported = probeCoreModulePath();
    // Compares the files and not the spelling, as the build may name the library by another path
    // than the one reported.
    EXPECT_TRUE(fs::equivalent(reported, VEXO_CORE_MODULE_PROBE)) << reported;
    // Asked from the test program while the plugin is still loaded, the answer is the program
    // again, so the two don't disturb each other.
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
    // The name now leads to a new file while the open descriptor stays with the old one. Writing
    // in place would let the reader see "new\n" or a mixture.
    ASSERT_TRUE(JOX::writeFileAtomically(path, "new\n"));
    char buffer[64] = {};
    const ssize_t got = ::read(reader, buffer, sizeof buffer - 1);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "old content\n");
    EXPECT_EQ(vexo::test::readTextFile(path), "new\n");

    // No temporary file is left behind.
    std::size_t entries = 0;
    // The iterator also lists names with a leading dot, so a forgotten temporary file would be
    // counted.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(AtomicWrite, NewFilesTakeTheUmaskAndReplacedFilesKeepTheirMode)
{
    struct Case {
        mode_t umask;
        const char* created;
    };
    // The expected mode is 0666 without the bits of the mask: 027 leaves 0640 and 002 leaves 0664.
    // A temporary file created as 0600 and merely renamed would fail three of the four cases.
    for (const Case& c : {Case{077, "0600"}, Case{022, "0644"}, Case{002, "0664"}, Case{027, "0640"}}) {
        SCOPED_TRACE(c.umask);
        vexo::test::TempFolder folder;
        // Declared after the folder, so the old mask is back before the folder is cleaned up.
        const ScopedUmask mask(c.umask);
        const std::string created = folder.path() + "window_prefs.dat";
        ASSERT_TRUE(JOX::writeFileAtomically(created, "new"));
        EXPECT_EQ(modeOf(created), c.created);

        const std::string existing = folder.path() + "joxconfig_user.xml";
        { std::ofstream(existing) << "old"; }
        // 0444 works as well, because replacing a file by a rename needs write permission on the
        // folder and not on the file. None of the three modes may be changed by the umask in
        // force.
        for (const char* kept : {"0600", "0640", "0444"}) {
            fs::permissions(existing, static_cast<fs::perms>(std::stoul(kept, nullptr, 8)));
            ASSERT_TRUE(JOX::writeFileAtomically(existing, "replaced"));
            EXPECT_EQ(modeOf(existing), kept);
        }
    }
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

// A planted file and its expected fate. A null file stands for a name that needs the id of this
// process and is built at run time; old decides whether the file time is set back.
struct LeftoverCase {
    const char* name;
    const char* file;
    bool old;
    bool removed;
};

TEST(AtomicWrite, SavingSweepsTheFolderOfTemporariesThatKilledWritersLeft)
{
    vexo::test::TempFolder folder;
    // This file has to exist before the sweep: a temporary name without a process id is removed
    // only if its target lies beside it. So .hwconfig.xml.Xy12Zq goes and .gone.xml.Xy12Zq stays.
    ASSERT_TRUE(JOX::writeFileAtomically(folder.path() + "hwconfig.xml", "<a/>"));
    const std::string self = std::to_string(::getpid());
    // 99999999 is above every process id the kernel hands out.
    const LeftoverCase cases[] = {
        {"WriterGoneAndOld", ".hwconfig.xml.99999999.Ab12Cd", true, true},
        {"OtherFileOfTheFolder", ".joxsa_upgrade_paths.config.99999999.Zz09aa", true, true},
        {"WriterGoneButRecent", ".hwconfig.xml.99999999.Qq11Rr", false, false},
        {"WriterAliveAndOld", nullptr, true, false}, // named after this process below
        {"OldStyleBesideItsTarget", ".hwconfig.xml.Xy12Zq", true, true},
        {"OldStyleWithoutATarget", ".gone.xml.Xy12Zq", true, false},
        {"HiddenFileOfTheUser", ".notes", true, false},
        {"ShortSuffix", ".hwconfig.xml.99999999.abc", true, false},
        {"SuffixNotFromTheSave", ".hwconfig.xml.99999999.ab-c_d", true, false},
    };
    // Well past the minute during which a leftover is spared, so the time the test itself takes
    // doesn't matter.
    const auto twoMinutesAgo = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    // With process id 4242 the null case becomes .hwconfig.xml.4242.Mm22Nn. Its writer is alive,
    // so it stays in spite of its age.
    auto fileOf = [&](const LeftoverCase& c) {
        return std::string(c.file != nullptr ? c.file : ".hwconfig.xml." + self + ".Mm22Nn");
    };
    for (const LeftoverCase& c : cases) {
        const std::string path = folder.path() + fileOf(c);
        { std::ofstream(path) << "partial"; }
        // Has to follow the write, which would set the file time to now again.
        if (c.old)
            fs::last_write_time(path, twoMinutesAgo);
    }
    // Name, age and missing writer all fit a leftover here, so being a folder is the one thing
    // that keeps it.
    fs::create_directory(folder.path() + ".dir.99999999.Ab12Cd");
    fs::last_write_time(folder.path() + ".dir.99999999.Ab12Cd", twoMinutesAgo);

    // Any save into the folder sweeps it, not only one of the same file.
    ASSERT_TRUE(JOX::writeFileAtomically(folder.path() + "joxconfig_user.xml", "<b/>"));
    for (const LeftoverCase& c : cases)
        EXPECT_EQ(fs::exists(folder.path() + fileOf(c)), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(folder.path() + ".dir.99999999.Ab12Cd")) << "only files are removed";
    EXPECT_EQ(vexo::test::readTextFile(folder.path() + "hwconfig.xml"), "<a/>");
    EXPECT_EQ(vexo::test::readTextFile(folder.path() + "joxconfig_user.xml"), "<b/>");
}

/// The temporary files of the process `pid` in `folder`.
std::vector<fs::path> temporariesOf(const std::string& folder, pid_t pid)
{
    std::vector<fs::path> found;
    // The dot at the end keeps process 123 from matching the files of process 1234.
    const std::string prefix = ".hwconfig.xml." + std::to_string(pid) + ".";
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(e.path());
    return found;
}

TEST(AtomicWrite, AWriterKilledMidSaveLeavesATemporaryTheNextSaveRemoves)
{
    vexo::test::TempFolder folder;
    const std::string path = folder.path() + "hwconfig.xml";
    ASSERT_TRUE(JOX::writeFileAtomically(path, "<kept/>"));
    // A writer that saves large contents without end, ended while a save is
    // under way (a new save starts at once after each rename, so a few tries
    // at most catch one).
    std::vector<fs::path> leftovers;
    for (int attempt = 0; attempt < 5 && leftovers.empty(); ++attempt) {
        auto writer =
            vexo::os::ChildProcess::spawn({.program = VEXO_CORE_TEST_CHILD, .arguments = {"save-forever", path}});
        ASSERT_TRUE(writer.started());
        const pid_t pid = writer.pid();
        // Waiting until a temporary file shows up makes it likely that the kill falls within a
        // save and not before the first one.
        ASSERT_TRUE(vexo::test::waitUntil([&] { return !temporariesOf(folder.path(), pid).empty(); }));
        ASSERT_TRUE(writer.terminate().has_value());
        // Listed anew after the kill, because the file seen while waiting may have been renamed to
        // its target since. An empty list means the kill fell between two saves, and the loop
        // tries again.
        leftovers = temporariesOf(folder.path(), pid);
    }
    ASSERT_EQ(leftovers.size(), 1u) << "the killed save left its temporary file";

    // Within the minute it stays; after it, with its writer gone, the next
    // save of any file of the folder removes it.
    ASSERT_TRUE(JOX::writeFileAtomically(folder.path() + "other.xml", "<o/>"));
    // The writer is gone, but that alone is not enough: the file is still too young to be removed.
    EXPECT_TRUE(fs::exists(leftovers[0]));
    // Setting the time back by 61 seconds crosses the one-minute limit without a wait.
    fs::last_write_time(leftovers[0], fs::file_time_type::clock::now() - std::chrono::seconds(61));
    ASSERT_TRUE(JOX::writeFileAtomically(folder.path() + "other.xml", "<o2/>"));
    EXPECT_FALSE(fs::exists(leftovers[0]));
    const std::string content = vexo::test::readTextFile(path);
    // The child may have finished no save or many, so both the first content and a full 8388608
    // bytes are right. Any other size would be a partly written target.
    EXPECT_TRUE(content == "<kept/>" || content.size() == (8u << 20)) << "the target is one whole save";
}

} // namespace

/*
 * Moves a file into a trash below a temporary home and checks both halves of the result, then
 * checks that a missing file is reported as a failure. Each case must call temporaryHome() before
 * moveToTrash, because the environment has to be in place when GLib first reads it.
 */
#include <os/trash.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The trash of a temporary home: set before GLib reads the environment
// (once per process), shared by every case of this process.
const std::string& temporaryHome()
{
    static vexo::test::TempFolder home;
    // Initialised after home, whose path it needs, and only once however often the function is
    // called.
    static const bool set = [] {
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home.path() + "data").c_str(), 1);
        return true;
    }();
    (void)set;
    return home.path();
}

TEST(Trash, MovesAFileOutOfPlaceIntoTheTrash)
{
    const std::string home = temporaryHome();
    const std::string file = home + "old-preset.xml";
    { std::ofstream(file) << "<preset/>\n"; }

    std::string error;
    ASSERT_TRUE(vexo::os::moveToTrash(file, &error)) << error;
    EXPECT_FALSE(fs::exists(file));
    // The trash keeps the content under files/ and a matching .trashinfo record under info/; both
    // must exist for the entry to be complete.
    const std::string trash = home + "data/Trash/";
    EXPECT_EQ(vexo::test::readTextFile(trash + "files/old-preset.xml"), "<preset/>\n");
    EXPECT_TRUE(fs::exists(trash + "info/old-preset.xml.trashinfo"));
}

TEST(Trash, MissingFileIsAFailure)
{
    const std::string missing = temporaryHome() + "missing.xml";
    std::string error;
    EXPECT_FALSE(vexo::os::moveToTrash(missing, &error));
    EXPECT_FALSE(error.empty());
    // The error argument may be left out; the result alone then tells of the failure.
    EXPECT_FALSE(vexo::os::moveToTrash(missing));
}

} // namespace

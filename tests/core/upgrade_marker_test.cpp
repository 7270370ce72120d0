// The firmware upgrade marker: who holds it, and a marker whose program ended.
#include <core/file/upgrade_marker.h>

#include <os/child_process.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

class UpgradeMarker : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A marker left from earlier would change the answers, so the folder is emptied first. It
        // must exist again afterwards, because writeUpgradeMarker fails without it instead of
        // creating it.
        fs::remove_all(vexo::test::dataFolder() + "tmp");
        fs::create_directories(vexo::test::dataFolder() + "tmp");
    }
    void TearDown() override { fs::remove_all(vexo::test::dataFolder() + "tmp"); }

    /// The id of a process that has ended and been reaped.
    static pid_t endedProcess()
    {
        auto child = vexo::os::ChildProcess::spawn({.program = "true", .searchPath = true});
        EXPECT_TRUE(child.started()) << child.error();
        // An ended child keeps its process id until it is waited for, so without this wait the id
        // could still look like that of a living process.
        EXPECT_TRUE(child.wait());
        return child.pid();
    }

    const std::string path = JOX::upgradeMarkerPath();
};

TEST_F(UpgradeMarker, TheWriterNamesItselfAndHoldsIt)
{
    EXPECT_EQ(path, vexo::test::dataFolder() + JOX::upgradeMarkerRelativePath);
    // No file means no owner and nothing held. That differs from a file that names no program,
    // which counts as held.
    EXPECT_FALSE(JOX::upgradeMarkerOwner(path)) << "no marker yet";
    EXPECT_FALSE(JOX::upgradeMarkerHeld(path));
    ASSERT_TRUE(JOX::writeUpgradeMarker(path));
    EXPECT_EQ(vexo::test::readTextFile(path), std::to_string(vexo::os::currentProcessId()));
    EXPECT_EQ(JOX::upgradeMarkerOwner(path), static_cast<long>(vexo::os::currentProcessId()));
    EXPECT_TRUE(JOX::upgradeMarkerHeld(path));
    EXPECT_TRUE(fs::exists(path)) << "a held marker stays";
}

TEST_F(UpgradeMarker, AMarkerWhoseProgramEndedIsStaleAndRemoved)
{
    const pid_t ended = endedProcess();
    ASSERT_GT(ended, 0);
    vexo::test::writeDataFile(JOX::upgradeMarkerRelativePath, std::to_string(ended) + "\n");
    // The owner has to be read before the held check, because upgradeMarkerHeld deletes a marker
    // whose process has ended.
    EXPECT_EQ(JOX::upgradeMarkerOwner(path), static_cast<long>(ended));
    EXPECT_FALSE(JOX::upgradeMarkerHeld(path));
    EXPECT_FALSE(fs::exists(path));
}

// A text that gives no usable process id yields owner 0, and the file stays in place. 9999999999
// is made of digits only, but lies above 2147483647, the largest 32-bit signed process id.
TEST_F(UpgradeMarker, AMarkerThatNamesNoProgramIsHeld)
{
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"empty", ""},
        {"text", "owner"},
        {"sign", "-5"},
        {"zero", "0"},
        {"too many digits", "123456789012"},
        {"beyond a process id", "9999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vexo::test::writeDataFile(JOX::upgradeMarkerRelativePath, c.text);
        EXPECT_EQ(JOX::upgradeMarkerOwner(path), 0L);
        EXPECT_TRUE(JOX::upgradeMarkerHeld(path)) << "an owner that cannot be told is not judged gone";
        EXPECT_TRUE(fs::exists(path));
    }
}

TEST_F(UpgradeMarker, TellsAnotherRunningProgramsMarkerFromItsOwn)
{
    // Only a named, running and different process counts as another program. The empty text
    // therefore gives false here, although upgradeMarkerHeld reports the same marker as held.
    // Process 1 runs as long as the system does, so it can stand for the other program.
    const struct {
        const char* name;
        std::string text;
        bool another;
    } cases[] = {
        {"this program", std::to_string(vexo::os::currentProcessId()), false},
        {"another running program (init)", "1", true},
        {"a program that ended", std::to_string(endedProcess()), false},
        {"no program", "", false},
    };
    EXPECT_FALSE(JOX::upgradeMarkerHeldByAnotherProgram(path)) << "no marker";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vexo::test::writeDataFile(JOX::upgradeMarkerRelativePath, c.text);
        EXPECT_EQ(JOX::upgradeMarkerHeldByAnotherProgram(path), c.another);
    }
}

TEST_F(UpgradeMarker, WithoutTheTmpFolderNothingIsWritten)
{
    // SetUp has just made the folder, so it is taken away again here. The failing write must not
    // bring it back, and an empty path is refused as well.
    fs::remove_all(vexo::test::dataFolder() + "tmp");
    EXPECT_FALSE(JOX::writeUpgradeMarker(path));
    EXPECT_FALSE(fs::exists(vexo::test::dataFolder() + "tmp"));
    EXPECT_FALSE(JOX::writeUpgradeMarker(""));
}

} // namespace

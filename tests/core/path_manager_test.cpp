/*
 * Checks how the data folder is chosen from the environment, how paths are joined below it, and
 * which folder is used when there is no home. The precedence cases change variables of the whole
 * process, so ScopedEnv puts them back for the tests that run later, such as the singleton test,
 * which reads VEXO_DATA_DIR itself. The case without a home runs a helper program under another
 * user id, and the last test asks for the private folder within this process.
 */
#include <core/file/path_manager.h>

#include <test_support/run_program.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace {

// Sets or clears environment variables for one test and restores them.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name)
    {
        // The old value is copied before the change, because setenv and unsetenv may invalidate
        // the pointer that getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        // No value removes the variable, which differs from setting it to an empty string.
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        // A variable that was absent before is removed again, not left behind empty.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// An empty optional means that the variable is unset for the case.
struct EnvCase {
    const char* name;
    std::optional<std::string> dataDir;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;
};

class DataFolderFromEnvironment : public ::testing::TestWithParam<EnvCase> {};

TEST_P(DataFolderFromEnvironment, FollowsThePrecedence)
{
    const EnvCase& c = GetParam();
    // All three variables are set or cleared in every case, so the environment of the test run
    // cannot affect the result. The guards need names to live until the test ends.
    ScopedEnv a("VEXO_DATA_DIR", c.dataDir);
    ScopedEnv b("XDG_DATA_HOME", c.xdg);
    ScopedEnv h("HOME", c.home);
    EXPECT_EQ(JOX::PathManager::dataFolderFromEnvironment(), c.expected);
}

// An explicit folder is used as it stands, with a slash added if missing, whereas the other two
// sources get a Lorvenix subfolder. The relative "rel" is skipped, so that row falls through to
// HOME.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderFromEnvironment,
    ::testing::Values(EnvCase{"ExplicitFolderWins", "/d/vexo", "/x", "/h", "/d/vexo/"},
                      EnvCase{"ExplicitFolderKeepsItsSlash", "/d/vexo/", std::nullopt, "/h", "/d/vexo/"},
                      EnvCase{"XdgDataHome", std::nullopt, "/x/data", "/h", "/x/data/Lorvenix/"},
                      EnvCase{"RelativeXdgIsIgnored", std::nullopt, "rel", "/h", "/h/.local/share/Lorvenix/"},
                      EnvCase{"Home", std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/Lorvenix/"}),
    [](const auto& info) { return std::string(info.param.name); });

// The base gains a final slash and backslashes become slashes. The deploy calls take the file
// first and its folder second: "fw.hex" with "acme" ends in acme/fw.hex.
TEST(PathManager, ResolvesRelativePathsBelowTheBase)
{
    const JOX::PathManager paths("/data/Lorvenix");
    EXPECT_EQ(paths.getBasePath(), "/data/Lorvenix/");
    EXPECT_EQ(paths.getPath(""), "/data/Lorvenix/");
    EXPECT_EQ(paths.getPath("logs/"), "/data/Lorvenix/logs/");
    EXPECT_EQ(paths.getPath("config\\joxconfig.xml"), "/data/Lorvenix/config/joxconfig.xml");
    EXPECT_EQ(paths.getDeployBinPath("fw.hex", "acme"), "/data/Lorvenix/deploy/bin/acme/fw.hex");
    EXPECT_EQ(paths.getDeployConfigPath("a.xml", "unit"), "/data/Lorvenix/deploy/config/unit/a.xml");
    EXPECT_EQ(paths.getProgramPath(), "/data/Lorvenix/bin/VexoManager");
}

TEST(PathManager, SingletonUsesTheTestDataFolder)
{
    // VEXO_DATA_DIR must be set and not empty when this runs, as the string construction and
    // back() both depend on it.
    std::string expected = std::getenv("VEXO_DATA_DIR");
    if (expected.back() != '/')
        expected += '/';
    EXPECT_EQ(JOX::PathManager::getInstance()->getBasePath(), expected);
}

// A user with neither $HOME nor a passwd entry: the data folder is one of
// the process's own below $TMPDIR, never a fixed name there that another
// user could create first and fill with modules and settings.
TEST(DataFolderWithoutAHome, IsAPrivateFolderMadeForTheProcess)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as a user without a passwd entry needs root";
    constexpr uid_t nobodyKnown = 54321; // no passwd entry on the test machines
    // With a passwd entry a home folder could be found there, and the fallback would not be
    // reached.
    ASSERT_EQ(::getpwuid(nobodyKnown), nullptr);
    vexo::test::TempFolder tmp;
    // The folder belongs to root, so the other user needs write permission to create its own
    // folder inside.
    std::filesystem::permissions(tmp.path(), std::filesystem::perms::all);
    // setpriv switches the user first, then env clears the three variables and points TMPDIR at
    // the test folder before starting the helper.
    const auto run = vexo::test::runProgram(
        {"setpriv", "--reuid=" + std::to_string(nobodyKnown), "--regid=" + std::to_string(nobodyKnown),
         "--clear-groups", "env", "-u", "HOME", "-u", "XDG_DATA_HOME", "-u", "VEXO_DATA_DIR", "TMPDIR=" + tmp.path(),
         VEXO_CORE_TEST_CHILD, "data-folder"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::istringstream lines(run.output);
    std::string first, second;
    ASSERT_TRUE(std::getline(lines, first) && std::getline(lines, second)) << run.output;
    EXPECT_EQ(second, first) << "one folder per process";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the rest of the name open.
    EXPECT_EQ(first.rfind(tmp.path() + "Lorvenix-", 0), 0u) << first;
    EXPECT_EQ(first.back(), '/');
    struct stat status {};
    ASSERT_EQ(::lstat(first.c_str(), &status), 0) << first;
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, nobodyKnown);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so those must be
    // clear too.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

TEST(DataFolderWithoutAHome, PrivateFolderIsMadeOnceAndIsNobodyElses)
{
    const std::string folder = JOX::PathManager::privateTemporaryFolder();
    EXPECT_EQ(JOX::PathManager::privateTemporaryFolder(), folder);
    EXPECT_NE(folder, "/tmp/Lorvenix/");
    struct stat status {};
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0) << folder;
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    // remove deletes a folder only if it is empty and throws otherwise.
    std::filesystem::remove(folder); // nothing of this process uses it
}

} // namespace

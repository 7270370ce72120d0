// The first start of a program on a machine without an installer, run as a
// real process of the main program.
#include <core/data_folder.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        output += buffer.data();
    status = ::pclose(pipe);
    return output;
}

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

// A program that starts the core services as every program does (the core
// tests' child program in its "start" mode).
std::string program()
{
    return std::string(VEXO_CORE_TEST_CHILD) + " start";
}

TEST(ProgramStart, NamesADamagedUserFileOnceInItsLog)
{
    vexo::test::TempFolder folder;
    std::string error;
    ASSERT_TRUE(JOX::prepareDataFolder(folder.path(), error)) << error;
    const std::string user = folder.path() + "config/joxconfig_user.xml";
    std::ofstream(user) << "damaged";
    int status = -1;
    const std::string output = run("VEXO_DATA_DIR=" + folder.path() + " " + program(), status);
    ASSERT_EQ(status, 0) << output;
    std::size_t naming = 0;
    std::ifstream log(folder.path() + "logs/jox_sa_0.log");
    for (std::string line; std::getline(log, line);)
        naming += line.find(user) != std::string::npos && line.find("expected <") != std::string::npos;
    EXPECT_EQ(naming, 1u);
    EXPECT_EQ(vexo::test::readTextFile(user), "damaged");
}

// Under a private umask nothing a program's first start writes (folders,
// configuration files, logs, locks) is open to the group or to others.
TEST(ProgramStart, UnderAPrivateUmaskCreatesNothingOthersCanRead)
{
    vexo::test::TempFolder folder;
    int status = -1;
    const std::string output = run("umask 077; VEXO_DATA_DIR=" + folder.path() + " " + program(), status);
    ASSERT_EQ(status, 0) << output;
    ASSERT_TRUE(fs::exists(folder.path() + "config/joxconfig.xml"));
    std::size_t checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        const fs::perms open = fs::status(entry.path()).permissions() & (fs::perms::group_all | fs::perms::others_all);
        EXPECT_EQ(open, fs::perms::none) << entry.path() << " is open to others: " << std::oct
                                         << static_cast<unsigned>(open);
        ++checked;
    }
    EXPECT_GT(checked, 8u) << "the data folder's tree and its first files";
}

// Sets the permissions of a whole tree: folders `folders`, files `files`.
void setTreePermissions(const std::string& root, fs::perms folders, fs::perms files)
{
    fs::permissions(root, folders);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        fs::permissions(entry.path(), entry.is_directory() ? folders : files);
}

// Lines of `text` that contain `part`.
std::size_t countLines(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        count += line.find(part) != std::string::npos;
    return count;
}

// A data folder where nothing can be written: the program still runs, says
// once on standard error that its log stays empty, and prints no record
// anywhere else (its standard output is its own).
TEST(ProgramStart, SaysOnceOnStandardErrorWhenNothingCanBeLoggedAndPrintsNoRecord)
{
    using fs::perms;
    enum class Kind { ReadOnly, Full, Unpreparable };
    struct Case {
        const char* name;
        Kind kind;
    };
    for (const Case c : {Case{"read-only", Kind::ReadOnly}, Case{"full", Kind::Full},
                         Case{"cannot be prepared", Kind::Unpreparable}}) {
        vexo::test::TempFolder folder;
        std::string data = folder.path();
        std::string error;
        ASSERT_TRUE(JOX::prepareDataFolder(folder.path(), error)) << error;
        std::string command;
        if (c.kind == Kind::Unpreparable) {
            // No folder can be made below a file of /proc.
            data = "/proc/self/status/vexo/";
            command = "exec " + program();
        } else if (c.kind == Kind::Full) {
            command = "ulimit -f 0; trap '' XFSZ; exec " + program();
        } else if (::geteuid() == 0) {
            // Root writes anywhere: run as an unprivileged user instead.
            setTreePermissions(folder.path(), perms::owner_all | perms::group_read | perms::group_exec |
                                                  perms::others_read | perms::others_exec,
                               perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
            command = "exec setpriv --reuid=65534 --regid=65534 --clear-groups " + program();
        } else {
            setTreePermissions(folder.path(), perms::owner_read | perms::owner_exec, perms::owner_read);
            command = "exec " + program();
        }
        // Standard output comes through the pipe; standard error through
        // `cat`, out of reach of the file size limit.
        const std::string errorsFile = vexo::test::dataFolder() + "child-errors.txt";
        int status = -1;
        const std::string output = run("export VEXO_DATA_DIR=" + data + "; { (" + command + ") 2>&1 1>&3 | cat >" +
                                           errorsFile + "; } 3>&1",
                                       status);
        setTreePermissions(folder.path(), perms::owner_all, perms::owner_read | perms::owner_write);
        const std::string errors = vexo::test::readTextFile(errorsFile);
        EXPECT_EQ(output, "") << c.name << ": records on standard output";
        EXPECT_EQ(countLines(errors, "cannot write in " + data + "logs/"), 1u) << c.name << ": " << errors;
        EXPECT_EQ(countLines(errors, "nothing will be logged"), 1u) << c.name << ": " << errors;
        EXPECT_EQ(countLines(errors, "child:"), 0u) << c.name << ": records on standard error: " << errors;
    }
}

} // namespace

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

// Sets the permissions of a whole tree: folders `folders`, files `files`.
void setTreePermissions(const std::string& root, fs::perms folders, fs::perms files)
{
    fs::permissions(root, folders);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        fs::permissions(entry.path(), entry.is_directory() ? folders : files);
}

// A data folder where nothing can be written: the program still runs, and
// says on standard error that its log stays empty.
TEST(ProgramStart, SaysOnStandardErrorWhenNothingCanBeLogged)
{
    using fs::perms;
    struct Case {
        const char* name;
        bool readOnly; ///< else a full disk, played by a file size limit of 0
    };
    for (const Case c : {Case{"read-only", true}, Case{"full", false}}) {
        vexo::test::TempFolder folder;
        std::string error;
        ASSERT_TRUE(JOX::prepareDataFolder(folder.path(), error)) << error;
        std::string command = "export VEXO_DATA_DIR=" + folder.path() + "; ";
        if (!c.readOnly) {
            command += "ulimit -f 0; trap '' XFSZ; exec " + program();
        } else if (::geteuid() == 0) {
            // Root writes anywhere: run as an unprivileged user instead.
            setTreePermissions(folder.path(), perms::owner_all | perms::group_read | perms::group_exec |
                                                  perms::others_read | perms::others_exec,
                               perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
            command += "exec setpriv --reuid=65534 --regid=65534 --clear-groups " + program();
        } else {
            setTreePermissions(folder.path(), perms::owner_read | perms::owner_exec, perms::owner_read);
            command += "exec " + program();
        }
        int status = -1;
        const std::string errors = run(command + " 2>&1 >/dev/null", status);
        setTreePermissions(folder.path(), perms::owner_all, perms::owner_read | perms::owner_write);
        EXPECT_NE(errors.find("cannot write in " + folder.path() + "logs/"), std::string::npos) << c.name << ": " << errors;
        EXPECT_NE(errors.find("nothing will be logged"), std::string::npos) << c.name << ": " << errors;
    }
}

} // namespace

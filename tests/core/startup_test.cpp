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

TEST(MainProgram, StartsTheCoreServicesAndReportsWhereThingsAre)
{
    vexo::test::TempFolder folder;
    const std::string program = std::string(std::getenv("VEXO_TEST_BIN_DIR")) + "/vexo_manager";
    int status = -1;
    const std::string output = run("VEXO_DATA_DIR=" + folder.path() + " " + program, status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Vexo 19.0.5973"), std::string::npos) << output;
    EXPECT_NE(output.find("Data folder:        " + folder.path()), std::string::npos) << output;
    EXPECT_NE(output.find(folder.path() + "config/joxconfig_user.xml"), std::string::npos) << output;
    EXPECT_NE(output.find("Log level:          3"), std::string::npos) << output;

    // The user file was seeded from the shipped main file and the log opened.
    EXPECT_NE(vexo::test::readTextFile(folder.path() + "config/joxconfig_user.xml").find("<service-port>50166"),
              std::string::npos);
    const std::string log = vexo::test::readTextFile(folder.path() + "logs/jox_sa_0.log");
    EXPECT_NE(log.find("Log opened by " + program), std::string::npos) << log;

    // A second start starts a new log file and keeps the configuration.
    run("VEXO_DATA_DIR=" + folder.path() + " " + program, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(folder.path() + "logs/jox_sa_1.log"));
}

} // namespace

// Several programs write the shared configuration at once: every change of
// every process must survive.
#include <core/data_folder.h>
#include <core/file/config_reader.h>
#include <core/file/path_manager.h>
#include <core/file/xml_parser.h>

#include <os/child_process.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using vexo::os::ChildProcess;

// Starts one helper per argument list, lets them go at once and checks that
// each one ended well.
void runTogether(const std::string& go, const std::vector<std::vector<std::string>>& runs)
{
    std::vector<ChildProcess> children;
    for (const auto& arguments : runs) {
        children.push_back(ChildProcess::spawn({.program = VEXO_CORE_TEST_CHILD, .arguments = arguments}));
        ASSERT_TRUE(children.back().started()) << children.back().error();
    }
    std::ofstream(go) << "go";
    for (auto& child : children) {
        const auto status = child.wait();
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exitedWith(0)) << "exit " << status->code << ", signal " << status->signal;
    }
}

TEST(SharedConfiguration, ConcurrentWritersKeepEveryKey)
{
    vexo::test::TempFolder folder;
    std::string error;
    ASSERT_TRUE(JOX::prepareDataFolder(folder.path(), error)) << error;
    constexpr int writers = 4;
    constexpr int keysEach = 50;
    std::vector<std::vector<std::string>> runs;
    for (int w = 0; w < writers; ++w)
        runs.push_back({"set-keys", folder.path(), folder.path() + "go", "w" + std::to_string(w) + "_",
                        std::to_string(keysEach)});
    runTogether(folder.path() + "go", runs);

    JOX::XMLParser user(folder.path() + "config/joxconfig_user.xml");
    int kept = 0;
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < keysEach; ++i) {
            std::string value;
            const std::string key = "/jox-config/race/w" + std::to_string(w) + "_" + std::to_string(i);
            kept += user.getValue(key, value, false) && value == std::to_string(i);
        }
    EXPECT_EQ(kept, writers * keysEach);
}

// Every first start seeds the user file from the main file; starts that run
// together must not drop each other's seeds.
TEST(SharedConfiguration, ConcurrentFirstStartsSeedEveryKey)
{
    // What one first start alone seeds.
    vexo::test::TempFolder alone;
    std::string error;
    ASSERT_TRUE(JOX::prepareDataFolder(alone.path(), error)) << error;
    {
        JOX::PathManager paths(alone.path());
        JOX::ConfigReader reader(paths);
    }
    const auto expected = JOX::XMLParser(alone.path() + "config/joxconfig_user.xml").getAll();
    ASSERT_GT(expected.size(), 10u);

    constexpr int rounds = 5;
    constexpr int programs = 12;
    for (int round = 0; round < rounds; ++round) {
        vexo::test::TempFolder folder;
        ASSERT_TRUE(JOX::prepareDataFolder(folder.path(), error)) << error;
        runTogether(folder.path() + "go", std::vector<std::vector<std::string>>(
                                              programs, {"first-start", folder.path(), folder.path() + "go"}));
        EXPECT_EQ(JOX::XMLParser(folder.path() + "config/joxconfig_user.xml").getAll(), expected) << "round " << round;
    }
}

} // namespace

// VexoSystemMonitor as a program on a private X server: the stand-in UI
// libraries through LD_LIBRARY_PATH, the console lines and exit codes, the
// message box, and the frame_view stand-in of the build.
#include <os/child_process.h>
#include <test_support/run_program.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::string fixtures(const std::string& kind)
{
    return std::string(VEXO_MONITOR_FIXTURES) + "/" + kind;
}

/// The program copied out of the build: its run path no longer reaches the
/// build's stand-in, so only LD_LIBRARY_PATH names a UI library.
std::string copiedProgram()
{
    const std::string copy = vexo::test::dataFolder() + "bin/VexoSystemMonitor";
    if (!std::filesystem::exists(copy)) {
        std::filesystem::create_directories(vexo::test::dataFolder() + "bin");
        std::filesystem::copy_file(VEXO_MONITOR_PROGRAM, copy);
    }
    return copy;
}

TEST(MonitorProgram, ConsoleLinesAndExitCodesPerLibrary)
{
    struct Case {
        const char* kind;
        int exitCode;
        const char* output; ///< the start of standard output
    };
    const Case cases[] = {
        {"silent", 0, "RESULT: OK\nDETAIL: GPU/Slint environment is properly configured.\n"},
        {"gpu", 1, "RESULT: FAIL\nEXIT_CODE: 1\nDETAIL: Selected GPU: none\n"},
        {"lower_gpu", 0, "RESULT: OK\n"},
        {"throws", 1, "RESULT: FAIL\nEXIT_CODE: 1\nDETAIL: no GPU context\n\nRuntime output:\ncontext lost\n"},
        {"mangled", 0, "RESULT: OK\n"},
        {"no_release", 0, "RESULT: OK\n"},
        {"no_entry", 3, "RESULT: FAIL\nEXIT_CODE: 3\nDETAIL: dlsym: "},
        {"flood", 1, "RESULT: FAIL\nEXIT_CODE: 1\nDETAIL: driver says: xxx"},
        {"fallback", 1, "RESULT: FAIL\nEXIT_CODE: 1\nDETAIL: Selected GPU"},
        {"none", 3, "RESULT: FAIL\nEXIT_CODE: 3\nDETAIL: dlopen: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto run = vexo::test::runProgram({copiedProgram(), "--cli"}, {"LD_LIBRARY_PATH=" + fixtures(c.kind)});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.output.rfind(c.output, 0), 0u) << run.output.substr(0, 300);
    }
}

TEST(MonitorProgram, TheFloodIsCutInTheDetail)
{
    const auto run = vexo::test::runProgram({copiedProgram(), "--cli"}, {"LD_LIBRARY_PATH=" + fixtures("flood")});
    const std::string head = "RESULT: FAIL\nEXIT_CODE: 1\nDETAIL: ";
    ASSERT_EQ(run.output.rfind(head, 0), 0u);
    EXPECT_EQ(run.output.size(), head.size() + 1000 + 1);
}

TEST(MonitorProgram, TheBuildsStandInNeedsADisplay)
{
    const auto ok = vexo::test::runProgram({VEXO_MONITOR_PROGRAM, "--cli"});
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
    const auto nowhere = vexo::test::runProgram({VEXO_MONITOR_PROGRAM, "--cli"}, {"DISPLAY=:nowhere"});
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_NE(nowhere.output.find("cannot open display"), std::string::npos) << nowhere.output;
}

TEST(MonitorProgram, TheMessageBoxClosesWithReturn)
{
    // Standard output is not a terminal and no argument says --cli.
    auto monitor = vexo::os::ChildProcess::spawn({VEXO_MONITOR_PROGRAM, {}, std::nullopt, false});
    ASSERT_TRUE(monitor.started());
    ASSERT_TRUE(vexo::test::waitUntil([] {
        auto search = vexo::os::ChildProcess::spawn(
            {"xdotool", {"search", "--onlyvisible", "--name", "Lorvenix System Monitor - OK"}, std::nullopt, true});
        return search.started() && search.wait() && search.exitStatus()->exitedWith(0);
    }, 60s));
    // Generous: under a loaded machine the key can land before the box takes focus.
    std::optional<vexo::os::ExitStatus> ended;
    for (int attempt = 0; attempt < 60 && !ended; ++attempt) {
        auto key = vexo::os::ChildProcess::spawn(
            {"xdotool",
             {"search", "--onlyvisible", "--name", "Lorvenix System Monitor - OK", "windowfocus", "key",
              "Return"},
             std::nullopt,
             true});
        (void)key.wait();
        ended = monitor.waitFor(1s);
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->exitedWith(0));
}

} // namespace

// A real Linux host's plug-in scanner loads the test bundle: it runs as its
// own process with a fresh data folder and cache, and must report the
// plug-in with its buses.
#include "pass_through_ids.h"

#include <test_support/run_program.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
namespace ids = vexo::test::pass_through;

const char* const kScanner = "/usr/lib/ardour7/ardour-vst3-scanner";

struct ScanResult {
    vexo::test::ProgramRun run;
    std::string cache; // the cache record the scanner wrote, empty when none
};

// Runs the scanner once on the bundle and collects its cache records. Both folders are temporary
// and belong to this call, so the records are copied into the result as text before it returns.
ScanResult scan(const std::string& bundle)
{
    vexo::test::TempFolder data;
    vexo::test::TempFolder home;
    ScanResult result;
    // The folder paths must end in a separator, because "cache" is appended to them directly.
    result.run = vexo::test::runProgram({kScanner, "-f", bundle},
                                        {"VEXO_DATA_DIR=" + data.path(), "HOME=" + home.path(),
                                         "XDG_CACHE_HOME=" + home.path() + "cache",
                                         "LD_LIBRARY_PATH=/usr/lib/ardour7"},
                                        std::chrono::seconds(120));
    // Has to stay in step with the XDG_CACHE_HOME value passed above, or the records would be
    // looked for in the wrong place.
    const fs::path cacheDir = home.path() + "cache/ardour7/vst";
    // A run that wrote nothing may leave no such folder, and directory_iterator would throw on it.
    // The check leaves the cache text empty instead.
    if (fs::is_directory(cacheDir))
        for (const auto& entry : fs::directory_iterator(cacheDir))
            if (entry.path().extension() == ".v3i")
                result.cache += vexo::test::readTextFile(entry.path().string());
    return result;
}

class Scanner : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so scan never starts a
        // missing program.
        if (!fs::exists(kScanner))
            GTEST_SKIP() << kScanner << " is missing (Debian package ardour; scripts/setup.sh installs it)";
        if (VEXO_TEST_SANITIZED)
            GTEST_SKIP() << "a sanitizer build's bundle cannot load into the uninstrumented scanner";
    }
};

TEST_F(Scanner, AcceptsThePassThroughBundle)
{
    const ScanResult result = scan(VEXO_TEST_PASS_THROUGH_BUNDLE);
    EXPECT_FALSE(result.run.timedOut);
    EXPECT_EQ(result.run.exitCode, 0) << result.run.output;
    EXPECT_NE(result.run.output.find(std::string("Found Plugin: ") + ids::kName), std::string::npos)
        << result.run.output;
    EXPECT_NE(result.cache.find(std::string("uid=\"") + ids::kProcessorClassId + "\""), std::string::npos)
        << result.cache;
    EXPECT_NE(result.cache.find("vendor=\"Lorvenix\""), std::string::npos) << result.cache;
    // The record is searched as plain text, so the quotes, the single space and the order of the
    // two attributes all have to match.
    EXPECT_NE(result.cache.find("n_inputs=\"2\" n_outputs=\"2\""), std::string::npos) << result.cache;
}

TEST_F(Scanner, RefusesABundleWithoutItsSharedObject)
{
    // Must live until scan returns, since the bundle lies inside it.
    vexo::test::TempFolder folder;
    const std::string bundle = folder.path() + "empty.vst3";
    // The bundle has its architecture folder but no file in it, so the scanner finds the layout
    // without anything to load.
    fs::create_directories(bundle + "/Contents/x86_64-linux");
    const ScanResult result = scan(bundle);
    EXPECT_FALSE(result.run.timedOut);
    // Any nonzero code will do. The two checks after it make sure the bundle was neither announced
    // nor cached.
    EXPECT_NE(result.run.exitCode, 0) << result.run.output;
    EXPECT_EQ(result.run.output.find("Found Plugin"), std::string::npos) << result.run.output;
    EXPECT_TRUE(result.cache.empty()) << result.cache;
}

} // namespace

// A real Linux host's VST2 scanner loads the test plug-in's shared object.
// It exits with 0 whether or not a file holds a plug-in: what it found is in
// its report ("Found Plugin: ...") and in the cache record it writes.
#include "pass_through_ids.h"

#include <test_support/run_program.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
namespace ids = vexo::test::pass_through;

const char* const kScanner = "/usr/lib/ardour7/ardour-vst-scanner";

// Runs the scanner on `file` and appends the text of the cache files it wrote to `cache`, which
// callers pass in empty. Fresh data and home folders for each run keep an earlier record, or the
// user's own, out of the result.
vexo::test::ProgramRun scan(const std::string& file, std::string& cache)
{
    vexo::test::TempFolder data;
    vexo::test::TempFolder home;
    auto run = vexo::test::runProgram({kScanner, "-f", file},
                                      {"VEXO_DATA_DIR=" + data.path(), "HOME=" + home.path(),
                                       "XDG_CACHE_HOME=" + home.path() + "cache", "LD_LIBRARY_PATH=/usr/lib/ardour7"},
                                      std::chrono::seconds(120));
    const fs::path cacheDir = home.path() + "cache";
    // Without a cache folder nothing was recorded, and `cache` stays as it was. Iterating over a
    // missing folder would throw.
    if (fs::is_directory(cacheDir))
        for (const auto& entry : fs::recursive_directory_iterator(cacheDir))
            if (entry.is_regular_file())
                cache += vexo::test::readTextFile(entry.path().string());
    return run;
}

class Vst2Scanner : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running.
        if (!fs::exists(kScanner))
            GTEST_SKIP() << kScanner << " is missing (Debian package ardour; scripts/setup.sh installs it)";
        if (VEXO_TEST_SANITIZED)
            GTEST_SKIP() << "a sanitizer build's plug-in cannot load into the uninstrumented scanner";
    }
};

TEST_F(Vst2Scanner, AcceptsThePassThroughEffect)
{
    std::string cache;
    const auto run = scan(VEXO_TEST_PASS_THROUGH_SO, cache);
    EXPECT_FALSE(run.timedOut);
    // An exit code of 0 shows that the scanner ended normally; the report and the cache lines
    // below show that it accepted the file.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(std::string("Found Plugin: 'tPxV' ") + ids::kName), std::string::npos) << run.output;
    EXPECT_NE(cache.find("id=\"" + std::to_string(ids::kVst2UniqueId) + "\""), std::string::npos) << cache;
    EXPECT_NE(cache.find(std::string("creator=\"") + ids::kVendor + "\""), std::string::npos) << cache;
    EXPECT_NE(cache.find("n_inputs=\"2\" n_outputs=\"2\""), std::string::npos) << cache;
    EXPECT_NE(cache.find("has_editor=\"1\""), std::string::npos) << cache;
}

TEST_F(Vst2Scanner, RefusesAFileThatIsNoPlugIn)
{
    // An empty file with the .so ending. The "Cannot open" text shows that the scanner got as far
    // as trying it, so the missing plug-in line and the empty cache come from a real refusal.
    vexo::test::TempFolder folder;
    const std::string file = folder.path() + "none.so";
    vexo::test::writeDataFile("none.txt", "");
    fs::copy_file(vexo::test::dataFolder() + "none.txt", file);
    std::string cache;
    const auto run = scan(file, cache);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.output.find("Found Plugin"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Cannot open VST2 module"), std::string::npos) << run.output;
    EXPECT_TRUE(cache.empty()) << cache;
}

} // namespace

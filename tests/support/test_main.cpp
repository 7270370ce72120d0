// Test main shared by every test executable: each process works in its own
// fresh data folder, so process-wide services (configuration, paths, logs)
// never see another test's files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    std::string folder;
    const bool ownFolder = std::getenv("VEXO_DATA_DIR") == nullptr;
    if (ownFolder) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vexo-data-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return 2;
        folder = pattern;
        ::setenv("VEXO_DATA_DIR", folder.c_str(), 1);
    }

    const int result = RUN_ALL_TESTS();

    if (ownFolder && std::getenv("VEXO_KEEP_TEST_DATA") == nullptr) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    return result;
}

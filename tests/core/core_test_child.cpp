// Plays the other programs that share a data folder in the core tests. Each
// run waits until the file GO exists, so that all children start at once:
//   set-keys FOLDER GO PREFIX COUNT  sets "race/PREFIX<i>" = "<i>" in the user
//                                    file, i < COUNT; exits 1 when a write failed
//   first-start FOLDER GO            loads the configuration as every program
//                                    does at start-up (seeding the user file)
//   save-forever PATH                saves 8 MiB to PATH again and again until
//                                    it is ended
//   start                            starts the core services as every program
//                                    does (data folder from VEXO_DATA_DIR), then
//                                    logs a few records
//   data-folder                      prints the data folder the environment
//                                    gives, twice (two lookups), one a line
#include <core/core_startup.h>
#include <core/file/config_reader.h>
#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

void waitForGo(const std::string& go)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(go) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "set-keys") == 0) {
        JOX::PathManager paths(argv[2]);
        waitForGo(argv[3]);
        JOX::ConfigReader reader(paths);
        const std::string prefix = argv[4];
        const int count = std::atoi(argv[5]);
        bool allWritten = true;
        for (int i = 0; i < count; ++i)
            allWritten &= reader.setValue("race/" + prefix + std::to_string(i), std::to_string(i),
                                          JOX::ConfigSource::User);
        return allWritten ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "first-start") == 0) {
        JOX::PathManager paths(argv[2]);
        waitForGo(argv[3]);
        JOX::ConfigReader reader(paths);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "save-forever") == 0) {
        // Saves until it is ended, as a writer that gets killed mid-save.
        const std::string content(8u << 20, 'x');
        for (;;)
            (void)JOX::writeFileAtomically(argv[2], content);
    }
    if (argc == 2 && std::strcmp(argv[1], "start") == 0) {
        (void)JOX::startCoreServices("jox_sa");
        // Records of every kind after the start, as a program writes them.
        JOX_LOG(JOX::LogLevel::Error, "child: an error");
        JOX_LOG(JOX::LogLevel::Info, "child: a note");
        JOX_LOG_CHANNEL(JOX::LogChannel::Discovery, JOX::LogLevel::Error, "child: a discovery error");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "data-folder") == 0) {
        for (int lookup = 0; lookup < 2; ++lookup)
            std::printf("%s\n", JOX::PathManager::dataFolderFromEnvironment().c_str());
        return 0;
    }
    return 2;
}

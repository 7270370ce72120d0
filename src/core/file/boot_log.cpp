#include <core/file/boot_log.h>

#include <core/file/path_manager.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace JOX {

const char* bootLogPath()
{
    // Computed once, safely from any thread (a plug-in's first boot line may
    // come from any host thread).
    static const std::string path = [] {
        try {
            return PathManager::getInstance()->getPath("logs/jox_sa_boot.log");
        } catch (...) {
            return std::string(PathManager::fallbackBase) + "logs/jox_sa_boot.log";
        }
    }();
    return path.c_str();
}

void appendBootLog(const char* text)
{
    const std::filesystem::path path(bootLogPath());
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(file, "[%s] %s\n", stamp, text != nullptr ? text : "");
    std::fclose(file);
}

} // namespace JOX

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
            return PathManager::privateTemporaryFolder() + "logs/jox_sa_boot.log";
        }
    }();
    return path.c_str();
}

namespace {

/// The boot log opened for appending, its folder made when missing; null
/// when it cannot be opened.
FILE* openBootLog()
{
    const std::filesystem::path path(bootLogPath());
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return std::fopen(path.c_str(), "a");
}

/// "[%Y-%m-%d %H:%M:%S] " in local time, now.
std::string stampNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "[%Y-%m-%d %H:%M:%S] ", &local);
    return stamp;
}

} // namespace

void appendBootLog(const char* text)
{
    FILE* file = openBootLog();
    if (file == nullptr)
        return;
    std::fprintf(file, "%s%s\n", stampNow().c_str(), text != nullptr ? text : "");
    std::fclose(file);
}

void appendBootLogLines(std::span<const std::string> lines)
{
    if (lines.empty())
        return;
    const std::string stamp = stampNow();
    std::string block;
    for (const std::string& line : lines)
        block.append(stamp).append(line).append("\n");
    FILE* file = openBootLog();
    if (file == nullptr)
        return;
    std::fwrite(block.data(), 1, block.size(), file);
    std::fclose(file);
}

} // namespace JOX

/*
 * Keeps a list of version strings in a text file, one per line, which can be queried and appended
 * to. isIgnored() and addIgnored() take the same process-wide mutex and then share one lookup.
 * Nothing is cached, so each lookup reads the file again. Exceptions are caught and logged.
 */
#include <manager_core/ignored_versions.h>

#include <core/file/file_functions.h>
#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace JOX {
namespace {

std::mutex& fileMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string listPath()
{
    return PathManager::getInstance()->getPath("config/vexo_ignored_versions.config");
}

} // namespace

// Takes no lock itself: both callers here already hold fileMutex(), which is not recursive. A
// missing file counts as an empty list.
bool IgnoredVersions::isListed(const std::string& version)
{
    const std::string path = listPath();
    if (path.empty() || !fileExists(path))
        return false;
    const std::vector<std::string> lines = readNonEmptyLines(path);
    return std::find(lines.begin(), lines.end(), version) != lines.end();
}

bool IgnoredVersions::isIgnored(const std::string& version)
{
    if (version.empty())
        return false;
    try {
        std::lock_guard<std::mutex> lock(fileMutex());
        return isListed(version);
    } catch (...) {
        JOX_LOG(LogLevel::Warning, "IgnoredVersions::isIgnored - exception reading config");
        return false;
    }
}

void IgnoredVersions::addIgnored(const std::string& version)
{
    if (version.empty())
        return;
    try {
        std::lock_guard<std::mutex> lock(fileMutex());
        // Lookup and append happen under one lock, so two threads adding the same version cannot
        // both write it.
        if (isListed(version))
            return;
        const std::string path = listPath();
        if (path.empty()) {
            JOX_LOG(LogLevel::Warning, "IgnoredVersions::addIgnored - cannot resolve config path");
            return;
        }
        FILE* file = std::fopen(path.c_str(), "a");
        if (file == nullptr)
            return;
        const bool written = std::fprintf(file, "%s\n", version.c_str()) > 0;
        // Buffered text may reach the disk only on close, so success needs both results.
        const bool closed = std::fclose(file) == 0;
        if (written && closed)
            JOX_LOG(LogLevel::Info, "IgnoredVersions: added version " << version << " to ignore list");
    } catch (...) {
        JOX_LOG(LogLevel::Warning, "IgnoredVersions::addIgnored - exception writing config");
    }
}

} // namespace JOX

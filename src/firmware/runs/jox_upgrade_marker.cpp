#include <firmware/jox_upgrade_marker.h>

#include "log_p.h"

#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>

#include <filesystem>
#include <fstream>

namespace JOX {

JOXUpgradeMarker::JOXUpgradeMarker()
{
    JOX_TRACE_SCOPE("JOX::JOXUpgradeMarker::JOXUpgradeMarker", LogLevel::Info);
    try {
        path_ = PathManager::getInstance()->getPath(relativePath);
        if (path_.empty()) {
            JOX_LOG(LogLevel::Warning, "For some reason tmp path can't be retrieved.");
            return;
        }
        if (fileExists(path_)) {
            JOX_LOG(LogLevel::Warning, "Warning - Upgrade mark already exist!");
            return;
        }
        createMarkerFile(path_);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
}

JOXUpgradeMarker::~JOXUpgradeMarker()
{
    JOX_TRACE_SCOPE("JOX::JOXUpgradeMarker::~JOXUpgradeMarker", LogLevel::Info);
    try {
        if (path_.empty())
            return;
        if (fileExists(path_)) {
            if (!removeFile(path_))
                JOX_LOG(LogLevel::Error, "The upgrade marker " << path_ << " could not be removed");
        }
        else
            JOX_LOG(LogLevel::Warning, "Path is set up: " << path_ << ", but file doesn't exist!");
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception " << e.what());
    }
}

bool JOXUpgradeMarker::createMarkerFile(std::string path)
{
    try {
        std::error_code error;
        const auto status = std::filesystem::status(path, error);
        if (!error && std::filesystem::exists(status))
            return false;
        std::ofstream file(path, std::ios::out | std::ios::trunc);
        const bool good = file.good();
        file.close();
        return good;
    } catch (...) {
        return false;
    }
}

} // namespace JOX

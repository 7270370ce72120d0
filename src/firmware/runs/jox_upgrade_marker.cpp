#include "runs/jox_upgrade_marker_p.h"

#include "log_p.h"

#include <core/file/file_helpers.h>
#include <core/file/upgrade_marker.h>

namespace JOX {

JOXUpgradeMarker::JOXUpgradeMarker()
{
    JOX_TRACE_SCOPE("JOX::JOXUpgradeMarker::JOXUpgradeMarker", LogLevel::Info);
    try {
        path_ = upgradeMarkerPath();
        if (path_.empty()) {
            JOX_LOG(LogLevel::Warning, "For some reason tmp path can't be retrieved.");
            return;
        }
        if (fileExists(path_)) {
            if (!upgradeMarkerHeld(path_)) {
                JOX_LOG(LogLevel::Info, "Removed the upgrade mark of a program that has ended.");
            } else {
                JOX_LOG(LogLevel::Warning, "Warning - Upgrade mark already exist!");
                if (upgradeMarkerHeldByAnotherProgram(path_))
                    return;
            }
        }
        // Without the tmp folder the upgrade runs without a marker.
        if (!writeUpgradeMarker(path_))
            JOX_LOG(LogLevel::Warning, "The upgrade marker " << path_ << " could not be written");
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
        if (!fileExists(path_))
            JOX_LOG(LogLevel::Warning, "Path is set up: " << path_ << ", but file doesn't exist!");
        else if (upgradeMarkerHeldByAnotherProgram(path_))
            JOX_LOG(LogLevel::Warning, "The upgrade marker " << path_ << " belongs to another running program: kept");
        else if (!removeFile(path_))
            JOX_LOG(LogLevel::Error, "The upgrade marker " << path_ << " could not be removed");
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception " << e.what());
    }
}

} // namespace JOX

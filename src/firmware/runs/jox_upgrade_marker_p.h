#pragma once

#include <core/file/upgrade_marker.h>

#include <string>

namespace JOX {

/// The file "tmp/VexoUpgradeOngoing" below the data folder that tells other
/// processes (the tray program) that a firmware upgrade runs
/// (`core/file/upgrade_marker.h`). A scope object: the constructor writes the
/// file with this process's id, the destructor removes it; each upgrade
/// operation holds one from its first step to its return.
///
/// A marker whose program has ended is replaced. One that names no program is
/// taken over with a warning; one that names another program still running is
/// kept with a warning and left to it. The folder "tmp" is not created: when
/// it is missing the upgrade runs without a marker. Nothing is thrown. Used
/// on the upgrade's worker thread.
class JOXUpgradeMarker {
public:
    JOXUpgradeMarker();
    virtual ~JOXUpgradeMarker();

    JOXUpgradeMarker(const JOXUpgradeMarker&) = delete;
    JOXUpgradeMarker& operator=(const JOXUpgradeMarker&) = delete;

    /// The marker file's full path; empty when the path service gave none.
    const std::string& path() const { return path_; }

    /// The marker's path below the data folder.
    static constexpr const char* relativePath = upgradeMarkerRelativePath;

private:
    std::string path_;
};

} // namespace JOX

#pragma once

#include <string>

namespace JOX {

/// The empty file "tmp/VexoUpgradeOngoing" below the data folder that tells
/// other processes (the tray program) that a firmware upgrade runs. A scope
/// object: the constructor creates the file, the destructor removes it; each
/// upgrade operation holds one from its first step to its return.
///
/// A file left behind by an earlier program is kept with a warning and
/// removed by this marker's destructor. The folder "tmp" is not created: when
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
    static constexpr const char* relativePath = "tmp/VexoUpgradeOngoing";

private:
    /// Creates the empty file when nothing is under the path; true when the
    /// stream was good.
    static bool createMarkerFile(std::string path);

    std::string path_;
};

} // namespace JOX

#pragma once

#include <string>

namespace JOX {

/// The result of one software update check.
struct SoftwareUpdateInfo {
    /// major.minor.build of the newer installer; empty when none was found.
    std::string version;
    /// Full https address of the installer, as found.
    std::string url;
    /// The installer's plain file name (see `installerFileName`).
    std::string fileName;
    /// `fileName` up to its last '.'.
    std::string fileStem;

    void clear()
    {
        version.clear();
        url.clear();
        fileName.clear();
        fileStem.clear();
    }
};

} // namespace JOX

#pragma once

#include <string>

namespace JOX {

/// The software versions the user chose to ignore: one version per line in
/// "config/vexo_ignored_versions.config" below the data folder, only ever
/// appended. Lines are written with LF; files with CR LF are read too. One
/// process-wide mutex serialises every access (the update thread reads, the
/// UI thread appends).
class IgnoredVersions {
public:
    /// True when a line equals `version` exactly. An empty version, a
    /// missing file and any failure give false.
    static bool isIgnored(const std::string& version);
    /// Appends `version` unless it is empty or listed already.
    static void addIgnored(const std::string& version);
    /// The lookup itself, without the lock.
    static bool isListed(const std::string& version);
};

} // namespace JOX

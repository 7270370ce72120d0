#pragma once

#include <core/version_info.h>

#include <functional>
#include <string>

namespace JOX {

/// The software version of the whole system: "19.0" plus build 5973.
class VersionKeeper {
public:
    static constexpr const char* versionConstant = "19.0";
    static constexpr int buildNumber = 5973;

    static std::string getMajorVersionText();
    static std::string getMinorVersionText();
    /// "19.0.5973"
    static std::string getVersionText();
    /// The major text as a number; 0 (and an ERROR line) when it is not one.
    static int getMajorVersion();
    static int getMinorVersion();
    static VersionInfo getSoftwareVersion();

    /// The text between the last "_v" and the last "." after it.
    [[nodiscard]] static bool extractVersionText(const std::string& fileName, std::string& text);
    /// The last three `separator`-separated pieces as major, minor, build
    /// (leading digits, modulo 65536). False with fewer than three pieces.
    [[nodiscard]] static bool parseVersion(VersionInfo& version, const std::string& text, char separator);
    [[nodiscard]] static bool parseVersionFromFileName(VersionInfo& version, const std::string& fileName, char separator);
};

/// What the developer update override names.
struct InstallerInfo {
    std::string versionText;
    std::string downloadUrl;
    std::string installerFileName;
    std::string installerName;
};

/// base + "/" (unless base ends with one) + file; empty when either is empty.
std::string joinUrl(const std::string& base, const std::string& file);

/// Reads the developer update override ("config/swupgrade.xml"). Every
/// failure is reported once through `report` and gives false.
[[nodiscard]] bool readDevUpgradeConfig(const std::string& path, InstallerInfo& info,
                          const std::function<void(const std::string&)>& report);

} // namespace JOX

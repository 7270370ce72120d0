#pragma once

#include <core/singleton_jox.h>
#include <core/version_info.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace JOX {

/// One firmware rule of a deployment file.
struct FirmwareEntry {
    std::uint16_t hwType = 0;
    std::uint16_t hwVersion = VersionInfo::anyHardwareVersion;
    VersionInfo version;
    std::string path;
    VersionInfo conditionalVersion;
    std::string conditionalPath;
};

/// Result of a firmware query.
struct FirmwareInfo {
    VersionInfo version;
    std::string path;
};

/// The deployment description: every "*.xml" below "deploy/config/", read
/// once on the first query. After loading the tables are read-only; queries
/// during the first load wait for it to complete.
class DeploymentConfig : public SingletonJOX<DeploymentConfig> {
public:
    using UnitTexts = std::map<std::uint16_t, std::map<std::uint16_t, std::string>>;

    /// Reads the process's data folder.
    DeploymentConfig();
    /// Reads `folder` (absolute, ending with '/').
    explicit DeploymentConfig(std::string folder);
    virtual ~DeploymentConfig() = default;

    /// Reads the folder unless already done.
    void loadIfNeeded();

    /// The first matching rule (host versions ascending, entries in file
    /// order). `conditional` selects the conditional version and path.
    [[nodiscard]] bool findFirmware(std::uint16_t vendorId, std::uint16_t hwType, std::uint16_t hwVersion,
                      const VersionInfo& hostVersion, bool conditional, FirmwareInfo& info);

    /// Reads one deployment file into the tables. False when the file (or a
    /// whole part of it) failed; see the log for why.
    [[nodiscard]] bool parseFile(const std::string& path);

    /// Name, description and microcontroller texts per vendor and type.
    /// Valid after `loadIfNeeded`.
    const UnitTexts& unitNames() const { return unitNames_; }
    const UnitTexts& unitDescriptions() const { return unitDescriptions_; }
    const UnitTexts& unitDevices() const { return unitDevices_; }
    /// Looks a text up; false when absent.
    [[nodiscard]] static bool lookup(const UnitTexts& table, std::uint16_t vendorId, std::uint16_t hwType, std::string& text);

    const std::map<std::uint16_t, std::map<VersionInfo, std::vector<FirmwareEntry>>>& versions() const
    {
        return versions_;
    }

private:
    [[nodiscard]] bool readFile(const std::string& path);

    std::string folder_;
    std::mutex mutex_;
    /// Set once the files are read, after which nothing changes: checked
    /// first without the lock, as every unit's version check asks.
    std::atomic<bool> loaded_ = false;
    std::map<std::uint16_t, std::map<VersionInfo, std::vector<FirmwareEntry>>> versions_;
    UnitTexts unitNames_;
    UnitTexts unitDescriptions_;
    UnitTexts unitDevices_;
};

/// Every entry below `folder`, recursively, as full paths sorted by name
/// within each folder. Directories only with `withDirectories`; a non-empty
/// `extension` (without '.') keeps exactly matching files. Symbolic links to
/// folders are neither entered nor listed, so the walk stays inside the tree
/// (links to files are listed as files). Errors end the walk.
std::vector<std::string> listFilesRecursive(const std::string& folder, bool withDirectories,
                                            const std::string& extension);

} // namespace JOX

#pragma once

#include <core/version_info.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace JOX {

class ConnectionEntry;

/// Microcontroller codes of `JOXConfigManager::getMCUType`.
namespace McuType {
inline constexpr int None = 0;
inline constexpr int AtXmega256A3U = 1;
inline constexpr int AtSam3X8C = 2;
inline constexpr int Stm32H7S7L8H6H = 3;
} // namespace McuType

/// Hardware types, names, microcontrollers and the firmware files that belong
/// to a unit. Stateless apart from the deployment configuration it reads.
/// Callable from any thread.
class JOXConfigManager {
public:
    static constexpr std::uint16_t ownVendorId = 1;
    static constexpr std::uint16_t highestHwType = 24;

    static std::string getUnitName(std::uint16_t vendorId, std::uint16_t hwType, bool snakeCase, bool upperCase);
    static std::string getUnitDescription(std::uint16_t vendorId, std::uint16_t hwType);
    static int getMCUType(std::uint16_t vendorId, std::uint16_t hwType);
    /// Vendor 1 → the upgradable types in the order of the upgrade list.
    static std::map<std::uint16_t, std::vector<std::uint16_t>> getSupportedHWTypes();

    static bool isVersionValid(std::uint16_t vendorId, std::uint16_t hwType, std::uint16_t hwVersion,
                               const VersionInfo& unitVersion, bool allowWildcards);
    static bool isUnitVersionValid(const ConnectionEntry& unit, bool allowWildcards);

    [[nodiscard]] static bool getFirmwarePath(std::uint16_t vendorId, std::uint16_t hwType, std::uint16_t hwVersion,
                                std::string& path);
    [[nodiscard]] static bool getConditionalFirmwarePath(std::uint16_t vendorId, std::uint16_t hwType, std::uint16_t hwVersion,
                                           std::string& path);
    [[nodiscard]] static bool getLatestFirmwarePath(std::uint16_t vendorId, std::uint16_t hwType, std::string& path);
    /// The newest "hw/" file named stem + major-minor-build + "." + extension.
    [[nodiscard]] static bool findLatestFirmwareFile(const std::string& stem, const std::string& extension, std::string& path);
    /// The firmware file and the optional conditional file of a unit, with
    /// message lines describing the search.
    [[nodiscard]] static bool getFirmwareFiles(std::uint16_t vendorId, std::uint16_t hwType, std::uint16_t hwVersion,
                                 std::string& firmwarePath, std::string& conditionalPath,
                                 std::vector<std::string>& messages);
    [[nodiscard]] static bool parseFirmwareFileName(const std::string& fileName, VersionInfo& version);

    static std::string getFirmwareFileStem(std::uint16_t hwType);
    static std::string getConditionalFirmwareFileStem(std::uint16_t hwType);
    static std::string getConditionalFirmwareExtension(std::uint16_t hwType);
};

/// The entries of `folder` (which ends with a separator), one level, sorted by
/// name, hidden ones skipped; directories only with `withDirectories`.
std::vector<std::string> listDirectory(const std::string& folder, bool withDirectories);

} // namespace JOX

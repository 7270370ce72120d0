/*
 * Answers questions about hardware units: their name, description and microcontroller, whether a
 * firmware version suits them, and which firmware files to load. Most answers come first from the
 * deployment configuration and then, for the maker's own vendor id, from a built-in table indexed
 * by hardware type. The search for firmware goes from the configured path to the default file name
 * for the running software, then to the highest version found in the firmware folder. Versions
 * travel inside file names, so one helper builds such names and another takes them apart, and the
 * two must agree on the format.
 */
#include <core/jox_config_manager.h>

#include <core/connection/connection_entry.h>
#include <core/file/deployment_config.h>
#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <core/number_text.h>
#include <core/version_keeper.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <utility>

namespace JOX {

namespace {

// The name shown to users and the file stem are separate because they differ for some types: type
// 8 is called "_jorrel", but its firmware files start with "_jorrel_adat". The row position is the
// hardware type, so a row inserted in the middle would renumber every type after it.
struct HardwareType {
    const char* name;
    const char* description;
    const char* fileStem;
    int mcu;
    bool keepsCase; ///< the name is never upper-cased
};

// Vendor 1: the maker's own units, indexed by hardware type.
constexpr std::array<HardwareType, 25> hardwareTypes{{
    {"UNKNOWN", "ELEMENT UNKNOWN", "UNKNOWN", McuType::None, false},
    {"_vorda", "vtModule Chassis", "_vorda", McuType::AtSam3X8C, false},
    {"_ulvane", "vtModule Parametric EQ", "_ulvane", McuType::AtXmega256A3U, false},
    {"_tolvi", "vtModule FET Compressor", "_tolvi", McuType::AtXmega256A3U, false},
    {"_vexoSA", "Module standalone - tester.", "_vexoSA", McuType::None, false},
    {"_fennik", "vtModule Bus Compressor", "_fennik", McuType::AtXmega256A3U, false},
    {"_vexoDummy", "Vexo dummy module", "_vexoDummy", McuType::AtXmega256A3U, false},
    {"_vexoEval", "Vexo evaluation board", "_vexoEval", McuType::None, false},
    {"_jorrel", "vtModule ADAT converter", "_jorrel_adat", McuType::AtXmega256A3U, false},
    {"_quenlor", "vtModule Passive EQ", "_quenlor", McuType::AtXmega256A3U, false},
    {"_jorrel_madi", "vtModule MADI converter", "_jorrel_madi", McuType::None, false},
    {"vtQUORREL", "vtQuorrel - automation system", "vtquorrel", McuType::AtSam3X8C, true},
    {"vtRandel", "vtRandel Rack Compressor", "vtran_delkor", McuType::AtSam3X8C, true},
    {"_plix", "vtModule Tube Compressor", "_plix", McuType::AtXmega256A3U, false},
    {"_ombrel", "vtModule Microphone preamplifier", "_ombrel", McuType::AtXmega256A3U, false},
    {"vt52", "Vantage tone 52", "vt52", McuType::AtSam3X8C, false},
    {"vtLuvern", "Vantage tone Tube EQ", "vtluv_ern", McuType::AtSam3X8C, true},
    {"vt54", "Vantage tone dual FET compressor", "vt54", McuType::AtSam3X8C, false},
    {"_zarnet", "vtModule Multiband Compressor", "_zarnet", McuType::AtXmega256A3U, false},
    {"vtPoskal", "Vantage Tone Tube Compressor", "vtpos_kal", McuType::AtSam3X8C, true},
    {"vtMeldra", "Vantage Tone Summing System", "vtmel_dra", McuType::AtSam3X8C, true},
    {"_vordaIOUSB", "Lorvenix 500 Frame IO USB", "_vordaio_usb", McuType::Stm32H7S7L8H6H, false},
    {"_vordaIODante", "Lorvenix 500 Frame IO DANTE", "_vordaio_dante", McuType::Stm32H7S7L8H6H, false},
    {"_vordaIOAdat", "Lorvenix 500 Frame IO ADAT", "_vordaio_adat", McuType::Stm32H7S7L8H6H, false},
    {"vtCrestor", "Vantage Tone Velmara", "vtcrestor", McuType::AtSam3X8C, true},
}};

// Build expected when the deployment configuration has no entry for a unit. It is a constant of
// its own, so changing VersionKeeper::buildNumber does not change it.
constexpr std::uint16_t defaultBuild = 5973;
constexpr const char* unknownNotFound = "UNKNOWN_NOT_FOUND";

// Every access goes through here, so the configuration is loaded before the first lookup whichever
// method runs first.
DeploymentConfig& deployment()
{
    DeploymentConfig* config = DeploymentConfig::getInstance();
    config->loadIfNeeded();
    return *config;
}

// Callers append file names directly to the result, so it has to end with a separator.
std::string firmwareFolder()
{
    return PathManager::getInstance()->getPath("hw/");
}

// Converts major, minor and build texts (build first, as the search does),
// logging why a conversion failed.
bool convertVersion(const std::string& major, const std::string& minor, const std::string& build,
                    VersionInfo& version)
{
    // The order decides which error is logged, since the first bad field ends the loop. Fields
    // converted before it have already been written, so callers pass a scratch VersionInfo rather
    // than their result.
    const std::pair<const std::string*, std::uint16_t*> fields[] = {
        {&build, &version.build}, {&major, &version.major}, {&minor, &version.minor}};
    for (const auto& [text, field] : fields) {
        // The range is that of the 16-bit target field, which is what makes the narrowing cast
        // below lossless.
        const NumberRead<std::int64_t> read = readLeadingInteger(*text, NumberRange::of<std::uint16_t>());
        if (!read.ok()) {
            JOX_LOG(LogLevel::Error, "Exception: " << (read.error == NumberError::NoNumber
                                                            ? "Conversion can't be performed: "
                                                            : "")
                                                   << toString(read.error) << ": " << *text);
            return false;
        }
        *field = static_cast<std::uint16_t>(read.value);
    }
    return true;
}

// Reads "major-minor-build" followed by `terminator` from `rest` (the part of
// a firmware file name after its stem), logging why a name does not fit.
// `name` is the whole name, for the log.
bool parseVersionParts(const std::string& rest, const std::string& terminator, const std::string& name,
                       VersionInfo& version)
{
    // For "19-0-5973.hex" the first dash ends the major "19", the second ends the minor "0", and
    // the terminator ends the build "5973".
    const auto firstDash = rest.find('-');
    if (firstDash == std::string::npos) {
        JOX_LOG(LogLevel::Error, "No version in file name: " << name);
        return false;
    }
    const std::string afterMajor = rest.substr(firstDash + 1);
    const auto secondDash = afterMajor.find('-');
    if (secondDash == std::string::npos) {
        JOX_LOG(LogLevel::Error, "No BUILD VERSION! Ignoring entry.");
        return false;
    }
    const std::string afterMinor = afterMajor.substr(secondDash + 1);
    // The first occurrence of the terminator ends the build; what follows it is not looked at.
    const auto end = afterMinor.find(terminator);
    if (end == std::string::npos) {
        JOX_LOG(LogLevel::Error, "Something went wrong during search! No extension found.");
        return false;
    }
    return convertVersion(rest.substr(0, firstDash), afterMajor.substr(0, secondDash), afterMinor.substr(0, end),
                          version);
}

// Counterpart of parseVersionParts. The stem already ends in "_v" and the extension has no dot:
// "_vorda_v", 19.0.5973 and "hex" give "_vorda_v19-0-5973.hex".
std::string versionFileName(const std::string& stem, const VersionInfo& v, const std::string& extension)
{
    return stem + std::to_string(v.major) + "-" + std::to_string(v.minor) + "-" + std::to_string(v.build) + "." +
           extension;
}

} // namespace

std::string JOXConfigManager::getUnitName(std::uint16_t vendorId, std::uint16_t hwType, bool snakeCase, bool upperCase)
{
    // Names of other vendors come only from the configuration, and names of own units only from
    // the table, unlike descriptions and devices, where the configuration is asked first for every
    // vendor.
    if (vendorId != ownVendorId) {
        std::string name;
        return DeploymentConfig::lookup(deployment().unitNames(), vendorId, hwType, name) ? name : "UNKNOWN";
    }
    // Type 12 is the one type that snakeCase affects. It returns before the upper-casing step, so
    // upperCase does not change this text.
    if (snakeCase && hwType == 12)
        return "vtran_del";
    // Guards the array index below: highestHwType must not exceed the last row of hardwareTypes,
    // which is 24.
    if (hwType > highestHwType)
        return unknownNotFound;
    const HardwareType& type = hardwareTypes[hwType];
    std::string name = type.name;
    // With upperCase "_vorda" becomes "_VORDA", while "vtRandel" stays as it is because its row
    // keeps its case.
    if (upperCase && !type.keepsCase)
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

std::string JOXConfigManager::getUnitDescription(std::uint16_t vendorId, std::uint16_t hwType)
{
    std::string description;
    // A configured description overrides the table, even for own units.
    if (DeploymentConfig::lookup(deployment().unitDescriptions(), vendorId, hwType, description))
        return description;
    if (vendorId == ownVendorId)
        return hwType > highestHwType ? unknownNotFound : hardwareTypes[hwType].description;
    return "DESCRIPTION_UNKNOWN";
}

int JOXConfigManager::getMCUType(std::uint16_t vendorId, std::uint16_t hwType)
{
    std::string device;
    // A configured device decides alone: the text must match one of these lower-case names
    // exactly, and any other text gives None without a look at the table.
    if (DeploymentConfig::lookup(deployment().unitDevices(), vendorId, hwType, device)) {
        if (device == "atxmega256a3u")
            return McuType::AtXmega256A3U;
        if (device == "atsam3x8c")
            return McuType::AtSam3X8C;
        if (device == "stm32h7s7l8h6h")
            return McuType::Stm32H7S7L8H6H;
        return McuType::None;
    }
    if (vendorId == ownVendorId && hwType <= highestHwType)
        return hardwareTypes[hwType].mcu;
    return McuType::None;
}

std::map<std::uint16_t, std::vector<std::uint16_t>> JOXConfigManager::getSupportedHWTypes()
{
    // The list is not in numeric order, and a vector keeps it as written. Types 0, 4, 6, 7, 10,
    // 21, 22 and 23 have table rows but are not listed here.
    return {{ownVendorId, {3, 5, 2, 9, 8, 13, 14, 18, 1, 11, 12, 15, 16, 19, 17, 20, 24}}};
}

bool JOXConfigManager::isVersionValid(std::uint16_t vendorId, std::uint16_t hwType, std::uint16_t hwVersion,
                                      const VersionInfo& unitVersion, bool allowWildcards)
{
    const VersionInfo software = VersionKeeper::getSoftwareVersion();
    FirmwareInfo info;
    // A configured entry settles the question; the default rule further down applies only when
    // there is none. The false asks for the main firmware, where getConditionalFirmwarePath passes
    // true.
    if (deployment().findFirmware(vendorId, hwType, hwVersion, software, false, info)) {
        const bool valid = allowWildcards ? unitVersion.matchesWithWildcards(info.version) : unitVersion == info.version;
        if (!valid)
            JOX_LOG(LogLevel::Trace, "Version not valid for hwType: " << hwType);
        return valid;
    }
    if (vendorId != ownVendorId)
        return false;
    JOX_LOG(LogLevel::Trace, "Lorvenix - No config has been found - let's check default settings.");
    // Under the default rule a wildcard on either side matches major or minor, whatever
    // allowWildcards says. With software 19.0, a unit reporting 19.0.5973 is accepted and
    // 19.0.5972 is refused.
    auto field = [](std::uint16_t a, std::uint16_t b) { return a == b || a == VersionInfo::anyField || b == VersionInfo::anyField; };
    return field(unitVersion.major, software.major) && field(unitVersion.minor, software.minor) &&
           (unitVersion.build == defaultBuild || unitVersion.build == VersionInfo::anyField);
}

bool JOXConfigManager::isUnitVersionValid(const ConnectionEntry& unit, bool allowWildcards)
{
    return isVersionValid(unit.getVendorId(), unit.getHWType(), unit.getHWVersion(), unit.getVersion(), allowWildcards);
}

bool JOXConfigManager::getFirmwarePath(std::uint16_t vendorId, std::uint16_t hwType, std::uint16_t hwVersion,
                                       std::string& path)
{
    JOX_TRACE_SCOPE("JOX::JOXConfigManager::getFirmwarePath", LogLevel::Trace);
    const VersionInfo software = VersionKeeper::getSoftwareVersion();
    FirmwareInfo info;
    // An entry with an empty path also ends the search here: the result is false and the default
    // file name is not tried. A configured path is returned without checking that the file exists.
    if (deployment().findFirmware(vendorId, hwType, hwVersion, software, false, info)) {
        path = info.path;
        return !info.path.empty();
    }
    if (vendorId != ownVendorId)
        return false;
    JOX_LOG(LogLevel::Debug, "Lorvenix - No config has been found - let's check default settings.");
    // Major and minor come from the running software, but the build is defaultBuild. For type 1
    // and software 19.0 the file is "_vorda_v19-0-5973.hex" in the firmware folder.
    const std::string candidate = firmwareFolder() + versionFileName(getFirmwareFileStem(hwType),
                                                                     {software.major, software.minor, defaultBuild}, "hex");
    JOX_LOG(LogLevel::Trace, "Checking full version : " << candidate);
    if (!fileExists(candidate))
        return false;
    path = candidate;
    return true;
}

bool JOXConfigManager::getConditionalFirmwarePath(std::uint16_t vendorId, std::uint16_t hwType,
                                                  std::uint16_t hwVersion, std::string& path)
{
    JOX_TRACE_SCOPE("JOX::JOXConfigManager::getConditionalFirmwarePath", LogLevel::Trace);
    FirmwareInfo info;
    // There is no default name for conditional firmware at this level; getFirmwareFiles searches
    // the folder itself when this gives false.
    if (!deployment().findFirmware(vendorId, hwType, hwVersion, VersionKeeper::getSoftwareVersion(), true, info))
        return false;
    path = info.path;
    return !info.path.empty();
}

bool JOXConfigManager::findLatestFirmwareFile(const std::string& stem, const std::string& extension, std::string& path)
{
    JOX_LOG(LogLevel::Debug, "Checking latest possible version...");
    const std::string folder = firmwareFolder();
    const std::string prefix = folder + stem;
    // Stays default-constructed when no file name fits; the existence check at the end then
    // decides the result.
    VersionInfo best;
    for (const auto& entry : listDirectory(folder, false)) {
        if (entry.find(stem) == std::string::npos)
            continue;
        // Entries are folder plus name, so finding the whole prefix means the name starts with the
        // stem rather than merely containing it.
        const auto at = entry.find(prefix);
        if (at == std::string::npos) {
            JOX_LOG(LogLevel::Info, "Wrong file name: " << entry);
            continue;
        }
        // Fresh for each entry, because a failed conversion can leave some fields written.
        VersionInfo candidate;
        if (!parseVersionParts(entry.substr(at + prefix.size()), "." + extension, entry, candidate))
            continue;
        // Versions are compared rather than relying on the sorted listing, since as text "19-0-10"
        // comes before "19-0-9".
        if (candidate > best)
            best = candidate;
    }
    // The name is rebuilt from the numbers, not remembered, so a file spelled "19-00-5973" would
    // be looked up as "19-0-5973".
    const std::string found = folder + versionFileName(stem, best, extension);
    JOX_LOG(LogLevel::Info, "Files has been found: " << found);
    if (!fileExists(found))
        return false;
    path = found;
    return true;
}

bool JOXConfigManager::getLatestFirmwarePath(std::uint16_t vendorId, std::uint16_t hwType, std::string& path)
{
    if (vendorId != ownVendorId)
        return false;
    if (findLatestFirmwareFile(getFirmwareFileStem(hwType), "hex", path))
        return true;
    JOX_LOG(LogLevel::Info, "Full version doesn't exist, checking main version (major + minor)...");
    const VersionInfo software = VersionKeeper::getSoftwareVersion();
    // A name without a build, such as "_vorda_v19-0.hex", has one dash and is rejected by
    // parseVersionParts, so the folder search cannot find it and it needs this check of its own.
    const std::string candidate = firmwareFolder() + getFirmwareFileStem(hwType) + std::to_string(software.major) +
                                  "-" + std::to_string(software.minor) + ".hex";
    if (!fileExists(candidate))
        return false;
    path = candidate;
    return true;
}

bool JOXConfigManager::getFirmwareFiles(std::uint16_t vendorId, std::uint16_t hwType, std::uint16_t hwVersion,
                                        std::string& firmwarePath, std::string& conditionalPath,
                                        std::vector<std::string>& messages)
{
    // Both outputs are cleared first so that no path from an earlier call survives. Only a missing
    // main firmware makes the result false; missing conditional firmware is just reported in the
    // messages.
    firmwarePath.clear();
    conditionalPath.clear();
    if (!getFirmwarePath(vendorId, hwType, hwVersion, firmwarePath)) {
        messages.push_back("There is no version configured for this release: " + VersionKeeper::getVersionText() +
                           ", checking latest version...");
        if (!getLatestFirmwarePath(vendorId, hwType, firmwarePath)) {
            messages.push_back("No firmware file found for vendor: " + std::to_string(vendorId) +
                               ", hwType: " + std::to_string(hwType) +
                               ", hwName: " + getUnitName(vendorId, hwType, false, false) +
                               ",hwVersion: " + std::to_string(hwVersion));
            return false;
        }
    }
    messages.push_back("Firmware file: " + firmwarePath);
    if (getConditionalFirmwarePath(vendorId, hwType, hwVersion, conditionalPath)) {
        messages.push_back("Conditional firmware configured in deployment xml: " + conditionalPath);
    } else {
        conditionalPath.clear();
        messages.emplace_back("Conditional firmware path path not configured in deployment xml...");
        // These types must match the cases of getConditionalFirmwareFileStem. For any other type
        // the stem is empty, and an empty stem would match every file in the folder.
        if (vendorId == ownVendorId && (hwType == 8 || hwType == 10 || hwType == 23) &&
            findLatestFirmwareFile(getConditionalFirmwareFileStem(hwType), "mcs", conditionalPath))
            messages.push_back("Latest conditional firmware file will be used: " + conditionalPath);
    }
    return true;
}

bool JOXConfigManager::parseFirmwareFileName(const std::string& fileName, VersionInfo& version)
{
    // The last "_v" is taken because many stems begin with one too: in "_vorda_v19-0-5973.hex" the
    // first is at position 0 and the version follows the second.
    const auto marker = fileName.rfind("_v");
    if (marker == std::string::npos) {
        JOX_LOG(LogLevel::Info, "Wrong file name: " << fileName);
        return false;
    }
    // Parsed into a local so that the caller's version stays unchanged on failure. The terminator
    // is a plain dot, so any extension is accepted.
    VersionInfo parsed;
    if (!parseVersionParts(fileName.substr(marker + 2), ".", fileName, parsed))
        return false;
    version = parsed;
    return true;
}

std::string JOXConfigManager::getFirmwareFileStem(std::uint16_t hwType)
{
    if (hwType > highestHwType)
        return unknownNotFound;
    // The closing "_v" also keeps stems apart: "_vorda_v" does not match files starting with
    // "_vordaio_usb_v".
    return std::string(hardwareTypes[hwType].fileStem) + "_v";
}

std::string JOXConfigManager::getConditionalFirmwareFileStem(std::uint16_t hwType)
{
    switch (hwType) {
    case 8:
    // Built from the name, not the file stem, so type 8 gives "_jorrel_fpga_v" although its main
    // firmware starts with "_jorrel_adat_v".
    case 10: return std::string(hardwareTypes[hwType].name) + "_fpga_v";
    // Written out because neither the name nor the file stem of type 23 has this spelling.
    case 23: return "_vorda_io_adat_fpga_v";
    default: return {};
    }
}

std::string JOXConfigManager::getConditionalFirmwareExtension(std::uint16_t hwType)
{
    return (hwType == 8 || hwType == 10 || hwType == 23) ? "mcs" : "";
}

std::vector<std::string> listDirectory(const std::string& folder, bool withDirectories)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    if (!fileExists(folder))
        return names;
    std::error_code ec;
    // The error_code overloads keep a failing directory from throwing; an error ends the loop and
    // the names read so far are still returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        // Kept apart from the loop's error code, so an entry whose type cannot be read does not
        // stop the listing. It counts as not a directory and is kept.
        std::error_code typeError;
        if (it->is_directory(typeError) && !withDirectories)
            continue;
        names.push_back(name);
    }
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    std::vector<std::string> result;
    result.reserve(names.size());
    // Plain concatenation: the folder must be passed with its trailing separator.
    for (const auto& name : names)
        result.push_back(folder + name);
    return result;
}

} // namespace JOX

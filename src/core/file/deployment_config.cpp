#include <core/file/deployment_config.h>

#include "file/xml_document_p.h"
#include "number_text_p.h"

#include <core/file/path_manager.h>
#include <core/logger/log.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <stdexcept>

namespace JOX {

namespace {

using Node = rapidxml::xml_node<>;

// A failure that abandons the element (or file) being read, with its reason.
struct ParseFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::uint16_t readField(const char* text, bool hardwareVersion)
{
    if (std::string_view(text) == "*") {
        if (hardwareVersion) {
            JOX_LOG(LogLevel::Info, "Wildcard...Setting 0xFFFF");
            return VersionInfo::anyHardwareVersion;
        }
        return VersionInfo::anyField;
    }
    try {
        return detail::leadingUint16(text);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
        throw ParseFailure(e.what());
    }
}

// Tag check: a missing or differently named element.
bool checkTag(const char* expected, Node* element, bool failing)
{
    if (element == nullptr) {
        if (failing)
            throw ParseFailure("Parsing error. Node doesn't exist");
        return false;
    }
    if (std::string_view(element->name()) != expected) {
        JOX_LOG(LogLevel::Info, "PARSE ERROR, parsed tag: " << element->name() << ", expected: " << expected);
        if (failing)
            throw ParseFailure("Parsing error.");
        return false;
    }
    return true;
}

std::uint16_t requiredNumber(Node* node, const char* attribute)
{
    const char* value = detail::attributeValue(node, attribute);
    if (value == nullptr)
        throw ParseFailure(std::string("Attribute ") + attribute + " is missing!");
    try {
        return detail::leadingUint16(value);
    } catch (const std::exception& e) {
        throw ParseFailure(e.what());
    }
}

} // namespace

DeploymentConfig::DeploymentConfig() : folder_(PathManager::getInstance()->getPath("deploy/config/")) {}

DeploymentConfig::DeploymentConfig(std::string folder) : folder_(std::move(folder)) {}

void DeploymentConfig::loadIfNeeded()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (loaded_)
        return;
    const auto files = listFilesRecursive(folder_, false, "xml");
    for (const auto& file : files)
        parseFile(file);
    if (files.empty())
        JOX_LOG(LogLevel::Info, "There are no custom deployment configuration.");
    loaded_ = true;
}

bool DeploymentConfig::lookup(const UnitTexts& table, std::uint16_t vendorId, std::uint16_t hwType, std::string& text)
{
    auto vendor = table.find(vendorId);
    if (vendor == table.end())
        return false;
    auto found = vendor->second.find(hwType);
    if (found == vendor->second.end())
        return false;
    text = found->second;
    return true;
}

bool DeploymentConfig::findFirmware(std::uint16_t vendorId, std::uint16_t hwType, std::uint16_t hwVersion,
                                    const VersionInfo& hostVersion, bool conditional, FirmwareInfo& info)
{
    loadIfNeeded();
    auto vendor = versions_.find(vendorId);
    if (vendor == versions_.end())
        return false;
    for (const auto& [host, entries] : vendor->second) {
        if (!host.matchesWithWildcards(hostVersion))
            continue;
        for (const auto& entry : entries) {
            const bool hwMatches = entry.hwVersion == hwVersion || entry.hwVersion == VersionInfo::anyHardwareVersion ||
                                   hwVersion == VersionInfo::anyHardwareVersion;
            if (entry.hwType != hwType || !hwMatches)
                continue;
            info = conditional ? FirmwareInfo{entry.conditionalVersion, entry.conditionalPath}
                               : FirmwareInfo{entry.version, entry.path};
            return true;
        }
    }
    return false;
}

bool DeploymentConfig::parseFile(const std::string& path)
{
    JOX_LOG(LogLevel::Info, "Starting to parse deployment config file: " << path);
    bool result = true;
    try {
        detail::XmlDocument doc;
        std::string error;
        if (!doc.parseFile(path, error))
            throw ParseFailure(error);
        Node* root = detail::firstElement(&doc.document);
        if (root == nullptr)
            return result;
        checkTag("vexo-vendor-config", root, true);
        if (const char* version = detail::attributeValue(root, "version"); version == nullptr) {
            JOX_LOG(LogLevel::Warning, "No VERSION in VEXO VENDOR CONFIG!");
        } else {
            long long number = 0;
            try {
                number = std::stoll(version);
            } catch (...) {
                number = 0;
            }
            if (number < 0 || number > 1)
                JOX_LOG(LogLevel::Warning, "VERSION is bigger then current, parser can fail!");
        }

        Node* vendor = detail::firstElement(root);
        if (vendor == nullptr) {
            JOX_LOG(LogLevel::Error, "End of XML!");
            return false;
        }
        checkTag("vendor", vendor, true);
        const char* idText = detail::attributeValue(vendor, "id");
        const char* nameText = detail::attributeValue(vendor, "name");
        if (idText == nullptr || nameText == nullptr) {
            JOX_LOG(LogLevel::Error, "No vendor id or vendor name attribute, terminating...");
            return false;
        }
        std::uint16_t vendorId = 0;
        try {
            vendorId = detail::leadingUint16(idText);
        } catch (const std::exception& e) {
            throw ParseFailure(e.what());
        }
        const std::string vendorName = nameText;
        PathManager* paths = PathManager::getInstance();

        if (Node* versionsNode = detail::firstElement(vendor, "versions")) {
            if (detail::firstElement(versionsNode) == nullptr) {
                JOX_LOG(LogLevel::Error, "End of XML!");
                return false;
            }
            auto working = versions_[vendorId];
            for (Node* host = detail::firstElement(versionsNode); host != nullptr; host = detail::nextElement(host)) {
                checkTag("vexo-host", host, true);
                const char* major = detail::attributeValue(host, "major");
                const char* minor = detail::attributeValue(host, "minor");
                const char* build = detail::attributeValue(host, "build");
                if (major == nullptr || minor == nullptr || build == nullptr) {
                    JOX_LOG(LogLevel::Error, "At least one of attributes for vexo-host is missing...Terminating...");
                    throw ParseFailure("vexo-host parsing failed...Terminating!");
                }
                VersionInfo hostVersion;
                try {
                    hostVersion.major = detail::leadingUint16(major);
                } catch (const std::exception& e) {
                    throw ParseFailure(e.what());
                }
                hostVersion.minor = readField(minor, false);
                hostVersion.build = readField(build, false);
                if (hostVersion == VersionInfo{}) {
                    JOX_LOG(LogLevel::Error, "HOST version is not valid!");
                    throw ParseFailure("HOST version is not valid!");
                }
                Node* unit = detail::firstElement(host);
                if (unit == nullptr) {
                    JOX_LOG(LogLevel::Error, "End of XML!");
                    return false;
                }
                checkTag("unit", unit, true);

                std::vector<FirmwareEntry> entries;
                for (; unit != nullptr; unit = detail::nextElement(unit)) {
                    try {
                        FirmwareEntry entry;
                        if (detail::attributeValue(unit, "hw-type") == nullptr) {
                            JOX_LOG(LogLevel::Error, "Attribute hw-type is missing! Ignoring element...");
                            throw ParseFailure("Parsing ERROR!");
                        }
                        entry.hwType = requiredNumber(unit, "hw-type");
                        const char* hwVersion = detail::attributeValue(unit, "hw-version");
                        entry.hwVersion = hwVersion ? readField(hwVersion, true) : VersionInfo::anyHardwareVersion;
                        Node* firmware = detail::firstElement(unit);
                        if (firmware == nullptr)
                            throw ParseFailure("Parsing error. Node doesn't exist");
                        if (!checkTag("firmware", firmware, false))
                            throw ParseFailure("Parsing error.");
                        auto field = [&](const char* name) {
                            const char* v = detail::attributeValue(firmware, name);
                            return v ? readField(v, false) : VersionInfo::anyField;
                        };
                        entry.version = {field("major"), field("minor"), field("build")};
                        if (const char* p = detail::attributeValue(firmware, "path")) {
                            JOX_LOG(LogLevel::Info, "Firmware path in Vexo system relative path found.");
                            entry.path = paths->getPath(p);
                        } else if (const char* a = detail::attributeValue(firmware, "apath")) {
                            JOX_LOG(LogLevel::Info, "Firmware absolute path found");
                            entry.path = a;
                        } else if (const char* r = detail::attributeValue(firmware, "rpath")) {
                            entry.path = paths->getDeployBinPath(r, vendorName);
                        }
                        if (entry.version == VersionInfo{}) {
                            const std::string text = "UNIT: " + std::to_string(entry.hwType) + " version is not valid!";
                            JOX_LOG(LogLevel::Error, text);
                            throw ParseFailure(text);
                        }
                        const char* conditional = detail::attributeValue(firmware, "conditional-firmware-path");
                        if (conditional != nullptr && *conditional != '\0') {
                            JOX_LOG(LogLevel::Info, "Conditional firmware path in Vexo system relative path found.");
                            entry.conditionalPath = paths->getPath(conditional);
                            entry.conditionalVersion = entry.version;
                        }
                        entries.push_back(std::move(entry));
                    } catch (const std::exception& e) {
                        JOX_LOG(LogLevel::Error, "Error during parsing UNIT element: " << e.what());
                    }
                }
                working.emplace(hostVersion, std::move(entries));
            }
            versions_[vendorId] = std::move(working);
        }

        if (Node* units = detail::firstElement(vendor, "units")) {
            for (Node* unit = detail::firstElement(units); unit != nullptr; unit = detail::nextElement(unit)) {
                try {
                    checkTag("unit", unit, true);
                    if (detail::attributeValue(unit, "hw-type") == nullptr) {
                        JOX_LOG(LogLevel::Error,
                                "Attribute hw-type is missing! this element in UNITS tree, won't be parsed...");
                        continue;
                    }
                    const std::uint16_t hwType = requiredNumber(unit, "hw-type");
                    if (const char* v = detail::attributeValue(unit, "name"))
                        unitNames_[vendorId][hwType] = v;
                    if (const char* v = detail::attributeValue(unit, "description"))
                        unitDescriptions_[vendorId][hwType] = v;
                    if (const char* v = detail::attributeValue(unit, "dev"))
                        unitDevices_[vendorId][hwType] = v;
                } catch (const std::exception& e) {
                    JOX_LOG(LogLevel::Error, "Error during parsing UNITS element: " << e.what());
                }
            }
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Rapid XML parsing failed: " << e.what());
        result = false;
    }
    return result;
}

std::vector<std::string> listFilesRecursive(const std::string& folder, bool withDirectories,
                                            const std::string& extension)
{
    namespace fs = std::filesystem;
    std::vector<std::string> result;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return result;

    // Depth first, entries of each folder sorted by name.
    auto walk = [&](auto&& self, const fs::path& dir) -> bool {
        std::vector<fs::directory_entry> entries;
        std::error_code iterError;
        for (fs::directory_iterator it(dir, iterError), end; !iterError && it != end; it.increment(iterError))
            entries.push_back(*it);
        if (iterError)
            return false;
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
        for (const auto& entry : entries) {
            std::error_code typeError;
            const bool isDir = entry.is_directory(typeError);
            // A linked folder is never entered (nor listed): a link up the
            // tree would loop, and a link elsewhere would walk what it names.
            if (isDir && entry.is_symlink(typeError))
                continue;
            if (isDir) {
                if (withDirectories)
                    result.push_back(entry.path().string());
                if (!self(self, entry.path()))
                    return false;
                continue;
            }
            if (!extension.empty()) {
                const std::string ext = entry.path().extension().string();
                if (ext.size() < 2 || ext.substr(1) != extension)
                    continue;
            }
            result.push_back(entry.path().string());
        }
        return true;
    };
    walk(walk, fs::path(folder));
    return result;
}

} // namespace JOX

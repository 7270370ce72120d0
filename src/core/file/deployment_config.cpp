/*
 * Loads vendor deployment files, XML found under one folder, into tables of firmware rules and
 * unit texts, and picks the firmware for a given unit and host version. The first query triggers
 * the load: the folder is listed in sorted order and each file goes through parseFile and
 * readFile, which fill the tables by vendor id. Damage is contained at two levels: a bad unit is
 * dropped alone, while a bad vendor or host element drops the file. The tables are filled under
 * mutex_ before loaded_ is set, and findFirmware then reads them without the lock.
 */
#include <core/file/deployment_config.h>

#include "file/xml_document_p.h"

#include <core/file/path_manager.h>
#include <core/logger/log.h>
#include <core/number_text.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>

namespace JOX {

namespace {

using Node = rapidxml::xml_node<>;
using HostTable = std::map<VersionInfo, std::vector<FirmwareEntry>>;

// Logs why a whole file is dropped, naming it; false for the caller to
// return.
bool fileFailed(const std::string& path, const std::string& why)
{
    JOX_LOG(LogLevel::Error, "Deployment file " << path << ": " << why << " (file not used)");
    return false;
}

// Logs a list that ends before its first element; false for the caller to
// return.
bool endOfXml()
{
    JOX_LOG(LogLevel::Error, "End of XML!");
    return false;
}

// The leading number of `text` as a 16-bit value; false, with the reason,
// when there is none or it does not fit.
bool readNumber(const char* text, std::uint16_t& value, std::string& why)
{
    // Only the front of the text has to be a number. A value such as 70000 is over the 16-bit
    // limit of 65535, so it fails and is not cut down; value then keeps what it had.
    const NumberRead<std::int64_t> read = readLeadingInteger(text, NumberRange::of<std::uint16_t>());
    if (read.ok()) {
        value = static_cast<std::uint16_t>(read.value);
        return true;
    }
    why = std::string(toString(read.error)) + ": " + text;
    return false;
}

// A version field: "*" is the wildcard (of a hardware version when
// `hardwareVersion`), anything else a number.
bool readField(const char* text, bool hardwareVersion, std::uint16_t& value, std::string& why)
{
    // The whole text must be the star; something like "*5" goes on to readNumber and fails there.
    if (std::string_view(text) == "*") {
        if (hardwareVersion)
            JOX_LOG(LogLevel::Info, "Wildcard...Setting 0xFFFF");
        // Hardware versions and version fields have separate wildcard constants, so the flag has
        // to match the kind of field being filled.
        value = hardwareVersion ? VersionInfo::anyHardwareVersion : VersionInfo::anyField;
        return true;
    }
    if (readNumber(text, value, why))
        return true;
    JOX_LOG(LogLevel::Error, "Exception: " << why);
    return false;
}

// Whether an element is named `expected`; logs the name it has otherwise.
bool isTag(const char* expected, Node* element)
{
    // Compares the characters through string_view; comparing two char pointers would only compare
    // addresses.
    if (std::string_view(element->name()) == expected)
        return true;
    JOX_LOG(LogLevel::Info, "PARSE ERROR, parsed tag: " << element->name() << ", expected: " << expected);
    return false;
}

// The format version of the root: only warned about.
void checkFormatVersion(Node* root)
{
    const char* version = detail::attributeValue(root, "version");
    if (version == nullptr) {
        JOX_LOG(LogLevel::Warning, "No VERSION in VEXO VENDOR CONFIG!");
        return;
    }
    // A version that is no number, or none a 64-bit value holds, reads as 0.
    const std::int64_t number = readLeadingInteger(version, NumberRange::of<std::int64_t>()).value;
    // Versions 0 and 1 pass silently, and so does text that is no number, because it reads as 0. A
    // version of 2 is warned about, yet reading goes on.
    if (number < 0 || number > 1)
        JOX_LOG(LogLevel::Warning, "VERSION is bigger then current, parser can fail!");
}

// The host version a <vexo-host> element applies to; false, with the reason
// that drops the whole file, when it has none.
bool readHostVersion(Node* host, VersionInfo& version, std::string& why)
{
    const char* major = detail::attributeValue(host, "major");
    const char* minor = detail::attributeValue(host, "minor");
    const char* build = detail::attributeValue(host, "build");
    // All three attributes are required here, unlike on a firmware element, where a missing one
    // becomes a wildcard.
    if (major == nullptr || minor == nullptr || build == nullptr) {
        JOX_LOG(LogLevel::Error, "At least one of attributes for vexo-host is missing...Terminating...");
        why = "vexo-host parsing failed...Terminating!";
        return false;
    }
    // The major number is read with readNumber, so a star there drops the file; minor and build
    // may be stars. The chain stops at the first failure, so why names that field.
    if (!readNumber(major, version.major, why) || !readField(minor, false, version.minor, why) ||
        !readField(build, false, version.build, why))
        return false;
    // A version equal to a default-constructed VersionInfo counts as not given.
    if (version == VersionInfo{}) {
        JOX_LOG(LogLevel::Error, "HOST version is not valid!");
        why = "HOST version is not valid!";
        return false;
    }
    return true;
}

// Where a <firmware> element says its file is.
std::string firmwarePath(Node* firmware, const std::string& vendorName, const PathManager& paths)
{
    // The first attribute present wins, in the order path, apath, rpath. Only apath is used as
    // written; the other two are resolved through PathManager, rpath with the vendor's name as
    // well.
    if (const char* path = detail::attributeValue(firmware, "path")) {
        JOX_LOG(LogLevel::Info, "Firmware path in Vexo system relative path found.");
        return paths.getPath(path);
    }
    if (const char* absolute = detail::attributeValue(firmware, "apath")) {
        JOX_LOG(LogLevel::Info, "Firmware absolute path found");
        return absolute;
    }
    if (const char* relative = detail::attributeValue(firmware, "rpath"))
        return paths.getDeployBinPath(relative, vendorName);
    // Without a path attribute the result is empty text. readFirmwareEntry does not reject that,
    // so a rule can match and hand out an empty path.
    return {};
}

// One <unit> of a host with its <firmware>; false, with the reason, when the
// element is dropped.
bool readFirmwareEntry(Node* unit, const std::string& vendorName, const PathManager& paths, FirmwareEntry& entry,
                       std::string& why)
{
    const char* hwType = detail::attributeValue(unit, "hw-type");
    if (hwType == nullptr) {
        JOX_LOG(LogLevel::Error, "Attribute hw-type is missing! Ignoring element...");
        why = "Parsing ERROR!";
        return false;
    }
    if (!readNumber(hwType, entry.hwType, why))
        return false;
    // The wildcard is set first, so a unit without hw-version applies to every hardware version. A
    // present but unreadable hw-version drops the unit instead of widening it.
    entry.hwVersion = VersionInfo::anyHardwareVersion;
    if (const char* hwVersion = detail::attributeValue(unit, "hw-version");
        hwVersion != nullptr && !readField(hwVersion, true, entry.hwVersion, why))
        return false;
    // Only the first child element is looked at, so the firmware element has to come first.
    Node* firmware = detail::firstElement(unit);
    if (firmware == nullptr) {
        why = "Parsing error. Node doesn't exist";
        return false;
    }
    if (!isTag("firmware", firmware)) {
        why = "Parsing error.";
        return false;
    }
    // Each attribute name is paired with a pointer to the field it fills. With only major="2"
    // present, the result is major 2 with minor and build as wildcards; a star is allowed for
    // major too.
    for (auto [name, field] : {std::pair{"major", &entry.version.major}, std::pair{"minor", &entry.version.minor},
                               std::pair{"build", &entry.version.build}}) {
        const char* text = detail::attributeValue(firmware, name);
        *field = VersionInfo::anyField;
        if (text != nullptr && !readField(text, false, *field, why))
            return false;
    }
    entry.path = firmwarePath(firmware, vendorName, paths);
    if (entry.version == VersionInfo{}) {
        why = "UNIT: " + std::to_string(entry.hwType) + " version is not valid!";
        JOX_LOG(LogLevel::Error, why);
        return false;
    }
    const char* conditional = detail::attributeValue(firmware, "conditional-firmware-path");
    // An empty attribute counts as absent, which leaves conditionalPath empty.
    if (conditional != nullptr && *conditional != '\0') {
        JOX_LOG(LogLevel::Info, "Conditional firmware path in Vexo system relative path found.");
        entry.conditionalPath = paths.getPath(conditional);
        // The conditional firmware has no version of its own in the file, so it takes that of the
        // regular one; only the paths differ.
        entry.conditionalVersion = entry.version;
    }
    return true;
}

// The <vexo-host> elements of <versions> (which has at least one element)
// into `hosts`: a host version seen before keeps its entries. False when the
// whole file at `path` is dropped (logged).
bool readHosts(const std::string& path, Node* versions, const std::string& vendorName, const PathManager& paths,
               HostTable& hosts)
{
    for (Node* host = detail::firstElement(versions); host != nullptr; host = detail::nextElement(host)) {
        if (!isTag("vexo-host", host))
            return fileFailed(path, "Parsing error.");
        VersionInfo hostVersion;
        std::string why;
        // A host version that cannot be read ends the whole file, since its units could not be
        // tied to any host.
        if (!readHostVersion(host, hostVersion, why))
            return fileFailed(path, why);
        Node* unit = detail::firstElement(host);
        // A host without units drops the file as well, including hosts already read from it,
        // because the caller then throws its working copy away.
        if (unit == nullptr)
            return endOfXml();
        if (!isTag("unit", unit))
            return fileFailed(path, "Parsing error.");
        std::vector<FirmwareEntry> entries;
        for (; unit != nullptr; unit = detail::nextElement(unit)) {
            // A fresh entry for each unit keeps values of a dropped, half-read unit out of the
            // next one.
            FirmwareEntry entry;
            if (readFirmwareEntry(unit, vendorName, paths, entry, why))
                entries.push_back(std::move(entry));
            else
                JOX_LOG(LogLevel::Error, "Error during parsing UNIT element: " << why);
        }
        // emplace does nothing when the host version is already there, so the first list wins,
        // also across files, which are read in sorted order. The lists are not merged: units that
        // only the later list has are lost.
        hosts.emplace(hostVersion, std::move(entries));
    }
    return true;
}

// The texts of one <unit> of <units>; a bad element is dropped alone.
void readUnitTexts(Node* unit, std::uint16_t vendorId, DeploymentConfig::UnitTexts& names,
                   DeploymentConfig::UnitTexts& descriptions, DeploymentConfig::UnitTexts& devices)
{
    if (!isTag("unit", unit)) {
        JOX_LOG(LogLevel::Error, "Error during parsing UNITS element: Parsing error.");
        return;
    }
    const char* typeText = detail::attributeValue(unit, "hw-type");
    if (typeText == nullptr) {
        JOX_LOG(LogLevel::Error, "Attribute hw-type is missing! this element in UNITS tree, won't be parsed...");
        return;
    }
    std::uint16_t hwType = 0;
    // The number is checked before any table is touched, so a bad hw-type cannot create an entry.
    if (std::string why; !readNumber(typeText, hwType, why)) {
        JOX_LOG(LogLevel::Error, "Error during parsing UNITS element: " << why);
        return;
    }
    // Assignment replaces a text from an earlier file, so here the last file wins, the opposite of
    // the firmware rules. An absent attribute leaves the earlier text in place.
    if (const char* v = detail::attributeValue(unit, "name"))
        names[vendorId][hwType] = v;
    if (const char* v = detail::attributeValue(unit, "description"))
        descriptions[vendorId][hwType] = v;
    if (const char* v = detail::attributeValue(unit, "dev"))
        devices[vendorId][hwType] = v;
}

} // namespace

DeploymentConfig::DeploymentConfig() : folder_(PathManager::getInstance()->getPath("deploy/config/")) {}

DeploymentConfig::DeploymentConfig(std::string folder) : folder_(std::move(folder)) {}

void DeploymentConfig::loadIfNeeded()
{
    // The acquire pairs with the release store below: a thread that sees true also sees the filled
    // tables, and later calls skip the mutex.
    if (loaded_.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked again because another thread may have finished loading while this one waited.
    // Relaxed order is enough, as the mutex already orders the two threads.
    if (loaded_.load(std::memory_order_relaxed))
        return;
    const auto files = listFilesRecursive(folder_, false, "xml");
    // A file that is not used is logged with its reason; the others count.
    for (const auto& file : files)
        (void)parseFile(file);
    if (files.empty())
        JOX_LOG(LogLevel::Info, "There are no custom deployment configuration.");
    // Must stay last. Set earlier, it would let other threads read the maps while they are still
    // being filled. It is set even if files were rejected, so they are not tried again.
    loaded_.store(true, std::memory_order_release);
}

// Searches the given table only and does not load anything, so the caller has to run loadIfNeeded
// first. On false, text is unchanged.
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
    // Hosts are visited in the map's VersionInfo order, units in file order, and the first match
    // ends the search. A matching host without a fitting unit does not end it; the next host is
    // tried.
    for (const auto& [host, entries] : vendor->second) {
        if (!host.matchesWithWildcards(hostVersion))
            continue;
        for (const auto& entry : entries) {
            // The wildcard works from both sides. An entry for hardware version 3 fits a request
            // for 3 or for any version, but not one for 4.
            const bool hwMatches = entry.hwVersion == hwVersion || entry.hwVersion == VersionInfo::anyHardwareVersion ||
                                   hwVersion == VersionInfo::anyHardwareVersion;
            if (entry.hwType != hwType || !hwMatches)
                continue;
            // An entry without conditional firmware still counts as a match, so a conditional
            // request can return true with an empty path.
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
    // Only memory allocation can throw below; it drops the file like any
    // other failure.
    try {
        return readFile(path);
    } catch (const std::exception& e) {
        return fileFailed(path, e.what());
    }
}

bool DeploymentConfig::readFile(const std::string& path)
{
    // Nodes and attribute texts point into doc, which dies with this call. Whatever goes into the
    // tables has to be copied into strings, as vendorName is.
    detail::XmlDocument doc;
    std::string why;
    if (!doc.parseFile(path, why))
        return fileFailed(path, why);
    Node* root = detail::firstElement(&doc.document);
    // A document without any element is accepted and adds nothing.
    if (root == nullptr)
        return true;
    if (!isTag("vexo-vendor-config", root))
        return fileFailed(path, "Parsing error.");
    checkFormatVersion(root);

    // One vendor per file: only the first child of the root is read.
    Node* vendor = detail::firstElement(root);
    if (vendor == nullptr)
        return endOfXml();
    if (!isTag("vendor", vendor))
        return fileFailed(path, "Parsing error.");
    const char* idText = detail::attributeValue(vendor, "id");
    const char* nameText = detail::attributeValue(vendor, "name");
    if (idText == nullptr || nameText == nullptr) {
        JOX_LOG(LogLevel::Error, "No vendor id or vendor name attribute, terminating...");
        return false;
    }
    std::uint16_t vendorId = 0;
    if (!readNumber(idText, vendorId, why))
        return fileFailed(path, why);
    const std::string vendorName = nameText;
    const PathManager& paths = *PathManager::getInstance();

    // Both lists are found by name, so either may be absent and their order is free. A versions
    // list that fails returns before units is reached, so that file adds no texts either.
    if (Node* versions = detail::firstElement(vendor, "versions")) {
        if (detail::firstElement(versions) == nullptr)
            return endOfXml();
        // The vendor's rules change only when the whole list was read.
        HostTable hosts = versions_[vendorId];
        if (!readHosts(path, versions, vendorName, paths, hosts))
            return false;
        versions_[vendorId] = std::move(hosts);
    }
    if (Node* units = detail::firstElement(vendor, "units"))
        for (Node* unit = detail::firstElement(units); unit != nullptr; unit = detail::nextElement(unit))
            readUnitTexts(unit, vendorId, unitNames_, unitDescriptions_, unitDevices_);
    return true;
}

// Gives the extension without its dot, as in "xml". A folder that does not exist yields an empty
// list and no error, which loadIfNeeded reports as no custom configuration.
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
        // An error while listing ends the entire walk, not just this folder. Files found before it
        // stay in the result.
        if (iterError)
            return false;
        // Directory iteration has no defined order. Sorting makes the load order repeatable, and
        // that order decides which of two files wins for the same host or unit.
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
                // A folder is listed ahead of its contents, and the extension filter does not
                // apply to it.
                if (withDirectories)
                    result.push_back(entry.path().string());
                if (!self(self, entry.path()))
                    return false;
                continue;
            }
            if (!extension.empty()) {
                const std::string ext = entry.path().extension().string();
                // extension() includes the dot, so ".xml" becomes "xml" for the comparison. The
                // size test drops names with no extension and names ending in a bare dot; a file
                // named just ".xml" has no extension and is dropped too.
                if (ext.size() < 2 || ext.substr(1) != extension)
                    continue;
            }
            result.push_back(entry.path().string());
        }
        return true;
    };
    // The lambda cannot name itself, so it is passed in as its own first argument for the
    // recursion.
    walk(walk, fs::path(folder));
    return result;
}

} // namespace JOX

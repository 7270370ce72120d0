/*
 * Turns version texts into three 16-bit fields, both for this build's own constant and for
 * installer file names. A file name is first cut down to the text between its version marker and
 * its extension, then split at a separator. The development upgrade reader joins these steps: it
 * takes a base address and a file name from an XML file, requires a version in the name, and only
 * then fills the installer data.
 */
#include <core/version_keeper.h>

#include "file/xml_document_p.h"

#include <core/file/path_manager.h>
#include <core/logger/log.h>
#include <core/number_text.h>

namespace JOX {

std::string VersionInfo::toString() const
{
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
}

bool VersionInfo::matchesWithWildcards(const VersionInfo& other) const
{
    // The wildcard counts on either side, so the result is the same whichever of the two versions
    // holds it.
    auto field = [](std::uint16_t a, std::uint16_t b) { return a == b || a == anyField || b == anyField; };
    return field(major, other.major) && field(minor, other.minor) && field(build, other.build);
}

namespace {

// A version number of this build: 0, logged, when it is no number or leaves
// the int range.
int versionNumber(const std::string& text)
{
    const NumberRead<std::int64_t> read = readLeadingInteger(text, NumberRange::of<int>());
    if (!read.ok())
        JOX_LOG(LogLevel::Error, "Problem during version conversion: " << toString(read.error) << ": " << text);
    return static_cast<int>(read.value);
}

// A field of a version text: its leading number, 0 when there is none or it
// leaves the long range.
long lenientLeadingNumber(const std::string& text)
{
    return static_cast<long>(readLeadingInteger(text, NumberRange::of<long>()).value);
}

} // namespace

std::string VersionKeeper::getMajorVersionText()
{
    const std::string version = versionConstant;
    const auto dot = version.find('.');
    return dot == std::string::npos ? version : version.substr(0, dot);
}

// Everything after the first dot: "3.12" gives "12". Without a dot the whole constant is returned,
// as it is for the major part.
std::string VersionKeeper::getMinorVersionText()
{
    const std::string version = versionConstant;
    const auto dot = version.find('.');
    return dot == std::string::npos ? version : version.substr(dot + 1);
}

std::string VersionKeeper::getVersionText()
{
    return std::string(versionConstant) + "." + std::to_string(buildNumber);
}

int VersionKeeper::getMajorVersion()
{
    return versionNumber(getMajorVersionText());
}

int VersionKeeper::getMinorVersion()
{
    // Only the leading digits count: a constant "3.12.4" has the minor text "12.4", which reads as
    // 12.
    return versionNumber(getMinorVersionText());
}

VersionInfo VersionKeeper::getSoftwareVersion()
{
    // Read once: the timer's checks of every unit ask for it on each tick.
    static const VersionInfo version{static_cast<std::uint16_t>(getMajorVersion()),
                                     static_cast<std::uint16_t>(getMinorVersion()),
                                     static_cast<std::uint16_t>(buildNumber)};
    return version;
}

// The last marker and the last dot after it bound the text: "Setup_v1.2.30.exe" leaves
// "1.2.30.exe" and then "1.2.30". On failure text stays unchanged.
bool VersionKeeper::extractVersionText(const std::string& fileName, std::string& text)
{
    const auto marker = fileName.rfind("_v");
    if (marker == std::string::npos)
        return false;
    const std::string rest = fileName.substr(marker + 2);
    const auto dot = rest.rfind('.');
    if (dot == std::string::npos)
        return false;
    text = rest.substr(0, dot);
    return true;
}

bool VersionKeeper::parseVersion(VersionInfo& version, const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (c == separator) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // A separator at the end adds no empty piece, but two in a row do, and that piece reads as 0:
    // "1..3" becomes 1.0.3.
    if (!piece.empty())
        pieces.push_back(piece);
    if (pieces.size() < 3)
        return false;
    const std::size_t n = pieces.size();
    auto field = [](const std::string& p) {
        // Keeps the low 16 bits: 65537 becomes 1 and -1 becomes 65535.
        return static_cast<std::uint16_t>(static_cast<unsigned long>(lenientLeadingNumber(p)) & 0xFFFFu);
    };
    version.major = field(pieces[n - 3]);
    version.minor = field(pieces[n - 2]);
    version.build = field(pieces[n - 1]);
    return true;
}

bool VersionKeeper::parseVersionFromFileName(VersionInfo& version, const std::string& fileName, char separator)
{
    std::string text;
    return extractVersionText(fileName, text) && parseVersion(version, text, separator);
}

// An empty part gives an empty result instead of half an address. A slash is added only when base
// lacks one at its end; one at the start of file is kept.
std::string joinUrl(const std::string& base, const std::string& file)
{
    if (base.empty() || file.empty())
        return {};
    return base.back() == '/' ? base + file : base + "/" + file;
}

// Writes to info only after the last check has passed, so a false return leaves it as it was. Each
// failure is passed to report, which may be empty.
bool readDevUpgradeConfig(const std::string& path, InstallerInfo& info,
                          const std::function<void(const std::string&)>& report)
{
    auto say = [&](const std::string& line) {
        if (report)
            report(line);
    };
    detail::XmlDocument doc;
    if (std::string error; !doc.parseFile(path, error)) {
        say("Dev SW upgrade: failed to parse swupgrade.xml: " + error);
        return false;
    }

    auto* root = detail::firstElement(&doc.document, "swupgrade");
    if (root == nullptr) {
        say("Dev SW upgrade: missing root element <swupgrade> in config/swupgrade.xml");
        return false;
    }
    const char* url = detail::attributeValue(detail::firstElement(root, "base"), "url");
    if (url == nullptr || *url == '\0') {
        say("Dev SW upgrade: <base url=\"...\"/> is required");
        return false;
    }
    const char* file = detail::attributeValue(detail::firstElement(root, "windows"), "file");
    if (file == nullptr || *file == '\0') {
        say("Dev SW upgrade: <windows file=\"...\"/> or <mac file=\"...\"/> is required");
        return false;
    }
    const std::string fileName = file;
    const std::string joined = joinUrl(url, fileName);
    VersionInfo version;
    if (!VersionKeeper::parseVersionFromFileName(version, fileName, '.')) {
        say("Dev SW upgrade: could not parse version from installer file name (expect _vMAJOR.MINOR.BUILD)");
        return false;
    }
    // Rebuilt from the parsed fields, so "Setup_v01.2.3.exe" gives "1.2.3" here while the file
    // name keeps its own spelling.
    info.versionText = version.toString();
    info.downloadUrl = joined;
    info.installerFileName = fileName;
    // Drops only the last extension: "Setup_v1.2.3.exe" becomes "Setup_v1.2.3".
    if (const auto dot = fileName.rfind('.'); dot != std::string::npos)
        info.installerName = fileName.substr(0, dot);
    say("Using installer from config file: " + PathManager::getInstance()->getPath("config/swupgrade.xml"));
    say("Checking if it's a newer version - skipped!");
    return true;
}

} // namespace JOX

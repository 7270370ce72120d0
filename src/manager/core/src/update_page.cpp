/*
 * Picks installer links out of the text of a download page and turns an accepted one into version,
 * URL and file name. scanInstallerLinks gathers candidates by plain text search,
 * selectNewerInstaller drops those not newer than the reference, and installerFileName decides
 * whether the last part of a URL may serve as a file name. info is written only for an accepted
 * link, so the caller must clear it beforehand.
 */
#include <manager_core/update_page.h>

#include <core/version_keeper.h>

namespace JOX {
namespace {

// The first part that differs decides: 2.0.1 is newer than 1.9.50, and equal versions are not
// newer.
bool isNewer(const VersionInfo& v, const VersionInfo& reference)
{
    if (v.major != reference.major)
        return v.major > reference.major;
    if (v.minor != reference.minor)
        return v.minor > reference.minor;
    return v.build > reference.build;
}

bool plainNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

} // namespace

std::vector<std::string> scanInstallerLinks(std::string_view page, const std::string& site)
{
    static constexpr std::string_view anchor = "<a href=\"";
    // The match is exact and case-sensitive: an anchor with another attribute before href is not
    // found.
    const std::string prefix = std::string(anchor) + "https://" + site + "/uploads/Lorvenix_";
    std::vector<std::string> links;
    std::size_t pos = 0;
    for (std::size_t examined = 0; examined < maxInstallerLinks; ++examined) {
        const std::size_t found = page.find(prefix, pos);
        if (found == std::string_view::npos)
            break;
        const std::size_t start = found + anchor.size();
        const std::size_t quote = page.find('"', start);
        if (quote == std::string_view::npos) {
            // No closing quote: look for the next anchor after this one.
            pos = start;
            continue;
        }
        const std::string_view link = page.substr(start, quote - start);
        pos = quote;
        for (std::string_view pattern : {std::string_view("Lorvenix_WINx86x64_VST_AAX_v"), std::string_view("Lorvenix_v")})
            if (link.find(pattern) != std::string_view::npos)
                links.emplace_back(link);
    }
    return links;
}

void selectNewerInstaller(const std::vector<std::string>& links, SoftwareUpdateInfo& info,
                          const VersionInfo& reference)
{
    for (const std::string& link : links) {
        VersionInfo version{0, 0, 0};
        std::string text;
        if (!VersionKeeper::extractVersionText(link, text) || !VersionKeeper::parseVersion(version, text, '.'))
            version = VersionInfo{0, 0, 0};
        if (!isNewer(version, reference))
            continue;
        const std::optional<std::string> name = installerFileName(link);
        if (!name)
            continue;
        info.version = version.toString();
        info.url = link;
        info.fileName = *name;
        const std::size_t dot = name->rfind('.');
        info.fileStem = dot == std::string::npos ? *name : name->substr(0, dot);
    }
}

void findInstallerLinks(std::string_view page, const std::string& site, SoftwareUpdateInfo& info,
                        const VersionInfo& reference)
{
    selectNewerInstaller(scanInstallerLinks(page, site), info, reference);
}

std::optional<std::string> installerFileName(std::string_view url)
{
    // Cut first, because a slash inside a query would otherwise be taken as the last path
    // separator: "/uploads/Lorvenix_v1.exe?f=a/b" gives "Lorvenix_v1.exe".
    const std::size_t end = url.find_first_of("?#");
    if (end != std::string_view::npos)
        url = url.substr(0, end);
    const std::size_t slash = url.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? url : url.substr(slash + 1);
    static constexpr std::string_view prefix = "Lorvenix_";
    if (name.size() > 200 || name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    // Letters, digits, dot, underscore and hyphen only, so a separator, space or percent escape
    // refuses the whole name.
    for (char c : name)
        if (!plainNameCharacter(c))
            return std::nullopt;
    return std::string(name);
}

} // namespace JOX

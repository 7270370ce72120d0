#pragma once
// Reading the update site's download page: the installer links it offers,
// the newest one above a reference version, and the plain file name under
// which an installer may be stored. No network access here.

#include <manager_core/software_update_info.h>

#include <core/version_info.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace JOX {

/// At most this many installer anchors of one page are examined.
inline constexpr std::size_t maxInstallerLinks = 5000;

/// The installer links of a download page: anchors opening with
/// `<a href="https://` + site + `/uploads/Lorvenix_`, whose link (up to the
/// next double quote) contains "Lorvenix_WINx86x64_VST_AAX_v" or
/// "Lorvenix_v" (a link with both is listed twice). An anchor without a
/// closing quote is skipped. At most `maxInstallerLinks` anchors.
std::vector<std::string> scanInstallerLinks(std::string_view page, const std::string& site);

/// Fills `info` from each candidate newer than `reference` (major, then
/// minor, then build), so the last newer one in page order wins. A version
/// that cannot be read counts as 0.0.0; a link whose file name is refused
/// by `installerFileName` is never chosen.
void selectNewerInstaller(const std::vector<std::string>& links, SoftwareUpdateInfo& info,
                          const VersionInfo& reference);

/// `scanInstallerLinks` then `selectNewerInstaller`.
void findInstallerLinks(std::string_view page, const std::string& site, SoftwareUpdateInfo& info,
                        const VersionInfo& reference);

/// The plain name under which an installer from `url` is stored: the last
/// path component without query or fragment; it must start with
/// "Lorvenix_", hold only [A-Za-z0-9._-] and be at most 200 characters.
/// Anything else is refused (no value), so that nothing from the page can
/// name a path outside the download folder.
std::optional<std::string> installerFileName(std::string_view url);

} // namespace JOX

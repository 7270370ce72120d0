#pragma once
// The software update check and the installer download over HTTPS.
//
// Safe form: only https addresses are fetched (the developer override too);
// the server is verified against the data folder's "cert/cacert.pem" when it
// exists, else against the system's trusted authorities; the page body is
// capped; a download is counted against its limit as it arrives, must be a
// 200 answer with a body (a redirect is not followed), fails on a short
// write, lands in "<file>.part" and is renamed only when complete; the
// installer is stored without execute permission and never started by the
// program.

#include <manager_core/software_update_info.h>

#include <core/version_info.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace JOX {

/// Receives texts meant for the user (may be called from a worker thread).
using UpdateReport = std::function<void(const std::string&)>;

/// Where and how the check and the download run. Waits are parameters so
/// that tests run fast.
struct UpdateCheckOptions {
    /// Host (and optional ":port") of the update site; empty: no check.
    std::string site;
    /// CA bundle file; empty: the system's trusted authorities.
    std::string caBundle;
    /// The developer override file ("config/swupgrade.xml"); empty: none.
    std::string overridePath;
    /// The version an installer must be newer than.
    VersionInfo reference;
    long connectTimeoutMs = 15000;
    /// Bound of the whole page transfer.
    long pageTimeoutMs = 30000;
    /// A download that receives nothing for this long ends (rounded up to
    /// whole seconds, at least one).
    long stallTimeoutMs = 30000;
    /// Longest page accepted.
    std::size_t maxPageBytes = 4u << 20;
    /// Largest installer accepted.
    long long maxInstallerBytes = 2LL << 30;

    /// The settings of this process: "core/update-site", the data folder's
    /// bundle and override file, the program's own version.
    static UpdateCheckOptions fromSettings();
};

/// The download page address, "https://" + site + "/download/".
std::string downloadPageUrl(const std::string& site);

/// Reads the download page; the empty text when the transfer fails (reported
/// as "CURL Error: " + code) or the page is larger than allowed.
std::string fetchDownloadPage(const UpdateCheckOptions& options, const UpdateReport& report);

/// The whole check: the developer override when it is valid and names an
/// https installer, else the download page. Every call starts by clearing
/// `info`; true when a newer version was found ("Newer version available: "
/// is reported). Keeps no state between calls; any thread.
bool checkForUpdate(SoftwareUpdateInfo& info, const UpdateReport& report, const UpdateCheckOptions& options);

/// Receives the download's progress in percent (only when the server told
/// the size).
class DownloadProgressObserver {
public:
    virtual ~DownloadProgressObserver() = default;
    virtual void onProgress(int percent) = 0;
};

namespace DownloadOutcome {
inline constexpr int Done = 0;
inline constexpr int Failed = 1;
inline constexpr int Cancelled = 2;
} // namespace DownloadOutcome

/// The process-wide abort flag of the download: cleared when a download
/// starts, set to end it (CANCEL, closing the dialog).
std::atomic<bool>& downloadAbortFlag();

/// Downloads `url` (https only) into `path`: written to a new `path` +
/// ".part", renamed over `path` when complete, mode 0666 less the umask. An
/// HTTP status of 400 or more, a failed or short write and a stalled
/// transfer fail ("Curl error: " + code); so do a body past
/// `maxInstallerBytes` (counted as it arrives, told length or not), any
/// answer other than 200 (a redirect is not followed) and an empty body,
/// each reported as "Error: " and why. A failure leaves no file; a
/// cancelled download keeps its partial ".part" file. Blocks; a worker
/// thread.
int downloadInstaller(const std::string& url, const std::string& path, DownloadProgressObserver* observer,
                      const UpdateReport& report, const UpdateCheckOptions& options);

} // namespace JOX

/*
 * Looks for a newer installer and downloads it over HTTPS with libcurl. checkForUpdate takes its
 * answer from a local override file when that is usable, else from the download page, and leaves
 * the result in a SoftwareUpdateInfo. downloadInstaller streams a URL into a .part file and
 * renames it only after the whole transfer has been judged good, so a failed transfer does not
 * touch the final name. Both use the transfer settings of setSecureTransfer, and byte limits are
 * enforced in the write callbacks. Cancelling goes through one process-wide atomic flag that the
 * progress callback polls.
 */
#include <manager_core/update_check.h>
#include <manager_core/manager_settings.h>
#include <manager_core/update_page.h>

#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/version_keeper.h>

#include <curl/curl.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace JOX {
namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// The function-local static runs curl_global_init once, before the first handle exists, even when
// several threads arrive together. The handle frees itself; callers must check for null.
Easy makeEasy()
{
    static CurlGlobal global;
    return Easy(curl_easy_init(), &curl_easy_cleanup);
}

bool isHttps(const std::string& url)
{
    return url.rfind("https://", 0) == 0;
}

void setSecureTransfer(CURL* curl, const std::string& url, const UpdateCheckOptions& options)
{
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate names the host; checking the chain alone would accept a valid
    // certificate of another host.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caBundle.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, options.caBundle.c_str());
    // Turns answers of 400 and above into CURLE_HTTP_RETURNED_ERROR. A redirect still ends as
    // CURLE_OK, which is why refusalOf checks the status too.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
}

struct PageSink {
    std::string body;
    std::size_t limit = 0;
    bool tooLarge = false;
};

size_t appendPage(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<PageSink*>(user);
    const size_t bytes = size * count;
    // Exactly limit bytes still pass: with a limit of 100 and 90 held, 10 more are taken and 11
    // are refused. Returning 0 for a non-empty chunk makes libcurl end the transfer.
    if (sink->body.size() + bytes > sink->limit) {
        sink->tooLarge = true;
        return 0;
    }
    sink->body.append(data, bytes);
    return bytes;
}

struct FileSink {
    FILE* file = nullptr;
    long long written = 0;
    long long limit = 0;
    bool tooLarge = false;
};

size_t writeFile(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<FileSink*>(user);
    const size_t bytes = size * count;
    // Counted here: libcurl checks its own size limit against a told length
    // only, never against a chunked body or one that ends at the close.
    if (sink->written + static_cast<long long>(bytes) > sink->limit) {
        sink->tooLarge = true;
        return 0;
    }
    sink->written += static_cast<long long>(bytes);
    // A short write makes the transfer fail with a write error.
    return std::fwrite(data, 1, bytes, sink->file);
}

/// Opens a new "<installer>.part" for writing; a stale one is removed first,
/// so the download never inherits its mode. Created with 0666 for the umask
/// to apply.
FILE* openPartFile(const std::string& partPath)
{
    (void)::unlink(partPath.c_str());
    // O_EXCL makes the open fail if something has taken the name since the unlink, including a
    // symbolic link, instead of writing through it.
    const int fd = ::open(partPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr)
        ::close(fd);
    return file;
}

/// Why a finished transfer is not the installer, in the user's words; empty
/// when it is. Only a whole 200 answer with a body is.
std::string refusalOf(CURLcode result, long status, const FileSink& sink, const UpdateCheckOptions& options)
{
    // Tested first because a stop by writeFile reaches here as a plain write error, which would
    // hide the real reason.
    if (sink.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        return "Error: the installer is larger than " + std::to_string(options.maxInstallerBytes) +
               " bytes; the download was stopped";
    if (result != CURLE_OK) {
        std::string text = "Curl error: " + std::to_string(static_cast<int>(result));
        if (result == CURLE_HTTP_RETURNED_ERROR)
            text += " (HTTP status " + std::to_string(status) + ")";
        return text;
    }
    if (status != 200)
        return "Error: the server answered HTTP status " + std::to_string(status) +
               " instead of the installer; nothing was stored";
    if (sink.written == 0)
        return "Error: the server sent an empty file instead of the installer; nothing was stored";
    return {};
}

struct Progress {
    DownloadProgressObserver* observer = nullptr;
};

// libcurl calls this repeatedly during a transfer, also while no data arrives. A non-zero return
// ends it with CURLE_ABORTED_BY_CALLBACK, which downloadInstaller turns into Cancelled.
int onTransferInfo(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* progress = static_cast<Progress*>(user);
    // The total is 0 while the length is unknown, so the test also prevents a division by zero. 50
    // of 200 bytes are reported as 25.
    if (total > 0 && progress->observer != nullptr)
        progress->observer->onProgress(static_cast<int>(static_cast<long long>(now) * 100 / total));
    return downloadAbortFlag().load() ? 1 : 0;
}

void report(const UpdateReport& reporter, const std::string& text)
{
    if (reporter)
        reporter(text);
}

} // namespace

UpdateCheckOptions UpdateCheckOptions::fromSettings()
{
    UpdateCheckOptions options;
    options.site = ManagerSettings::value(ManagerSettings::UpdateSite);
    PathManager* paths = PathManager::getInstance();
    const std::string bundle = paths->getPath("cert/cacert.pem");
    if (fileExists(bundle))
        options.caBundle = bundle;
    options.overridePath = paths->getPath("config/swupgrade.xml");
    options.reference = VersionKeeper::getSoftwareVersion();
    return options;
}

std::string downloadPageUrl(const std::string& site)
{
    return "https://" + site + "/download/";
}

std::string fetchDownloadPage(const UpdateCheckOptions& options, const UpdateReport& reporter)
{
    Easy curl = makeEasy();
    if (!curl)
        return {};
    PageSink sink;
    sink.limit = options.maxPageBytes;
    setSecureTransfer(curl.get(), downloadPageUrl(options.site), options);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, options.pageTimeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &appendPage);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        report(reporter, "CURL Error: " + std::to_string(static_cast<int>(result)));
        if (sink.tooLarge)
            report(reporter, "The download page is larger than " + std::to_string(options.maxPageBytes) +
                                 " bytes and was not read.");
        return {};
    }
    return std::move(sink.body);
}

bool checkForUpdate(SoftwareUpdateInfo& info, const UpdateReport& reporter, const UpdateCheckOptions& options)
{
    info.clear();
    if (!options.overridePath.empty() && fileExists(options.overridePath)) {
        InstallerInfo installer;
        if (readDevUpgradeConfig(options.overridePath, installer, reporter)) {
            const std::optional<std::string> name = installerFileName(installer.downloadUrl);
            if (isHttps(installer.downloadUrl) && name) {
                info.version = installer.versionText;
                info.url = installer.downloadUrl;
                info.fileName = *name;
                const std::size_t dot = name->rfind('.');
                info.fileStem = dot == std::string::npos ? *name : name->substr(0, dot);
                // A usable override ends the check here: no page is fetched, and its version is
                // not compared with options.reference.
                return !info.version.empty();
            }
            report(reporter, "Dev SW upgrade: only an https:// address of a plain Lorvenix_ installer name is "
                             "accepted; the override is ignored.");
            info.clear();
        }
    }
    if (options.site.empty()) {
        report(reporter, "No update site is set: the check is skipped.");
        return false;
    }
    const std::string page = fetchDownloadPage(options, reporter);
    // A failed fetch gives an empty page, which holds no links, so info stays cleared and the
    // result is false, the same as when nothing newer exists.
    findInstallerLinks(page, options.site, info, options.reference);
    if (!info.version.empty())
        report(reporter, "Newer version available: " + info.version);
    return !info.version.empty();
}

std::atomic<bool>& downloadAbortFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}

int downloadInstaller(const std::string& url, const std::string& path, DownloadProgressObserver* observer,
                      const UpdateReport& reporter, const UpdateCheckOptions& options)
{
    // Drops a cancel left over from an earlier download. A cancel raised before this line is lost,
    // so it has to be set while the download runs.
    downloadAbortFlag().store(false);
    if (!isHttps(url)) {
        report(reporter, "Error: only https downloads are accepted");
        return DownloadOutcome::Failed;
    }
    Easy curl = makeEasy();
    if (!curl)
        return DownloadOutcome::Failed;
    const std::string partPath = path + ".part";
    FileSink sink;
    sink.limit = options.maxInstallerBytes;
    sink.file = openPartFile(partPath);
    if (sink.file == nullptr) {
        report(reporter, "Error: cannot open file for writing");
        return DownloadOutcome::Failed;
    }
    Progress progress{observer};
    setSecureTransfer(curl.get(), url, options);
    // A redirect's target is never fetched: its answer is refused below.
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &writeFile);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &onTransferInfo);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &progress);
    // libcurl skips the transfer callback by default; without this neither progress nor cancelling
    // would work.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounded up to whole seconds, as libcurl takes them: 1500 ms gives 2. The minimum of 1
    // matters because 0 would switch the stall check off.
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, std::max(1L, (options.stallTimeoutMs + 999) / 1000));
    curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxInstallerBytes));
    CURLcode result = curl_easy_perform(curl.get());
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // The data is forced to disk before the rename below puts it under the final name. Closing is
    // a separate step so that it also runs after a failed flush.
    const bool flushed = std::fflush(sink.file) == 0 && ::fsync(::fileno(sink.file)) == 0;
    const bool closed = std::fclose(sink.file) == 0;
    // An earlier transfer error keeps its own code; only an otherwise good transfer is turned into
    // a write error.
    if (result == CURLE_OK && !(flushed && closed))
        result = CURLE_WRITE_ERROR;
    // A cancelled download keeps its partial file, under its own name.
    if (result == CURLE_ABORTED_BY_CALLBACK)
        return DownloadOutcome::Cancelled;
    if (const std::string refusal = refusalOf(result, status, sink, options); !refusal.empty()) {
        (void)::unlink(partPath.c_str());
        report(reporter, refusal);
        return DownloadOutcome::Failed;
    }
    // Both names lie in the same directory, so on POSIX the rename replaces an existing installer
    // in one step.
    if (std::rename(partPath.c_str(), path.c_str()) != 0) {
        (void)::unlink(partPath.c_str());
        report(reporter, "Error: cannot store the installer as " + path);
        return DownloadOutcome::Failed;
    }
    return DownloadOutcome::Done;
}

} // namespace JOX

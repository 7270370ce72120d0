/*
 * Prepares the data folder and tests whether a folder really takes files. Preparation makes the
 * subfolders and writes the built-in main configuration if there is none; the probe writes a small
 * file and removes it again. Both return false with the reason in `error`.
 */
#include <core/data_folder.h>

#include <core/file/file_helpers.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace JOX {

// Generated at build time from assets/config/joxconfig.xml.
extern const char* const shippedMainConfiguration;

const std::string& defaultMainConfiguration()
{
    static const std::string text = shippedMainConfiguration;
    return text;
}

bool prepareDataFolder(const std::string& base, std::string& error)
{
    namespace fs = std::filesystem;
    static const char* const folders[] = {"config", "logs", "deploy/config", "hw", "queues", "presets", "tmp"};
    std::error_code ec;
    for (const char* folder : folders) {
        // A folder that already exists is no error, so this can run at each start.
        fs::create_directories(fs::path(base) / folder, ec);
        if (ec) {
            error = "cannot create " + (fs::path(base) / folder).string() + ": " + ec.message();
            return false;
        }
    }
    const fs::path mainConfig = fs::path(base) / "config" / "joxconfig.xml";
    // An existing configuration is left alone, which keeps the user's changes.
    if (!fs::exists(mainConfig, ec) && !writeFileAtomically(mainConfig.string(), defaultMainConfiguration())) {
        error = "cannot write " + mainConfig.string();
        return false;
    }
    return true;
}

bool probeWritableFolder(const std::string& folder, std::string& error)
{
    // mkstemp() replaces the X letters in place with a unique name, which unlink() needs later.
    std::string probe = (std::filesystem::path(folder) / ".write-probe-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // A full file system may accept the file but not its first block.
    const char byte = '\n';
    ssize_t written = -1;
    do
        written = ::write(fd, &byte, 1);
    while (written < 0 && errno == EINTR);
    // A write of zero bytes sets no errno, so it is counted as a full disk. The code is saved here
    // because close() and unlink() may change errno.
    int failure = written == 1 ? 0 : (written < 0 ? errno : ENOSPC);
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    if (failure != 0) {
        error = std::strerror(failure);
        return false;
    }
    return true;
}

} // namespace JOX

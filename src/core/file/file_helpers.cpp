#include <core/file/file_helpers.h>

#include <os/module_path.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace JOX {

std::vector<std::string> splitString(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter))
        pieces.push_back(piece);
    return pieces;
}

std::vector<std::string> splitByString(const std::string& text, std::string separator)
{
    std::vector<std::string> pieces;
    if (separator.empty()) {
        if (!text.empty())
            pieces.push_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (std::size_t found = text.find(separator); found != std::string::npos;
         found = text.find(separator, start)) {
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    if (start < text.size())
        pieces.push_back(text.substr(start));
    return pieces;
}

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool makeFileWritable(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(path, ec))
        return false;
    // The owner's write permission only: a read-only file never becomes one
    // that the group or other users may write.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    return !ec;
}

bool removeFile(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec)))
        return false;
    return fs::remove(path, ec) && !ec;
}

namespace {
// Internal linkage: its address lies inside the module core is linked into.
const char coreModuleMarker = 0;
} // namespace

std::string getModuleFilePath()
{
    return vexo::os::modulePathOf(&coreModuleMarker);
}

bool readFileUpTo(const std::string& path, long long maxBytes, std::string& content, bool& tooLarge)
{
    tooLarge = false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    struct stat status {};
    const bool regular = ::fstat(::fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    if (regular && status.st_size > maxBytes) {
        std::fclose(file);
        tooLarge = true;
        return false;
    }
    std::string data;
    // One allocation for a file of known size; the count below still bounds
    // one that grows while it is read.
    if (regular)
        data.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[65536];
    std::size_t got = 0;
    // Counted while reading, not taken from the file's size: a file that
    // grows, or one without a size (a pipe), is bounded all the same.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (static_cast<long long>(data.size() + got) > maxBytes) {
            tooLarge = true;
            break;
        }
        data.append(chunk, got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || tooLarge)
        return false;
    content = std::move(data);
    return true;
}

bool readFile(const std::string& path, std::string& content)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::string data;
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        data.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return false;
    content = std::move(data);
    return true;
}

namespace {

namespace fs = std::filesystem;

// A temporary file of an atomic save: "." + target name + "." + writer's
// process id + "." + six random letters or digits. Older saves left names
// without the process id.
constexpr std::size_t temporarySuffixLength = 6;
constexpr auto staleTemporaryAge = std::chrono::minutes(1);
// A folder with more entries is swept in part; the next save goes on.
constexpr std::size_t sweepEntryLimit = 4096;

bool allDigits(std::string_view text)
{
    return !text.empty() && text.size() <= 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool processGone(std::string_view pidText)
{
    const long pid = std::strtol(std::string(pidText).c_str(), nullptr, 10);
    if (pid <= 0 || pid > 0x7FFFFFFF)
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

/// True for a temporary file of a save whose writer can no longer finish
/// it: one whose process is gone, or an old-style one whose target exists
/// beside it (its writer is unknown, so its age alone decides).
bool isOrphanedTemporary(const fs::path& folder, const std::string& name)
{
    if (name.size() < temporarySuffixLength + 3 || name[0] != '.')
        return false;
    const std::size_t suffixDot = name.size() - temporarySuffixLength - 1;
    if (name[suffixDot] != '.' ||
        !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(suffixDot) + 1, name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; }))
        return false;
    const std::string_view stem = std::string_view(name).substr(1, suffixDot - 1);
    const std::size_t pidDot = stem.rfind('.');
    if (pidDot != std::string_view::npos && pidDot > 0 && allDigits(stem.substr(pidDot + 1)))
        return processGone(stem.substr(pidDot + 1));
    std::error_code error;
    return !stem.empty() && fs::is_regular_file(folder / std::string(stem), error);
}

/// Removes what killed writers left in `folder`: temporary files of saves
/// older than a minute whose writer is gone. Failures are ignored (the
/// next save tries again).
void sweepStaleTemporaries(const fs::path& folder)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return;
    const auto cutoff = fs::file_time_type::clock::now() - staleTemporaryAge;
    std::size_t seen = 0;
    for (const fs::directory_iterator end; it != end && seen < sweepEntryLimit; it.increment(error), ++seen) {
        if (error)
            return;
        const fs::directory_entry& entry = *it;
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || entry.last_write_time(entryError) > cutoff || entryError)
            continue;
        if (isOrphanedTemporary(folder, entry.path().filename().string()))
            fs::remove(entry.path(), entryError);
    }
}

/// Creates a new temporary file for `target` in `folder` and opens it for
/// writing; -1 when none could be made. Unlike mkstemp's 0600, the file is
/// created with 0666 for the kernel to apply the umask, as for any other
/// file the program creates.
int createTemporary(const fs::path& folder, const fs::path& target, std::string& name)
{
    static constexpr char characters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof characters - 2);
    const std::string stem = "." + target.filename().string() + "." + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(temporarySuffixLength, ' ');
        for (char& c : suffix)
            c = characters[pick(random)];
        name = (folder / (stem + suffix)).string();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

bool writeFileAtomically(const std::string& path, std::string_view content)
{
    const fs::path target(path);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    sweepStaleTemporaries(folder);
    std::string pattern;
    const int fd = createTemporary(folder, target, pattern);
    if (fd < 0)
        return false;

    bool ok = true;
    const char* data = content.data();
    std::size_t left = content.size();
    while (ok && left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (ok)
        ok = ::fsync(fd) == 0;
    // The file being replaced keeps its permissions; a new one has what its
    // creation under the umask gave it.
    struct stat existing {};
    if (ok && ::stat(path.c_str(), &existing) == 0)
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok)
        ok = ::rename(pattern.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(pattern.c_str());
    return ok;
}

std::string fileNameOf(const std::string& path)
{
    const auto pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

} // namespace JOX

/*
 * Takes exclusive flock locks between processes and hands them out as movable objects that own the
 * descriptor. The three acquire functions differ only in the wait flag, timeout and clock they
 * pass to attempt: block, try once, or retry until a deadline. claimSingleInstance is a single try
 * on a file in the data folder. Only a Held result carries a descriptor, and closing it frees the
 * lock.
 */
#include <os/file_lock.h>
#include <os/single_instance.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace vexo::os {

namespace {

constexpr std::chrono::milliseconds RetryStep{10};

std::string systemError(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

// Keeps the lock file directly inside the data folder: '/' is not an accepted character and a
// leading dot is refused, so "app-1" passes and "../app" does not.
bool isPlainName(std::string_view name)
{
    if (name.empty() || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
}

} // namespace

FileLock::~FileLock()
{
    release();
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), status_(std::exchange(other.status_, Status::Released)),
      path_(std::move(other.path_)), error_(std::move(other.error_))
{
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        status_ = std::exchange(other.status_, Status::Released);
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
    }
    return *this;
}

void FileLock::release()
{
    // Closing the only descriptor of the open file ends the lock; no explicit
    // unlock, which would also end it for a copy a forked child still holds.
    if (fd_ >= 0)
        ::close(fd_);
    // Makes a second release do nothing. Busy and Failed are kept below, so the outcome of the
    // attempt stays readable.
    fd_ = -1;
    if (status_ == Status::Held)
        status_ = Status::Released;
}

FileLock FileLock::acquire(const std::string& lockFile)
{
    return attempt(lockFile, true, {}, nullptr);
}

FileLock FileLock::tryAcquire(const std::string& lockFile)
{
    return attempt(lockFile, false, {}, nullptr);
}

FileLock FileLock::acquireWithin(const std::string& lockFile, std::chrono::milliseconds timeout, IClock& clock)
{
    return attempt(lockFile, false, timeout, &clock);
}

FileLock FileLock::attempt(const std::string& lockFile, bool wait, std::chrono::milliseconds timeout,
                           IClock* clock)
{
    FileLock lock;
    lock.path_ = lockFile;
    lock.status_ = Status::Failed;
    // Read-only is enough for flock and works on a lock file another user of
    // the data folder created.
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        lock.error_ = systemError("cannot open the lock file " + lockFile, errno);
        return lock;
    }
    // The deadline is fixed once, before the first try, so retries and interrupted calls do not
    // extend it. Without a clock, `end` is never read.
    const auto end = clock ? clock->now() + timeout : std::chrono::steady_clock::time_point{};
    for (;;) {
        if (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) {
            lock.fd_ = fd;
            lock.status_ = Status::Held;
            return lock;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK) {
            lock.error_ = systemError("cannot lock " + lockFile, error);
            break;
        }
        // Only the non-blocking modes get here. Without a clock the first refusal means Busy; with
        // a 25 ms timeout, tries fall at about 0, 10, 20 and 25 ms before Busy is reported.
        if (clock != nullptr) {
            const auto now = clock->now();
            if (now < end) {
                clock->sleepFor(std::min(RetryStep, std::chrono::ceil<std::chrono::milliseconds>(end - now)));
                continue;
            }
        }
        lock.status_ = Status::Busy;
        break;
    }
    ::close(fd);
    return lock;
}

std::string lockPathBeside(const std::string& target)
{
    return target + ".lock";
}

FileLock claimSingleInstance(const std::string& dataFolder, std::string_view name)
{
    if (!isPlainName(name)) {
        FileLock refused;
        refused.status_ = FileLock::Status::Failed;
        refused.error_ = "not a plain instance name: " + std::string(name);
        return refused;
    }
    // The error code is not checked here: if the folder cannot be created, opening the lock file
    // fails and the result is Failed with the system's text.
    std::error_code ec;
    std::filesystem::create_directories(dataFolder, ec);
    return FileLock::tryAcquire((std::filesystem::path(dataFolder) / (std::string(name) + ".lock")).string());
}

} // namespace vexo::os

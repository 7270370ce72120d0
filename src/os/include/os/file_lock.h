#pragma once
// Exclusive locks between processes: flock() on a lock file.

#include <os/iclock.h>

#include <chrono>
#include <string>
#include <string_view>

namespace vexo::os {

/// An exclusive flock() on a lock file, held while the object lives (RAII,
/// move-only). Makes a read-modify-write of a shared file exclusive between
/// processes when every writer locks the same lock file first (see
/// lockPathBeside).
///
/// The lock file is created when missing and never deleted (deleting it
/// would let two processes lock two different files of the same name). The
/// descriptor is close-on-exec, so a child process started while the lock is
/// held does not keep it after the holder ends. Two locks on the same file in
/// one process exclude each other too. The lock ends when the object is
/// destroyed or released, or when the holding process ends in any way.
/// One thread at a time per object.
class FileLock {
public:
    enum class Status {
        Held,   ///< this object holds the lock
        Busy,   ///< another holder has it (only from tryAcquire/acquireWithin)
        Failed, ///< the lock file could not be opened or locked: see error()
        Released,
    };

    /// An object that holds nothing (Released).
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    /// Blocks until the lock on `lockFile` is held (or fails).
    [[nodiscard]] static FileLock acquire(const std::string& lockFile);
    /// Takes the lock when it is free now; Busy when another holder has it.
    [[nodiscard]] static FileLock tryAcquire(const std::string& lockFile);
    /// Retries until `timeout` has passed on `clock`; Busy when it never
    /// became free.
    [[nodiscard]] static FileLock acquireWithin(const std::string& lockFile, std::chrono::milliseconds timeout,
                                                IClock& clock = systemClock());

    bool held() const { return status_ == Status::Held; }
    Status status() const { return status_; }
    /// Why the lock failed (with the system's error text); empty otherwise.
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

    /// Gives the lock up now (the destructor does the same).
    void release();

private:
    friend FileLock claimSingleInstance(const std::string& dataFolder, std::string_view name);

    static FileLock attempt(const std::string& lockFile, bool wait, std::chrono::milliseconds timeout,
                            IClock* clock);

    int fd_ = -1;
    Status status_ = Status::Released;
    std::string path_;
    std::string error_;
};

/// The lock file that guards `target`: the same path with ".lock" appended,
/// in the same folder.
std::string lockPathBeside(const std::string& target);

} // namespace vexo::os

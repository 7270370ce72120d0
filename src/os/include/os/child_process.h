#pragma once
// Child processes: started from an argument vector (never through a shell),
// addressed by their process id.

#include <os/iclock.h>

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vexo::os {

/// How a child process ended.
struct ExitStatus {
    /// True when it called exit(): `code` is its exit status. False when a
    /// signal ended it (`signal`), or when its status could not be collected
    /// (signal 0, code -1).
    bool exited = false;
    int code = -1;
    int signal = 0;

    bool exitedWith(int expected) const { return exited && code == expected; }
    bool operator==(const ExitStatus&) const = default;
};

/// What to start.
struct SpawnRequest {
    /// Path of the program; with `searchPath`, a plain name is looked up on
    /// PATH. Also passed as argv[0].
    std::string program;
    /// argv[1]...: each one reaches the program as it stands.
    std::vector<std::string> arguments{};
    /// "NAME=value" entries, exactly the child's environment; when empty
    /// (nullopt) the child inherits the caller's.
    std::optional<std::vector<std::string>> environment = std::nullopt;
    bool searchPath = false;
};

/// One child process (posix_spawn), owned by this object until it has been
/// reaped or detached. The child starts with no blocked signals and default
/// signal dispositions, whatever the starting thread blocks or ignores.
///
/// Destroying an object whose child still runs stops it (terminate with the
/// default grace), so that no child outlives its owner unless detach() says
/// so. Move-only; one thread at a time per object.
class ChildProcess {
public:
    static constexpr std::chrono::milliseconds DefaultGrace{5000};

    /// No child.
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Starts the program. started() tells whether it did; error() why not
    /// (with the system's error text, e.g. a missing program).
    [[nodiscard]] static ChildProcess spawn(const SpawnRequest& request);

    bool started() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    /// The process id of the child that was started (kept after it was
    /// reaped, for reports); -1 when none was.
    pid_t pid() const { return pid_; }

    /// True while the child has not ended. Reaps it when it has (waitpid
    /// with WNOHANG), so an ended child never lingers as a zombie.
    bool running();
    /// The exit status once the child has been reaped.
    const std::optional<ExitStatus>& exitStatus() const { return status_; }

    /// Waits until the child ends or `timeout` passes on `clock` (polling
    /// every few milliseconds). Its status, or nullopt when it still runs
    /// (or none was started).
    std::optional<ExitStatus> waitFor(std::chrono::milliseconds timeout, IClock& clock = systemClock());
    /// Blocks until the child ends. Nullopt when none was started.
    std::optional<ExitStatus> wait();

    /// Asks the child to end (SIGTERM), waits at most `grace` on `clock`,
    /// then kills it (SIGKILL) and reaps it. Returns how it ended; nullopt
    /// when none was started. A child that has ended already is only reaped.
    std::optional<ExitStatus> terminate(std::chrono::milliseconds grace = DefaultGrace,
                                        IClock& clock = systemClock());

    /// Lets the child run on: a background thread reaps it when it ends.
    /// The object then owns no child (running() is false, no status).
    void detach();

private:
    bool owned() const { return pid_ > 0 && !status_ && !detached_; }
    void reaped(int waitStatus);

    pid_t pid_ = -1;
    bool detached_ = false;
    std::optional<ExitStatus> status_;
    std::string error_;
};

/// The calling process's id.
pid_t currentProcessId();

/// Whether a process with this id exists now (also one owned by another
/// user). False for ids below 1. A zombie still counts until it is reaped.
bool processRunning(pid_t pid);

} // namespace vexo::os

/*
 * Starts programs with posix_spawn and follows each one until its exit status is collected. For
 * one child, spawn sets the pid, and later either a status is stored or the child is detached;
 * owned() is true only in between. Checks and waits come down to waitpid, and storing the status
 * ends ownership, so a pid is not waited for or signalled again once the system may reuse it. The
 * destructor and move assignment go through terminate, which builds on running, waitFor and wait.
 */
#include <os/child_process.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <utility>

extern char** environ;

namespace vexo::os {

namespace {

constexpr std::chrono::milliseconds PollStep{5};

// The pointers borrow the strings' storage, so `items` must outlive the result and stay unchanged
// while it is used. For {"ls", "-l"} the result holds those two pointers and the closing null that
// marks the end.
std::vector<char*> pointersTo(const std::vector<std::string>& items)
{
    std::vector<char*> pointers;
    pointers.reserve(items.size() + 1);
    // posix_spawn takes char* const[] but never writes through them.
    for (const auto& item : items)
        pointers.push_back(const_cast<char*>(item.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// waitpid that survives signals; the pid on success, 0 (WNOHANG: still
// running) or -1 with errno.
pid_t waitpidRetrying(pid_t pid, int& status, int options)
{
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, options);
        if (done >= 0 || errno != EINTR)
            return done;
    }
}

} // namespace

ChildProcess::~ChildProcess()
{
    if (owned())
        terminate();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), detached_(std::exchange(other.detached_, false)),
      status_(std::exchange(other.status_, std::nullopt)), error_(std::move(other.error_))
{
}

// Ends the child held so far before taking over the other one. This can block for the default
// grace of 5000 ms when that child ignores SIGTERM.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        if (owned())
            terminate();
        pid_ = std::exchange(other.pid_, -1);
        detached_ = std::exchange(other.detached_, false);
        status_ = std::exchange(other.status_, std::nullopt);
        error_ = std::move(other.error_);
    }
    return *this;
}

ChildProcess ChildProcess::spawn(const SpawnRequest& request)
{
    ChildProcess child;
    if (request.program.empty()) {
        child.error_ = "no program to start";
        return child;
    }
    std::vector<std::string> arguments;
    arguments.reserve(request.arguments.size() + 1);
    arguments.push_back(request.program);
    arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
    const auto argv = pointersTo(arguments);
    std::vector<char*> envp;
    if (request.environment)
        envp = pointersTo(*request.environment);

    // The child starts clean: the caller's thread may block SIGTERM (a signal
    // waiter) or ignore SIGPIPE, and neither may stop the child from ending.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // An empty list that is present gives envp = {nullptr}, so the child gets no variables at all;
    // only nullopt passes on environ.
    char* const* environment = request.environment ? envp.data() : environ;
    const int result = request.searchPath
                           ? ::posix_spawnp(&pid, request.program.c_str(), nullptr, &attributes, argv.data(),
                                            environment)
                           : ::posix_spawn(&pid, request.program.c_str(), nullptr, &attributes, argv.data(),
                                           environment);
    ::posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        child.error_ = "cannot start " + request.program + ": " + std::strerror(result);
        return child;
    }
    child.pid_ = pid;
    return child;
}

// Decodes the raw waitpid value: exit(3) gives exited with code 3, while death by SIGKILL leaves
// exited false and code -1 with signal 9. Setting status_ also makes owned() false.
void ChildProcess::reaped(int waitStatus)
{
    ExitStatus status;
    if (WIFEXITED(waitStatus)) {
        status.exited = true;
        status.code = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        status.signal = WTERMSIG(waitStatus);
    }
    status_ = status;
}

bool ChildProcess::running()
{
    if (!owned())
        return false;
    int waitStatus = 0;
    const pid_t done = waitpidRetrying(pid_, waitStatus, WNOHANG);
    if (done == 0)
        return true;
    if (done == pid_)
        reaped(waitStatus);
    else
        status_ = ExitStatus{}; // collected elsewhere (SIGCHLD ignored): ended, status unknown
    return false;
}

std::optional<ExitStatus> ChildProcess::waitFor(std::chrono::milliseconds timeout, IClock& clock)
{
    if (detached_ || pid_ <= 0)
        return std::nullopt;
    const auto end = clock.now() + timeout;
    while (running()) {
        const auto now = clock.now();
        if (now >= end)
            return std::nullopt;
        // Rounding up keeps a rest below 1 ms from becoming a zero sleep that spins: 0.4 ms left
        // sleeps 1 ms, 2.3 ms sleeps 3 ms, 80 ms sleeps the 5 ms step. The child is checked once
        // more after the last sleep, before the deadline is.
        clock.sleepFor(std::min(PollStep, std::chrono::ceil<std::chrono::milliseconds>(end - now)));
    }
    return status_;
}

std::optional<ExitStatus> ChildProcess::wait()
{
    if (owned()) {
        int waitStatus = 0;
        if (waitpidRetrying(pid_, waitStatus, 0) == pid_)
            reaped(waitStatus);
        else
            status_ = ExitStatus{};
    }
    return detached_ ? std::nullopt : status_;
}

// The running() check comes first because it reaps a child that has ended. An ended child that is
// not yet reaped keeps its pid taken, so the signals cannot reach an unrelated process.
std::optional<ExitStatus> ChildProcess::terminate(std::chrono::milliseconds grace, IClock& clock)
{
    if (!running())
        return detached_ ? std::nullopt : status_;
    ::kill(pid_, SIGTERM);
    if (auto status = waitFor(grace, clock))
        return status;
    ::kill(pid_, SIGKILL);
    return wait();
}

void ChildProcess::detach()
{
    if (!owned())
        return;
    detached_ = true;
    try {
        // Captures the pid by value rather than `this`, since the object may be moved or destroyed
        // long before the child ends.
        std::thread([pid = pid_] {
            int waitStatus = 0;
            waitpidRetrying(pid, waitStatus, 0);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child is reaped when this process ends.
    }
}

pid_t currentProcessId()
{
    return ::getpid();
}

bool processRunning(pid_t pid)
{
    // Signal 0 checks only: EPERM means it exists under another user.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

} // namespace vexo::os

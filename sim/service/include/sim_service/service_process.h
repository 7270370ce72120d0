#pragma once

#include <os/child_process.h>

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace JOX::sim {

/// Runs the simulated service as a child process (posix_spawn, never a
/// shell) in the caller's data folder, and stops it by its process id.
/// For tests and launch scripts; one thread at a time.
class ServiceProcess {
public:
    ServiceProcess() = default;
    ~ServiceProcess();

    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    /// Starts `program` with `arguments` and waits until the supervisor's port
    /// file exists (the service listens then), at most `deadline`. False when
    /// it cannot be started or ends or is not ready in time (it is stopped).
    /// The service ends by itself once this process has ended.
    [[nodiscard]] bool start(const std::string& program, const std::vector<std::string>& arguments,
                             std::chrono::milliseconds deadline = std::chrono::seconds(20));
    /// SIGTERM, then waits for the process (SIGKILL when it has not ended
    /// after 20 seconds); returns its exit status (-1 when none ran or it
    /// did not end normally).
    int stop();
    /// True while the child has not ended.
    bool running();
    /// The running child's process id; -1 when none runs.
    pid_t pid() const { return pid_; }

    /// The program next to the test programs (VEXO_TEST_BIN_DIR).
    static std::string defaultProgram();

private:
    vexo::os::ChildProcess child_;
    pid_t pid_ = -1;
};

} // namespace JOX::sim

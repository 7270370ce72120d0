#pragma once

#include <tray/iprocess_manager.h>

#include <os/child_process.h>

#include <chrono>
#include <string>
#include <vector>

namespace JOX {

/// A child program started from an argument vector (posix_spawn, never a
/// shell). `stop` asks it to end (SIGTERM), waits at most the grace period,
/// then kills it (SIGKILL) and reaps it; `isActive` reaps an ended child
/// without blocking. The destructor stops a child that still runs unless it
/// was released.
class ProcessImpl : public IProcessManager {
public:
    static constexpr std::chrono::milliseconds DefaultGrace{3000};

    ProcessImpl(std::string path, std::vector<std::string> arguments, std::chrono::milliseconds grace = DefaultGrace,
                vexo::os::IClock& clock = vexo::os::systemClock());
    ~ProcessImpl() override;

    bool start() override;
    bool stop() override;
    bool isActive() override;
    void release() override;

    /// The child's process id; -1 when none was started.
    int pid() const { return child_.pid(); }

private:
    std::string path_;
    std::vector<std::string> arguments_;
    std::chrono::milliseconds grace_;
    vexo::os::IClock& clock_;
    vexo::os::ChildProcess child_;
    bool started_ = false;
};

} // namespace JOX

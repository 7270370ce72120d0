#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace JOX {

/// Redirects the process's standard error (descriptor 2) into a pipe while
/// the object captures, and collects what arrives. A thread drains the pipe
/// as it fills, so a writer never blocks on a full pipe however much it
/// writes. One object at a time per process.
class StderrCapture {
public:
    StderrCapture() = default;
    /// Restores standard error when still capturing.
    ~StderrCapture();

    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    /// Starts capturing; false (nothing redirected) when no pipe could be made.
    bool start();
    /// Flushes the C streams, restores standard error and returns everything
    /// captured. Output that a child process left holding the pipe writes
    /// later is not waited for.
    std::string finish();

    bool capturing() const { return writeFd_ >= 0; }

private:
    void drain();

    int readFd_ = -1;
    int writeFd_ = -1;
    int savedFd_ = -1;
    std::atomic<bool> restored_{false};
    std::thread drainer_;
    std::string captured_;
};

} // namespace JOX

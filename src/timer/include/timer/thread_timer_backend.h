#pragma once

#include <timer/itimer_backend.h>

#include <map>
#include <memory>
#include <mutex>

namespace JOX {

/// Each timer is a std::thread that sleeps on a steady-clock deadline
/// schedule and calls its sink on that thread. Any thread may start and kill
/// timers; a kill from the timer's own thread (inside a tick) lets the thread
/// end by itself.
class ThreadTimerBackend : public ITimerBackend {
public:
    ThreadTimerBackend();
    /// Ends and joins every timer still running.
    ~ThreadTimerBackend() override;

    ThreadTimerBackend(const ThreadTimerBackend&) = delete;
    ThreadTimerBackend& operator=(const ThreadTimerBackend&) = delete;

    std::uintptr_t startTimer(std::uint32_t intervalMs, TickSink sink) override;
    void killTimer(std::uintptr_t id) override;

    /// Timers started and not yet killed.
    std::size_t activeTimers() const;

private:
    struct Worker;
    mutable std::mutex lock_;
    std::map<std::uintptr_t, std::shared_ptr<Worker>> workers_;
    std::uintptr_t nextId_ = 1;
};

} // namespace JOX

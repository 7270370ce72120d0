#pragma once

#include <core/singleton_jox.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace JOX {

/// Periodic work: `process` again and again with `period` milliseconds
/// between the steps, on a worker thread of its own (detached mode) or on the
/// thread that calls `start` (blocking mode), until another thread calls
/// `stop`. A step is never cut short; a pause ends at once on `stop`.
class AbstractRunner {
public:
    AbstractRunner(std::uint32_t periodMs, bool detached);
    /// Stops the runner when it still runs. A subclass whose `process` uses
    /// its own members must stop in its own destructor.
    virtual ~AbstractRunner();

    AbstractRunner(const AbstractRunner&) = delete;
    AbstractRunner& operator=(const AbstractRunner&) = delete;

    /// Detached: starts the worker and returns. Blocking: runs the loop in
    /// the calling thread and returns after another thread stopped it.
    virtual void start();
    /// Clears the running flag, ends a pause, joins a detached worker. From
    /// the worker itself the join fails: logged, and `stop` returns.
    virtual void stop();
    /// One step.
    virtual void process() = 0;
    /// The loop (see `start`).
    virtual void run();

    bool isRunning() const { return running_.load(); }

protected:
    /// Clears the flag without waiting (the loop ends after its step).
    void clearRunning();

private:
    std::atomic<bool> running_{false};
    std::thread worker_;
    std::uint32_t period_;
    bool detached_;
    std::mutex pauseLock_;
    std::condition_variable pauseWake_;
};

/// A runner whose step does nothing.
class DummyRunner : public AbstractRunner {
public:
    using AbstractRunner::AbstractRunner;
    void process() override {}
};

/// The process-wide idle runner (100 ms, blocking mode). The programs never
/// start it; stopping it only writes the runner's stop lines (the tray's
/// answer to an interrupt from the terminal).
class DummyRunnerSingleton : public DummyRunner, public SingletonJOX<DummyRunnerSingleton> {
public:
    DummyRunnerSingleton() : DummyRunner(100, false) {}
    using SingletonJOX<DummyRunnerSingleton>::getInstance;
};

} // namespace JOX

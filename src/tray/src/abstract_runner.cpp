/*
 * Repeats a subclass's step with a pause between steps until the running flag is cleared. Detached
 * mode runs the loop on a worker thread that stopping joins; blocking mode runs it in the caller,
 * so the stop has to come from another thread. The flag and a condition variable tie the two sides
 * together, which lets a stop end a pause early while a step in progress runs to its end.
 */
#include <tray/abstract_runner.h>

#include <core/logger/log.h>

#include <chrono>
#include <exception>

namespace JOX {

AbstractRunner::AbstractRunner(std::uint32_t periodMs, bool detached) : period_(periodMs), detached_(detached) {}

AbstractRunner::~AbstractRunner()
{
    // The flag may already be clear while the thread is still joinable, after `clearRunning`
    // alone. It must be joined even then, because destroying a joinable std::thread terminates the
    // program.
    if (running_.load())
        stop();
    else if (worker_.joinable())
        worker_.join();
}

void AbstractRunner::start()
{
    if (detached_) {
        JOX_LOG(LogLevel::Info, "Starting detached mode...");
        // Set here, not only in run: a stop right after start must see it.
        running_ = true;
        worker_ = std::thread([this] { run(); });
        return;
    }
    JOX_LOG(LogLevel::Info, "Starts blocking mode, this method will end, when separate thread will call stop.");
    run();
}

void AbstractRunner::stop()
{
    JOX_LOG(LogLevel::Info, "Terminating runner...");
    try {
        clearRunning();
        if (detached_ && worker_.joinable()) {
            worker_.join();
            worker_ = std::thread();
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Error during thread termination: " << e.what());
    }
    JOX_LOG(LogLevel::Info, "Terminating runner DONE.");
}

void AbstractRunner::clearRunning()
{
    {
        // The flag changes under the pause lock so that it can't flip between the waiter's check
        // and its sleep; the notification would then be missed and the pause would run its full
        // length.
        std::lock_guard<std::mutex> guard(pauseLock_);
        running_ = false;
    }
    pauseWake_.notify_all();
}

void AbstractRunner::run()
{
    // A detached runner's flag was set by start, so that a stop between
    // start and the first step is not undone here.
    if (!detached_)
        running_ = true;
    while (running_.load()) {
        try {
            process();
        } catch (const std::exception& e) {
            JOX_LOG(LogLevel::Error, "Mostly unhandled exception in master monitor thread: " << e.what());
        }
        // With a period of 0 the steps follow each other without a pause.
        if (!running_.load() || period_ == 0)
            continue;
        std::unique_lock<std::mutex> guard(pauseLock_);
        const auto now = std::chrono::steady_clock::now();
        const auto room = std::chrono::steady_clock::time_point::max() - now;
        const auto pause = std::chrono::milliseconds(period_);
        // Clamps the deadline to the clock's maximum, since adding a long period to `now` must not
        // overflow.
        const auto deadline = room > pause ? now + pause : std::chrono::steady_clock::time_point::max();
        pauseWake_.wait_until(guard, deadline, [this] { return !running_.load(); });
    }
}

} // namespace JOX

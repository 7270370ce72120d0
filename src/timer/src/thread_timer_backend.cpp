#include <timer/thread_timer_backend.h>

#include <chrono>
#include <condition_variable>
#include <thread>

namespace JOX {

struct ThreadTimerBackend::Worker {
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;

    /// Stops the thread and waits for it; from the thread itself (a kill
    /// inside its own tick) it lets the thread end by itself.
    void end()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        wake.notify_all();
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else if (thread.joinable())
            thread.join();
    }

    void run(std::uintptr_t id, std::chrono::milliseconds interval, const TickSink& sink)
    {
        // Deadlines follow one schedule, so a slow tick does not shift the
        // later ones; a tick that fell far behind is not repeated.
        auto next = std::chrono::steady_clock::now() + interval;
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(lock);
                if (wake.wait_until(guard, next, [this] { return stopping; }))
                    return;
            }
            sink(id);
            next += interval;
            const auto now = std::chrono::steady_clock::now();
            if (next < now)
                next = now + interval;
        }
    }
};

ThreadTimerBackend::ThreadTimerBackend() = default;

ThreadTimerBackend::~ThreadTimerBackend()
{
    std::map<std::uintptr_t, std::shared_ptr<Worker>> left;
    {
        std::lock_guard<std::mutex> guard(lock_);
        left.swap(workers_);
    }
    for (auto& [id, worker] : left) {
        (void)id;
        worker->end();
    }
}

std::uintptr_t ThreadTimerBackend::startTimer(std::uint32_t intervalMs, TickSink sink)
{
    auto worker = std::make_shared<Worker>();
    std::lock_guard<std::mutex> guard(lock_);
    const std::uintptr_t id = nextId_++;
    const auto interval = std::chrono::milliseconds(intervalMs == 0 ? 1 : intervalMs);
    try {
        // The thread keeps its worker alive when it is detached by a kill
        // from inside its own tick.
        worker->thread = std::thread([worker, id, interval, sink = std::move(sink)] { worker->run(id, interval, sink); });
    } catch (const std::system_error&) {
        return 0;
    }
    workers_.emplace(id, std::move(worker));
    return id;
}

void ThreadTimerBackend::killTimer(std::uintptr_t id)
{
    std::shared_ptr<Worker> worker;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = workers_.find(id);
        if (it == workers_.end())
            return;
        worker = std::move(it->second);
        workers_.erase(it);
    }
    worker->end();
}

std::size_t ThreadTimerBackend::activeTimers() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return workers_.size();
}

} // namespace JOX

#pragma once
// A thread of its own for the jobs a test host hands a plug-in on the
// host's audio or timer thread.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vexo::test {

/// A thread that runs the jobs handed to it, one at a time, in order. One
/// caller at a time.
class JobThread {
public:
    JobThread();
    ~JobThread();
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    /// Runs `job` on the thread and waits for it to finish.
    void run(const std::function<void()>& job);
    std::thread::id id() const { return thread_.get_id(); }

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void()>* job_ = nullptr;
    bool finished_ = false;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace vexo::test

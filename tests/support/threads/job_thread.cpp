#include <test_support_threads/job_thread.h>

namespace vexo::test {

JobThread::JobThread() : thread_([this] { loop(); }) {}

JobThread::~JobThread()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void JobThread::run(const std::function<void()>& job)
{
    std::unique_lock lock(mutex_);
    job_ = &job;
    finished_ = false;
    wake_.notify_all();
    done_.wait(lock, [this] { return finished_; });
    job_ = nullptr;
}

void JobThread::loop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || (job_ != nullptr && !finished_); });
        if (stop_)
            return;
        const std::function<void()>* job = job_;
        // Unlocked while the job runs: a job that waits for another thread
        // never holds the thread's lock while it waits.
        lock.unlock();
        (*job)();
        lock.lock();
        finished_ = true;
        done_.notify_all();
    }
}

} // namespace vexo::test

/*
 * Queues connection tasks and runs them one after another on a worker thread that calls the
 * delegate. addTask stores a task under the queue lock, where some types first clear or cancel
 * older work, and then execute starts a worker if none is running. The worker takes tasks from the
 * front, polls while the queue is empty and ends itself once the last addTask is long enough ago.
 * stop closes the scheduler to new tasks, empties the queue and joins the worker.
 */
#include <plugin_link/connect_master_scheduler.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

namespace JOX {

ConnectMasterScheduler::ConnectMasterScheduler(IConnectPluginMasterDelegate* delegate, vexo::os::IClock& clock)
    : delegate_(delegate), clock_(clock), lastTask_(clock.now())
{
    JOX_TRACE_SCOPE("JOX::ConnectMasterScheduler::ConnectMasterScheduler", LogLevel::Info);
}

ConnectMasterScheduler::~ConnectMasterScheduler()
{
    JOX_TRACE_SCOPE("JOX::ConnectMasterScheduler::~ConnectMasterScheduler", LogLevel::Info);
    // The worker uses this object, and destroying a std::thread that is still joinable would
    // terminate the program.
    if (accepting_.load())
        stop();
}

void ConnectMasterScheduler::addTask(std::int32_t type)
{
    addTask(type, 65530, 250);
}

std::size_t ConnectMasterScheduler::queued() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

void ConnectMasterScheduler::addTask(std::int32_t type, std::uint32_t id, std::uint8_t vid)
{
    JOX_TRACE_SCOPE("JOX::ConnectMasterScheduler::addTask", LogLevel::Info);
    JOX_LOG(LogLevel::Info, "Task: " << type << ", id: " << id << ", running: " << (running_.load() ? 1 : 0));
    if (!accepting_.load())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Restarts the idle time that run measures; both sides touch lastTask_ under mutex_.
        lastTask_ = clock_.now();
        const SchedulerTask task{type, id, vid};
        // With no worker running there is nothing to cancel, so the task is queued whatever its
        // type. An unknown type gets in too and is ignored by the default case in run.
        if (!running_.load()) {
            queue_.push_back(task);
        } else {
            JOX_LOG(LogLevel::Info, "Elements on queue: " << queue_.size());
            switch (type) {
            case SchedulerTaskType::SetConnectionId:
            case SchedulerTaskType::Notification:
                queue_.push_back(task);
                break;
            case SchedulerTaskType::Connect:
            case SchedulerTaskType::Disconnect:
            case SchedulerTaskType::MarkAsFailed:
                // These three replace all pending work: with two notifications waiting, a
                // Disconnect leaves only itself in the queue.
                while (!queue_.empty()) {
                    JOX_LOG(LogLevel::Info, "Popping element...");
                    queue_.pop_front();
                }
                // Called with mutex_ held, so the delegate must not call addTask or queued from
                // inside it on this thread.
                delegate_->cancelCurrentTask();
                queue_.push_back(task);
                break;
            case SchedulerTaskType::Toggle: {
                const std::int32_t current = current_.load();
                // The test relies on the numeric order of the task types: a type placed between
                // Connect and Toggle becomes one that a toggle cancels.
                if (current >= SchedulerTaskType::Connect && current <= SchedulerTaskType::Toggle) {
                    JOX_LOG(LogLevel::Info, "Connect OR Disconnect scenario ongoing, just cancel it.");
                    // Removal stops at the first SetConnectionId or Connect, and what follows it
                    // stays: Notification, Disconnect, Connect, Notification becomes Connect,
                    // Notification. The toggle itself is not queued, as the cancellation is its
                    // whole effect.
                    while (!queue_.empty() && queue_.front().type != SchedulerTaskType::SetConnectionId &&
                           queue_.front().type != SchedulerTaskType::Connect) {
                        JOX_LOG(LogLevel::Info, "Removing operation: " << queue_.front().type);
                        queue_.pop_front();
                    }
                    delegate_->cancelCurrentTask();
                } else {
                    queue_.push_back(task);
                }
                break;
            }
            default:
                JOX_LOG(LogLevel::Error, "Wrong operation TYPE: " << type);
                break;
            }
        }
    }
    // The queue lock is released by now. stop takes workerMutex_ before mutex_, so holding them in
    // the opposite order here could deadlock.
    execute();
}

void ConnectMasterScheduler::execute()
{
    // One worker at a time: the check for a running worker, the join of one
    // that ended by itself and the start of the next are serialised here, and
    // the worker clears `running_` only under the queue lock after finding the
    // queue empty, so no task stays queued without a worker.
    std::lock_guard<std::mutex> workerLock(workerMutex_);
    if (running_.load() || !accepting_.load())
        return;
    JOX_TRACE_SCOPE("JOX::ConnectMasterScheduler::execute", LogLevel::Info);
    // A worker that ended by itself is still joinable, and assigning a new thread over it would
    // terminate the program.
    if (worker_.joinable()) {
        JOX_LOG(LogLevel::Info, "Starting JOIN.s");
        try {
            worker_.join();
        } catch (const std::exception& e) {
            JOX_LOG(LogLevel::Error, "Exception: " << e.what());
            return;
        }
    }
    // Set before the thread starts, because run leaves its loop as soon as it reads false.
    running_.store(true);
    worker_ = std::thread([this] { run(); });
}

void ConnectMasterScheduler::run()
{
    JOX_TRACE_SCOPE("ConnectMasterScheduler::run", LogLevel::Info);
    while (running_.load()) {
        SchedulerTask task;
        std::size_t remaining = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (queue_.empty()) {
                current_.store(0);
                if (clock_.now() - lastTask_ <= IdleEnd) {
                    // Unlocked before the sleep, so addTask does not have to wait for the poll to
                    // end.
                    lock.unlock();
                    clock_.sleepFor(IdlePoll);
                    continue;
                }
                JOX_LOG(LogLevel::Info, "No further tasks, thread will terminate...");
                running_.store(false);
                break;
            }
            // Removal and the store to current_ share one lock, so addTask cannot catch the task
            // in neither place.
            task = queue_.front();
            queue_.pop_front();
            remaining = queue_.size();
            current_.store(task.type);
        }
        JOX_LOG(LogLevel::Info, "Executing task: " << task.type << ", for: " << task.id << ", vid: " << int{task.vid}
                                                   << ", remaining tasks: " << remaining);
        // The delegate runs without the queue lock, so tasks can be added or cancelled meanwhile.
        // The next task waits until the call returns.
        switch (task.type) {
        case SchedulerTaskType::SetConnectionId:
            delegate_->startSetConnectionId(task.id, task.vid);
            break;
        case SchedulerTaskType::Connect:
            delegate_->startConnect(task.id, task.vid);
            break;
        case SchedulerTaskType::Disconnect:
            delegate_->startDisconnect(task.id);
            break;
        case SchedulerTaskType::Notification:
            delegate_->notifyUpdate(task.id);
            break;
        case SchedulerTaskType::Toggle: {
            bool alone = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                alone = queue_.empty();
            }
            // A toggle acts only when nothing was queued behind it; otherwise the later task
            // decides.
            if (alone)
                delegate_->toggle();
            break;
        }
        case SchedulerTaskType::MarkAsFailed:
            delegate_->startMarkAsFailed(task.id);
            break;
        default:
            break;
        }
    }
    current_.store(0);
}

void ConnectMasterScheduler::stop()
{
    JOX_TRACE_SCOPE("JOX::ConnectMasterScheduler::stop", LogLevel::Info);
    try {
        std::lock_guard<std::mutex> workerLock(workerMutex_);
        // Closed under workerMutex_, so an execute call waiting for that lock starts no new worker
        // afterwards.
        accepting_.store(false);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!queue_.empty() || running_.load()) {
                JOX_LOG(LogLevel::Info, "Removing remaining tasks...");
                queue_.clear();
                JOX_LOG(LogLevel::Info, "Tasks removed.");
            }
        }
        if (worker_.joinable()) {
            JOX_LOG(LogLevel::Info, "Trying to join thread...");
            // run reads this flag between tasks. A delegate call in progress is not cancelled
            // here, so the join waits until it returns.
            running_.store(false);
            worker_.join();
            JOX_LOG(LogLevel::Info, "Thread joined...");
        }
        running_.store(false);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception : " << e.what());
    } catch (...) {
        JOX_LOG(LogLevel::Error, "Unknown exception!");
    }
}

} // namespace JOX

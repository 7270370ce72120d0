#pragma once

#include <os/iclock.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace JOX {

/// The operations of a master that its scheduler's worker runs.
class IConnectPluginMasterDelegate {
public:
    virtual ~IConnectPluginMasterDelegate() = default;
    virtual void startConnect(std::uint32_t id, std::uint8_t vid) = 0;
    virtual void startSetConnectionId(std::uint32_t id, std::uint8_t vid) = 0;
    virtual void toggle() = 0;
    virtual void startDisconnect(std::uint32_t id) = 0;
    virtual void notifyUpdate(std::uint32_t id) = 0;
    virtual void startMarkAsFailed(std::uint32_t id) = 0;
    /// Called with the scheduler's queue lock held: must not add tasks.
    virtual void cancelCurrentTask() = 0;
};

struct SchedulerTask {
    std::int32_t type = 0;
    std::uint32_t id = 65530;
    std::uint8_t vid = 250;
};

namespace SchedulerTaskType {
inline constexpr std::int32_t SetConnectionId = 1;
inline constexpr std::int32_t Connect = 2;
inline constexpr std::int32_t Disconnect = 3;
inline constexpr std::int32_t Notification = 4;
inline constexpr std::int32_t Toggle = 5;
inline constexpr std::int32_t MarkAsFailed = 6;
} // namespace SchedulerTaskType

/// Runs a master's connection work on a worker thread of its own, one task at
/// a time, in queue order. A connect, disconnect or mark-as-failed request
/// replaces what is queued and cancels the running task; a toggle during a
/// connection scenario cancels it instead of being queued. The worker ends
/// once no task was added for two seconds (by the injected clock) and the
/// next task starts a new one; at most one worker exists at a time.
///
/// `addTask` may be called from any thread; `stop` never from the worker.
class ConnectMasterScheduler {
public:
    explicit ConnectMasterScheduler(IConnectPluginMasterDelegate* delegate,
                                    vexo::os::IClock& clock = vexo::os::systemClock());
    virtual ~ConnectMasterScheduler();

    ConnectMasterScheduler(const ConnectMasterScheduler&) = delete;
    ConnectMasterScheduler& operator=(const ConnectMasterScheduler&) = delete;

    void addTask(std::int32_t type);
    void addTask(std::int32_t type, std::uint32_t id, std::uint8_t vid);
    /// Stops taking tasks, drops the queued ones and joins the worker (after
    /// the task it runs).
    void stop();

    /// For tests: the worker is in its loop.
    bool isRunning() const { return running_.load(); }
    std::size_t queued() const;

    static constexpr std::chrono::milliseconds IdlePoll{50};
    static constexpr std::chrono::milliseconds IdleEnd{2000};

private:
    void execute();
    void run();

    std::deque<SchedulerTask> queue_;
    mutable std::mutex mutex_;
    std::atomic<bool> running_{false};
    std::atomic<std::int32_t> current_{0};
    std::atomic<bool> accepting_{true};
    std::thread worker_;
    /// Serialises the start and join of workers.
    std::mutex workerMutex_;
    IConnectPluginMasterDelegate* delegate_;
    vexo::os::IClock& clock_;
    std::chrono::steady_clock::time_point lastTask_;
};

} // namespace JOX

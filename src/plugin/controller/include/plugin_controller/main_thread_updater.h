#pragma once

#include <plugin_controller/controller_update.h>
#include <plugin_controller/iplugin_controller.h>
#include <timer/ijox_timer_callback.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexo::os {
class IClock;
}

namespace JOX {

class JOXTimer;

/// Carries work from any thread to the plug-in's main thread: producers push
/// `ControllerUpdate` records, and a 10 ms tick of the shared timer service
/// runs each record's controller operation in push order. It also runs value
/// ramps, calls `onSecondTick` once a second and checks once that its ticks
/// arrive on the configured main thread.
///
/// Threads: `pushUpdate`, `setParamValueLater` and `hasPendingGUIValueUpdates`
/// from any thread; `onTimer` on the timer's thread (the main thread);
/// `startTimer`, `stopTimer` and destruction on the main thread. Producers
/// never wait behind a tick: the queue lock covers only an append or the
/// move of a whole batch.
class MainThreadUpdater : public IPluginController, public IJOXTimerCallback, public INotificationQueue {
public:
    /// `clock` times the once-a-second hook; it must outlive the updater.
    explicit MainThreadUpdater(vexo::os::IClock& clock);
    MainThreadUpdater();
    ~MainThreadUpdater() override;

    MainThreadUpdater(const MainThreadUpdater&) = delete;
    MainThreadUpdater& operator=(const MainThreadUpdater&) = delete;

    /// The value for the host or only for the editor (`guiOnly`).
    virtual bool setParamNormalizedOnHost(std::uint32_t tag, double normalized, bool flag, bool guiOnly) = 0;
    virtual void invokeTagCallback(std::uint32_t tag) { (void)tag; }
    virtual void deliverNotification(std::shared_ptr<INotification> notification) { notification.reset(); }
    virtual void syncFromUnitChannel(std::uint32_t masterIndex, int vid) { (void)masterIndex, (void)vid; }
    virtual void applyUnitEditEvent(std::uint32_t tag, bool start) { (void)tag, (void)start; }

    /// Starts the 10 ms tick; a timer that cannot be made is logged and the
    /// queue is then never drained.
    void startTimer();
    /// Leaves the timer service; records pushed afterwards stay queued.
    void stopTimer();

    /// Queues a copy of the record. Any thread.
    void pushUpdate(const ControllerUpdate& update);
    /// Queues the record itself (its value map and data move along). Any
    /// thread.
    void pushUpdate(ControllerUpdate&& update);
    /// True while GUI_VALUE or GUI_VALUE_FILTERED records wait.
    bool hasPendingGUIValueUpdates() const { return _pendingGUIValueUpdates.load() != 0; }

    /// Starts (or replaces) the ramp of `tag`: from `start`, `step` per tick,
    /// ending on `target`. Any thread.
    void setParamValueLater(std::uint32_t tag, double start, double target, double step) override;

    void onTimer() override;

    void logInfo(std::string message, int line, std::string file) override;
    void logTrace(std::string message, int line, std::string file) override;

    /// Whether the first tick ran on another thread than the main thread.
    bool mainThreadMismatch() const { return _mainThreadMismatch; }
    /// Whether a timer is held (started and not failed).
    bool hasTimer() const { return _timer != nullptr; }

protected:
    /// Runs one record's operation (the code table of ControllerEvent).
    /// Runs one queued record through the handler of its kind.
    void runUpdate(ControllerUpdate& update);
    /// Takes the queue and runs its records in order.
    void runQueuedUpdates();
    void stepRamps();

    vexo::os::IClock& _clock;
    std::uint64_t _timerThreadHash = 0;
    bool _mainThreadMismatch = false;
    std::atomic<bool> _secondMetersEnabled{true};
    std::atomic<bool> _firstMetersEnabled{true};
    std::mutex _updatesMutex;
    std::deque<ControllerUpdate> _updates;
    std::unique_ptr<JOXTimer> _timer;
    std::uint32_t _firstMeterLow = 0;
    std::uint32_t _secondMeterLow = 0;
    std::uint32_t _firstMeterHigh = 0;
    std::uint32_t _secondMeterHigh = 0;
    std::atomic<bool> _paramUpdateActive{false};
    bool _groupEditActive = false;
    std::int64_t _lastSecondTick = 0;
    bool _secondTickSeen = false; // the first tick always calls the hook, whatever the clock reads
    std::mutex _rampsMutex;
    std::vector<ParamRamp> _ramps;
    std::atomic<int> _pendingGUIValueUpdates{0};

private:
    /// One handler per update kind (main_thread_updater.cpp).
    struct Handlers;
};

} // namespace JOX

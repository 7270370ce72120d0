/*
 * Turns queued records and value ramps into controller calls on the timer's thread. A producer
 * appends a record under the queue lock; the next tick swaps the whole queue out, and each
 * record's kind picks a function from a constant table, which calls the controller's virtual
 * operations. Ramps sit in a list with a lock of their own and advance one step per tick, after
 * that tick's records. The group-edit flag is shared between records: one handler sets it and
 * another reads it, so records must run in the order they were pushed.
 */
#include <plugin_controller/main_thread_updater.h>

#include <plugin_controller/main_thread.h>

#include <core/logger/log.h>
#include <os/iclock.h>
#include <timer/jox_timer.h>

#include <chrono>
#include <exception>
#include <array>
#include <functional>
#include <stdexcept>
#include <thread>

namespace JOX {

namespace {

constexpr std::uint32_t TickIntervalMs = 10;
constexpr std::int64_t OneSecondNs = 1'000'000'000;

// Only differences between two readings matter here, so the clock's epoch is irrelevant; the cast
// fixes the unit whatever the clock's own tick is.
std::int64_t steadyNanoseconds(vexo::os::IClock& clock)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock.now().time_since_epoch()).count();
}

// A thread id has no numeric value, so its hash stands in for logging and as the "already checked"
// mark. Different ids may share a hash, which is why the thread comparison itself uses the ids.
std::uint64_t threadHash(std::thread::id id)
{
    return static_cast<std::uint64_t>(std::hash<std::thread::id>{}(id));
}

} // namespace

MainThreadUpdater::MainThreadUpdater(vexo::os::IClock& clock)
    : _clock(clock)
{
}

MainThreadUpdater::MainThreadUpdater()
    : MainThreadUpdater(vexo::os::systemClock())
{
}

// The timer holds a plain pointer to this object, so it is stopped before it is released. The
// derived class is already destroyed at this point and its overrides are gone, so no tick may
// arrive from here on.
MainThreadUpdater::~MainThreadUpdater()
{
    JOX_LOG(LogLevel::Info, "Destroying MAIN Thread updater...");
    if (_timer)
        _timer->stop();
    _timer.reset();
    JOX_LOG(LogLevel::Info, "Destroying MAIN Thread updater...DONE");
}

void MainThreadUpdater::startTimer()
{
    try {
        auto timer = std::make_unique<JOXTimer>(static_cast<IJOXTimerCallback*>(this), TickIntervalMs, false);
        timer->start();
        // The timer is stored only after its start succeeded; if making or starting it throws, the
        // local one is released and the member ends up null. A second successful call replaces the
        // timer held before.
        _timer = std::move(timer);
    } catch (...) {
        JOX_LOG(LogLevel::Info, "UNKNOWN EXCEPTION during timer startup!");
        _timer.reset();
    }
}

// The timer object is kept, so `hasTimer` still answers true afterwards, and the destructor calls
// its stop again.
void MainThreadUpdater::stopTimer()
{
    JOX_LOG(LogLevel::Info, "Stopping timer...");
    if (_timer)
        _timer->stop();
    JOX_LOG(LogLevel::Info, "Stopping timer...DONE");
}

void MainThreadUpdater::pushUpdate(const ControllerUpdate& update)
{
    // The copy is made before the other overload takes the lock, so copying a large value map or
    // data block does not hold up other producers. The temporary selects the moving overload, so
    // this does not call itself.
    pushUpdate(ControllerUpdate(update));
}

void MainThreadUpdater::pushUpdate(ControllerUpdate&& update)
{
    // The kind is read before the record is moved from.
    const bool guiValue = update.type == GUI_VALUE_FILTERED || update.type == GUI_VALUE;
    std::lock_guard<std::mutex> lock(_updatesMutex);
    // Counted before the lock is released, so a tick cannot take the record and count it down
    // first. Otherwise the counter could pass through -1, which `hasPendingGUIValueUpdates` would
    // report as waiting work.
    if (guiValue)
        ++_pendingGUIValueUpdates;
    _updates.push_back(std::move(update));
}

void MainThreadUpdater::setParamValueLater(std::uint32_t tag, double start, double target, double step)
{
    try {
        std::lock_guard<std::mutex> lock(_rampsMutex);
        // A tag has at most one ramp, so the search ends at the first match. The old ramp is
        // dropped where it stands, without being brought to its target.
        for (auto it = _ramps.begin(); it != _ramps.end(); ++it)
            if (it->tag == tag) {
                _ramps.erase(it);
                break;
            }
        _ramps.push_back(ParamRamp{tag, start, target, step});
        // Set under the ramp lock, as is the reset in `stepRamps`; a ramp added while a tick
        // finishes the last one therefore cannot have its flag cleared.
        _paramUpdateActive = true;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
}

void MainThreadUpdater::runQueuedUpdates()
{
    std::deque<ControllerUpdate> batch;
    {
        std::lock_guard<std::mutex> lock(_updatesMutex);
        // The swap empties the shared queue in one short step, and the handlers then run without
        // the lock. They may push records themselves: those land in the new queue and run on the
        // next tick, so a record that queues another cannot keep this loop going.
        batch.swap(_updates);
    }
    while (!batch.empty()) {
        ControllerUpdate update = std::move(batch.front());
        batch.pop_front();
        runUpdate(update);
    }
}

void MainThreadUpdater::onTimer()
{
    // Runs on the first tick only. If nobody asked for the main thread before, `getMainThreadId`
    // captures this very thread and the comparison finds them equal.
    if (_timerThreadHash == 0) {
        const auto current = std::this_thread::get_id();
        if (current != getMainThreadId()) {
            JOX_LOG(LogLevel::Error, "MAIN TRHEAD ID different than configured main thread!!!");
            _mainThreadMismatch = true;
        }
        _timerThreadHash = threadHash(current);
        if (_timerThreadHash == 0) // keep "not yet checked" distinct from a hash that happens to be 0
            _timerThreadHash = 1;
    }

    const std::int64_t now = steadyNanoseconds(_clock);
    // The comparison is strict and counts from the last tick that fired. With a last call at 5.000
    // s, a tick at 6.000 s does nothing, one at 6.010 s calls the hook, and the next call is due
    // after 7.010 s.
    if (!_secondTickSeen || now > _lastSecondTick + OneSecondNs) {
        _secondTickSeen = true;
        _lastSecondTick = now;
        onSecondTick();
        if (_mainThreadMismatch)
            JOX_LOG(LogLevel::Error, "MAIN TRHEAD ID different than configured main thread!!! configured: "
                                         << threadHash(getMainThreadId()) << ", from timer: " << _timerThreadHash);
    }

    try {
        // Most ticks find nothing queued: a batch (whose queue allocates as
        // it is made) is taken only when there is something to run.
        bool queued = false;
        {
            std::lock_guard<std::mutex> lock(_updatesMutex);
            queued = !_updates.empty();
        }
        // Records go before ramps, so when both touch the same tag in one tick the ramp's value is
        // applied last.
        if (queued)
            runQueuedUpdates();
        if (_paramUpdateActive)
            stepRamps();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception in main loop: " << e.what());
    } catch (...) {
        JOX_LOG(LogLevel::Error, "UNKNOWN Exception in main loop!");
    }
}

/// The handler of each update kind: what the main thread does with a queued
/// record of that kind.
struct MainThreadUpdater::Handlers {
    using Handler = void (*)(MainThreadUpdater&, ControllerUpdate&);

    // While a group edit is open the linker is left out, as the last argument turns false.
    static void externalDefault(MainThreadUpdater& m, ControllerUpdate& u)
    {
        m.setExtParamNormalizedDefault(u.tag, u.value, !m._groupEditActive);
        m.performParamEdit(u.tag, u.value);
    }
    // The three flags are channel link, propagate and from automation; the value handlers below
    // differ mainly in these. Each stores the value first and then gives the host its copy.
    static void valueLocal(MainThreadUpdater& m, ControllerUpdate& u)
    {
        JOX_LOG(LogLevel::Trace, "ControllerEvent::VALUE_LOCAL - tag: " << u.tag << ", value: " << u.value);
        m.setParamNormalizedEntry(u.tag, u.value, false, true, false);
        m.performParamEdit(u.tag, u.value);
    }
    static void editDefault(MainThreadUpdater& m, ControllerUpdate& u)
    {
        if (u.value > 0)
            m.beginEditDefault(u.tag, false);
        else
            m.endEditDefault(u.tag, false);
    }
    static void groupEdit(MainThreadUpdater& m, ControllerUpdate& u)
    {
        // The flag changes before the group call, so it is already current for anything that call
        // triggers and for later records of the batch.
        m._groupEditActive = u.value > 0;
        if (m._groupEditActive)
            m.beginGroupEditEntry();
        else
            m.endGroupEditEntry();
    }
    static void valueEditorOnly(MainThreadUpdater& m, ControllerUpdate& u)
    {
        m.setParamNormalizedOnHost(u.tag, u.value, true, true);
    }
    static void copySetup(MainThreadUpdater& m, ControllerUpdate& u)
    {
        // The value goes through int because converting a double outside the range of an 8-bit
        // type directly is undefined, while int to `uint8_t` wraps: 257 becomes 1.
        m.copySetup(static_cast<std::uint8_t>(static_cast<int>(u.value)), static_cast<int>(u.value2));
    }
    static void guiValueFiltered(MainThreadUpdater& m, ControllerUpdate& u)
    {
        // Counted down before the call, so the record being shown no longer counts as pending
        // during the update.
        --m._pendingGUIValueUpdates;
        m.updateGUIParam(u.tag, u.value, true);
    }
    static void guiValue(MainThreadUpdater& m, ControllerUpdate& u)
    {
        --m._pendingGUIValueUpdates;
        m.updateGUIParam(u.tag, u.value, false);
    }
    static void setup(MainThreadUpdater& m, ControllerUpdate& u)
    {
        // Through int for the same reason as in `copySetup`: -1.0 becomes -1 and then 4294967295,
        // where a direct conversion of a negative double would be undefined.
        m.setSetup(static_cast<std::uint32_t>(static_cast<int>(u.value)));
    }
    static void setupExternal(MainThreadUpdater& m, ControllerUpdate& u)
    {
        m.setSetupExternal(static_cast<std::uint32_t>(static_cast<int>(u.value)));
    }
    static void refreshParam(MainThreadUpdater& m, ControllerUpdate& u) { m.refreshGUIParam(u.tag); }
    static void paramApply(MainThreadUpdater& m, ControllerUpdate& u) { m.applyParamValue(u.tag, u.value); }
    // The one value handler that stores with the channel link on.
    static void processorLinked(MainThreadUpdater& m, ControllerUpdate& u)
    {
        JOX_LOG(LogLevel::Trace, "ControllerEvent::PROCESSOR_LINKED - tag: " << u.tag << ", value: " << u.value);
        m.setParamNormalizedEntry(u.tag, u.value, true, true, false);
        m.performParamEdit(u.tag, u.value);
    }
    static void meters(MainThreadUpdater& m, ControllerUpdate& u)
    {
        for (const auto& [id, v] : u.values) {
            // Both bounds are inclusive, and a high bound of 0 means that no range is set. With a
            // range of 100 to 103 switched off, ids 100 to 103 are skipped and 104 is shown; an id
            // in both ranges is skipped when either is off.
            const bool inFirst = m._firstMeterHigh != 0 && id >= m._firstMeterLow && id <= m._firstMeterHigh;
            const bool inSecond = m._secondMeterHigh != 0 && id >= m._secondMeterLow && id <= m._secondMeterHigh;
            if ((inFirst && !m._firstMetersEnabled) || (inSecond && !m._secondMetersEnabled))
                continue;
            m.updateGUIParam(id, v, true);
        }
    }
    // Tests for non-zero, so a negative value switches the mode on, unlike the edit handlers,
    // which test for greater than 0.
    static void clientMode(MainThreadUpdater& m, ControllerUpdate& u) { m.setCEXTClientMode(u.value != 0); }
    static void automationChange(MainThreadUpdater& m, ControllerUpdate& u)
    {
        JOX_LOG(LogLevel::Trace, "ControllerEvent::AUTOMATION_CHANGE - tag: " << u.tag << ", value: " << u.value);
        m.setParamNormalizedEntry(u.tag, u.value, false, true, true);
        m.performParamEdit(u.tag, u.value);
    }
    static void notifyRefresh(MainThreadUpdater& m, ControllerUpdate&) { m.refreshNotifyManager(); }
    static void notification(MainThreadUpdater& m, ControllerUpdate& u) { m.deliverNotification(u.notification); }
    static void presetState(MainThreadUpdater& m, ControllerUpdate&) { m.sendPresetState(); }
    static void paramState(MainThreadUpdater& m, ControllerUpdate& u)
    {
        m.updateGUIParamState(u.tag, static_cast<int>(u.value));
    }
    // Stores without propagating and without the channel link.
    static void valueExternalDirect(MainThreadUpdater& m, ControllerUpdate& u)
    {
        JOX_LOG(LogLevel::Trace,
                "ControllerEvent::VALUE_EXTERNAL_DIRECT - tag: " << u.tag << ", value: " << u.value);
        m.setParamNormalizedEntry(u.tag, u.value, false, false, false);
        m.performParamEdit(u.tag, u.value);
    }
    // The data block is moved out, leaving the record without it; this relies on each record being
    // run once.
    static void guiData(MainThreadUpdater& m, ControllerUpdate& u) { m.updateGUIData(u.tag, std::move(u.data)); }
    static void paramInteger(MainThreadUpdater& m, ControllerUpdate& u)
    {
        m.updateGUIParamInteger(u.tag, u.value, false);
    }
    static void status(MainThreadUpdater& m, ControllerUpdate& u)
    {
        m.updateGUIStatus(static_cast<std::int64_t>(u.value));
    }
    static void channelLink(MainThreadUpdater& m, ControllerUpdate& u)
    {
        m.setChannelLink(u.tag, static_cast<int>(u.value));
    }
    static void tagCallback(MainThreadUpdater& m, ControllerUpdate& u) { m.invokeTagCallback(u.tag); }
    static void unitChannelSync(MainThreadUpdater& m, ControllerUpdate& u)
    {
        m.syncFromUnitChannel(u.tag, static_cast<int>(u.value));
    }
    static void unitEditEvent(MainThreadUpdater& m, ControllerUpdate& u) { m.applyUnitEditEvent(u.tag, u.value > 0); }

    /// Indexed by the update kind; kinds without a handler hold null.
    static constexpr std::array<Handler, UNIT_EDIT_EVENT + 1> table = [] {
        // The braces set every slot to null, so a kind not assigned below is treated as unknown. A
        // new kind needs its line here, and the array size must grow if its code lies above
        // `UNIT_EDIT_EVENT`.
        std::array<Handler, UNIT_EDIT_EVENT + 1> t{};
        t[EXTERNAL_DEFAULT] = externalDefault;
        t[VALUE_LOCAL] = valueLocal;
        t[EDIT_DEFAULT] = editDefault;
        t[GROUP_EDIT] = groupEdit;
        t[VALUE_EDITOR_ONLY] = valueEditorOnly;
        t[COPY_SETUP] = copySetup;
        t[GUI_VALUE_FILTERED] = guiValueFiltered;
        t[GUI_VALUE] = guiValue;
        t[SETUP] = setup;
        t[SETUP_EXTERNAL] = setupExternal;
        t[GUI_REFRESH_PARAM] = refreshParam;
        t[PARAM_APPLY] = paramApply;
        t[PROCESSOR_LINKED] = processorLinked;
        t[METERS] = meters;
        t[CEXT_CLIENT_MODE] = clientMode;
        t[AUTOMATION_CHANGE] = automationChange;
        t[NOTIFY_REFRESH] = notifyRefresh;
        t[NOTIFICATION] = notification;
        t[PRESET_STATE] = presetState;
        t[GUI_PARAM_STATE] = paramState;
        t[VALUE_EXTERNAL_DIRECT] = valueExternalDirect;
        t[GUI_DATA] = guiData;
        t[GUI_PARAM_INTEGER] = paramInteger;
        t[GUI_STATUS] = status;
        t[CHANNEL_LINK] = channelLink;
        t[TAG_CALLBACK] = tagCallback;
        t[UNIT_CHANNEL_SYNC] = unitChannelSync;
        t[UNIT_EDIT_EVENT] = unitEditEvent;
        return t;
    }();
};

void MainThreadUpdater::runUpdate(ControllerUpdate& u)
{
    // Both bounds are checked before the table is read; 0 and negative kinds are rejected along
    // with those past the end. A record without a handler is logged and dropped.
    const Handlers::Handler handler = u.type > 0 && static_cast<std::size_t>(u.type) < Handlers::table.size()
                                          ? Handlers::table[static_cast<std::size_t>(u.type)]
                                          : nullptr;
    if (handler == nullptr) {
        JOX_LOG(LogLevel::Warning, "Error, type not known: " << u.type);
        return;
    }
    handler(*this, u);
}

void MainThreadUpdater::stepRamps()
{
    // The lock stays held while the values are applied, so the operations called below must not
    // call `setParamValueLater` on this thread: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(_rampsMutex);
    for (auto it = _ramps.begin(); it != _ramps.end();) {
        ParamRamp& ramp = *it;
        // The step is added before anything is applied, so the start value itself is not sent
        // unless it equals the target. From 0.2 with step 0.25 and target 0.6, the ticks apply
        // 0.45 and then 0.6, since 0.70 passes the target.
        double next = ramp.current + ramp.step;
        // A ramp ends on its target: the step that reaches or passes it
        // applies the target itself, and a ramp already there applies it once.
        const bool reached = ramp.current == ramp.target || (ramp.step >= 0 && next >= ramp.target) ||
                             (ramp.step < 0 && next <= ramp.target);
        if (reached)
            next = ramp.target;
        // Values above 1.0 are not applied, but the ramp still advances: one falling from 1.2 by
        // 0.15 skips 1.05 and first applies 0.9.
        if (next <= 1.0) {
            JOX_LOG(LogLevel::Trace, "_paramUpdateActive - tag: " << ramp.tag << ", value: " << next);
            setParamNormalizedEntry(ramp.tag, next, false, true, false);
            performParamEdit(ramp.tag, next);
        }
        if (reached) {
            // `erase` returns the following ramp, so the iterator must not be advanced again.
            it = _ramps.erase(it);
            continue;
        }
        ramp.current = next;
        ++it;
    }
    if (_ramps.empty())
        _paramUpdateActive = false;
}

// Calls the logger directly so that the entry carries the caller's line and file rather than this
// function's. Without a logger, or with the level off, the message is dropped.
void MainThreadUpdater::logInfo(std::string message, int line, std::string file)
{
    DefaultLogger* logger = LoggerJOX::getInstance();
    if (logger != nullptr && logger->isEnabled(LogLevel::Info))
        logger->log(LogLevel::Info, line, file, message);
}

void MainThreadUpdater::logTrace(std::string message, int line, std::string file)
{
    DefaultLogger* logger = LoggerJOX::getInstance();
    if (logger != nullptr && logger->isEnabled(LogLevel::Trace))
        logger->log(LogLevel::Trace, line, file, message);
}

} // namespace JOX

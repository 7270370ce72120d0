#include <plugin_controller/main_thread_updater.h>

#include <plugin_controller/main_thread.h>

#include <core/logger/log.h>
#include <os/iclock.h>
#include <timer/jox_timer.h>

#include <chrono>
#include <exception>
#include <functional>
#include <stdexcept>
#include <thread>

namespace JOX {

namespace {

constexpr std::uint32_t TickIntervalMs = 10;
constexpr std::int64_t OneSecondNs = 1'000'000'000;

std::int64_t steadyNanoseconds(vexo::os::IClock& clock)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock.now().time_since_epoch()).count();
}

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
        _timer = std::move(timer);
    } catch (...) {
        JOX_LOG(LogLevel::Info, "UNKNOWN EXCEPTION during timer startup!");
        _timer.reset();
    }
}

void MainThreadUpdater::stopTimer()
{
    JOX_LOG(LogLevel::Info, "Stopping timer...");
    if (_timer)
        _timer->stop();
    JOX_LOG(LogLevel::Info, "Stopping timer...DONE");
}

void MainThreadUpdater::pushUpdate(const ControllerUpdate& update)
{
    pushUpdate(ControllerUpdate(update));
}

void MainThreadUpdater::pushUpdate(ControllerUpdate&& update)
{
    const bool guiValue = update.type == GUI_VALUE_FILTERED || update.type == GUI_VALUE;
    std::lock_guard<std::mutex> lock(_updatesMutex);
    if (guiValue)
        ++_pendingGUIValueUpdates;
    _updates.push_back(std::move(update));
}

void MainThreadUpdater::setParamValueLater(std::uint32_t tag, double start, double target, double step)
{
    try {
        std::lock_guard<std::mutex> lock(_rampsMutex);
        for (auto it = _ramps.begin(); it != _ramps.end(); ++it)
            if (it->tag == tag) {
                _ramps.erase(it);
                break;
            }
        _ramps.push_back(ParamRamp{tag, start, target, step});
        _paramUpdateActive = true;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
}

void MainThreadUpdater::onTimer()
{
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
    if (!_secondTickSeen || now > _lastSecondTick + OneSecondNs) {
        _secondTickSeen = true;
        _lastSecondTick = now;
        onSecondTick();
        if (_mainThreadMismatch)
            JOX_LOG(LogLevel::Error, "MAIN TRHEAD ID different than configured main thread!!! configured: "
                                         << threadHash(getMainThreadId()) << ", from timer: " << _timerThreadHash);
    }

    try {
        std::deque<ControllerUpdate> batch;
        {
            std::lock_guard<std::mutex> lock(_updatesMutex);
            batch.swap(_updates);
        }
        while (!batch.empty()) {
            ControllerUpdate update = std::move(batch.front());
            batch.pop_front();
            runUpdate(update);
        }
        if (_paramUpdateActive)
            stepRamps();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception in main loop: " << e.what());
    } catch (...) {
        JOX_LOG(LogLevel::Error, "UNKNOWN Exception in main loop!");
    }
}

void MainThreadUpdater::runUpdate(ControllerUpdate& u)
{
    switch (u.type) {
    case EXTERNAL_DEFAULT:
        setExtParamNormalizedDefault(u.tag, u.value, !_groupEditActive);
        setParamNormalized(u.tag, u.value);
        break;
    case VALUE_LOCAL:
        JOX_LOG(LogLevel::Trace, "ControllerEvent::VALUE_LOCAL - tag: " << u.tag << ", value: " << u.value);
        setParamNormalizedEntry(u.tag, u.value, false, true, false);
        setParamNormalized(u.tag, u.value);
        break;
    case EDIT_DEFAULT:
        if (u.value > 0)
            beginEditDefault(u.tag, false);
        else
            endEditDefault(u.tag, false);
        break;
    case GROUP_EDIT:
        if (u.value > 0) {
            _groupEditActive = true;
            beginGroupEditEntry();
        } else {
            _groupEditActive = false;
            endGroupEditEntry();
        }
        break;
    case VALUE_EDITOR_ONLY:
        setParamNormalizedOnHost(u.tag, u.value, true, true);
        break;
    case COPY_SETUP:
        copySetup(static_cast<std::uint8_t>(static_cast<int>(u.value)), static_cast<int>(u.value2));
        break;
    case GUI_VALUE_FILTERED:
        --_pendingGUIValueUpdates;
        updateGUIParam(u.tag, u.value, true);
        break;
    case GUI_VALUE:
        --_pendingGUIValueUpdates;
        updateGUIParam(u.tag, u.value, false);
        break;
    case SETUP:
        setSetup(static_cast<std::uint32_t>(static_cast<int>(u.value)));
        break;
    case SETUP_EXTERNAL:
        setSetupExternal(static_cast<std::uint32_t>(static_cast<int>(u.value)));
        break;
    case GUI_REFRESH_PARAM:
        refreshGUIParam(u.tag);
        break;
    case PARAM_APPLY:
        applyParamValue(u.tag, u.value);
        break;
    case PROCESSOR_LINKED:
        JOX_LOG(LogLevel::Trace, "ControllerEvent::PROCESSOR_LINKED - tag: " << u.tag << ", value: " << u.value);
        setParamNormalizedEntry(u.tag, u.value, true, true, false);
        setParamNormalized(u.tag, u.value);
        break;
    case METERS:
        for (const auto& [id, v] : u.values) {
            const bool inFirst = _firstMeterHigh != 0 && id >= _firstMeterLow && id <= _firstMeterHigh;
            const bool inSecond = _secondMeterHigh != 0 && id >= _secondMeterLow && id <= _secondMeterHigh;
            if ((inFirst && !_firstMetersEnabled) || (inSecond && !_secondMetersEnabled))
                continue;
            updateGUIParam(id, v, true);
        }
        break;
    case CEXT_CLIENT_MODE:
        setCEXTClientMode(u.value != 0);
        break;
    case AUTOMATION_CHANGE:
        JOX_LOG(LogLevel::Trace, "ControllerEvent::AUTOMATION_CHANGE - tag: " << u.tag << ", value: " << u.value);
        setParamNormalizedEntry(u.tag, u.value, false, true, true);
        setParamNormalized(u.tag, u.value);
        break;
    case NOTIFY_REFRESH:
        refreshNotifyManager();
        break;
    case NOTIFICATION:
        deliverNotification(u.notification);
        break;
    case PRESET_STATE:
        sendPresetState();
        break;
    case GUI_PARAM_STATE:
        updateGUIParamState(u.tag, static_cast<int>(u.value));
        break;
    case VALUE_EXTERNAL_DIRECT:
        JOX_LOG(LogLevel::Trace, "ControllerEvent::VALUE_EXTERNAL_DIRECT - tag: " << u.tag << ", value: " << u.value);
        setParamNormalizedEntry(u.tag, u.value, false, false, false);
        setParamNormalized(u.tag, u.value);
        break;
    case GUI_DATA:
        updateGUIData(u.tag, std::move(u.data));
        break;
    case GUI_PARAM_INTEGER:
        updateGUIParamInteger(u.tag, u.value, false);
        break;
    case GUI_STATUS:
        updateGUIStatus(static_cast<std::int64_t>(u.value));
        break;
    case CHANNEL_LINK:
        setChannelLink(u.tag, static_cast<int>(u.value));
        break;
    case TAG_CALLBACK:
        invokeTagCallback(u.tag);
        break;
    case UNIT_CHANNEL_SYNC:
        syncFromUnitChannel(u.tag, static_cast<int>(u.value));
        break;
    case UNIT_EDIT_EVENT:
        applyUnitEditEvent(u.tag, u.value > 0);
        break;
    default:
        JOX_LOG(LogLevel::Warning, "Error, type not known: " << u.type);
        break;
    }
}

void MainThreadUpdater::stepRamps()
{
    std::lock_guard<std::mutex> lock(_rampsMutex);
    for (auto it = _ramps.begin(); it != _ramps.end();) {
        ParamRamp& ramp = *it;
        double next = ramp.current + ramp.step;
        // A ramp ends on its target: the step that reaches or passes it
        // applies the target itself, and a ramp already there applies it once.
        const bool reached = ramp.current == ramp.target || (ramp.step >= 0 && next >= ramp.target) ||
                             (ramp.step < 0 && next <= ramp.target);
        if (reached)
            next = ramp.target;
        if (next <= 1.0) {
            JOX_LOG(LogLevel::Trace, "_paramUpdateActive - tag: " << ramp.tag << ", value: " << next);
            setParamNormalizedEntry(ramp.tag, next, false, true, false);
            setParamNormalized(ramp.tag, next);
        }
        if (reached) {
            it = _ramps.erase(it);
            continue;
        }
        ramp.current = next;
        ++it;
    }
    if (_ramps.empty())
        _paramUpdateActive = false;
}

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

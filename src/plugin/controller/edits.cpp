// Edit gestures and values of single parameters between the unit, the host
// and the editor: edit starts and ends with their undo baselines and events,
// group edits, and the editor forwarding operations.

#include <plugin_controller/default_plugin_controller.h>

#include "controller_ids.h"

#include <plugin_controller/igui_updater.h>
#include <plugin_controller/main_thread.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/inotify_manager.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iparam_linker.h>
#include <plugin_model/param_conversions.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace JOX {

namespace {

using ControllerIds::UnitModeParam;
constexpr std::uint32_t UnitSetupModeParam = 129;
// Both ends are included: a returned change with a tag from 133 to 137 also sets the dirty state.
constexpr std::uint32_t FirstGuiLayoutTag = 133;
constexpr std::uint32_t LastGuiLayoutTag = 137;

std::map<int, double> asEventValues(const std::map<std::uint32_t, double>& values)
{
    std::map<int, double> event;
    for (const auto& [id, value] : values)
        event.emplace(static_cast<int>(id), value);
    return event;
}

/// Truncates toward zero; NaN gives 0 and values beyond the 64-bit range the
/// nearest end (a plain cast of those would be undefined).
std::int64_t truncatedToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exact as a double, but the largest 64-bit integer, 2^63 - 1, is not and would round
    // up to it. So the upper test needs >=, while the lower one uses <, because -2^63 itself is a
    // valid result. For example, 2.9 gives 2, -2.9 gives -2 and 1e300 gives the maximum.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

} // namespace

// Opens an edit: stores the undo baselines of the parameter and its instances, tells the editor,
// and starts the host's gesture last, when the baselines are already taken. endEditDefault is the
// counterpart. The silent flag holds back the editor state of the tag itself only; linked
// instances are still reported.
void DefaultPluginController::beginEditDefault(std::uint32_t tag, bool silent)
{
    ScopeLogger trace(__FILE__, __LINE__, "JOX::DefaultPluginController::beginEditDefault", LogLevel::Trace);
    if (!_paramContainer)
        return;
    // The smaller count keeps the scan inside _channelModified: 4 channels with 2 flags check 2.
    // With no channels nothing gets marked.
    const std::size_t channels = std::min<std::size_t>(_numberOfChannels, _channelModified.size());
    const bool unmodifiedChannel =
        std::any_of(_channelModified.begin(), _channelModified.begin() + static_cast<std::ptrdiff_t>(channels),
                    [](bool modified) { return !modified; });
    if (unmodifiedChannel &&
        (_paramContainer->isChannelParameter(tag) || tag == UnitModeParam || tag == UnitSetupModeParam)) {
        JOX_LOG(LogLevel::Info, "Mark PLUGIN as modified.");
        markAllChannelsModified();
    }

    // Inside a group edit the baseline is the value before the parameter's
    // first edit: a later edit of the same parameter must not move it, or
    // the group's undo event would restore an intermediate value (or be
    // dropped as unchanged).
    auto takeBaseline = [this](std::uint32_t id) {
        // insert reports false for an id already in the set. If one group edits a parameter from
        // 0.2 to 0.5 and then to 0.8, the baseline stays 0.2.
        if (_collectingGroupEdit && !_groupEditBaselines.insert(id).second)
            return;
        _paramContainer->setPreviousValue(id, _paramContainer->getParameterValue(id));
    };
    takeBaseline(tag);
    if (_notifyManager != nullptr && !silent)
        _notifyManager->setParamEditState(tag, true);
    if (_paramLinker) {
        // Instances get a baseline whether linked or not, because the undo event written at the
        // end holds the values of all of them.
        for (const std::uint32_t instance : _paramContainer->getAllInstances(tag)) {
            if (instance == tag)
                continue;
            takeBaseline(instance);
            if (_notifyManager != nullptr && _paramLinker->isLinkedTo(tag, instance))
                _notifyManager->setParamEditState(instance, true);
        }
    }
    if (_paramContainer->isHostParameter(tag))
        beginEditHost(tag);
}

// Closes the edit that beginEditDefault opened. Inside a group the values are only collected, and
// endGroupEditEntry writes one event for all of them; otherwise recordEditEvent writes the event
// at once. The undo state is refreshed after that, so it can take a new event into account.
void DefaultPluginController::endEditDefault(std::uint32_t tag, bool silent)
{
    ScopeLogger trace(__FILE__, __LINE__, "JOX::DefaultPluginController::endEditDefault", LogLevel::Trace);
    if (!_paramContainer)
        return;
    if (_collectingGroupEdit) {
        if (_paramLinker) {
            // Includes the manager check, so the loop may use _notifyManager without testing it
            // again.
            const bool linked = _notifyManager != nullptr && _paramLinker->hasLinkedParam(tag);
            for (const std::uint32_t instance : _paramContainer->getAllInstances(tag)) {
                // emplace keeps the first value of an instance that is edited twice. That is
                // enough, since endGroupEditEntry needs only the ids and reads the values again.
                _groupEditValues.emplace(instance, _paramContainer->getParameterValue(instance));
                if (instance != tag && linked)
                    _notifyManager->setParamEditState(instance, false);
            }
        } else {
            _groupEditValues.emplace(tag, _paramContainer->getParameterValue(tag));
        }
    } else {
        recordEditEvent(tag);
    }
    if (_notifyManager != nullptr && !silent)
        _notifyManager->setParamEditState(tag, false);
    _masterEntry.updateUndoRedoState(_paramContainer.get(), _presetsManager.get(), _notifyManager, false);
    if (_paramContainer->isHostParameter(tag))
        endEditHost(tag);
}

// Writes one undo event. With a linker it covers all instances of the parameter, so they are
// undone together; without one it covers the tag alone. The container is used unchecked, because
// endEditDefault has already tested it.
void DefaultPluginController::recordEditEvent(std::uint32_t tag)
{
    if (!_paramLinker) {
        _paramContainer->addParameterEvent(tag, _paramContainer->getParameterValue(tag));
        return;
    }
    std::map<int, double> values;
    const bool linked = _notifyManager != nullptr && _paramLinker->hasLinkedParam(tag);
    for (const std::uint32_t instance : _paramContainer->getAllInstances(tag)) {
        values.emplace(static_cast<int>(instance), _paramContainer->getParameterValue(instance));
        if (instance != tag && linked)
            _notifyManager->setParamEditState(instance, false);
    }
    _paramContainer->addValuesEvent(std::move(values));
}

// A new group starts without baselines, so the first edit of each parameter takes a fresh one.
// Groups do not nest: the state is a single flag, and the first endGroupEditEntry ends it.
void DefaultPluginController::beginGroupEditEntry()
{
    JOX_LOG(LogLevel::Trace, "beginGroupEditEntry");
    _collectingGroupEdit = true;
    _groupEditBaselines.clear();
}

void DefaultPluginController::endGroupEditEntry()
{
    JOX_LOG(LogLevel::Trace, "endGroupEditEntry elements on map: " << _groupEditValues.size()
                                                                   << ", group edit state: "
                                                                   << (_collectingGroupEdit ? 1 : 0));
    _collectingGroupEdit = false;
    _groupEditBaselines.clear();
    // A group in which no edit ended leaves no event, so undo gets no empty step.
    if (_groupEditValues.empty())
        return;
    // The event holds each parameter's value as the group leaves it, not
    // the value its first edit ended on.
    if (_paramContainer) {
        // After edits ending on 0.5 and then 0.8 the map still holds 0.5; this read replaces it
        // with 0.8.
        for (auto& [id, value] : _groupEditValues)
            value = _paramContainer->getParameterValue(id);
        _paramContainer->addValuesEvent(asEventValues(_groupEditValues));
    }
    // Cleared even without a container, so that no values carry over into the next group.
    _groupEditValues.clear();
    _masterEntry.updateUndoRedoState(_paramContainer.get(), _presetsManager.get(), _notifyManager, false);
}

// Sends a value to one receiver: host parameters go to the host unless guiOnly is set, and
// everything else goes to the editor. The host branch does not update the editor here. The result
// is true on both paths.
bool DefaultPluginController::setParamNormalizedOnHost(std::uint32_t tag, double normalized, bool flag,
                                                       bool guiOnly)
{
    followReturnedValue(tag, normalized);
    if (!_paramContainer || !_paramContainer->isHostParameter(tag) || guiOnly)
        updateGUIValue(tag, normalized);
    else
        setParamNormalizedHost(tag, normalized, flag); // the adapter's host store reports no failure
    if (tag >= FirstGuiLayoutTag && tag <= LastGuiLayoutTag)
        setDirty(true);
    return true;
}

// Answers a change with the value that came out of it. If the host changed this same tag, the
// value goes into hostCopy and setParamNormalizedHost is not called. If a host change to tag 10
// also alters tag 11, the ids differ and 11 takes the ordinary path.
bool DefaultPluginController::returnChange(std::uint32_t tag, double value, bool guiOnly, HostCopy* hostCopy)
{
    if (hostCopy == nullptr || hostCopy->id != tag || guiOnly)
        return setParamNormalizedOnHost(tag, value, true, guiOnly);
    // The host made this change: the editor gets the value here, and the
    // host's own copy goes back with the answer instead of through the
    // adapter.
    followReturnedValue(tag, value);
    updateGUIValue(tag, value);
    if (_paramContainer && _paramContainer->isHostParameter(tag)) {
        // Tells the caller that value has been filled in; for a parameter the host does not know,
        // both fields stay as they were passed.
        hostCopy->held = true;
        hostCopy->value = value;
    }
    if (tag >= FirstGuiLayoutTag && tag <= LastGuiLayoutTag)
        setDirty(true);
    return true;
}

// Runs before the editor or the host gets the value. Both results are dropped, so the value is
// passed on whatever they report.
void DefaultPluginController::followReturnedValue(std::uint32_t tag, double normalized)
{
    (void)processGainMode(tag, normalized);
    if (_paramLinker && _paramContainer)
        (void)_paramLinker->applyUnitValue(tag, normalized, *_paramContainer);
}

void DefaultPluginController::updateGUIValue(std::uint32_t tag, double normalized)
{
    if (_guiUpdater == nullptr)
        return;
    if (isMainThread()) {
        // A direct update must not overtake queued ones: with 0.3 waiting and 0.7 written now, the
        // editor would show 0.7 and then fall back to 0.3. Queueing keeps the order.
        if (!hasPendingGUIValueUpdates()) {
            _guiUpdater->updateValue(tag, normalized);
            return;
        }
        JOX_LOG(LogLevel::Trace, "GUI EVENTS ongoing, push to end of queue.");
    }
    JOX_LOG(LogLevel::Debug,
            "Trying to update value outside main thread - param: " << tag << ", value: " << normalized);
    pushUpdate(ControllerUpdate(GUI_VALUE, tag, normalized));
}

// Writes straight to the updater, without the thread check and queue of updateGUIValue, so it
// suits calls already on the main thread.
void DefaultPluginController::updateGUIParam(std::uint32_t tag, double normalized, bool filterMeters)
{
    if (_guiUpdater == nullptr)
        return;
    if (filterMeters && _paramContainer) {
        bool inFirst = false;
        bool inSecond = false;
        // One disabled group is enough to drop a meter: if it belongs to both and only the second
        // is off, it is still held back.
        if (_paramContainer->isMeter(tag, inFirst, inSecond) &&
            ((inFirst && !_firstMetersEnabled) || (inSecond && !_secondMetersEnabled)))
            return;
    }
    _guiUpdater->updateValue(tag, normalized);
}

void DefaultPluginController::setGUIParamHumanValue(std::uint32_t tag, double plain)
{
    JOX_LOG(LogLevel::Trace, "JOX::DefaultPluginController::setGUIParamHumanValue");
    DefaultParameterConfig description;
    // The conversion needs the parameter's description, so an unknown tag changes nothing.
    if (!_paramContainer || !_paramContainer->getParameterConfig(tag, description))
        return;
    setParamNormalizedEntry(tag, plainToNormalized(description, plain, true), true, true, false);
}

void DefaultPluginController::setEditing(std::uint32_t tag, bool start)
{
    if (start)
        beginParamEdit(tag);
    else
        endParamEdit(tag);
}

// The order of the tests keeps beginEditHost from running for parameters the host does not know.
// False can therefore mean no container, no host parameter, or a false result from beginEditHost.
bool DefaultPluginController::beginEditForHost(std::uint32_t tag)
{
    return _paramContainer && _paramContainer->isHostParameter(tag) && beginEditHost(tag);
}

bool DefaultPluginController::endEditForHost(std::uint32_t tag)
{
    return _paramContainer && _paramContainer->isHostParameter(tag) && endEditHost(tag);
}

// 0.0 also stands for a missing container, so a caller cannot tell that case from a real value of
// zero.
double DefaultPluginController::getParamNormalized(std::uint32_t tag)
{
    return _paramContainer ? _paramContainer->getParameterValue(tag) : 0.0;
}

// Without a manager the request is dropped and not kept for a later one, so listeners have to be
// added while a manager is registered.
void DefaultPluginController::addNotificationListener(int notificationType, INotificationListener* listener)
{
    if (_notifyManager != nullptr)
        _notifyManager->registerNotificationListener(notificationType, listener);
}

void DefaultPluginController::removeNotificationListener(int notificationType, INotificationListener* listener)
{
    if (_notifyManager != nullptr)
        _notifyManager->unregisterNotificationListener(notificationType, listener);
}

// Without a linker no group counts as linked.
bool DefaultPluginController::checkLinkGroup(int group)
{
    return _paramLinker ? _paramLinker->checkGroup(group) : false;
}

void DefaultPluginController::updateGUIParamState(std::uint32_t tag, int state)
{
    if (_guiUpdater != nullptr)
        _guiUpdater->updateState(tag, state);
}

void DefaultPluginController::refreshNotifyManager()
{
    if (_notifyManager != nullptr)
        _notifyManager->onSetupChanged();
}

void DefaultPluginController::updateGUIData(std::uint32_t tag, std::vector<float> data)
{
    if (_guiUpdater != nullptr)
        _guiUpdater->updateData(tag, std::move(data), this);
}

// The value arrives as a double and loses its fraction, so 3.99 reaches the editor as 3 and NaN as
// 0.
void DefaultPluginController::updateGUIParamInteger(std::uint32_t tag, double value, bool flag)
{
    if (_guiUpdater != nullptr)
        _guiUpdater->updateInteger(tag, truncatedToInteger(value), flag);
}

void DefaultPluginController::updateGUIStatus(std::int64_t value)
{
    if (_guiUpdater != nullptr)
        _guiUpdater->updateStatus(value);
}

void DefaultPluginController::refreshGUIParam(std::uint32_t tag)
{
    if (_guiUpdater != nullptr)
        _guiUpdater->refreshValue(tag);
}

// Returns what processGainMode reports. Unlike returnChange, it has no step of its own that passes
// the value to the linker, the editor or the host.
bool DefaultPluginController::applyParamValue(std::uint32_t tag, double value)
{
    return processGainMode(tag, value);
}

} // namespace JOX

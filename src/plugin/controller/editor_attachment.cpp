// The editor as it comes and goes: its value sink and notification manager,
// the attachment of its view, notifications from any thread (kept while no
// editor exists), and the few hand-overs of the format adapters.

#include <plugin_controller/default_plugin_controller.h>

#include <plugin_controller/main_thread.h>

#include <core/logger/log.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/inotify_manager.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iparam_linker.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_ids.h>

#include <algorithm>

#include <cmath>
#include <exception>
#include <utility>

namespace JOX {

namespace {

/// Notification types of a channel's connection state (first, second unit).
constexpr int ConnectionNotification = 13;
constexpr int ConnectionNotificationStereo = 14;

// The update shares ownership, so the notification stays alive while it waits in the queue.
ControllerUpdate notificationUpdate(std::shared_ptr<INotification> notification)
{
    ControllerUpdate update;
    update.type = NOTIFICATION;
    update.notification = std::move(notification);
    return update;
}

} // namespace

// The pointer is stored raw, so the updater must stay alive until unregisterGUIUpdater clears it.
void DefaultPluginController::registerGUIUpdater(IGUIUpdater* updater)
{
    _guiUpdater = updater;
    _guiReady = true;
}

void DefaultPluginController::unregisterGUIUpdater()
{
    _guiUpdater = nullptr;
}

void DefaultPluginController::registerNotifyManager(INotifyManager* manager)
{
    _notifyManager = manager;
    DefaultParameterConfig description;
    // The container's scale wins over the remembered one, so the rescale below uses the current
    // value. The tolerance keeps float rounding from counting as a change: 1.0 against 1.0005 is
    // left alone, 1.0 against 1.25 is taken over.
    if (_paramContainer && _paramContainer->getParameterConfig(ParamIds::GuiScale, description)) {
        const auto scale = static_cast<float>(
            normalizedToPlain(description, _paramContainer->getParameterValue(ParamIds::GuiScale), false, false));
        if (std::fabs(scale - _guiScale) > 0.001f) {
            JOX_LOG(LogLevel::Info,
                    "registerNotifyManager: sync GUIScale from container " << scale << " (was " << _guiScale << ")");
            _guiScale = scale;
        }
    }
    if (_notifyManager != nullptr)
        _notifyManager->rescale(_guiScale);
    _guiReady = true;
    // The updater has to be registered before the manager for the unit states below to be queued.
    // Without one the method stops here, with the manager already set and rescaled.
    if (_guiUpdater == nullptr)
        return;
    // A new editor shows the unit states read on connect.
    for (const auto& [channel, states] : _unitParamStates)
        for (const auto& [id, value] : states)
            pushUpdate(ControllerUpdate(GUI_PARAM_INTEGER, static_cast<std::uint32_t>(id), value));
}

void DefaultPluginController::unregisterNotifyManager()
{
    releaseChannelLinks();
    if (_paramLinker)
        _paramLinker->clearSelection();
    // Cleared last, so the manager is still registered during the steps above. From here on
    // deliverNotification keeps notifications in the pending list.
    _notifyManager = nullptr;
}

// Dispatches at once when a manager exists, otherwise keeps the notification in arrival order
// until guiAttached or guiResumeAfterViewReattach empties the list. It has no thread check of its
// own; pushNotification makes that check before calling it.
void DefaultPluginController::deliverNotification(std::shared_ptr<INotification> notification)
{
    if (!notification)
        return; // nothing to show, and nothing a listener could read
    if (_notifyManager != nullptr) {
        JOX_LOG(LogLevel::Info, "pushNotification: deliver type=" << notification->getType());
        // The manager gets a raw pointer; the shared pointer held here keeps the object alive
        // during the dispatch.
        _notifyManager->dispatchNotification(notification.get());
        JOX_LOG(LogLevel::Info, "pushNotification: deliver returned");
        return;
    }
    _pendingNotifications.push_back(std::move(notification));
}

void DefaultPluginController::pushNotification(std::shared_ptr<INotification> notification)
{
    // Checked before getType reads through the pointer, and before either branch could queue an
    // empty entry.
    if (!notification)
        return;
    if (!isMainThread()) {
        JOX_LOG(LogLevel::Error, "Trying to trigger GUI notification from EXTERNAL THREAD!!!");
        pushUpdate(notificationUpdate(std::move(notification)));
        return;
    }
    const int type = notification->getType();
    // Connection states are queued even on the main thread, so their listeners do not run inside
    // the caller's own call. Types 13 and 14 take this path; other types go on to
    // deliverNotification.
    if (type == ConnectionNotification || type == ConnectionNotificationStereo) {
        JOX_LOG(LogLevel::Info, "pushNotification: deferring connection notify type=" << type);
        pushUpdate(notificationUpdate(std::move(notification)));
        return;
    }
    deliverNotification(std::move(notification));
}

void DefaultPluginController::queueLocalNotification(std::shared_ptr<INotification> notification)
{
    pushUpdate(notificationUpdate(std::move(notification)));
}

// Tells a newly attached editor what it missed: first the kept notifications in arrival order,
// then those of the master entry. The manager has to be registered before this call, since the
// list is emptied here and entries are not put back.
void DefaultPluginController::guiAttached()
{
    JOX_LOG(LogLevel::Info, "guiAttached: begin, pendingNotifications="
                                << _pendingNotifications.size() << ", guiNotif=" << (_notifyManager ? "set" : "null"));
    // Taken out first: a listener may push further notifications while it
    // is told about these.
    const auto pending = std::exchange(_pendingNotifications, {});
    for (const auto& notification : pending) {
        if (_notifyManager != nullptr)
            _notifyManager->dispatchNotification(notification.get());
        else
            JOX_LOG(LogLevel::Error, "guiAttached: skipped notification \u2014 guiNotif is null");
    }
    JOX_LOG(LogLevel::Info, "guiAttached: sendGUINotifications begin");
    try {
        _masterEntry.sendGUINotifications(this);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "guiAttached: sendGUINotifications exception: " << e.what());
        // Logged and passed on, so the caller learns that the attachment did not complete. The
        // pending list has already been emptied by then.
        throw;
    } catch (...) {
        JOX_LOG(LogLevel::Error, "guiAttached: sendGUINotifications unknown exception");
        throw;
    }
    JOX_LOG(LogLevel::Info, "guiAttached: done");
}

void DefaultPluginController::guiResumeAfterViewReattach()
{
    JOX_LOG(LogLevel::Info, "guiResumeAfterViewReattach: begin, pendingNotifications="
                                << _pendingNotifications.size()
                                << " (skipping sendGUINotifications and guiInitCurrentParams)");
    // Without a notify manager each one goes back into the (new) list, in
    // order, and waits for the next editor: nothing is lost.
    const auto pending = std::exchange(_pendingNotifications, {});
    // The exchange also keeps this loop sound: deliverNotification may append to
    // _pendingNotifications, which is no longer the list being walked.
    for (const auto& notification : pending)
        deliverNotification(notification);
    JOX_LOG(LogLevel::Info, "guiResumeAfterViewReattach: done");
}

// Sends the current parameter values to the editor through updateGUIValue, so they line up behind
// value updates that are still queued, and then goes through the channel names.
void DefaultPluginController::guiInitCurrentParams()
{
    if (!_paramContainer)
        return;
    // The ids of `getParameterConfigs`, in its order (the channels' ids, then
    // the extended ones), and whether each is solitary: not copies of the
    // descriptions with all their texts.
    std::vector<std::uint32_t> ids = _paramContainer->getParameterIds();
    // Stable, so the ids keep their relative order within both halves: with E1 and E2 extended, 5,
    // E1, 6, E2 becomes 5, 6, E1, E2.
    std::stable_partition(ids.begin(), ids.end(), [](std::uint32_t id) { return !ParamIds::isExtended(id); });
    std::vector<std::pair<std::uint32_t, bool>> descriptions;
    descriptions.reserve(ids.size());
    for (const std::uint32_t id : ids) {
        ParameterTraits traits;
        // Ids whose traits cannot be read are left out here, so the count and the progress lines
        // do not include them.
        if (_paramContainer->getParameterTraits(id, traits))
            descriptions.emplace_back(id, traits.solitary);
    }
    const std::size_t count = descriptions.size();
    JOX_LOG(LogLevel::Info, "guiInitCurrentParams: begin, paramCount=" << count);
    const std::uint32_t firstCopy = _paramContainer->channelBaseId(1);
    for (std::size_t i = 0; i < count; ++i) {
        const auto [id, solitary] = descriptions[i];
        if (i % 100 == 0)
            JOX_LOG(LogLevel::Info, "guiInitCurrentParams: progress " << i << "/" << count << ", tag=" << id);
        // A solitary parameter is shown once, from the first channel. If channelBaseId(1) were
        // 1000, solitary id 5 would be sent and solitary id 1005 skipped, while an ordinary 1005
        // would still be sent.
        if (solitary && id >= firstCopy) {
            JOX_LOG(LogLevel::Debug, "Solitary parameter: " << id << " ignored.");
            continue;
        }
        updateGUIValue(id, _paramContainer->getParameterValue(id));
    }
    const std::uint32_t channels = _paramContainer->getChannelCount();
    JOX_LOG(LogLevel::Info, "guiInitCurrentParams: channel names begin, channels=" << channels);
    for (std::uint32_t channel = 0; channel < channels; ++channel)
        setChannelName(channel, getChannelName(channel));
    JOX_LOG(LogLevel::Info, "guiInitCurrentParams: done");
}

void DefaultPluginController::setTagCallback(std::function<void(int)> callback)
{
    _editActivityCallback = std::move(callback);
    // An empty function is allowed and removes the callback; the flag has to be set along with it
    // to stay in step.
    _editActivityCallbackSet = static_cast<bool>(_editActivityCallback);
}

void DefaultPluginController::invokeTagCallback(std::uint32_t tag)
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (_editActivityCallback)
        _editActivityCallback(static_cast<int>(tag));
}

void DefaultPluginController::setHostWindow(void* window)
{
    _hostWindow = window;
    _masterEntry.setHostWindow(window);
}

void DefaultPluginController::setMetersForwardedToHost()
{
    JOX_LOG(LogLevel::Info, "Setting Meters to be forwarded to HOST.");
    _forwardMetersToHost = true;
}

} // namespace JOX

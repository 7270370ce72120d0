/*
 * Runs the pairing of a plug-in instance with a unit as a state machine and passes on what the
 * unit reports. Requests to connect, disconnect or toggle are queued on scheduler_, and the
 * delegate operations near the end carry them out, mostly through ChangeConnectionState. Entering
 * CONNECTING or RECONNECTING runs the pairing attempt inside that same call, which ends in
 * CONNECTION_ACTIVE or CONNECTION_FAILED. State changes go to the local listener, events from the
 * unit to the external one. Snapshots read at pairing are guarded by mapsMutex_, primary pair
 * flags by primaryMutex_.
 */
#include <plugin_link/connect_plugin_master.h>

#include "link_settings_p.h"

#include <plugin_link/channel_info_send.h>
#include <plugin_link/link_notifications.h>
#include <plugin_link/plugin_helper.h>
#include <plugin_model/parameters_state.h>
#include <plugin_model/unit_mode_setup.h>
#include <runtime/iconnection_manager.h>
#include <runtime/imulti_channel_manager.h>
#include <runtime/iunit_proxy.h>
#include <runtime/vexo_context.h>
#include <unit/message_type.h>
#include <unit/reply_messages.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <cstring>

namespace JOX {
namespace {

using namespace ConnectionState;
// Local parameter ids that reportConnectionState sets to 1 after a failure: this one for cause 2,
// the next for cause 3.
constexpr std::uint32_t failureFlagAC = 123;
constexpr std::uint32_t failureFlagNC = 124;

} // namespace

// lastToggle_ starts at construction time, so a toggle that comes within the debounce time after
// it is dropped.
ConnectPluginMaster::ConnectPluginMaster(std::uint8_t expectedHwType, vexo::os::IClock& clock)
    : expectedHwType_(expectedHwType), clock_(clock), lastToggle_(clock.now()), scheduler_(this, clock)
{
    JOX_TRACE_SCOPE("JOX::ConnectPluginMaster::ConnectPluginMaster", LogLevel::Info);
    // For these two types adoptPairedProxy also subscribes to generic replies, and
    // unregisterUnitListeners removes that subscription again.
    genericReplies_ = expectedHwType == 11 || expectedHwType == 20;
    memorySync_ = link::memorySyncEnabled();
}

// The order matters: the listeners are removed first so that fewer events can queue new tasks, and
// the scheduler is stopped before startDisconnect, which otherwise runs as one of its tasks, is
// called from this thread.
ConnectPluginMaster::~ConnectPluginMaster()
{
    JOX_TRACE_SCOPE("JOX::ConnectPluginMaster::~ConnectPluginMaster", LogLevel::Info);
    try {
        if (manager_ != nullptr)
            manager_->removeUpdateListener(this);
        unregisterUnitListeners();
        {
            // With local_ null, reportConnectionState returns early, so the disconnect below
            // reports to nobody.
            std::lock_guard<std::recursive_mutex> lock(localMutex_);
            local_ = nullptr;
        }
        // tryConnect tests this flag on each round, so an attempt in progress gives up instead of
        // running to its timeout.
        scenarioRunning_.store(false);
        scheduler_.stop();
        startDisconnect(LinkIds::None);
        // The element id is the client id of the pairing, so it is given back only after the
        // disconnect has ended that pairing.
        VexoContext::destroyElementId(id_.load());
        {
            std::lock_guard<std::recursive_mutex> lock(externalMutex_);
            external_.store(nullptr);
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
    std::lock_guard<std::mutex> lock(mapsMutex_);
    currentModes_.reset();
    states_.clear();
    modes_.clear();
}

// The manager must outlive this object, as the destructor calls it to remove the listener. With a
// null manager tryConnect gets no proxy, and attempts end by timeout.
void ConnectPluginMaster::initialize(IConnectionManager* manager, std::uint32_t elementId)
{
    JOX_TRACE_SCOPE("JOX::ConnectPluginMaster::initialize", LogLevel::Info);
    id_.store(elementId);
    if (manager != nullptr)
        manager->addUpdateListener(this);
    else
        JOX_LOG(LogLevel::Error, "CRITICAL ERROR, Connection manager is NULL");
    manager_ = manager;
}

// Takes over a new id without pairing, unlike connect; startSetConnectionId does the work later.
void ConnectPluginMaster::setConnectionId(std::uint32_t id)
{
    scheduler_.addTask(SchedulerTaskType::SetConnectionId, id, LinkIds::WholeUnit);
}

// The request is only queued, so the return says nothing about the link. The outcome reaches the
// local listener through reportConnectionState.
void ConnectPluginMaster::connect(std::uint32_t id, std::uint8_t vid)
{
    scheduler_.addTask(SchedulerTaskType::Connect, id, vid);
}

void ConnectPluginMaster::disconnect()
{
    scheduler_.addTask(SchedulerTaskType::Disconnect);
}

// With a connection id set this ends in CONNECTION_FAILED, from which notifyUpdate tries again by
// itself; after disconnect the link stays closed.
void ConnectPluginMaster::markAsFailed()
{
    scheduler_.addTask(SchedulerTaskType::MarkAsFailed);
}

void ConnectPluginMaster::toggleConnection()
{
    scheduler_.addTask(SchedulerTaskType::Toggle);
}

// Moves the reports of this instance to a second set of local parameter ids and notification
// numbers. It has to come before the first connect, because reports made earlier go to the default
// ids.
void ConnectPluginMaster::setSecondChannel()
{
    slotParam_ = 109;
    stateParam_ = 110;
    switchParam_ = 115;
    secondChannel_ = 1;
}

// Both values are read when pairing, so a link that is already active keeps its old ones. The mode
// also decides which listeners are added and later removed, so it should be set before connecting.
void ConnectPluginMaster::setPairPriority(std::uint32_t priority, std::uint8_t mode)
{
    pairPriority_.store(priority);
    pairMode_.store(mode);
}

// With more than one channel the vid must match exactly; otherwise the first stored state is
// returned whatever the vid. The result is null when nothing fits.
void ConnectPluginMaster::getParametersState(std::shared_ptr<IParametersState>& state, std::uint8_t vid)
{
    std::lock_guard<std::mutex> lock(mapsMutex_);
    state.reset();
    if (channelCount_.load() > 1) {
        if (const auto it = states_.find(vid); it != states_.end())
            state = it->second;
    } else if (!states_.empty()) {
        state = states_.begin()->second;
    }
}

// Follows the same lookup rule as getParametersState: exact vid for several channels, first entry
// for one.
void ConnectPluginMaster::getUnitModeSetup(std::shared_ptr<IUnitModeSetup>& setup, std::uint8_t vid)
{
    std::lock_guard<std::mutex> lock(mapsMutex_);
    setup.reset();
    if (channelCount_.load() > 1) {
        if (const auto it = modes_.find(vid); it != modes_.end())
            setup = it->second;
    } else if (!modes_.empty()) {
        setup = modes_.begin()->second;
    }
}

// Filled by readCurrentUnitModes when pairing with a multi-channel unit, and null before that.
void ConnectPluginMaster::getCurrentUnitModeSetup(std::shared_ptr<IUnitModeSetup>& setup)
{
    std::lock_guard<std::mutex> lock(mapsMutex_);
    setup = currentModes_;
}

// The request is dropped, not kept for later, unless the link is active and the proxy offers a
// multi-channel manager.
void ConnectPluginMaster::unitModeSet(std::uint8_t mode, std::uint8_t submode)
{
    JOX_TRACE_SCOPE("JOX::ConnectPluginMaster::unitModeSet", LogLevel::Info);
    if (state_.load() != CONNECTION_ACTIVE)
        return;
    JOX_LOG(LogLevel::Info, "JOX::ConnectPluginMaster::unitModeSetMode: " << int{mode} << ", submode: " << int{submode}
                                                                           << ", Unit: " << connectionId_.load()
                                                                           << ", Plug-in: " << id_.load()
                                                                           << ", VID:" << int{vid_.load()});
    const auto proxy = getProxy();
    if (!proxy)
        return;
    const auto manager = proxy->getMultiChannelManager();
    if (!manager) {
        JOX_LOG(LogLevel::Warning, "unitModeSet: MultiChannelManager is NULL!");
        return;
    }
    manager->setUnitMode(mode, submode);
}

void ConnectPluginMaster::unitModeStatus(const std::uint8_t* flags, const std::uint8_t* modes, std::uint8_t count)
{
    if (state_.load() != CONNECTION_ACTIVE)
        return;
    JOX_TRACE_SCOPE("JOX::ConnectPluginMaster::unitModeStatus", LogLevel::Info);
    const auto proxy = getProxy();
    if (!proxy)
        return;
    if (const auto manager = proxy->getMultiChannelManager())
        manager->setUnitModeStatus(flags, modes, count);
}

// editEventFromUnit holds the same mutex during its callback, so a swap from another thread waits
// for that event to finish. A null listener turns the forwarding off.
bool ConnectPluginMaster::setExternalChangeListener(IParameterExternalChangeListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(externalMutex_);
    external_.store(listener);
    return true;
}

// reportConnectionState holds this mutex for its whole run, so once this returns, no report on
// another thread still uses the former listener.
bool ConnectPluginMaster::setLocalChangeListener(IParameterLocalChangeListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(localMutex_);
    local_ = listener;
    return true;
}

void ConnectPluginMaster::setConfigDelegate(IParameterConfigDelegate* delegate)
{
    configDelegate_.store(delegate);
}

void ConnectPluginMaster::setPendingId(std::uint32_t id)
{
    JOX_LOG(LogLevel::Info, "Setting pending ID: " << id);
    pendingId_ = id;
}

void ConnectPluginMaster::setPendingVirtualId(std::uint8_t vid)
{
    pendingVid_ = vid;
}

// Joins the id and vid from two separate setters into one request, so that the scheduler gets both
// together. None and WholeUnit mark a part that was not set, and then nothing is queued.
void ConnectPluginMaster::performMC(bool connect)
{
    if (pendingId_ == LinkIds::None || pendingVid_ == LinkIds::WholeUnit) {
        JOX_LOG(LogLevel::Warning, "performMC has been called, however one of ID isn't set, ID: "
                                       << pendingId_ << " virtualId: " << int{pendingVid_}
                                       << ", cache information will be erased.");
    } else {
        JOX_LOG(LogLevel::Info, "performMC setting: ID: " << pendingId_ << " virtualId: " << int{pendingVid_});
        // With connect the unit is paired; without it the ids are only stored for a later toggle.
        scheduler_.addTask(connect ? SchedulerTaskType::Connect : SchedulerTaskType::SetConnectionId, pendingId_,
                           pendingVid_);
    }
    // Cleared in both cases, so that a half-set pair cannot mix with the ids of the next call.
    pendingId_ = LinkIds::None;
    pendingVid_ = LinkIds::WholeUnit;
}

void ConnectPluginMaster::setChannelCount(std::uint8_t count)
{
    channelCount_.store(count);
}

void ConnectPluginMaster::sendChannelName(std::uint8_t channel, const std::string& name, const std::string& shortName)
{
    const auto proxy = getProxy();
    if (!proxy)
        return;
    // The lengths count the closing zero: a name of 5 characters is sent with length 6.
    proxy->sendTexts(id_.load(), channel, name.c_str(), static_cast<std::uint32_t>(name.size() + 1), shortName.c_str(),
                     static_cast<std::uint32_t>(shortName.size() + 1));
}

void ConnectPluginMaster::sendChannelInfo(const std::map<std::uint8_t, std::string>& names,
                                          const std::map<std::uint8_t, std::string>& second)
{
    const auto proxy = getProxy();
    if (!proxy)
        return;
    ChannelInfoSend message(id_.load(), names, second);
    if (!proxy->send(message))
        JOX_LOG(LogLevel::Warning, "Channel names could not be sent to element " << connectionId_.load());
}

// False means that nothing is known for this vid, and state is then left as the caller set it.
// AllChannels asks whether any channel is primary: flags 0 and 1 give true.
bool ConnectPluginMaster::getPrimaryPairState(std::uint8_t vid, bool& state)
{
    std::lock_guard<std::mutex> lock(primaryMutex_);
    if (primary_.empty())
        return false;
    if (vid == LinkIds::AllChannels) {
        state = false;
        for (const auto& [key, flag] : primary_)
            state = state || flag != 0;
        return true;
    }
    // The exact key is tried before the WholeUnit fallback, so an entry stored under WholeUnit
    // itself wins over the first entry.
    if (const auto it = primary_.find(vid); it != primary_.end()) {
        state = it->second != 0;
        return true;
    }
    if (vid == LinkIds::WholeUnit) {
        state = primary_.begin()->second != 0;
        return true;
    }
    return false;
}

// Listeners -------------------------------------------------------------------

void ConnectPluginMaster::update()
{
    // The work is only queued here; notifyUpdate judges it later by the state the link has then.
    scheduler_.addTask(SchedulerTaskType::Notification, LinkIds::None, LinkIds::WholeUnit);
}

void ConnectPluginMaster::onReply(std::shared_ptr<IReplyMessage> reply)
{
    if (!reply)
        return;
    if (reply->getType() == ReplyType::PrimaryPairChanged) {
        refreshPrimaryPairMap();
        return;
    }
    if (reply->getType() != ReplyType::Generic)
        return;
    const auto* generic = dynamic_cast<const GenericReply*>(reply.get());
    // A value equal to the last one passed on is dropped, so replies 1, 1, 0 lead to at most two
    // requests.
    if (generic == nullptr || generic->getValue() == lastGenericValue_)
        return;
    // The value is remembered only after a delegate has received it. One that arrives without a
    // delegate does not count as seen, and an equal reply can still be passed on later.
    if (IParameterConfigDelegate* delegate = configDelegate_.load()) {
        delegate->requestCEXTClientMode(generic->getValue() != 0);
        lastGenericValue_ = generic->getValue();
    }
}

// Changes that arrive without a listener or while the link is not active are dropped, not kept.
void ConnectPluginMaster::paramChangeFromUnit(std::uint8_t parameter, std::uint16_t value, std::uint8_t vid,
                                              std::int32_t kind)
{
    if (auto* listener = external(); listener != nullptr && isActive())
        listener->parameterChanged(connectionId_.load(), vid, parameter, value, kind);
}

void ConnectPluginMaster::paramListFromUnit(const UnitParamValue* entries, std::uint8_t count, std::uint8_t vid,
                                            std::int32_t kind)
{
    if (auto* listener = external(); listener != nullptr && isActive())
        listener->parametersChanged(connectionId_.load(), vid, entries, count, kind);
}

void ConnectPluginMaster::editEventFromUnit(std::uint8_t parameter, std::uint16_t event, std::uint8_t vid)
{
    // Held during the callback so that the listener cannot be swapped out meanwhile. The two
    // pointers passed to it refer to local copies and are valid only until it returns.
    std::lock_guard<std::recursive_mutex> lock(externalMutex_);
    if (auto* listener = external(); listener != nullptr && isActive())
        listener->parameterEvent(connectionId_.load(), vid, &parameter, &event);
}

void ConnectPluginMaster::configSelectFromUnit(std::uint8_t setup)
{
    if (auto* listener = external(); listener != nullptr && isActive())
        listener->setupChanged(setup);
}

void ConnectPluginMaster::unitModeSetFromUnit(std::uint8_t mode, std::uint8_t unit)
{
    JOX_TRACE_SCOPE("JOX::ConnectPluginMaster::unitModeSetFromUnit", LogLevel::Info);
    // The extra test of state_ holds the mode change back until ChangeConnectionState has stored
    // CONNECTION_ACTIVE, which it does after raising active_.
    if (auto* listener = external(); listener != nullptr && isActive() && state_.load() == CONNECTION_ACTIVE)
        listener->unitModeChanged(connectionId_.load(), LinkIds::WholeUnit, mode, unit);
}

void ConnectPluginMaster::pairStateUpdate(std::uint32_t client, std::uint8_t status, std::uint16_t cause)
{
    JOX_TRACE_SCOPE("JOX::ConnectPluginMaster::pairStateUpdate", LogLevel::Info);
    JOX_LOG(LogLevel::Info, "pairStateUpdate, clientId: " << client << ", status: " << int{status}
                                                           << ", cause: " << cause);
    // Reacts only to the end of this instance's own pairing. The disconnect is queued, so
    // unpairing and listener removal do not run inside this callback.
    if (client == id_.load() && status == 0) {
        JOX_LOG(LogLevel::Info, "Pair state has been disabled by remote endpoint id: " << connectionId_.load()
                                                                                       << " , plugin: " << id_.load());
        scheduler_.addTask(SchedulerTaskType::Disconnect);
    }
}

void ConnectPluginMaster::copyChannelsFromUnit(std::uint8_t from, std::uint8_t to)
{
    if (auto* listener = external(); listener != nullptr && isActive() && state_.load() == CONNECTION_ACTIVE)
        listener->copyChannelsRequested(connectionId_.load(), LinkIds::WholeUnit, from, to);
}

void ConnectPluginMaster::parametersStateFromUnit(std::shared_ptr<const UnitStateReport> report, std::uint8_t vid)
{
    if (!isActive() || !report)
        return;
    auto state = toParametersState(*report);
    {
        // The state is stored before the listener is called, so a getParametersState from the
        // callback already finds it. The lock ends before that call, because mapsMutex_ is not
        // recursive and the getter would block on it.
        std::lock_guard<std::mutex> lock(mapsMutex_);
        states_[vid] = state;
    }
    if (auto* listener = external())
        listener->parametersStatePushed(connectionId_.load(), vid, state);
}

// The new map replaces the old one, so channels missing from it are forgotten; an empty report is
// ignored and the last flags stay. The flags are stored even when the link is not active, but the
// listener is then not told.
void ConnectPluginMaster::primaryPairStateFromUnit(const std::map<std::uint8_t, std::uint8_t>& states,
                                                   const std::string& text)
{
    if (states.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(primaryMutex_);
        primary_ = states;
    }
    if (auto* listener = external(); listener != nullptr && isActive())
        listener->dawAwarenessChanged(connectionId_.load(), states, text.c_str());
}

// Rebuilds the flags from the connection entry and hands them on as if the unit had reported them,
// so that the listener hears of the change too.
void ConnectPluginMaster::refreshPrimaryPairMap()
{
    const auto proxy = getProxy();
    if (!proxy)
        return;
    const auto entry = proxy->getConnectionEntry();
    if (!entry)
        return;
    std::map<std::uint8_t, std::uint8_t> states;
    const std::uint8_t count = entry->getChannelCount();
    for (std::uint8_t i = 0; i < count; ++i)
        states[i] = entry->isUnitPrimaryPaired(i) ? 1 : 0;
    // An entry without channels gives one flag under key 0, taken for the whole unit, so the map
    // is not empty and primaryPairStateFromUnit accepts it.
    if (count == 0)
        states[0] = entry->isUnitPrimaryPaired(LinkIds::WholeUnit) ? 1 : 0;
    primaryPairStateFromUnit(states, "topology from controller");
}

void ConnectPluginMaster::unregisterUnitListeners()
{
    const auto proxy = getProxy();
    if (!proxy)
        return;
    proxy->removeParameterChangeListener(this);
    // The condition mirrors the two subscriptions in adoptPairedProxy; a new reply subscription
    // there has to be added here as well.
    if (genericReplies_ || pairMode_.load() == MirrorMode)
        proxy->removeReplyListener(this);
}

// State machine ---------------------------------------------------------------

void ConnectPluginMaster::clearMaps()
{
    // Drops the snapshots of the link being left, so that the getters do not return values of
    // another unit before the next ones are read.
    std::lock_guard<std::mutex> lock(mapsMutex_);
    states_.clear();
    modes_.clear();
}

// The caller must hold localMutex_ and have tested local_ for null, as reportConnectionState does.
void ConnectPluginMaster::notifyLocal(std::uint32_t param, std::uint16_t value)
{
    local_->localParameterChanged(connectionId_.load(), LinkIds::WholeUnit, param, value);
}

// Undoes what the state being left had set up: an attempt is told to stop, an active link is also
// unpaired, and from a failed or closed state just the flags and snapshots are reset.
void ConnectPluginMaster::leaveForNewPairing(std::int32_t old)
{
    connected_.store(false);
    active_.store(false);
    if (old == RECONNECTING || old == CONNECTING) {
        JOX_LOG(LogLevel::Info, "Connection/reconnection ongoing -> needs to be terminated before another will start.");
        finishRunningScenarios();
    }
    if (old == CONNECTION_ACTIVE) {
        finishRunningScenarios();
        JOX_LOG(LogLevel::Warning, "Connection active, needs to be terminated before another will start");
        if (const auto proxy = getProxy()) {
            proxy->unpair();
            unregisterUnitListeners();
        }
    }
    clearMaps();
    // Pairing is only marked here, so that ChangeConnectionState can first store and report the
    // connecting state.
    pairScenarioMarked_ = true;
}

void ConnectPluginMaster::reportConnectionState(std::int32_t state, std::int32_t cause)
{
    JOX_LOG(LogLevel::Info,
            "Notify Controller about parameter changes...Connection ID: " << connectionId_.load() << ", status: " << state);
    JOX_TRACE_SCOPE("parameterLocalChanged - _mtx(lock)", LogLevel::Info);
    // Held over the whole group of notifications, so the listener cannot change between the
    // switch, state and slot values.
    std::lock_guard<std::recursive_mutex> lock(localMutex_);
    if (local_ == nullptr)
        return;
    // The switch goes to 0 only for a closed link. A failed one keeps it at 1, and CONNECTION_NONE
    // leaves it as it was.
    if (state != CONNECTION_NONE)
        notifyLocal(switchParam_, state == CONNECTION_CLOSED ? 0 : 1);
    notifyLocal(stateParam_, static_cast<std::uint16_t>(state));
    // The slot is known at these two points: adoptPairedProxy stored it before the link became
    // active, and startDisconnect resets it to NoSlot before closing.
    if (state == CONNECTION_ACTIVE || state == CONNECTION_CLOSED)
        notifyLocal(slotParam_, slotId_.load());
    // cause is the status of the last pair request, or 3 when tryConnect ran out of time. Other
    // causes report the failed state without a notification.
    if (state == CONNECTION_FAILED && cause == 2) {
        local_->queueLocalNotification(std::make_shared<NumberNotif>(secondChannel_ ? 10 : 9, 1));
        notifyLocal(failureFlagAC, 1);
    } else if (state == CONNECTION_FAILED && cause == 3) {
        local_->queueLocalNotification(std::make_shared<NumberNotif>(secondChannel_ ? 12 : 11, 1));
        notifyLocal(failureFlagNC, 1);
    }
}

// Leaves the old state, stores and reports the new one, then pairs if that was marked. Pairing
// calls this method again with the outcome, so after a call with CONNECTING state_ already holds
// the final state, while the return value is still the requested one.
std::int32_t ConnectPluginMaster::ChangeConnectionState(std::int32_t state, bool notify, std::int32_t cause)
{
    JOX_TRACE_SCOPE("ChangeConnectionState", LogLevel::Info);
    JOX_LOG(LogLevel::Info, "Change connection state to: " << state);
    // Read before state_ is overwritten, because the branches need it to know whether there is a
    // pairing to undo.
    const std::int32_t old = state_.load();
    // Reset on each call, so the nested call that reports the outcome does not start another
    // attempt.
    pairScenarioMarked_ = false;
    switch (state) {
    case CONNECTION_ACTIVE:
        JOX_LOG(LogLevel::Warning, "Change connections state to CONNECTION_ACTIVE");
        active_.store(true);
        break;
    case RECONNECTING:
    case CONNECTING:
        JOX_LOG(LogLevel::Warning, "Change connections state to CONNECTING/RECONNECTING");
        leaveForNewPairing(old);
        break;
    case CONNECTION_FAILED:
        JOX_LOG(LogLevel::Warning, "Change connections state to CONNECTION_FAILED");
        clearMaps();
        active_.store(false);
        break;
    case CONNECTION_CLOSED:
        JOX_LOG(LogLevel::Warning, "Change connections state to CONNECTION_CLOSED");
        connected_.store(false);
        active_.store(false);
        finishRunningScenarios();
        // Only an active link has a pairing to end at the unit; an attempt in progress has just
        // been told to stop.
        if (old == CONNECTION_ACTIVE) {
            if (auto* delegate = configDelegate_.load(); delegate != nullptr && delegate->getParamContainer() != nullptr) {
                JOX_LOG(LogLevel::Info, "_configDelegate is active, let's update Parameters Manager.");
                JOX_LOG(LogLevel::Info, "Changing presetManager state through IApplicationManager");
            }
            JOX_LOG(LogLevel::Warning, "UNPAIR");
            if (const auto proxy = getProxy()) {
                JOX_LOG(LogLevel::Info, "Disable all executor features (unregister/unpair)");
                // The listeners go first, so that notices caused by unpair() are no longer
                // delivered to this object.
                unregisterUnitListeners();
                proxy->unpair();
            }
        }
        clearMaps();
        break;
    default: // CONNECTION_NONE
        clearMaps();
        active_.store(false);
        break;
    }
    // Stored before the report, so a listener that asks for the state from its callback gets the
    // new one.
    state_.store(state);
    if (notify)
        reportConnectionState(state, cause);
    JOX_LOG(LogLevel::Info, "Setting connection status: " << state << ", slot: " << int{slotId_.load()});
    // Comes last because pairing can block for the whole timeout, and the connecting state should
    // have been reported by then.
    if (pairScenarioMarked_)
        beginPairScenario();
    return state;
}

void ConnectPluginMaster::finishRunningScenarios()
{
    JOX_LOG(LogLevel::Debug, "ConnectPluginMaster: finishRunningScenarios()");
    // This only lowers the flag. A running tryConnect sees it at its next round, so the attempt
    // can go on for a short while.
    scenarioRunning_.store(false);
}

void ConnectPluginMaster::beginPairScenario()
{
    JOX_LOG(LogLevel::Debug, "ConnectPluginMaster: beginPairScenario()");
    finishRunningScenarios();
    scenarioRunning_.store(true);
    try {
        // A plain call on the current thread: the caller is held until the attempt succeeds, fails
        // or is cancelled.
        connectionThread();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception : " << e.what());
    }
}

// Turns the result of tryConnect into a state. A cancelled attempt counts as failed too, with the
// cause left by its last try.
void ConnectPluginMaster::connectionThread()
{
    JOX_LOG(LogLevel::Info, "ConnectionThread started.");
    std::int32_t cause = 0;
    if (tryConnect(vid_.load(), cause))
        ChangeConnectionState(CONNECTION_ACTIVE, true, 0);
    else
        ChangeConnectionState(CONNECTION_FAILED, true, cause);
    JOX_LOG(LogLevel::Info, "connectionThread finished");
}

// Tries again until the unit is paired, refuses for good, the attempt is cancelled or PairTimeout
// has passed. The connection id is read anew on each round.
bool ConnectPluginMaster::tryConnect(std::uint8_t vid, std::int32_t& cause)
{
    const auto start = clock_.now();
    // start is taken before this wait, so the wait counts towards the timeout.
    clock_.sleepFor(FirstWait);
    bool success = false;
    std::uint32_t misses = 0;
    try {
        while (connectionId_.load() != LinkIds::None && scenarioRunning_.load()) {
            std::shared_ptr<IUnitProxy> proxy;
            if (manager_ == nullptr || !manager_->getProxy(proxy, connectionId_.load()))
                proxy.reset();
            if (!proxy) {
                // Logs at misses 0, 10, 20 and so on, so a long wait for an absent unit does not
                // fill the log.
                if (misses % 10 == 0)
                    JOX_LOG(LogLevel::Error, "Connection to selected remote ID: " << connectionId_.load()
                                                                                  << ", is not established.");
                ++misses;
            } else {
                // Set before pairing, because pairStateUpdate recognises its own pairing by this
                // client id.
                proxy->setClientId(id_.load());
                const std::uint32_t count = channelCount_.load();
                // These two ids pair with a single request. Any other vid pairs channel by
                // channel: vid 4 with count 2 asks for 4 and then 5, and a count of 0 still makes
                // one request.
                if (vid == LinkIds::AllChannels || vid == LinkIds::WholeUnit) {
                    if (!pairWithUnit(proxy, vid, cause, count, success))
                        break;
                } else {
                    bool done = false;
                    for (std::uint32_t i = 0; i < std::max<std::uint32_t>(count, 1); ++i) {
                        const bool retry = pairWithUnit(proxy, static_cast<std::uint8_t>(vid + i), cause, count, success);
                        if (!retry && !success) {
                            // One final refusal gives up the group: if 4 was paired and 5 is
                            // refused, 4 should not stay paired alone.
                            proxy->unpair();
                            done = true;
                            break;
                        }
                        if (i + 1 == std::max<std::uint32_t>(count, 1))
                            done = !retry || success;
                    }
                    if (done)
                        break;
                }
            }
            // Tested after the attempt, so one try is made even if the first wait was long. The
            // timeout replaces the cause of the last try: a status 5 repeated to the end is
            // reported as 3.
            if (clock_.now() - start > PairTimeout) {
                cause = 3;
                break;
            }
            clock_.sleepFor(RetryWait);
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception : " << e.what());
        scenarioRunning_.store(false);
    }
    return success;
}

// The return value says whether to try again, not whether it worked; success says that. Status 5,
// no reply, gives true, while status 0 and the other errors give false and end the attempt.
bool ConnectPluginMaster::pairWithUnit(const std::shared_ptr<IUnitProxy>& proxy, std::uint8_t vid,
                                       std::int32_t& cause, std::uint32_t channelCount, bool& success)
{
    const auto entry = proxy->getConnectionEntry();
    // A unit of the wrong type ends the attempt before a pair request is sent.
    if (!checkUnitBeforePair(entry.get(), vid)) {
        success = false;
        return false;
    }
    const std::int32_t status = proxy->pair(pairPriority_.load(), memorySync_, 0, vid, pairMode_.load());
    cause = status;
    if (status == 5) {
        JOX_LOG(LogLevel::Error, "Reply not received for: Plugin ID: " << id_.load() << ", element:"
                                                                       << connectionId_.load() << " , ERROR:" << status);
        success = false;
        return true;
    }
    if (status != 0) {
        JOX_LOG(LogLevel::Error, "Connection failed between Plugin ID: " << id_.load() << ", element:"
                                                                         << connectionId_.load() << " , ERROR:" << status);
        success = false;
        return false;
    }
    JOX_LOG(LogLevel::Info, "PAIR success for Plugin ID: " << id_.load() << ", vid: " << int{vid} << ", element:"
                                                           << connectionId_.load() << ", priority: " << pairPriority_.load());
    adoptPairedProxy(proxy, entry.get());
    // If the unit is held by an instance with priority 1, neither snapshots nor modes are read
    // from it.
    if (!heldByOtherInstance_) {
        // This priority leaves out only the snapshots; the current modes of a multi-channel unit
        // are still read below.
        if (pairPriority_.load() == PriorityNoSnapshot)
            JOX_LOG(LogLevel::Info, "This is VezezOvi plugin instance, snapshot won't be retrieved.");
        else
            readPairSnapshots(*proxy, vid, channelCount);
        if (proxy->getProxyVirtualId() != LinkIds::WholeUnit && PluginHelper::isMultiChannelUnit())
            readCurrentUnitModes(*proxy, vid);
    }
    success = true;
    return false;
}

bool ConnectPluginMaster::checkUnitBeforePair(const ConnectionEntry* entry, std::uint8_t vid)
{
    // Reset for each attempt, so that the finding for an earlier unit does not suppress the
    // snapshots of this one.
    heldByOtherInstance_ = false;
    if (entry == nullptr) {
        JOX_LOG(LogLevel::Error, "Seems that element doesn't exist anymore!");
    } else if (entry->isUnitPaired(vid)) {
        JOX_LOG(LogLevel::Info, "Remote ID already paired...");
        // Being paired already is no reason to refuse; it matters only in that a holder with
        // priority 1 sets the flag.
        if (entry->getUnitPriority(LinkIds::WholeUnit) == 1) {
            JOX_LOG(LogLevel::Info, "Module is paired through vezezovi plugin, parameters will be taken from "
                                    "ApplicationManager.");
            heldByOtherInstance_ = true;
        }
    }
    // An expected type of 0 accepts any unit. A null entry passes as well, so the code after
    // pairing has to cope with null, and the status of pair() decides.
    if (entry != nullptr && expectedHwType_ != 0 && expectedHwType_ != entry->getHWType()) {
        JOX_LOG(LogLevel::Error, "HWType doesn't match, plugin tries to connect with wrong HW!");
        return false;
    }
    return true;
}

void ConnectPluginMaster::adoptPairedProxy(const std::shared_ptr<IUnitProxy>& proxy, const ConnectionEntry* entry)
{
    setProxy(proxy);
    proxy->addParameterChangeListener(this);
    // A reply subscription that fails is only logged; the pairing stands, but those replies will
    // not arrive.
    if (genericReplies_ && !proxy->addTypeListener(this, proxy->getElementId(), ReplyType::Generic))
        JOX_LOG(LogLevel::Error, "Generic replies of element " << proxy->getElementId() << " cannot be followed");
    if (pairMode_.load() == MirrorMode &&
        !proxy->addTypeListener(this, proxy->getElementId(), ReplyType::PrimaryPairChanged))
        JOX_LOG(LogLevel::Error, "Pair changes of element " << proxy->getElementId() << " cannot be followed");
    // Type and version form the configuration key used by setSampleRate; without an entry all
    // three fields keep their former values.
    if (entry != nullptr) {
        hwVersion_.store(entry->getHWVersion());
        hwType_.store(entry->getHWType());
        slotId_.store(entry->getSlot());
    }
    // Raised last, because the sends in the executor test this flag first and then rely on the
    // proxy being in place.
    connected_.store(true);
}

void ConnectPluginMaster::readPairSnapshots(IUnitProxy& proxy, std::uint8_t vid, std::uint32_t channelCount)
{
    // Reads state and modes for one key. A part that cannot be read leaves its map unchanged, so
    // the getters may find a state without modes or the reverse.
    const auto snapshot = [&](std::uint8_t key) {
        UnitStateReport report;
        std::shared_ptr<IParametersState> state;
        if (proxy.getUnitState(report, key))
            state = toParametersState(report);
        std::shared_ptr<IUnitModeSetup> modes;
        UnitModeReport modeReport;
        if (storeUnitModes() && proxy.getUnitModes(modeReport, key))
            modes = toUnitModeSetup(modeReport);
        // Taken only to store the results, so the getters are not blocked while the unit answers.
        std::lock_guard<std::mutex> lock(mapsMutex_);
        if (state)
            states_[key] = state;
        if (modes)
            modes_[key] = modes;
    };
    // AllChannels is spread over the single channels: a count of 2 gives snapshots under keys 0
    // and 1. In other cases there is one snapshot, stored under vid itself.
    if (channelCount > 0 && vid == LinkIds::AllChannels) {
        for (std::uint32_t i = 0; i < channelCount; ++i) {
            JOX_LOG(LogLevel::Info, "This is NOT VezezOvi plugin instance, let's get parameters snapshot and unit modes.");
            snapshot(static_cast<std::uint8_t>(i));
        }
    } else {
        snapshot(vid);
    }
    // Primary pair flags are followed only in MirrorMode, as with the subscription in
    // adoptPairedProxy.
    if (pairMode_.load() != MirrorMode)
        return;
    std::map<std::uint8_t, std::uint8_t> states;
    if (proxy.getPrimaryPairStates(states)) {
        JOX_LOG(LogLevel::Info, "DAW_AWARENESS: got pair state of " << states.size()
                                                                    << " channel(s) from element: " << connectionId_.load());
        std::lock_guard<std::mutex> lock(primaryMutex_);
        primary_ = std::move(states);
    } else {
        JOX_LOG(LogLevel::Warning, "DAW_AWARENESS: can't get HW pair state for element: "
                                       << connectionId_.load() << " (reason in jox_runtime log)");
    }
}

void ConnectPluginMaster::readCurrentUnitModes(IUnitProxy& proxy, std::uint8_t vid)
{
    JOX_LOG(LogLevel::Info, "Multi-channel unit, let's query unit modes");
    std::shared_ptr<IUnitModeSetup> current;
    if (const auto manager = proxy.getMultiChannelManager())
        if (const auto report = manager->getUnitModeSetup())
            current = toUnitModeSetup(*report);
    if (!current)
        JOX_LOG(LogLevel::Warning, "Can't get UNIT_MODE for VID: " << int{vid});
    std::lock_guard<std::mutex> lock(mapsMutex_);
    // Stored even when null, so that a failed read does not leave the modes of the former unit in
    // place.
    currentModes_ = current;
}

// Copies the report into a new object, so the state shared with maps and listeners does not depend
// on the life of the report.
std::shared_ptr<IParametersState> ConnectPluginMaster::toParametersState(const UnitStateReport& report)
{
    auto state = std::make_shared<ParametersState>();
    for (const auto& [setup, values] : report.bytes)
        for (const auto& [id, value] : values)
            state->setByteParam(setup, id, value);
    for (const auto& [setup, values] : report.words)
        for (const auto& [id, value] : values)
            state->setWordParam(setup, id, value);
    state->setActiveSetup(report.activeSetup);
    return state;
}

// Only the order of the entries is kept, not their index: modes reported under 2 and 5, in that
// order, become the first and the second.
std::shared_ptr<IUnitModeSetup> ConnectPluginMaster::toUnitModeSetup(const UnitModeReport& report)
{
    auto setup = std::make_shared<UnitModeSetup>();
    for (const auto& [index, modes] : report.setups)
        setup->addMode(modes.mode, modes.submode);
    return setup;
}

// Delegate operations (worker) -----------------------------------------------

void ConnectPluginMaster::startConnect(std::uint32_t id, std::uint8_t vid)
{
    JOX_TRACE_SCOPE("JOX::ConnectPluginMaster::startConnect", LogLevel::Info);
    // Pairing the same target again would only interrupt a working link. In any other state the
    // same ids are accepted, so a failed connection can be retried.
    if (id == connectionId_.load() && vid == vid_.load() && state_.load() == CONNECTION_ACTIVE) {
        JOX_LOG(LogLevel::Warning, "Trying to change connection ID to same ID");
        return;
    }
    // The old link is closed while connectionId_ still names its unit, so the closing reports
    // carry the right id.
    if (state_.load() <= CONNECTING)
        startDisconnect(LinkIds::None);
    JOX_LOG(LogLevel::Info, "startConnect for ID: " << id << ", vid: " << int{vid});
    connectionId_.store(id);
    vid_.store(vid);
    ChangeConnectionState(CONNECTING, true, 0);
}

void ConnectPluginMaster::startSetConnectionId(std::uint32_t id, std::uint8_t vid)
{
    JOX_TRACE_SCOPE("JOX::ConnectPluginMaster::startSetConnectionId", LogLevel::Info);
    if (id == connectionId_.load()) {
        JOX_LOG(LogLevel::Warning, "Trying to change connection ID to same ID, id: " << id << ", vid: " << int{vid});
        return;
    }
    // As in startConnect, the old link is closed before the new id is stored.
    if (state_.load() <= CONNECTING)
        startDisconnect(LinkIds::None);
    JOX_LOG(LogLevel::Info, "startSetConnectionId: " << id << ", vid: " << int{vid});
    // Set directly and not through ChangeConnectionState, so no report goes out for the new id and
    // no pairing starts. From the closed state a toggle can connect it.
    state_.store(CONNECTION_CLOSED);
    connectionId_.store(id);
    vid_.store(vid);
}

void ConnectPluginMaster::toggle()
{
    const auto now = clock_.now();
    // Compared as fractional milliseconds, so nothing is cut off: with a debounce of 100 ms, 99.6
    // ms still counts as too early.
    if (std::chrono::duration<double, std::milli>(now - lastToggle_).count() <
        std::chrono::duration<double, std::milli>(ToggleDebounce).count()) {
        JOX_LOG(LogLevel::Warning, "Toogle won't be performed, because previous 100 ms didn't expire.");
        return;
    }
    // Moved on only by an accepted toggle, so dropped ones do not prolong the wait.
    lastToggle_ = now;
    const std::int32_t state = state_.load();
    // This relies on the numeric order of the states: the failed and closed ones must stay above
    // CONNECTING, or the branch below could not be reached.
    if (state <= CONNECTING) {
        JOX_LOG(LogLevel::Info, "TOOGLE Connection - closing connection.");
        ChangeConnectionState(CONNECTION_CLOSED, true, 0);
    } else if (state == CONNECTION_FAILED || state == CONNECTION_CLOSED) {
        // Without a chosen unit there is nothing to connect to, and the state stays as it is.
        if (connectionId_.load() == LinkIds::None)
            return;
        JOX_LOG(LogLevel::Info, "TOOGLE Connection - starting connection.");
        ChangeConnectionState(CONNECTING, true, 0);
    }
}

void ConnectPluginMaster::startDisconnect(std::uint32_t)
{
    JOX_TRACE_SCOPE("JOX::ConnectPluginMaster::startDisconnect", LogLevel::Info);
    // Cleared before the state change, so that the closing report already carries NoSlot.
    hwVersion_.store(0);
    hwType_.store(0);
    slotId_.store(LinkIds::NoSlot);
    // Without a connection id there was no link, so the state becomes CONNECTION_NONE instead of
    // closed.
    ChangeConnectionState(connectionId_.load() == LinkIds::None ? CONNECTION_NONE : CONNECTION_CLOSED, true, 0);
}

void ConnectPluginMaster::startMarkAsFailed(std::uint32_t)
{
    JOX_TRACE_SCOPE("JOX::ConnectPluginMaster::startMarkAsFailed", LogLevel::Info);
    hwVersion_.store(0);
    hwType_.store(0);
    slotId_.store(LinkIds::NoSlot);
    if (connectionId_.load() != LinkIds::None) {
        // Going through closed first unpairs an active link and removes its listeners, which the
        // failed branch does not do. notify is off for this step, so the listener sees just the
        // final state.
        ChangeConnectionState(CONNECTION_CLOSED, false, 0);
        ChangeConnectionState(CONNECTION_FAILED, true, 0);
    } else {
        ChangeConnectionState(CONNECTION_NONE, true, 0);
    }
}

void ConnectPluginMaster::notifyUpdate(std::uint32_t)
{
    const std::int32_t state = state_.load();
    JOX_LOG(LogLevel::Info, "ConnectPluginMaster notifyUpdate: " << state);
    // A failed link tries again on each notice from the connection manager. One that was closed on
    // purpose does not react, as the test below lets only an active link through.
    if (state == CONNECTION_FAILED) {
        JOX_LOG(LogLevel::Info, "Notification was received. Possible topology change, trying to connect.");
        ChangeConnectionState(RECONNECTING, true, 0);
        return;
    }
    if (state != CONNECTION_ACTIVE)
        return;
    const auto proxy = getProxy();
    if (id_.load() == LinkIds::None || !proxy) {
        JOX_LOG(LogLevel::Error, "This should never happen, ID should be allways set if CONNECTION IS ACTIVE!");
        ChangeConnectionState(CONNECTION_CLOSED, true, 0);
        return;
    }
    const std::uint32_t count = channelCount_.load();
    const std::uint8_t vid = vid_.load();
    // Each channel of the group is tested: vid 4 with count 2 checks 4 and 5. The first invalid
    // one sends the whole group into reconnection, and the return keeps a second one from starting
    // it again.
    if (count > 1 && vid != LinkIds::AllChannels) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto channel = static_cast<std::uint8_t>(vid + i);
            if (!proxy->isVirtualIdValid(channel)) {
                JOX_LOG(LogLevel::Warning, "Proxy is no longer valid for vid " << int{channel} << ", change to reconnection");
                ChangeConnectionState(RECONNECTING, true, 0);
                return;
            }
        }
    } else if (!proxy->isVirtualIdValid(vid)) {
        JOX_LOG(LogLevel::Warning, "Proxy is no longer valid, change to reconnection");
        ChangeConnectionState(RECONNECTING, true, 0);
    }
}

void ConnectPluginMaster::cancelCurrentTask()
{
    JOX_TRACE_SCOPE("JOX::ConnectPluginMaster::cancelCurrentTask", LogLevel::Info);
    // Lets a pairing attempt in progress end at its next round, so that a task waiting behind it
    // need not sit out the timeout.
    finishRunningScenarios();
}

// Creates a master with a new element id, which the master's destructor gives back. A missing
// manager is logged and creation goes on, while an exception is logged and passed on, so the
// caller gets either a master or the exception.
std::unique_ptr<IConnectPluginMaster> ConnectPluginMasterFactory::create()
{
    try {
        IConnectionManager* manager = VexoContext::getConnectionManager();
        if (manager == nullptr)
            JOX_LOG(LogLevel::Error, "Manager is NULL!");
        auto master = std::make_unique<ConnectPluginMaster>(expectedHwType_);
        master->initialize(manager, VexoContext::createElementId());
        return master;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
        throw;
    }
}

} // namespace JOX

// What happens when a channel's link to its unit becomes active or is lost:
// which way the parameter state flows (from the unit, to the unit, or both),
// the per-channel modified marks that decide it, the unit's awareness of a
// DAW plug-in on each channel and the stereo link of two units.

#include <plugin_controller/default_plugin_controller.h>

#include "controller_ids.h"

#include <core/logger/log.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/link_constants.h>
#include <plugin_link/stereo_link_notif_msg.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iparameters_state.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_ids.h>
#include <runtime/iconnection_manager.h>

#include <cmath>

namespace JOX {

using namespace ControllerIds;

namespace {

// Upper limit for an index into the marks and awareness flags kept per channel. It is tested apart
// from the number of channels, which is a run-time value.
constexpr std::uint32_t MaxChannels = 16;
/// Status values: 0 active, 1 and 2 connecting, 3 failed, 4 closed.
constexpr std::int32_t StatusActive = ConnectionState::CONNECTION_ACTIVE;
// States below this one, active and connecting alike, count as connected in isDeviceConnected.
constexpr std::int32_t StatusFailed = ConnectionState::CONNECTION_FAILED;

/// A plain value as the 16-bit integer the status parameters carry; values
/// outside that range (a damaged project) do not wrap onto "active".
std::int32_t statusOf(double plain)
{
    // Tested before the cast, which is undefined for a double out of range. 0.0 gives 0 and 2.7
    // gives 2, while 65536.0 and NaN give -1, which equals none of the status values.
    if (!std::isfinite(plain) || plain < 0.0 || plain > 65535.0)
        return -1;
    return static_cast<std::int32_t>(static_cast<std::uint16_t>(plain));
}

const char* connectedText(bool connected)
{
    return connected ? "CONNECTED" : "NOT CONNECTED";
}

} // namespace

// Modified marks ---------------------------------------------------------------

bool DefaultPluginController::isChannelModified(std::uint32_t channel) const
{
    // A channel out of range counts as modified, in line with the connect paths, which read no
    // state from the unit for it.
    if (channel < MaxChannels && channel < _numberOfChannels)
        return _channelModified[channel];
    return true;
}

bool DefaultPluginController::areAllChannelsModified() const
{
    // One unmarked channel decides the answer; without channels the result is true.
    for (std::uint32_t channel = 0; channel < _numberOfChannels && channel < MaxChannels; ++channel)
        if (!_channelModified[channel])
            return false;
    return true;
}

// A mark says that the channel's state in the plug-in counts: on connect it is sent to the unit
// without being read first, and a mirror does not pull it again. Only the fixed limit is tested,
// so a channel beyond the current number can be marked too.
void DefaultPluginController::markChannelModified(std::uint32_t channel)
{
    JOX_LOG(LogLevel::Info, "Setting channel:  " << channel << ", to modified state. Number of channels: "
                                                 << int{_numberOfChannels});
    if (channel < MaxChannels)
        _channelModified[channel] = true;
}

void DefaultPluginController::markAllChannelsModified()
{
    JOX_LOG(LogLevel::Info, "Setting number of channels:  " << int{_numberOfChannels} << ", to modified state.");
    for (std::uint32_t channel = 0; channel < _numberOfChannels && channel < MaxChannels; ++channel)
        _channelModified[channel] = true;
}

void DefaultPluginController::clearChannelModified(std::uint32_t channel)
{
    if (channel < MaxChannels)
        _channelModified[channel] = false;
}

// Connection status --------------------------------------------------------------

bool DefaultPluginController::processConnectionStatus(std::uint32_t tag, double normalized, std::uint32_t channel,
                                                      bool& connected)
{
    // The result is false when the tag is no status parameter or the channel has no master, and
    // true otherwise, even if nothing was done. `connected` is written only for an active status,
    // so the caller has to set it to false beforehand.
    IConnectPluginMaster* master = nullptr;
    if (_multichannel) {
        master = _pluginMasters[0].get();
    } else {
        if (channel >= _numberOfMasters)
            return false;
        master = _pluginMasters[channel].get();
    }
    if (master == nullptr || (tag != ParamIds::ConnectionStatus && tag != ParamIds::ConnectionStatusStereo))
        return false;
    DefaultParameterConfig description;
    if (!_paramContainer || !_paramContainer->getParameterConfig(tag, description))
        return true;

    const std::int32_t status = statusOf(normalizedToPlain(description, normalized, false, false));
    // The loss of a link is found by comparing with the container, which must still hold the old
    // value at this point. From 0 to 4 is a loss; from 1 to 4 is not, since the link was never
    // active.
    const std::int32_t previous =
        statusOf(normalizedToPlain(description, _paramContainer->getParameterValue(tag), false, false));
    const ConnectionStatusChange change{tag, normalized, channel, *master};
    // The previous status is not asked here, so a repeated active status runs the connect steps
    // again. The modified marks then keep a channel from being read a second time.
    if (status == StatusActive) {
        connected = true;
        onConnectionActive(change);
    } else if (previous == StatusActive) {
        onConnectionLost(change);
    }
    return true;
}

bool DefaultPluginController::isTwoUnitStereo() const
{
    return _pluginType == PluginType::Stereo && _numberOfChannels == 2 && _pluginMasters[0] && _pluginMasters[1];
}

void DefaultPluginController::onConnectionActive(const ConnectionStatusChange& change)
{
    // Awareness is queried before parameter state is moved in either direction, and a confirmed
    // but unchanged state is logged too.
    queryDawAwareness(&change.master, change.channel, "pair state read from HW on connect", true);
    if (_mirrorMode) {
        pullMirrorState(change);
        // A mirror only takes the unit's state: changes it could not send
        // while pairing stay with the plug-in.
        (void)_masterEntry.takeRefusedParams(&change.master);
        writeHeldValues(change.master, true);
    } else {
        // The sync comes before the resend, because the resend takes its values from the container
        // and a sync from the unit may have changed them.
        syncOnConnect(change);
        resendRefusedParams(change.master);
        // A two-unit instance's status handling writes the channel's current
        // list right after this (the link entry's activation), which covers
        // what is held.
        const bool listFollows = _pluginType == PluginType::Stereo && !_multichannel;
        writeHeldValues(change.master, _masterEntry.isMemorySync() || listFollows);
    }
    // Done after the sync in both modes, so the updates for the editor are queued behind those the
    // sync has queued.
    replayUnitParamStates(change.master, change.channel);
    if (isTwoUnitStereo())
        linkStereoPairIfBothUp(change.channel);
}

void DefaultPluginController::pullMirrorState(const ConnectionStatusChange& change)
{
    const std::uint32_t channel = change.channel;
    // A mark means that the channel was pulled earlier on this link or was changed in the plug-in,
    // and a second pull would overwrite it. A channel out of range is skipped the same way.
    if (channel >= MaxChannels || channel >= _numberOfChannels || _channelModified[channel]) {
        JOX_LOG(LogLevel::Info, "Mirror mode: channel already synced, skipping processSyncFrom.");
        return;
    }
    JOX_LOG(LogLevel::Info, "Mirror mode: pulling current state from HW, no sync-to.");
    const auto ids = _masterEntry.processSyncFrom(change.tag, change.normalized, _paramContainer.get(), &change.master,
                                                  _notifyManager, channel,
                                                  getChannelAddress(static_cast<std::uint8_t>(channel)), false,
                                                  _pluginType != 0);
    // Nothing was taken from the unit, so the channel stays unmarked and the next active status
    // tries again.
    if (ids.empty())
        return;
    // Keeps later active reports from pulling again. onConnectionLost clears the mark in mirror
    // mode.
    markChannelModified(channel);
    // The values are read back from the container, which the sync has filled, and go to the host
    // without being sent to the unit.
    for (const std::uint32_t id : ids)
        setParamNormalizedOnHost(id, _paramContainer->getParameterValue(id), true, false);
    if (_notifyManager != nullptr)
        pushUpdate(ControllerUpdate(NOTIFY_REFRESH, 0, 0.0));
}

void DefaultPluginController::syncOnConnect(const ConnectionStatusChange& change)
{
    const std::uint32_t channel = change.channel;
    const auto address = static_cast<std::uint8_t>(channel);
    // Decides only whether the unit's state is read first. A marked channel, or one out of range,
    // is just sent; an unmarked one is read and then sent, or just sent when reading on connect is
    // switched off.
    if (channel >= MaxChannels || channel >= _numberOfChannels || _channelModified[channel]) {
        JOX_LOG(LogLevel::Info, "Channel: " << channel << " is modified, trying to start sync to.");
    } else if (_syncFromHWOnConnect) {
        JOX_LOG(LogLevel::Info, "Channel: " << channel << " is not modified, trying to start sync from and to.");
        // The current channel is known to be unmarked in this branch, so a mark found here belongs
        // to another channel. The sync is told, as that channel may hold state of its own.
        bool anyMarked = false;
        for (std::uint32_t c = 0; c < _numberOfChannels && c < MaxChannels; ++c)
            anyMarked = anyMarked || _channelModified[c];
        const auto ids = _masterEntry.processSyncFrom(change.tag, change.normalized, _paramContainer.get(),
                                                      &change.master, _notifyManager, channel,
                                                      getChannelAddress(address), anyMarked, _pluginType != 0);
        // An empty list leaves the channel unmarked, so it can be read again on the next connect.
        if (!ids.empty()) {
            JOX_LOG(LogLevel::Info, "Plugin channel " << channel << " marked as modifed.");
            markChannelModified(channel);
            setParams(ids, true);
        }
    } else {
        JOX_LOG(LogLevel::Info,
                "Channel: " << channel << " is not modified, pushing plugin defaults to HW (sync to only).");
    }
    // One channel on a unit of its own is sent to the unit address. With more channels, or on a
    // multichannel unit, the channel's own address is used and the last argument becomes true.
    const bool single = _numberOfChannels <= 1 && !_multichannel;
    const std::uint8_t vid = single ? UnitAddress : getChannelAddress(address);
    // Runs in each of the cases above, after a possible read, so it sends what the container holds
    // by then.
    _masterEntry.processSyncTo(change.tag, change.normalized, _paramContainer.get(), &change.master, channel, vid,
                               !single);
}

void DefaultPluginController::resendRefusedParams(IConnectPluginMaster& master)
{
    // What the link refused while it was coming up was never recorded as the
    // unit's value, so each goes again as the container holds it now (after
    // the sync): a value the unit already has sends nothing.
    for (const std::uint32_t id : _masterEntry.takeRefusedParams(&master)) {
        JOX_LOG(LogLevel::Info, "PARAM " << id << " refused while the link came up, sent now");
        sendParamToUnit(id, _paramContainer->getParameterValue(id), true);
    }
}

void DefaultPluginController::replayUnitParamStates(IConnectPluginMaster& master, std::uint32_t channel)
{
    std::shared_ptr<IParametersState> state;
    // Without a state for this address the method ends before the stored values are cleared, so an
    // earlier replay stays in place.
    master.getParametersState(state, getChannelAddress(static_cast<std::uint8_t>(channel)));
    if (!state)
        return;
    auto& values = _unitParamStates[channel];
    values.clear();
    const std::uint32_t base = _paramContainer->channelBaseId(channel);
    const std::uint16_t count = state->getParamCount();
    // The index is passed on as 8 bits, so the loop stops at 256 even for a larger count: index
    // 256 would become 0 and read the first entry again.
    for (std::uint16_t i = 0; i < count && i < 256; ++i) {
        ParamStateEntry entry;
        if (!state->getParam(state->getActiveSetup(), static_cast<std::uint8_t>(i), entry))
            continue;
        // The unit counts its parameters per channel. With a base of 200, parameter 5 becomes id
        // 205, which serves as the key in the map and in the update for the editor.
        const std::uint32_t id = base + entry.paramId;
        values[static_cast<int>(id)] = static_cast<float>(entry.value);
        pushUpdate(ControllerUpdate(GUI_PARAM_INTEGER, id, entry.value));
    }
}

void DefaultPluginController::linkStereoPairIfBothUp(std::uint32_t channel)
{
    // Both masters are used without a null test; the caller has made sure of them through
    // isTwoUnitStereo.
    const bool firstUp = _pluginMasters[0]->getConnectionState() == StatusActive;
    const bool secondUp = _pluginMasters[1]->getConnectionState() == StatusActive;
    // The channel that has just become active is taken as up, so only the other one is asked: for
    // channel 0 that is master 1. Any other index needs both.
    const bool otherUp = channel == 0 ? secondUp : channel == 1 ? firstUp : firstUp && secondUp;
    if (!otherUp)
        return;
    const std::uint32_t first = _pluginMasters[0]->getConnectionId();
    const std::uint32_t second = _pluginMasters[1]->getConnectionId();
    // A pair needs two known and different units. The same id on both sides would link a unit to
    // itself.
    if (first != ParamIds::NoConnection && second != ParamIds::NoConnection && first != second)
        sendStereoLink(first, second, true);
}

void DefaultPluginController::onConnectionLost(const ConnectionStatusChange& change)
{
    const std::uint32_t channel = change.channel;
    // The clean-up does not depend on the mode: triggers are reset, the editor is told which
    // channel lost its link, and the replayed values and the awareness flag are dropped.
    resetTriggerParams(static_cast<std::uint8_t>(channel));
    pushUpdate(ControllerUpdate(GUI_STATUS, 0, static_cast<double>(channel)));
    _unitParamStates.erase(channel);
    (void)setDawAwareness(channel, false, "connection to HW lost");
    // Without the mark the next connect pulls the unit's state again. Outside mirror mode the mark
    // stays, so the plug-in's own state is sent after a reconnect.
    if (_mirrorMode)
        clearChannelModified(channel);
    if (isTwoUnitStereo()) {
        const std::uint32_t first = _pluginMasters[0]->getConnectionId();
        const std::uint32_t second = _pluginMasters[1]->getConnectionId();
        // Both ids must be known, but neither link has to be up: the pair is released as soon as
        // one side is gone.
        if (first != ParamIds::NoConnection && second != ParamIds::NoConnection)
            sendStereoLink(first, second, false);
    }
}

void DefaultPluginController::sendStereoLink(std::uint32_t elementId1, std::uint32_t elementId2, bool linked)
{
    if (_connectionManager == nullptr)
        return;
    std::shared_ptr<IUnitElement> element;
    // The message names both units but travels through the first one only. If that unit or its
    // sender cannot be found, the call ends without sending.
    if (!_connectionManager->getElement(element, elementId1) || !element)
        return;
    const std::shared_ptr<IUnitProxy> sender = element->getSender();
    if (!sender)
        return;
    StereoLinkNotifMsg message(elementId1, elementId2, linked);
    if (!sender->send(message)) {
        // The unit went away between the lookup and the send: say so rather
        // than report a link message that never left.
        JOX_LOG(LogLevel::Warning, "STEREO_LINK: sending failed id1=" << elementId1 << " id2=" << elementId2
                                                                      << " linked=" << (linked ? 1 : 0));
        return;
    }
    JOX_LOG(LogLevel::Info,
            "STEREO_LINK: sent id1=" << elementId1 << " id2=" << elementId2 << " linked=" << (linked ? 1 : 0));
}

// When true, the index of a channel is also the index of its master, which the state reports and
// the mirror sync rely on.
bool DefaultPluginController::drivesOneChannelPerMaster() const
{
    return !_multichannel && _numberOfMasters > 1;
}

// The map stays owned by the controller. The pointer is null for a channel without replayed values
// and becomes invalid once the link is lost, because the entry is erased then.
const std::map<int, float>* DefaultPluginController::unitParamStates(std::uint32_t channel) const
{
    const auto it = _unitParamStates.find(channel);
    return it == _unitParamStates.end() ? nullptr : &it->second;
}

// Modes ------------------------------------------------------------------------

void DefaultPluginController::setMirrorMode(bool on)
{
    _mirrorMode = on;
    // Switching off changes only the flag; the pair priority given to the masters is not taken
    // back here.
    if (!on)
        return;
    JOX_LOG(LogLevel::Info, "Mirror mode enabled - setting mirror pair info on all masters");
    for (std::uint32_t index = 0; index < _numberOfMasters && index < _pluginMasters.size(); ++index)
        if (auto* master = _pluginMasters[index].get())
            master->setPairPriority(10, ConnectPluginMaster::MirrorMode);
}

void DefaultPluginController::setSyncFromHWOnConnect(bool on)
{
    // Read when a status becomes active, so a change has no effect on a link that is already
    // synced.
    _syncFromHWOnConnect = on;
    JOX_LOG(LogLevel::Info, "Sync-from-HW-on-connect: " << (on ? "enabled" : "disabled"));
}

bool DefaultPluginController::isDeviceConnected(bool& connected)
{
    if (_numberOfMasters > 0 && _pluginMasters[0]) {
        // A link that is still being set up counts as connected: 0, 1 and 2 give true, 3 and 4
        // give false.
        connected = _pluginMasters[0]->getConnectionState() < StatusFailed;
        return true;
    }
    // Without a first master the stored status parameter answers instead. If that is unknown as
    // well, the result is false and `connected` is left as it was.
    DefaultParameterConfig description;
    if (_paramContainer && _paramContainer->getParameterConfig(ParamIds::ConnectionStatus, description)) {
        const std::int32_t status = statusOf(normalizedToPlain(
            description, _paramContainer->getParameterValue(ParamIds::ConnectionStatus), false, false));
        // The lower bound keeps out the -1 that statusOf gives for an unusable value, which would
        // otherwise pass as connected.
        connected = status >= 0 && status < StatusFailed;
        return true;
    }
    return false;
}

// DAW awareness ----------------------------------------------------------------

bool DefaultPluginController::setDawAwareness(std::uint32_t channel, bool connected, const char* source)
{
    if (channel >= MaxChannels)
        return false;
    const char* from = source != nullptr ? source : "";
    bool expected = !connected;
    // The exchange succeeds only if the flag held the opposite value. When several threads report
    // the same change, one of them gets true and logs it, and the others take the path for an
    // unchanged state.
    if (_dawAware[channel].compare_exchange_strong(expected, connected)) {
        const IConnectPluginMaster* master = getMaster(channel);
        const std::uint32_t element = master != nullptr ? master->getConnectionId() : ParamIds::NoConnection;
        JOX_LOG(LogLevel::Info, "DAW_AWARENESS: DAW plug-in " << (connected ? "CONNECTED" : "DISCONNECTED")
                                                              << ", element: " << element << ", channel: " << channel
                                                              << ", vid: "
                                                              << int{getChannelAddress(static_cast<std::uint8_t>(channel))}
                                                              << ", source: " << from);
        return true;
    }
    JOX_LOG(LogLevel::Trace, "DAW_AWARENESS: confirmed " << connectedText(connected) << ", channel: " << channel
                                                         << ", source: " << from);
    return false;
}

void DefaultPluginController::queryDawAwareness(IConnectPluginMaster* master, std::uint32_t channel,
                                                const char* source, bool logUnchanged)
{
    if (master == nullptr)
        return;
    const char* from = source != nullptr ? source : "";
    const std::uint8_t vid = getChannelAddress(static_cast<std::uint8_t>(channel));
    bool flag = false;
    // A false result means that the unit reported no pair state. The flag then keeps its value
    // instead of being set to disconnected.
    if (master->getPrimaryPairState(vid, flag)) {
        // A change is logged by setDawAwareness itself, so only an unchanged state is logged here,
        // and only if the caller wants it.
        if (!setDawAwareness(channel, flag, from) && logUnchanged)
            JOX_LOG(LogLevel::Info, "DAW_AWARENESS: HW says DAW plug-in is "
                                        << connectedText(flag) << ", element: " << master->getConnectionId()
                                        << ", channel: " << channel << ", vid: " << int{vid} << ", source: " << from);
        return;
    }
    if (_mirrorMode)
        JOX_LOG(LogLevel::Info, "DAW_AWARENESS: state unknown, HW reported nothing for element: "
                                    << master->getConnectionId() << ", channel: " << channel << ", vid: " << int{vid}
                                    << ", source: " << from);
}

// Several channels can share one address, so the list may hold more than one channel; it is empty
// when no channel uses the address.
std::vector<std::uint32_t> DefaultPluginController::channelsOfVid(std::uint8_t vid) const
{
    std::vector<std::uint32_t> channels;
    for (std::uint32_t c = 0; c < _numberOfChannels; ++c)
        if (getChannelAddress(static_cast<std::uint8_t>(c)) == vid)
            channels.push_back(c);
    return channels;
}

void DefaultPluginController::markDawAwareByVid(std::uint8_t vid, std::uint32_t channel)
{
    const auto channels = channelsOfVid(vid);
    for (const std::uint32_t c : channels)
        (void)setDawAwareness(c, true, "parameters state pushed by DAW");
    // The channel passed in is a fallback for an address that no channel uses. Otherwise the
    // address alone decides.
    if (channels.empty() && channel < MaxChannels)
        (void)setDawAwareness(channel, true, "parameters state pushed by DAW");
}

bool DefaultPluginController::isDawAware(std::uint32_t channel)
{
    return channel < MaxChannels && _dawAware[channel].load();
}

bool DefaultPluginController::isDawAwareForVid(std::uint8_t vid)
{
    auto channels = channelsOfVid(vid);
    // An address without a channel of its own is answered for the whole instance: one aware
    // channel is enough for true.
    if (channels.empty())
        for (std::uint32_t c = 0; c < _numberOfChannels; ++c)
            channels.push_back(c);
    for (const std::uint32_t c : channels)
        if (isDawAware(c))
            return true;
    return false;
}

void DefaultPluginController::parametersStatePushed(std::uint32_t elementId, std::uint8_t vid,
                                                    std::shared_ptr<IParametersState> state)
{
    const LinkCall call(*this);
    if (!call.open())
        return;
    if (!state)
        return;
    auto pushed = [&](std::uint32_t index) {
        // Two units drive a channel each: the report concerns that channel
        // only, although both channels share the unit-wide address.
        if (drivesOneChannelPerMaster())
            (void)setDawAwareness(index, true, "parameters state pushed by DAW");
        else
            markDawAwareByVid(vid, index);
        // Only queued here, so the report returns without a sync having been run.
        pushUpdate(ControllerUpdate(UNIT_CHANNEL_SYNC, index, vid));
    };
    for (std::uint32_t index = 0; index < _numberOfMasters && index < _pluginMasters.size(); ++index) {
        const IConnectPluginMaster* master = _pluginMasters[index].get();
        // The first master on the reporting element takes the report and ends the search.
        if (master != nullptr && master->getConnectionId() == elementId) {
            pushed(index);
            return;
        }
    }
    // With a single master a report is credited to it even when the element id does not match its
    // connection.
    if (_numberOfMasters == 1)
        pushed(0);
}

void DefaultPluginController::dawAwarenessChanged(std::uint32_t elementId,
                                                  const std::map<std::uint8_t, std::uint8_t>& states,
                                                  const char* source)
{
    const LinkCall call(*this);
    if (!call.open())
        return;
    // The states passed in are tested only for being empty. Their content is not used: each
    // matching master is asked again for the pair state of its channels.
    if (states.empty())
        return;
    for (std::uint32_t c = 0; c < _numberOfChannels; ++c) {
        IConnectPluginMaster* master = getMaster(c);
        if (master != nullptr && master->getConnectionId() == elementId)
            queryDawAwareness(master, c, source, false);
    }
}

void DefaultPluginController::syncFromUnitChannel(std::uint32_t masterIndex, int vid)
{
    // Reading the unit outside a connect is reserved for mirror mode; otherwise the plug-in's own
    // state would be replaced.
    if (masterIndex >= _numberOfMasters || masterIndex >= _pluginMasters.size() || !_mirrorMode ||
        !_paramContainer)
        return;
    IConnectPluginMaster* master = _pluginMasters[masterIndex].get();
    if (master == nullptr)
        return;
    // With two units the master's own channel is the only one it can fill,
    // and that channel's status parameter says whether its link is active.
    const bool perMaster = drivesOneChannelPerMaster();
    const std::uint32_t statusParam =
        perMaster && masterIndex == 1 ? ParamIds::ConnectionStatusStereo : ParamIds::ConnectionStatus;
    const double status = _paramContainer->getParameterValue(statusParam);
    for (std::uint32_t c = 0; c < _numberOfChannels; ++c) {
        const std::uint8_t address = getChannelAddress(static_cast<std::uint8_t>(c));
        // A negative vid selects all addresses. With a unit per channel, the channels of the other
        // master are left out even if they share the address.
        if ((vid >= 0 && address != vid) || (perMaster && c != masterIndex))
            continue;
        // Unlike the pull on connect, this does not look at the modified mark: a channel that was
        // synced before is read again, so that the mirror follows later changes.
        const auto ids = _masterEntry.processSyncFrom(statusParam, status, _paramContainer.get(), master,
                                                      _notifyManager, c, address, false, _pluginType != 0);
        if (ids.empty())
            continue;
        // Marked after a successful read, so the next active status on this link does not pull the
        // same state once more.
        markChannelModified(c);
        for (const std::uint32_t id : ids)
            setParamNormalizedOnHost(id, _paramContainer->getParameterValue(id), true, false);
        if (_notifyManager != nullptr)
            pushUpdate(ControllerUpdate(NOTIFY_REFRESH, 0, 0.0));
    }
}

} // namespace JOX

// Many values at once: bulk application of changed ids to the host, the
// editor and the unit, configuration copies, presets, channel names and the
// config-bank parameter selection.

#include <plugin_controller/default_plugin_controller.h>

#include "controller_ids.h"

#include <plugin_controller/main_thread.h>
#include <plugin_controller/param_edit_manager.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/ipreset_holder.h>
#include <plugin_link/link_notifications.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/inotify_manager.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>
#include <plugin_presets/presets_cache.h>
#include <plugin_presets/presets_manager.h>

#include <algorithm>
#include <bitset>
#include <iterator>
#include <functional>
#include <thread>

namespace JOX {

using namespace ControllerIds;

namespace {

constexpr std::uint32_t ConnectionStatusParam = 103;
// Marks a parameter that belongs to no channel. It also sizes the bitset in setParams, which
// therefore has bits for channels 0 to 254.
constexpr std::uint8_t NoChannel = 255;
constexpr int ChannelNameNotifType = 5;
constexpr std::uint32_t ChannelNameNotifId = 1022;
constexpr std::size_t UnitNameLength = 20;
constexpr std::size_t UnitShortNameLength = 4;

/// The first `count` bytes of `text`, shortened so that no UTF-8 sequence is
/// cut in two (the unit shows what it receives; half a character is garbage).
std::string utf8Prefix(const std::string& text, std::size_t count)
{
    if (text.size() <= count)
        return text;
    std::size_t end = count;
    // Steps back while the first dropped byte is a UTF-8 continuation byte (10xxxxxx). "abcé" has
    // 5 bytes; with a count of 4, text[4] is the second byte of "é", so end moves to 3 and "abc"
    // remains. The index is valid because the text is longer than count here.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// True when the caller runs on the thread whose hash was stored. An unknown thread (0) matches
// nobody, so callers then take the queued path.
bool onThreadOfHash(std::uint64_t hash)
{
    auto current = static_cast<std::uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    if (current == 0) // the updater keeps 0 for "not known yet" and stores 1 instead
        current = 1;
    return hash != 0 && current == hash;
}

} // namespace

// Applies the container's present values of `ids` to editor and host one by one, then sends them
// to the unit in one message per channel. The ids carry no values, so the caller must have stored
// the new ones in the container first.
void DefaultPluginController::setParams(std::vector<std::uint32_t> ids, bool flag)
{
    (void)flag;
    ScopeLogger trace(__FILE__, __LINE__, "JOX::DefaultPluginController::setParams", LogLevel::Info);
    JOX_LOG(LogLevel::Info, "SetParams - size: " << ids.size());
    if (!_paramContainer)
        return;
    std::bitset<NoChannel> touched;
    bool bankChange = false;
    // Released together: the values are applied within microseconds of
    // each other, and a 250 ms debounce does not tell them apart.
    const std::int64_t releasedAt = _editManager ? _editManager->clockNs() : 0;
    for (const std::uint32_t id : ids) {
        if (id == ConfigBankId)
            bankChange = true;
        // The edit is opened before the value goes out and its release is scheduled only
        // afterwards, so the parameter counts as edited while its value is being applied.
        if (_editManager)
            _editManager->on(id, ParamEditDebounce::HOST_OR_EDITOR);
        const double value = _paramContainer->getParameterValue(id);
        const std::uint8_t channel = _paramContainer->getChannel(id);
        if (channel != NoChannel)
            touched.set(channel);
        ParameterTraits traits;
        // A solitary parameter concerns all channels, whichever one it is filed under: with two
        // channels it sets bits 0 and 1, so both masters are asked to send.
        if (_paramContainer->getParameterTraits(id, traits) && traits.solitary)
            for (std::uint8_t c = 0; c < _numberOfChannels; ++c)
                touched.set(c);
        JOX_LOG(LogLevel::Info, "setParams - param: " << id << ", value: " << value);
        setParamNormalizedEntry(id, value, false, false, false);
        performParamEdit(id, value);
        if (_editManager)
            _editManager->scheduleOff(id, releasedAt);
    }

    // One redraw covers the whole batch. It runs directly only on the timer thread; from elsewhere
    // it is queued, since the editor must not be refreshed from a foreign thread.
    if (_notifyManager != nullptr && !ids.empty()) {
        if (onThreadOfHash(_timerThreadHash)) {
            _notifyManager->onSetupChanged();
        } else {
            JOX_LOG(LogLevel::Info, "This is not main thread - adding GUI redraw event to main thread queue.");
            pushUpdate(ControllerUpdate(NOTIFY_REFRESH, 0, 0.0));
        }
    }

    // A change of the config bank takes the place of the per-channel messages below; host and
    // editor have been served by the loop above in either case.
    if (bankChange) {
        applyBankChange(ids);
        return;
    }

    // Filled when the first channel needs it and then shared by the others, so a batch that the
    // units accept is never sorted.
    std::vector<std::uint32_t> sorted;
    for (std::uint32_t c = 0; c < touched.size(); ++c) {
        if (!touched.test(c))
            continue;
        IConnectPluginMaster* master = getMaster(c);
        if (master == nullptr)
            continue; // a channel without a master stays unsent
        const std::vector<ParamChangeBean> beans = _paramContainer->getParamChangeBeans(ids, c);
        // No beans means there is nothing to send for this channel, which is not a refusal. When
        // the master refuses, only the ids are kept; writeHeldValues looks up the values again
        // later.
        if (!beans.empty() && !master->paramsChange(beans, bulkAddress(c), false))
            holdForLink(c, sortedIds(ids, sorted));
    }
}

// Returns `ids` in ascending order without duplicates, as std::includes and std::set_union in
// holdForLink need them: {7, 3, 7} becomes {3, 7}. A `sorted` that is already filled is returned
// as it is, so use one buffer per id list. The span points into that buffer and must not outlive
// it.
std::span<const std::uint32_t> DefaultPluginController::sortedIds(const std::vector<std::uint32_t>& ids,
                                                                  std::vector<std::uint32_t>& sorted)
{
    if (sorted.empty() && !ids.empty()) {
        sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    }
    return sorted;
}

// The address for a bulk message. A virtual channel of 16 gives channel 2 the address 18. Above
// 248 the virtual channel is not used as a base and the channel number itself is the address, so
// with 250 channel 2 gets 2.
std::uint8_t DefaultPluginController::bulkAddress(std::uint32_t channel) const
{
    if (!_multichannel)
        return UnitAddress;
    const std::uint8_t virtualChannel = _virtualChannel;
    return virtualChannel > 248 ? static_cast<std::uint8_t>(channel)
                                : static_cast<std::uint8_t>(virtualChannel + channel);
}

// Remembers ids the unit did not take, merged with those already waiting for the channel. `sorted`
// must be ascending and free of duplicates, and the stored list stays so: {3, 7} and {5, 7} give
// {3, 5, 7}. When all new ids are already held, the list is left alone.
void DefaultPluginController::holdForLink(std::uint32_t channel, std::span<const std::uint32_t> sorted)
{
    {
        const std::lock_guard<std::mutex> lock(_heldForLinkMutex);
        std::vector<std::uint32_t>& held = _heldForLink[channel];
        if (held.empty()) {
            held.assign(sorted.begin(), sorted.end());
        } else if (!std::includes(held.begin(), held.end(), sorted.begin(), sorted.end())) {
            std::vector<std::uint32_t> both;
            both.reserve(held.size() + sorted.size());
            std::set_union(held.begin(), held.end(), sorted.begin(), sorted.end(), std::back_inserter(both));
            held.swap(both);
        }
    }
    JOX_LOG(LogLevel::Info, "Unit link not up for " << sorted.size() << " values of channel " << channel
                                                    << "; written when the link is up");
}

// Brings the units in line after a config bank change. With the link up, each channel that has a
// master goes through processSyncTo with the connection status unchanged; with the link down,
// modified channels have their ids held. A container without the status parameter ends this with
// nothing sent or held.
void DefaultPluginController::applyBankChange(const std::vector<std::uint32_t>& ids)
{
    ScopeLogger bankTrace(__FILE__, __LINE__, "Process sync to during config bank change", LogLevel::Info);
    DefaultParameterConfig status;
    if (!_paramContainer->getParameterConfig(ConnectionStatusParam, status))
        return;
    const double value = _paramContainer->getParameterValue(ConnectionStatusParam);
    // The status as this controller last handled it, not the master's own:
    // a link that came up but whose activation has not run yet still gets
    // the ids, and that activation writes them.
    const bool linkUp = normalizedToPlain(status, value, true, false) == 0.0;
    const bool severalChannels = _numberOfChannels > 1 || _multichannel;
    std::vector<std::uint32_t> sorted;
    for (std::uint8_t c = 0; c < _numberOfChannels; ++c) {
        IConnectPluginMaster* master = getMaster(c);
        if (master == nullptr)
            continue;
        if (!linkUp) {
            // A whole state restored (a project or session; the restore
            // marks the channels modified first) before the unit link is
            // up, as a host that assigns the unit after the state does:
            // nothing else would write it with memory sync off. Defaults
            // republished on an unmodified channel are not kept: the unit's
            // values win there on connect.
            if (isChannelModified(c))
                holdForLink(c, sortedIds(ids, sorted));
            continue;
        }
        const std::uint8_t vid = severalChannels ? getChannelAddress(c) : UnitAddress;
        _masterEntry.processSyncTo(ConnectionStatusParam, value, _paramContainer.get(), master, c, vid,
                                   severalChannels);
    }
}

// Writes what holdForLink kept for the channels of `master`. The ids are first moved out under the
// lock and sent after its release: a renewed refusal calls holdForLink, which takes the same
// non-recursive mutex and would otherwise deadlock.
void DefaultPluginController::writeHeldValues(IConnectPluginMaster& master, bool stateWritten)
{
    std::map<std::uint32_t, std::vector<std::uint32_t>> held;
    {
        const std::lock_guard<std::mutex> lock(_heldForLinkMutex);
        for (auto it = _heldForLink.begin(); it != _heldForLink.end();) {
            if (getMaster(it->first) == &master) {
                held.emplace(it->first, std::move(it->second));
                // erase returns the next valid iterator, so the loop advances by itself only in
                // the other branch. Entries leave the map even when stateWritten is true; they are
                // then dropped, so that they cannot overwrite the unit on a later connect.
                it = _heldForLink.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (stateWritten || !_paramContainer)
        return; // the unit has the whole state, or a mirror takes the unit's
    // The values as the plug-in holds them now: an edit since the refusal
    // wins over the restored value.
    for (const auto& [channel, ids] : held) {
        const std::vector<ParamChangeBean> beans = _paramContainer->getParamChangeBeans(ids, channel);
        if (beans.empty())
            continue;
        JOX_LOG(LogLevel::Info, "Writing " << beans.size() << " held values of channel " << channel << " to the unit");
        // Refused again, the ids go back to wait for the next link. They are still sorted, and are
        // merged with whatever was held for the channel in the meantime.
        if (!master.paramsChange(beans, bulkAddress(channel), false))
            holdForLink(channel, ids);
    }
}

void DefaultPluginController::copySetup(std::uint8_t fromConfiguration, int toConfiguration)
{
    ScopeLogger trace(__FILE__, __LINE__, "JOX::DefaultPluginController::copySetup", LogLevel::Info);
    if (!_paramContainer)
        return;
    // The target is checked as an int, before the cast to eight bits: -1 would turn into 255 and
    // 256 into 0, a real configuration.
    if (toConfiguration < 0 || toConfiguration >= _paramContainer->getConfigCount()) {
        JOX_LOG(LogLevel::Error, "Configuration copy to an unknown configuration: " << toConfiguration);
        return;
    }
    // Source and target lie in the same container, so the new values are in place when setParams
    // reads them by the returned ids.
    const std::vector<std::uint32_t> ids = _paramContainer->copyConfiguration(
        _paramContainer.get(), fromConfiguration, static_cast<std::uint8_t>(toConfiguration));
    const bool severalChannels = _numberOfChannels > 1 || _multichannel;
    std::vector<std::uint32_t> sorted;
    for (std::uint8_t c = 0; c < _numberOfChannels; ++c) {
        // Channels get addresses of their own only with _multichannel; two channels without it
        // share UnitAddress.
        const std::uint8_t vid = severalChannels && _multichannel ? getChannelAddress(c) : UnitAddress;
        _masterEntry.writeUnitState(_paramContainer.get(), getMaster(c), c, vid, severalChannels);
    }
    if (!ids.empty())
        setParams(ids, false);
    // Comes last, so that the undo and redo state is worked out after the copy has been applied.
    _masterEntry.updateUndoRedoState(_paramContainer.get(), _presetsManager.get(), _notifyManager, false);
}

// Only queues the copy; the configurations are not touched on the calling thread. The LinkCall
// stays alive until the request is queued, and a call that is not open is dropped. elementId and
// vid serve the log alone.
void DefaultPluginController::copyChannelsRequested(std::uint32_t elementId, std::uint8_t vid, std::uint8_t from,
                                                    std::uint8_t to)
{
    const LinkCall call(*this);
    if (!call.open())
        return;
    JOX_LOG(LogLevel::Info, "COPY channels, from: " << int(from) << ", to: " << int(to) << ", vexoId: " << elementId
                                                    << ", vid: " << int(vid));
    pushUpdate(ControllerUpdate(COPY_SETUP, 0, from, to));
}

void DefaultPluginController::setChannelName(std::uint32_t channel, std::string name)
{
    if (_paramContainer) {
        const std::string old = _paramContainer->getChannelName(channel);
        _paramContainer->setChannelName(channel, name);
        // Setting the same name again does not make the state dirty, yet editor and unit are still
        // told below.
        if (old != name)
            setDirty(true);
    }
    if (_notifyManager != nullptr) {
        // The notification is a local passed by address, so it is valid only until notify returns.
        ChannelNameNotif notification(ChannelNameNotifType, name, static_cast<int>(channel));
        (void)_notifyManager->notify(ChannelNameNotifId, &notification);
    }
    // Names of channels beyond this instance's own are stored and shown, but not sent to a unit.
    if (channel >= _numberOfChannels)
        return;
    if (IConnectPluginMaster* master = getMaster(channel))
        master->sendChannelName(static_cast<std::uint8_t>(channel), utf8Prefix(name, UnitNameLength),
                                utf8Prefix(name, UnitShortNameLength));
}

std::string DefaultPluginController::getChannelName(std::uint32_t channel)
{
    return _paramContainer ? _paramContainer->getChannelName(channel) : std::string();
}

// Replaces the whole set of names: all channels are cleared first, so one that is absent from the
// map ends up unnamed. With two channels and only channel 1 in the map, channel 0 loses its name.
// An empty map changes nothing.
void DefaultPluginController::setChannelNames(const std::map<std::uint32_t, std::string>& names)
{
    if (names.empty() || !_paramContainer)
        return;
    const std::uint32_t channels = _paramContainer->getChannelCount();
    for (std::uint32_t c = 0; c < channels; ++c)
        setChannelName(c, std::string());
    for (const auto& [channel, name] : names)
        setChannelName(channel, name);
}

// Can be called from other threads: away from the main thread the request is queued rather than
// run in place.
void DefaultPluginController::requestPresetState()
{
    if (isMainThread())
        sendPresetState();
    else
        pushUpdate(ControllerUpdate(PRESET_STATE, 0, 0.0));
}

void DefaultPluginController::sendPresetState()
{
    _masterEntry.sendPresetState(_paramContainer.get(), _presetsManager.get(), _notifyManager);
}

void DefaultPluginController::getCurrentPresetInfo(std::string& name, std::string& category, std::string& author,
                                                   std::string& notes)
{
    getCurrentPreset(name, category);
    PresetInfo info;
    // author and notes keep what the caller passed in when there is no manager or it does not find
    // the preset.
    if (_presetsManager && _presetsManager->getPresetInfo(name, category, info)) {
        author = info.author;
        notes = info.notes;
    }
}

void DefaultPluginController::getCurrentPreset(std::string& name, std::string& category)
{
    if (_paramContainer)
        _paramContainer->getCurrentPresetInfo(_paramContainer->getCurrentConfig(), name, category);
}

// Compares the current preset with the pair the caller noted before its operation. The pair must
// be read before the operation, since afterwards the old name is gone from the container.
void DefaultPluginController::markDirtyIfPresetChanged(const std::string& name, const std::string& category)
{
    std::string nowName;
    std::string nowCategory;
    getCurrentPreset(nowName, nowCategory);
    if (nowName != name || nowCategory != category)
        setDirty(true);
}

void DefaultPluginController::setCurrentPreset(std::string name, std::string category)
{
    ScopeLogger trace(__FILE__, __LINE__, "JOX::DefaultPluginController::setCurrentPreset", LogLevel::Trace);
    std::vector<std::uint32_t> ids;
    std::map<std::uint32_t, std::string> channelNames;
    _masterEntry.loadPreset(name, category, _paramContainer.get(), _presetsManager.get(), _notifyManager, ids,
                            channelNames);
    // Names are applied even when the preset yields no ids, as they are not part of the parameter
    // values.
    setChannelNames(channelNames);
    if (!ids.empty()) {
        // Must come before setParams: if the preset changes the config bank while the link is
        // down, applyBankChange holds ids only for modified channels, and the preset would
        // otherwise not reach the unit on connect.
        markAllChannelsModified();
        setParams(ids, false);
    }
}

void DefaultPluginController::deletePreset(std::string name, std::string category, bool unused)
{
    (void)unused;
    std::string beforeName;
    std::string beforeCategory;
    getCurrentPreset(beforeName, beforeCategory);
    if (_presetsManager && _presetsManager->deletePreset(name, category) && _paramContainer) {
        // Only the preset the values came from loses its name: deleting
        // another preset of the library leaves the current one as it is.
        if (name == beforeName && category == beforeCategory)
            _paramContainer->setCurrentPresetInfo(_paramContainer->getCurrentConfig(), std::string(),
                                                  std::string());
        // Sent after the name is cleared, so that the editor gets the state without the deleted
        // preset.
        _masterEntry.sendPresetState(_paramContainer.get(), _presetsManager.get(), _notifyManager);
    }
    markDirtyIfPresetChanged(beforeName, beforeCategory);
}

void DefaultPluginController::savePresetAs()
{
    std::string name;
    std::string category;
    getCurrentPreset(name, category);
    _masterEntry.savePresetAsDialog(_paramContainer.get(), _presetsManager.get(), _notifyManager, true);
    // The state becomes dirty only if the current preset has another name or category once the
    // dialog call returns; saving under the same pair leaves it as it was.
    markDirtyIfPresetChanged(name, category);
}

void DefaultPluginController::saveCurrentPreset()
{
    _masterEntry.saveCurrentPreset(_paramContainer.get(), _presetsManager.get(), _notifyManager);
}

int DefaultPluginController::savePreset(std::string name, std::string category, std::string author,
                                        std::string notes)
{
    // Noted first because the save can make the new preset the current one.
    std::string beforeName;
    std::string beforeCategory;
    getCurrentPreset(beforeName, beforeCategory);
    const int result = _masterEntry.savePreset(_paramContainer.get(), _presetsManager.get(), _notifyManager,
                                               std::move(name), std::move(category), author, notes);
    markDirtyIfPresetChanged(beforeName, beforeCategory);
    return result;
}

int DefaultPluginController::canSavePreset(std::string name, std::string category)
{
    // The check runs on the sanitized forms, so the answer is about those and not about the text
    // as typed. Without a manager the answer is NotWritten.
    sanitizePresetName(name);
    sanitizePresetName(category);
    if (!_presetsManager)
        return PresetsManager::NotWritten;
    return _presetsManager->canSave(std::move(name), std::move(category));
}

bool DefaultPluginController::hasCopiedPreset()
{
    return _presetHolder && _presetHolder->hasPreset();
}

std::shared_ptr<PresetsCache> DefaultPluginController::createPresetsCache()
{
    // Only instances with one or two channels take their folder from the plug-in type. The cache
    // is reloaded before it is handed out, so the caller gets it filled.
    const bool productFolder = _numberOfChannels == 1 || _numberOfChannels == 2;
    auto cache = std::make_shared<PresetsCache>(productFolder ? presetFolderName(_pluginType) : std::string());
    cache->reload();
    return cache;
}

std::vector<ConfigBankParam> DefaultPluginController::getConfigBankParams()
{
    std::vector<ConfigBankParam> params;
    if (!_paramContainer)
        return params;
    for (const DefaultParameterConfig& description : _paramContainer->getBankParameterConfigs()) {
        const std::int32_t id = description.getId();
        // Leaves ids 0 to 98 that are not local and have a short name. The sign is tested before
        // the cast below, where -1 would become 4294967295.
        if (id < 0 || id >= 99 || description.isLocal() || description.getShortName().empty())
            continue;
        const auto unsignedId = static_cast<std::uint32_t>(id);
        params.push_back(ConfigBankParam{unsignedId, description.getShortName(),
                                         _paramContainer->isIncludedInBankRecall(unsignedId)});
    }
    return params;
}

void DefaultPluginController::setConfigBankParam(std::uint32_t id, bool included)
{
    // `id` is the parameter's id without a channel base, and its own flag decides whether anything
    // changes. A repeated setting returns here and does not make the state dirty.
    if (!_paramContainer || _paramContainer->isIncludedInBankRecall(id) == included)
        return;
    for (std::uint8_t c = 0; c < _numberOfChannels; ++c)
        _paramContainer->setIncludedInBankRecall(id + _paramContainer->channelBaseId(c), included);
    setDirty(true);
}

} // namespace JOX

// Parameters that steer the plug-in itself: command parameters (undo, redo,
// menu, presets, config bank navigation) and configuration parameters
// (connection state, link options, meter switches, unit mode, virtual
// channel, binary configuration, config bank, configuration, editor scale),
// and a configuration chosen on the unit.

#include <plugin_controller/default_plugin_controller.h>

#include "controller_ids.h"

#include <plugin_controller/iparam_converter.h>
#include <plugin_controller/main_thread.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/inotify_manager.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iparam_linker.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_ids.h>

#include <cmath>
#include <optional>
#include <set>
#include <utility>

namespace JOX {

using namespace ControllerIds;

namespace {

// Both link options are read as switches: a normalized 0 is off, any other value is on.
constexpr std::uint32_t LinkOption = 117;
constexpr std::uint32_t ChannelLinkOption = 118;
constexpr std::uint32_t BinaryConfiguration = 130;

/// The plain value of `id` for a normalized value; false when the container
/// does not know the id.
bool plainOf(const IParamContainer& container, std::uint32_t id, double value, double& plain)
{
    DefaultParameterConfig description;
    if (!container.getParameterConfig(id, description))
        return false;
    plain = normalizedToPlain(description, value, true, false);
    // NaN and infinity count as failure too, because the callers cast the plain value to an
    // integer or a float without a check of their own.
    return std::isfinite(plain);
}

} // namespace

// Sorts an incoming value by kind: commands go to the master entry, extended parameters to the
// status, link and instance handlers, and the rest is left alone. The result is false for bank
// navigation in mirror mode or when a command asks that its value is not kept. `ids` is filled by
// commands and by a bank or configuration selection, `linkerChanges` by a unit mode change.
bool DefaultPluginController::processConfigParam(std::uint32_t id, double value, std::vector<std::uint32_t>& ids,
                                                 std::map<std::uint32_t, double>& linkerChanges)
{
    // Made only while TRACE is on: a scope trace copies its texts as it is
    // made, which every host change would pay for.
    std::optional<ScopeLogger> trace;
    if (auto* logger = LoggerJOX::getInstance(); logger != nullptr && logger->isEnabled(LogLevel::Trace))
        trace.emplace(__FILE__, __LINE__, "JOX::DefaultPluginController::processConfigParam", LogLevel::Trace);
    if (!_paramContainer)
        return true;
    // Tested before the command branch, so that bank navigation never reaches the master entry
    // while the unit leads.
    if (_mirrorMode && (id == BankPreviousParam || id == BankNextParam)) {
        JOX_LOG(LogLevel::Info, "Mirror mode: ignoring config bank navigation");
        return false;
    }
    if (_paramContainer->isCommandParameter(id))
        return processCommandParam(id, value, ids);
    if (!_paramContainer->isExtendedParameter(id))
        return true;
    JOX_LOG(LogLevel::Debug, "Processing config param: " << id << ", value: " << value);
    followConnectionStatus(id, value);
    // The link handler answers true once the id is one of its own, whether or not anything was
    // applied; the instance handler sees only the ids it left.
    if (!applyLinkConfigParam(id, value, linkerChanges))
        applyInstanceConfigParam(id, value, ids);
    return true;
}

bool DefaultPluginController::processCommandParam(std::uint32_t id, double value, std::vector<std::uint32_t>& ids)
{
    JOX_LOG(LogLevel::Debug, "Processing runtime param: " << id << ", value: " << value);
    // These defaults stand unless the master entry changes them: the value is kept and no channel
    // is marked.
    bool keepValue = true;
    bool markAll = false;
    std::map<std::uint32_t, std::string> channelNames;
    ids = _masterEntry.processConfigurationChange(id, value, _paramContainer.get(), _presetsManager.get(),
                                                  _notifyManager, markAll, keepValue, _presetHolder.get(),
                                                  channelNames);
    setChannelNames(channelNames);
    // Marked channels are sent to the unit on the next connect instead of being read from it, so
    // the result of the command is not overwritten by older unit state.
    if (markAll)
        markAllChannelsModified();
    return keepValue;
}

void DefaultPluginController::followConnectionStatus(std::uint32_t id, double value)
{
    IParamContainer& container = *_paramContainer;
    // A link that became active gets the channel names.
    if (_multichannel) {
        // Status and toggle both end the channel links, whatever the value, and do so before a
        // channel is processed.
        if (id == ParamIds::ConnectionStatus || id == ParamIds::ConnectionToggle)
            releaseChannelLinks();
        bool anyConnected = false;
        // One unit carries all channels here, so each channel handles the same status change. The
        // flag collects the results because the names go out once, through master 0, after the
        // loop.
        for (std::uint8_t channel = 0; channel < _numberOfChannels; ++channel) {
            bool connected = false;
            (void)processConnectionStatus(id, value, channel, connected);
            anyConnected = anyConnected || connected;
        }
        if (anyConnected && _pluginMasters[0])
            _masterEntry.sendChannelNames(&container, _pluginMasters[0].get());
    } else if (id == ParamIds::ConnectionStatus || id == ParamIds::ConnectionStatusStereo) {
        // With a unit per master, each status parameter belongs to one of them: ConnectionStatus
        // to index 0, ConnectionStatusStereo to index 1.
        const std::uint32_t channel = id == ParamIds::ConnectionStatus ? 0 : 1;
        bool connected = false;
        (void)processConnectionStatus(id, value, channel, connected);
        if (connected && channel < _numberOfMasters && _pluginMasters[channel])
            _masterEntry.sendChannelNames(&container, _pluginMasters[channel].get());
    }
}

// True means that the id is handled here, even when nothing could be applied, for instance without
// a linker. Unit mode and virtual channel are taken only on a multichannel unit; otherwise the id
// is passed on.
bool DefaultPluginController::applyLinkConfigParam(std::uint32_t id, double value,
                                                   std::map<std::uint32_t, double>& linkerChanges)
{
    IParamContainer& container = *_paramContainer;
    double plain = 0.0;
    switch (id) {
    case LinkOption:
        if (_paramLinker && _numberOfChannels > 1)
            _paramLinker->onOptionChanged(value != 0);
        return true;
    case ChannelLinkOption:
        if (_paramLinker)
            _paramLinker->onChannelOptionChanged(value != 0, 0);
        return true;
    case UnitModeParam:
        if (!_multichannel)
            return false;
        if (plainOf(container, id, value, plain))
            applyUnitMode(id, value, plain, linkerChanges);
        return true;
    case VirtualChannelParam:
        if (!_multichannel)
            return false;
        if (plainOf(container, id, value, plain))
            _virtualChannel = static_cast<std::uint8_t>(static_cast<int>(plain));
        return true;
    default:
        return false;
    }
}

void DefaultPluginController::applyUnitMode(std::uint32_t id, double value, double plain,
                                            std::map<std::uint32_t, double>& linkerChanges)
{
    IParamContainer& container = *_paramContainer;
    // The member is set before the linker is called and keeps the value even when the switch below
    // does not know the mode.
    _unitMode = static_cast<std::uint8_t>(static_cast<int>(plain));
    if (_paramLinker)
        (void)_paramLinker->applyUnitModeParam(id, value, container, linkerChanges);
    const bool canLink = _paramLinker && _numberOfChannels > 1;
    switch (_unitMode) {
    // Modes 0 and 2 take the link option stored in the container, while mode 1 switches linking
    // off without writing that option. A change from 1 back to 0 can therefore restore the stored
    // choice.
    case 0:
    case 2:
        if (canLink)
            _paramLinker->onOptionChanged(container.getParameterValue(LinkOption) > 0);
        break;
    case 1:
        if (canLink)
            _paramLinker->onOptionChanged(false);
        break;
    default:
        JOX_LOG(LogLevel::Warning, "Plugin mode UNKOWN!");
        break;
    }
}

void DefaultPluginController::applyInstanceConfigParam(std::uint32_t id, double value, std::vector<std::uint32_t>& ids)
{
    IParamContainer& container = *_paramContainer;
    double plain = 0.0;
    if (id == ParamIds::MetersIn) {
        _firstMetersEnabled = value != 0;
        // Switching the meters off writes zeros to their range on all channels, so that no last
        // level stays behind. Switching them on changes only the flag.
        if (value == 0)
            resetParamRange(_firstMeterLow, _firstMeterHigh);
    } else if (id == ParamIds::MetersOut) {
        _secondMetersEnabled = value != 0;
        if (value == 0)
            resetParamRange(_secondMeterLow, _secondMeterHigh);
    } else if (id == BinaryConfiguration) {
        if (_paramLinker && _binaryConverter != nullptr && plainOf(container, id, value, plain)) {
            std::vector<std::pair<std::uint32_t, std::uint32_t>> decoded;
            _binaryConverter->decode(decoded, static_cast<std::uint8_t>(static_cast<int>(plain)));
            // The linker takes the flags in ascending order of position.
            const std::set<std::pair<std::uint32_t, std::uint32_t>> ordered(decoded.begin(), decoded.end());
            // A pair decoded twice is applied once, since a set holds it once. The set orders by
            // position first and by flag second.
            for (const auto& [position, flag] : ordered)
                _paramLinker->setParamLinkable(position, static_cast<std::uint8_t>(flag));
        }
    } else if (id == ConfigBankId) {
        if (plainOf(container, id, value, plain))
            ids = container.selectConfigBank(static_cast<std::uint8_t>(static_cast<int>(plain)));
    } else if (id == ConfigParam) {
        // The configuration is selected before the undo and redo state is updated, so that the
        // update sees the new one. Without a plain value neither happens, and `ids` stays as
        // passed in.
        if (plainOf(container, id, value, plain)) {
            ids = container.selectConfiguration(static_cast<std::uint8_t>(static_cast<int>(plain)), false);
            _masterEntry.updateUndoRedoState(&container, _presetsManager.get(), _notifyManager, false);
        }
    } else if (id == ParamIds::GuiScale) {
        // The editor is rescaled on the main thread only. On another thread `_guiScale` keeps its
        // value and the request is queued.
        if (isMainThread()) {
            if (plainOf(container, id, value, plain)) {
                _guiScale = static_cast<float>(plain);
                if (_notifyManager != nullptr)
                    _notifyManager->rescale(_guiScale);
            }
        } else {
            JOX_LOG(LogLevel::Info, "Trying to set Scaling factor on GUI from outside of the main thread!");
            pushUpdate(ControllerUpdate(VALUE_LOCAL, id, value));
        }
    }
}

void DefaultPluginController::resetParamRange(std::uint32_t first, std::uint32_t last)
{
    // A last id of 0 stands for an empty range.
    if (last == 0 || !_paramContainer)
        return;
    std::vector<std::uint32_t> reset;
    for (std::uint8_t channel = 0; channel < _numberOfChannels; ++channel)
        for (std::uint32_t local = first; local <= last; ++local) {
            // The range holds local ids and includes both ends: 10 to 12 on two channels gives six
            // ids, each moved by the base of its channel.
            const std::uint32_t id = local + _paramContainer->channelBaseId(channel);
            _paramContainer->setParameterValue(id, 0.0);
            reset.push_back(id);
        }
    setParams(reset, false);
}

void DefaultPluginController::setSetupExternal(std::uint32_t setup)
{
    ScopeLogger trace(__FILE__, __LINE__, "JOX::DefaultPluginController::setSetupExternal", LogLevel::Trace);
    if (!_paramContainer)
        return;
    IParamContainer& container = *_paramContainer;
    // The current configuration is saved as the previous value first, because the steps below
    // replace it.
    container.setPreviousValue(ConfigParam, container.getParameterValue(ConfigParam));
    DefaultParameterConfig description;
    if (!container.getParameterConfig(ConfigParam, description))
        return;
    const double v = plainToNormalized(description, static_cast<double>(setup), true);
    if (_mirrorMode) {
        // The unit leads: its configuration is taken as it is and only
        // reported to the host and the editor, never sent back.
        container.setParameterValue(ConfigParam, v);
        // Limited rather than wrapped by the cast: a setup of 300 selects 255, not 44.
        const std::vector<std::uint32_t> changed =
            container.selectConfiguration(static_cast<std::uint8_t>(setup > 255 ? 255 : setup), false);
        _masterEntry.updateUndoRedoState(&container, _presetsManager.get(), _notifyManager, true);
        // The host gets the configuration first and then the parameters it changed. ConfigParam is
        // left out of the loop, since it has just been reported.
        setParamNormalizedOnHost(ConfigParam, v, true, false);
        for (const std::uint32_t id : changed)
            if (id != ConfigParam)
                setParamNormalizedOnHost(id, container.getParameterValue(id), true, false);
        if (_notifyManager != nullptr)
            _notifyManager->onSetupChanged();
    } else {
        setParamNormalizedEntry(ConfigParam, v, false, false, false);
    }
    performParamEdit(ConfigParam, v);
    container.addParameterEvent(ConfigParam, v);
}

} // namespace JOX

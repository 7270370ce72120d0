// Values and events the unit reports, on the unit link's threads: mapped to
// parameter ids and normalized values and queued for the main thread.

#include <plugin_controller/default_plugin_controller.h>

#include "controller_ids.h"

#include <plugin_controller/param_edit_manager.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/inotify_manager.h>
#include <plugin_model/iparam_linker.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_converter.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

namespace JOX {

using namespace ControllerIds;

namespace {

// Values of the kind argument of the report methods. KindMeters turns on the filtering by meter
// range, KindDirect only changes the type of the queued update, and other values count as ordinary
// reports.
constexpr int KindMeters = 1;
constexpr int KindDirect = 2;

/// A normalized value rounded to 6 decimal places (halves away from zero),
/// so that a value that only went through the unit's conversions compares
/// equal.
double roundTo6(double value)
{
    // The result stays scaled by a million, so it is good for comparing two values and not for use
    // as a value: 0.5000001 and 0.5000004 both give 500000.
    return std::round(value * 1'000'000.0);
}

bool inRange(std::uint32_t id, std::uint32_t low, std::uint32_t high)
{
    // Both ends belong to the range. A high end of 0 means that no range is set, so nothing
    // matches and no meter is filtered by it.
    return high != 0 && id >= low && id <= high;
}

/// The normalized value of a unit value: linear from the remote range, or
/// through the plain value and the parameter's mapper.
double unitToNormalized(const DefaultParameterConfig& description, std::uint16_t unitValue, bool linearRemote)
{
    if (linearRemote) {
        const double low = std::min(description.getRemoteMin(), description.getRemoteMax());
        const double high = std::max(description.getRemoteMin(), description.getRemoteMax());
        const double value = std::trunc(std::clamp(static_cast<double>(unitValue), low, high));
        if (description.getRemoteMin() == 0.0 && description.getRemoteMax() == 1.0)
            return value;
        const double span = description.getRemoteMax() - description.getRemoteMin();
        return span == 0.0 ? 0.0 : (value - description.getRemoteMin()) / span;
    }
    return plainToNormalized(description, ParamConverter::remoteToLocal(unitValue, description), true);
}

} // namespace

// Turns a unit's own parameter number into this instance's id by adding the base of the channel it
// belongs to. Which channel that is follows from the address byte in a multichannel instance and
// from the position of the reporting link when several masters are used. A false result means that
// the report must be dropped.
bool DefaultPluginController::mapUnitParamId(std::uint32_t pluginId, std::uint8_t channel, std::uint8_t unitParam,
                                             std::uint32_t& id) const
{
    // The output is written even when the method then fails, so callers have to go by the return
    // value and not by the id.
    id = unitParam;
    if (!_paramContainer)
        return false;
    // A link counts only with a matching connection id and a connection state of 0, so an empty
    // slot or a link in another state maps nothing here.
    auto isLinkOf = [pluginId](const IConnectPluginMaster* master) {
        return master != nullptr && master->getConnectionId() == pluginId && master->getConnectionState() == 0;
    };
    if (_multichannel && _numberOfChannels > 1 && isLinkOf(_pluginMasters[0].get())) {
        // Copied once, so that the range test and the subtraction below work with the same number.
        const std::uint8_t virtualChannel = _virtualChannel;
        if (virtualChannel == AddressByChannel) {
            id = unitParam + _paramContainer->channelBaseId(channel);
            return true;
        }
        // Reports for addresses outside this instance's channels name none of them.
        if (channel < virtualChannel || channel >= virtualChannel + _numberOfChannels)
            return false;
        // The address is made relative to the first channel of this instance. With virtual channel
        // 4 and two channels, address 5 gives index 1, while 3 and 6 were turned away above.
        id = unitParam + _paramContainer->channelBaseId(static_cast<std::uint32_t>(channel - virtualChannel));
        return true;
    }
    if (!_multichannel && _paramLinker && _numberOfMasters > 1) {
        bool matched = false;
        // Here the master's index is the channel index. The loop runs to the end, so if several
        // links match, the last one decides.
        for (std::uint32_t index = 0; index < _numberOfMasters; ++index)
            if (isLinkOf(_pluginMasters[index].get())) {
                id = unitParam + _paramContainer->channelBaseId(index);
                matched = true;
            }
        return matched;
    }
    // With a single master the unit's number is already the id, and neither the link nor the
    // channel is looked at.
    if (_numberOfMasters == 1) {
        id = unitParam;
        return true;
    }
    return false;
}

// Handles one reported value: filter, look up the description, map the id, normalize, then queue.
// Nothing is applied here, the updates only go into the queue, and their order there matters. No
// exception leaves the method, so the link's thread does not see one.
void DefaultPluginController::parameterChanged(std::uint32_t pluginId, std::uint8_t channel, std::uint8_t unitParam,
                                               std::uint16_t unitValue, int kind)
{
    // The guard has to stay a named local: it lives until the method returns and so spans all the
    // work below.
    const LinkCall call(*this);
    if (!call.open())
        return;
    ScopeLogger trace(__FILE__, __LINE__, "JOX::DefaultPluginController::parameterChanged", LogLevel::Trace);
    try {
        JOX_LOG(LogLevel::Trace, "parameterChanged, plugin " << pluginId << "/" << int(channel) << ", param:"
                                                             << int(unitParam) << ", val: " << unitValue);
        // Hidden meters are dropped before any lookup. The ranges hold the unit's own parameter
        // numbers, so the test uses unitParam and not the mapped id.
        if (kind == KindMeters &&
            ((!_secondMetersEnabled && inRange(unitParam, _secondMeterLow, _secondMeterHigh)) ||
             (!_firstMetersEnabled && inRange(unitParam, _firstMeterLow, _firstMeterHigh))))
            return;
        DefaultParameterConfig description;
        // The description is looked up by the unit's number, before the channel base is added, so
        // one entry serves the same parameter on every channel.
        if (!_paramContainer || !_paramContainer->getParameterConfig(unitParam, description))
            return;
        std::uint32_t id = 0;
        if (!mapUnitParamId(pluginId, channel, unitParam, id))
            return;
        const double v = unitToNormalized(description, unitValue, false);
        // Local parameters take no part in edit gestures. They reach the editor only, except for
        // meters when forwarding to the host is switched on.
        if (description.isLocal()) {
            if (_forwardMetersToHost && description.isMeter())
                pushUpdate(ControllerUpdate(EXTERNAL_DEFAULT, id, v));
            else
                pushUpdate(ControllerUpdate(GUI_VALUE_FILTERED, id, v));
            return;
        }
        // A value from the unit reaches the host as a whole edit gesture,
        // unless an edit of that parameter is running (then only the value).
        bool gesture = false;
        // An edit that is only scheduled to end counts as ended here, so a new gesture is opened
        // for it. Without an edit manager the value goes out with no gesture around it.
        if (_editManager && (_editManager->isOff(id) || _editManager->isScheduledOff(id))) {
            _editManager->on(id, ParamEditDebounce::UNIT);
            pushUpdate(ControllerUpdate(EDIT_DEFAULT, id, 1.0));
            gesture = true;
        }
        pushUpdate(ControllerUpdate(kind == KindDirect ? VALUE_EXTERNAL_DIRECT : EXTERNAL_DEFAULT, id, v));
        if (gesture) {
            // The edit manager gets a scheduled end, not an immediate one, while the closing
            // update is queued at once. A further value that arrives before the scheduled end
            // therefore opens a gesture of its own.
            _editManager->scheduleOff(id);
            pushUpdate(ControllerUpdate(EDIT_DEFAULT, id, 0.0));
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    } catch (...) {
        JOX_LOG(LogLevel::Error, "Unknown Exception!");
    }
}

// Takes a batch of reports. Ordinary values are passed on one by one, while meters are gathered
// into a single update, so that a block of levels costs one queue entry instead of one per meter.
void DefaultPluginController::parametersChanged(std::uint32_t pluginId, std::uint8_t channel,
                                                const UnitParamValue* items, std::uint8_t count, int kind)
{
    const LinkCall call(*this);
    if (!call.open())
        return;
    if (items == nullptr)
        return;
    if (kind != KindMeters) {
        // parameterChanged opens its own LinkCall while the one above is still alive, so LinkCall
        // has to allow nesting on one thread.
        for (std::uint8_t i = 0; i < count; ++i)
            parameterChanged(pluginId, channel, items[i].address, items[i].value, kind);
        return;
    }
    // With both meter groups off the whole batch is dropped, including meters that would otherwise
    // be forwarded to the host.
    if (!_firstMetersEnabled && !_secondMetersEnabled)
        return;
    if (!_paramContainer)
        return;
    ControllerUpdate meters(METERS, 0, 0.0);
    for (std::uint8_t i = 0; i < count; ++i) {
        const UnitParamValue& item = items[i];
        JOX_LOG(LogLevel::Trace, "parameterChanged, plugin " << pluginId << "/" << int(channel) << ", param:"
                                                             << int(item.address) << ", val: " << item.value
                                                             << " Meters to HOST: " << (_forwardMetersToHost ? 1 : 0));
        DefaultParameterConfig description;
        // An item without a description or without a matching channel is skipped alone; the rest
        // of the batch still counts.
        if (!_paramContainer->getParameterConfig(item.address, description))
            continue;
        std::uint32_t id = 0;
        // An item may carry its own channel. UnitAddress means that it has none, and then the
        // channel of the call applies.
        const std::uint8_t itemChannel = item.channel == UnitAddress ? channel : item.channel;
        if (!mapUnitParamId(pluginId, itemChannel, item.address, id))
            continue;
        const double v = plainToNormalized(description, item.value, true);
        // Meters for the host are queued one by one and stay out of the collected update.
        if (_forwardMetersToHost && description.isMeter()) {
            pushUpdate(ControllerUpdate(EXTERNAL_DEFAULT, id, v));
            continue;
        }
        const bool secondShown = _secondMetersEnabled || !inRange(item.address, _secondMeterLow, _secondMeterHigh);
        const bool firstShown = _firstMetersEnabled || !inRange(item.address, _firstMeterLow, _firstMeterHigh);
        // An item is kept if each range that contains it is enabled; one that lies in neither
        // range is always kept. A second value for the same id replaces the first.
        if (secondShown && firstShown)
            meters.values[id] = v;
    }
    // An empty collection is not queued, so the main thread gets no update without content.
    if (!meters.values.empty())
        pushUpdate(std::move(meters));
}

// Sorts the unit's events by how much addressing they need: first those for a channel as a whole,
// then group edits, and last those that name a parameter and need a mapped id. The codes used for
// parameter edits are 0 for start and 1 for stop.
void DefaultPluginController::parameterEvent(std::uint32_t pluginId, std::uint8_t channel,
                                             const std::uint8_t* unitParam, const std::uint16_t* event)
{
    const LinkCall call(*this);
    if (!call.open())
        return;
    if (unitParam == nullptr || event == nullptr)
        return;
    // Both values are copied out of the caller's memory at once, and only the copies are used from
    // here on.
    const std::uint8_t address = *unitParam;
    const std::uint16_t code = *event;
    // Runs ahead of the address checks, so the start of an edit (0) or of a group edit (2) is
    // announced even if its address maps to no parameter.
    if (_editActivityCallbackSet && (code == 0 || code == 2))
        pushUpdate(ControllerUpdate(TAG_CALLBACK, pluginId, 0.0));
    if (address == ChannelItself) {
        if (channel == 0)
            pushUpdate(ControllerUpdate(GUI_VALUE_FILTERED, 1026, 1.0));
        else if (channel == 1)
            pushUpdate(ControllerUpdate(GUI_VALUE_FILTERED, 1027, 1.0));
        return;
    }
    // A group edit concerns no single parameter, so it is queued before the mapping and cannot
    // fail on an unknown address.
    if (code == 2 || code == 3) {
        pushUpdate(ControllerUpdate(GROUP_EDIT, 0, code == 2 ? 1.0 : 0.0));
        return;
    }
    std::uint32_t id = 0;
    if (!_paramContainer || !mapUnitParamId(pluginId, channel, address, id))
        return;
    switch (code) {
    case 0:
    case 1: {
        const bool start = code == 0;
        JOX_LOG(LogLevel::Debug, (start ? "Param edit start, vid: " : "Param edit stop, vid: ")
                                     << int(channel) << ", param_id: " << int(address));
        JOX_LOG(LogLevel::Trace, (start ? "VEXO_PARAM_EVENT_EDIT_START" : "VEXO_PARAM_EVENT_EDIT_STOP"));
        std::uint32_t partner = 0;
        // The stereo partner is only marked in the edit manager, so that a value reported for it
        // meanwhile opens no gesture of its own. The updates queued below name the reported
        // parameter alone.
        const bool hasPartner = getStereoPartnerParam(id, partner);
        if (_editManager) {
            if (start)
                _editManager->on(id, ParamEditDebounce::UNIT);
            else
                _editManager->scheduleOff(id);
            if (hasPartner) {
                if (start)
                    _editManager->on(partner, ParamEditDebounce::UNIT);
                else
                    _editManager->scheduleOff(partner);
            }
        }
        // The linker is driven by the main thread only: its part of the edit
        // runs there, queued before the edit itself and after any value the
        // unit sent earlier.
        pushUpdate(ControllerUpdate(UNIT_EDIT_EVENT, id, start ? 1.0 : 0.0));
        pushUpdate(ControllerUpdate(EDIT_DEFAULT, id, start ? 1.0 : 0.0));
        break;
    }
    case 4:
    case 5:
        pushUpdate(ControllerUpdate(GUI_PARAM_STATE, id, code));
        break;
    case 6:
    case 7:
        pushUpdate(ControllerUpdate(CHANNEL_LINK, channel, 1.0));
        break;
    default:
        break;
    }
}

// Does the linker's part of an edit that a unit reported, then passes the event on to other units.
// It uses the same codes as parameterEvent: 0 for start, 1 for stop.
void DefaultPluginController::applyUnitEditEvent(std::uint32_t id, bool start)
{
    if (!_paramContainer)
        return;
    const std::uint16_t code = start ? 0 : 1;
    if (_paramLinker)
        _paramLinker->setLinkerActive(id, start ? 1 : 0, *_paramContainer, true);
    // Tell the other units of linked channels that the edit started or ended.
    std::uint32_t local = 0;
    std::int32_t idChannel = -1;
    // The linker is used below without a null test, so isLinkingPossible() must be true only when
    // _paramLinker is set.
    if (!_mirrorMode && _paramContainer->resolveId(id, local, idChannel) && isLinkingPossible()) {
        // A stop is always meant for the others, a start only while the linker is available. An
        // end is thus still passed on if the linker became unavailable during the edit.
        const bool toOthers = _paramLinker->isAvailable() || !start;
        if (toOthers && !_multichannel) {
            // The unit on the parameter's own channel is left out, since the event came from
            // there.
            for (std::uint32_t index = 0; index < _numberOfMasters; ++index)
                if (static_cast<std::int32_t>(index) != idChannel && _pluginMasters[index])
                    _pluginMasters[index]->paramEvent(static_cast<std::uint8_t>(local), code, UnitAddress);
        } else if (start && !_paramLinker->isAvailable()) {
            if (auto* master = getMasterForParam(id)) {
                if (_multichannel)
                    master->paramEvent(static_cast<std::uint8_t>(local), code, static_cast<std::uint8_t>(idChannel));
                else
                    master->paramEvent(static_cast<std::uint8_t>(id & 0xFF), code, UnitAddress);
            }
        }
    }
}

void DefaultPluginController::setupChanged(std::uint8_t setup)
{
    pushUpdate(ControllerUpdate(SETUP_EXTERNAL, ConfigParam, setup));
}

// Unlike parameterChanged, this takes a full parameter id, so no channel mapping is done and the
// link arguments stay unnamed.
void DefaultPluginController::localParameterChanged(std::uint32_t, std::uint8_t, std::uint32_t id,
                                                    std::uint16_t unitValue)
{
    const LinkCall call(*this);
    if (!call.open())
        return;
    DefaultParameterConfig description;
    if (!_paramContainer || !_paramContainer->getParameterConfig(id, description))
        return;
    const double v = plainToNormalized(description, unitValue, true);
    // In mirror mode the value is stored at once and only the editor is told. Extended and command
    // parameters are excepted and take the queued way below, as in the other modes.
    if (_mirrorMode && !_paramContainer->isExtendedParameter(id) && !_paramContainer->isCommandParameter(id)) {
        // The container's rule allows writes from any thread but the audio thread.
        _paramContainer->setParameterValue(id, v);
        pushUpdate(ControllerUpdate(GUI_VALUE_FILTERED, id, v));
        return;
    }
    pushUpdate(ControllerUpdate(VALUE_LOCAL, id, v));
}

} // namespace JOX

namespace JOX {

// Applies a value that came from outside, in one of three ways: a parameter shared by all channels
// is sent to the other channels' units, a linked one is spread by the linker, and any other is
// just stored. Each way ends in notifyExternalChange, which informs the editor or the host.
// Failures are logged and give false.
bool DefaultPluginController::setExtParamNormalizedDefault(std::uint32_t id, double value, bool useLinker)
{
    ScopeLogger trace(__FILE__, __LINE__, "JOX::DefaultPluginController::setExtParamNormalizedDefault",
                      LogLevel::Trace);
    if (id == UndoParam || id == RedoParam || !_paramContainer)
        return false;
    try {
        IParamContainer* container = _paramContainer.get();
        const bool mirror = _mirrorMode;
        const bool severalChannels = _pluginType == PluginType::Stereo || _pluginType == PluginType::Multichannel;
        std::uint32_t target = id;
        std::uint32_t base = 0;
        if (severalChannels && container->isSolitaryParameter(id, base)) {
            // One value serves every channel: the other channels' units get
            // the channel-0 parameter with their own address byte.
            for (const std::uint32_t instance : container->getAllInstances(id)) {
                // The base instance is left out of the loop, because it is stored and reported
                // once after the branches.
                if (instance == base)
                    continue;
                std::int32_t channel = -1;
                if (mirror)
                    (void)_masterEntry.setExternalParam(base, value, container);
                else if (container->isKnownChannelParam(instance, channel))
                    (void)_masterEntry.processExternalParam(base, value, getMasterForParam(instance),
                                                            unitAddressOf(channel), container);
            }
            // From here on the change is handled under the base id, whichever channel's instance
            // was reported.
            target = base;
        } else if (severalChannels && useLinker && _paramLinker) {
            std::map<std::uint32_t, double> changes;
            bool handledBySelection = false;
            // When the linker declines the change, control drops out of this branch and the value
            // is stored like that of an unlinked parameter.
            if (_paramLinker->processChange(ParamChangeRequest{id, value, true}, *container, changes, _notifyManager,
                                            handledBySelection)) {
                bool result = false;
                for (const auto& [linkedId, linkedValue] : changes) {
                    bool fromLinker = true;
                    std::int32_t channel = -1;
                    if (linkedId == id) {
                        fromLinker = false;
                        // The unit already holds what it reported; only a
                        // value the linker corrected goes back to it.
                        if (mirror || roundTo6(value) == roundTo6(linkedValue)) {
                            (void)_masterEntry.setExternalParam(linkedId, linkedValue, container);
                        } else {
                            // A parameter that belongs to a known channel is addressed by that
                            // channel. Otherwise a multichannel instance uses its virtual channel,
                            // and the rest address the unit as a whole.
                            const std::uint8_t address =
                                container->isKnownChannelParam(id, channel) ? unitAddressOf(channel)
                                : _multichannel                            ? std::uint8_t{_virtualChannel}
                                                                           : UnitAddress;
                            (void)_masterEntry.processExternalParam(linkedId, linkedValue,
                                                                    getMasterForParam(linkedId), address, container);
                        }
                    } else if (container->isKnownChannelParam(linkedId, channel)) {
                        // A linked value is sent out only to channels selected in the linker. For
                        // the others, and in mirror mode, it is just stored.
                        if (!mirror && _paramLinker->isChannelSelected(static_cast<std::uint32_t>(channel)))
                            (void)_masterEntry.processExternalParam(linkedId, linkedValue,
                                                                    getMasterForParam(linkedId),
                                                                    unitAddressOf(channel), container);
                        else
                            (void)_masterEntry.setExternalParam(linkedId, linkedValue, container);
                    }
                    result = notifyExternalChange(linkedId, linkedValue, fromLinker);
                }
                return result;
            }
        }
        (void)_masterEntry.setExternalParam(target, value, container);
        const bool result = notifyExternalChange(target, value, false);
        performParamEdit(target, value);
        // The two handlers do not overlap, because std::out_of_range is a logic_error and not a
        // runtime_error. Exceptions of other kinds pass on to the caller.
        return result;
    } catch (const std::out_of_range& e) {
        JOX_LOG(LogLevel::Error, "Paramter " << id << " not found in configuration!" << e.what());
    } catch (const std::runtime_error& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
    return false;
}

// Only a multichannel unit tells its channels apart by address byte. Without one, or for a channel
// of -1 (unknown), the unit as a whole is addressed.
std::uint8_t DefaultPluginController::unitAddressOf(std::int32_t channel) const
{
    if (!_multichannel || channel < 0)
        return UnitAddress;
    return getChannelAddress(static_cast<std::uint8_t>(channel));
}

// Brings the mapper mode and the linker up to date first and passes the value on last. Exactly one
// of the two ends gets it: the editor for non-host parameters and for values the linker derived,
// the host for the rest. Only the host's way can return false.
bool DefaultPluginController::notifyExternalChange(std::uint32_t id, double value, bool fromLinker)
{
    (void)processGainMode(id, value);
    if (_paramLinker && _paramContainer)
        (void)_paramLinker->applyUnitValue(id, value, *_paramContainer);
    if (!_paramContainer || !_paramContainer->isHostParameter(id) || fromLinker) {
        updateGUIValue(id, value);
        return true;
    }
    const bool applied = applyParamNormalizedHost(id, value);
    if (!applied)
        JOX_LOG(LogLevel::Error,
                "Something wrong during setParamNormalized on HOST side. Tag: " << id << ", value: " << value);
    return applied;
}

// Switches a channel's mapper mode when one of the two gain mode parameters changes. Returns
// false, with nothing changed, for any other id.
bool DefaultPluginController::processGainMode(std::uint32_t id, double value)
{
    const std::uint32_t a = _gainModeParamA;
    const std::uint32_t b = _gainModeParamB;
    // 255 stands for a parameter that is not configured. It has to be excluded by itself for each
    // of the two, or an id of 255 would match the unset one.
    if ((a == 255 && b == 255) || !_paramContainer)
        return false;
    // Only the first two channels are recognized, by the bare id and by the id plus this offset.
    // If the offset were 2000 and A were 10, then 10 would mean A on channel 0 and 2010 A on
    // channel 1.
    const std::uint32_t offset = _paramContainer->channelBaseId(1);
    const bool isA = a != 255 && (id == a || id == a + offset);
    const bool isB = b != 255 && (id == b || id == b + offset);
    if (!isA && !isB)
        return false;
    JOX_LOG(LogLevel::Info, "Processing GainMode ID: " << id << ", value: " << value);
    DefaultParameterConfig description;
    if (!_paramContainer->getParameterConfig(id, description))
        return false;
    const double plain = normalizedToPlain(description, value, true, false);
    const bool secondChannel = id >= offset;
    // The plain value is cut to a whole number and must not be negative, since converting a
    // negative double to an unsigned type is undefined. If A and B share one id, B decides.
    _paramContainer->setMapperMode(secondChannel ? 1 : 0, isB ? 1 : 0, static_cast<std::uint32_t>(plain));
    // The mapper mode changes how the editor draws the curves.
    if (_notifyManager != nullptr)
        _notifyManager->onSetupChanged();
    return true;
}

} // namespace JOX

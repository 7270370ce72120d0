// Changes that start outside the unit: the host, the editor and the queued
// replays of the main-thread updater.

#include <plugin_controller/default_plugin_controller.h>

#include "controller_ids.h"

#include <plugin_controller/iparam_converter.h>
#include <plugin_controller/param_edit_manager.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iparam_linker.h>
#include <plugin_model/param_conversions.h>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace JOX {

using namespace ControllerIds;

namespace {


// Carries a parameter change through conversion and linking into the container and on to one or
// two units. Entry points pack their arguments into a ChangeRoute; routeChange handles
// configuration effects and conversion, routeLinkedChange expands links, and sendParamToUnit
// stores and transmits before returnChange hands the value back. Reset and invert commands bypass
// that route through applyCommandValue. An edit opened by beginParamEdit has to be closed by
// endParamEdit with the same id, because both set state in the edit manager and the linker. The
// container, linker and unit masters are shared by these methods and may be null, so they are
// tested before use.
const ConnectPluginMasterEntry::ConnectionParams FirstChannelParams{};

} // namespace

bool DefaultPluginController::linkerAvailable() const
{
    // The null test has to come first; callers rely on a true result to dereference _paramLinker
    // without testing it again.
    return _paramLinker && _linkingEnabled && _paramLinker->isAvailable();
}

bool DefaultPluginController::setParamNormalizedEntry(std::uint32_t id, double value, bool channelLink,
                                                      bool propagate, bool fromAutomation)
{
    return routeChange(ChangeRoute{id, value, channelLink, propagate, fromAutomation});
}

bool DefaultPluginController::takeHostChange(std::uint32_t id, double value, HostCopy& copy)
{
    // Starts from a fresh copy for this id, so nothing from an earlier host change survives. The
    // route carries its address down to returnChange, so the copy has to outlive this call.
    copy = HostCopy{id};
    return routeChange(ChangeRoute{id, value, true, true, false, &copy});
}

bool DefaultPluginController::routeChange(const ChangeRoute& route)
{
    // Made only while TRACE is on: a scope trace copies its texts as it is
    // made, which every host change would pay for.
    std::optional<ScopeLogger> trace;
    if (auto* logger = LoggerJOX::getInstance(); logger != nullptr && logger->isEnabled(LogLevel::Trace))
        trace.emplace(__FILE__, __LINE__, "JOX::DefaultPluginController::setParamNormalizedEntry", LogLevel::Trace);
    const std::uint32_t id = route.id;
    // An ignored id counts as handled: it returns true before anything is stored or sent.
    if (id == IgnoredParam)
        return true;
    std::vector<std::uint32_t> ids;
    std::map<std::uint32_t, double> linkerChanges;
    bool result = false;
    // processConfigParam decides whether the change itself goes on. The two collections it
    // receives are worked off below even when it returns false.
    if (processConfigParam(id, route.value, ids, linkerChanges)) {
        std::vector<std::pair<std::uint32_t, double>> converted;
        // A successful conversion replaces the original change: only the converted pairs are
        // routed, and the incoming id is sent only if it is among them. Each pair inherits the
        // link, propagate, automation and host copy settings of the route.
        if (_paramConverter != nullptr && _paramContainer &&
            _paramConverter->convert(id, route.value, *_paramContainer, converted)) {
            JOX_LOG(LogLevel::Info, "Param converter updated results...");
            for (const auto& [pairId, pairValue] : converted) {
                JOX_LOG(LogLevel::Info, "Param converter triggered change of: " << pairId << ", value: " << pairValue);
                ChangeRoute pair = route;
                pair.id = pairId;
                pair.value = pairValue;
                // Each pair overwrites the result, so the caller sees the outcome of the last one;
                // earlier failures show up only in the log.
                result = routeLinkedChange(pair);
                if (!result)
                    JOX_LOG(LogLevel::Error, "Something went wrong during parameter update! This status may be overwriten.");
            }
        } else {
            result = routeLinkedChange(route);
        }
    }
    if (!ids.empty())
        setParams(ids, false);
    if (!linkerChanges.empty()) {
        JOX_LOG(LogLevel::Info, "Param converter updated results...");
        for (const auto& [linkedId, linkedValue] : linkerChanges) {
            JOX_LOG(LogLevel::Info,
                    "Param linker triggered configuration change of: " << linkedId << ", value: " << linkedValue);
            // channelLink is false here because these values already come from linking; passing
            // them through processChange again would expand them a second time.
            result = routeLinkedChange(ChangeRoute{linkedId, linkedValue, false, route.propagate, false, route.hostCopy});
            if (!result)
                JOX_LOG(LogLevel::Error, "Something went wrong during parameter update! This status may be overwriten.");
        }
    }
    return result;
}

bool DefaultPluginController::applyParamLink(std::uint32_t id, double value, bool channelLink, bool propagate,
                                             bool fromAutomation)
{
    return routeLinkedChange(ChangeRoute{id, value, channelLink, propagate, fromAutomation});
}

bool DefaultPluginController::routeLinkedChange(const ChangeRoute& route)
{
    const std::uint32_t id = route.id;
    // Undo and redo are not values for the unit, so they stop here with false and leave the
    // container unchanged.
    if (id == UndoParam || id == RedoParam)
        return false;
    bool result = false;
    try {
        if (!_linkingEnabled)
            JOX_LOG(LogLevel::Info, "LINKING DISABLED during controller initialization. Param tag: "
                                        << id << ", param Value: " << route.value
                                        << ", channelLink: " << (route.channelLink ? 1 : 0));
        // Linking needs the route to ask for it as well as an enabled linker. Otherwise the change
        // goes out alone, as it does when processChange returns false.
        if (_paramLinker && _linkingEnabled && route.channelLink && _paramContainer) {
            std::map<std::uint32_t, double> changes;
            bool handledBySelection = false;
            // When the linker takes the change, its map replaces the single value: the original id
            // is sent only if the map holds it, possibly with a different value.
            if (_paramLinker->processChange(ParamChangeRequest{id, route.value, false}, *_paramContainer, changes,
                                            _notifyManager, handledBySelection)) {
                for (const auto& [linkedId, linkedValue] : changes) {
                    JOX_LOG(LogLevel::Debug, "ParamLink - Setting " << linkedId << ", value: " << linkedValue);
                    sendParamToUnit(linkedId, linkedValue, route.propagate);
                    // Parameters moved only by the link are reported as if from automation. If a
                    // change of id 5 yields values for 5 and 9, then 5 keeps the flag of the route
                    // and 9 gets true. The result is that of the highest id, as the map iterates
                    // in ascending order.
                    result = returnChange(linkedId, linkedValue, route.fromAutomation || linkedId != id,
                                          route.hostCopy);
                }
                return result;
            }
        }
        sendParamToUnit(id, route.value, route.propagate);
        result = returnChange(id, route.value, route.fromAutomation, route.hostCopy);
    } catch (const std::out_of_range& e) {
        // An exception ends the remaining linked changes but not the caller. Values already sent
        // stay sent, and the result keeps what the last completed returnChange gave.
        JOX_LOG(LogLevel::Error, "Parameter " << id << " not found in configuration!" << e.what());
    } catch (const std::runtime_error& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
    return result;
}

void DefaultPluginController::sendParamToUnit(std::uint32_t id, double value, bool propagate)
{
    // Only a stereo type without a multichannel unit drives two separate masters; every other
    // accepted combination uses master 0 alone.
    const bool twoUnits = _pluginType == PluginType::Stereo && !_multichannel;
    if (!twoUnits) {
        // The >= comparison depends on the declaration order of PluginType: types placed after
        // QuadChannel are covered too. These early returns come before the store, so a refused
        // change leaves the container value as it was.
        if (_pluginType >= PluginType::QuadChannel && _pluginType != PluginType::Multichannel && !_multichannel)
            return; // quad and wider types only run on a multichannel unit
        if (_pluginType == PluginType::Multichannel && !_multichannel)
            return;
        if (!_pluginMasters[0] || !_paramContainer)
            return;
        const std::uint8_t channel = _paramContainer->getChannel(id);
        // On a multichannel unit the address selects the channel, while a single-channel unit is
        // always reached at UnitAddress.
        const std::uint8_t address = _multichannel ? getChannelAddress(channel) : UnitAddress;
        // The container is updated before the master entry is called, since that call receives the
        // container as well and would otherwise find the old value there.
        _paramContainer->setParameterValue(id, value);
        if (_paramContainer->isChannelParameter(id)) {
            (void)_masterEntry.processParamChange(id, value, _pluginMasters[0].get(), _paramContainer.get(), address,
                                                  static_cast<std::uint8_t>(_masterEntry.getChannelCount()), propagate);
            return;
        }
        _masterEntry.processConnectionIdParam(FirstChannelParams, id, value, _pluginMasters[0].get(),
                                              _paramContainer.get(), this, channel, address);
        return;
    }
    // Both masters are required: with only one present, nothing is stored or sent to either.
    if (!_pluginMasters[0] || !_pluginMasters[1] || !_paramContainer)
        return;
    _paramContainer->setParameterValue(id, value);
    if (_paramContainer->isChannelParameter(id)) {
        (void)_masterEntry.processParamChangeStereo(id, value, _pluginMasters[0].get(), _pluginMasters[1].get(),
                                                    _paramContainer.get(), propagate);
        return;
    }
    // A parameter that belongs to no channel goes to both units. Each has its own master, so the
    // address stays the same and only the connection parameters and the channel index, 0 or 1,
    // differ.
    _masterEntry.processConnectionIdParam(FirstChannelParams, id, value, _pluginMasters[0].get(),
                                          _paramContainer.get(), this, 0, UnitAddress);
    _masterEntry.processConnectionIdParam(ConnectPluginMasterEntry::ConnectionParams::second(), id, value,
                                          _pluginMasters[1].get(), _paramContainer.get(), this, 1, UnitAddress);
}

bool DefaultPluginController::performParamEdit(std::uint32_t id, double value)
{
    if (_paramContainer && _paramContainer->isHostParameter(id))
        return performEditHost(id, value);
    return false;
}

bool DefaultPluginController::beginParamEdit(std::uint32_t id)
{
    // Channel parameters are tested first, so one that is also a host parameter takes this branch
    // and never reaches beginEditHost.
    if (_paramContainer && _paramContainer->isChannelParameter(id)) {
        sendParamEvent(id, false, 0);
        if (_editManager)
            _editManager->on(id, ParamEditDebounce::HOST_OR_EDITOR);
        if (_paramLinker)
            _paramLinker->setLinkerActive(id, 1, *_paramContainer, false);
        // The stereo partner is marked as being edited too, because a linked edit can move it
        // along with this id. endParamEdit has to release the same pair.
        std::uint32_t partner = 0;
        if (_editManager && getStereoPartnerParam(id, partner))
            _editManager->on(partner, ParamEditDebounce::HOST_OR_EDITOR);
        beginEditDefault(id, true);
        return true;
    }
    if (id == ConfigParam || id == 121 || id == 122) {
        beginEditDefault(id, true);
        return true;
    }
    // Both bank step parameters open their edit under ConfigBankId, so endParamEdit has to close
    // it under that id as well.
    if (id == BankPreviousParam || id == BankNextParam) {
        beginEditDefault(ConfigBankId, true);
        return true;
    }
    if (_paramContainer && _paramContainer->isHostParameter(id))
        return beginEditHost(id);
    return false;
}

bool DefaultPluginController::endParamEdit(std::uint32_t id)
{
    if (_paramContainer && _paramContainer->isChannelParameter(id)) {
        sendParamEvent(id, false, 1);
        // The entry is released, not switched off at once: ParamEditDebounce keeps reporting the
        // edit as not off until ReleaseNs has passed, and a new edit in that time turns it on
        // again.
        if (_editManager)
            _editManager->scheduleOff(id);
        if (_paramLinker)
            _paramLinker->setLinkerActive(id, 0, *_paramContainer, false);
        std::uint32_t partner = 0;
        if (_editManager && getStereoPartnerParam(id, partner))
            _editManager->scheduleOff(partner);
        endEditDefault(id, true);
        return true;
    }
    if (id == ConfigParam || id == 121 || id == 122) {
        endEditDefault(id, true);
        return true;
    }
    if (id == BankPreviousParam || id == BankNextParam) {
        endEditDefault(ConfigBankId, true);
        return true;
    }
    return endEditHost(id);
}

bool DefaultPluginController::canEdit(std::uint32_t id, double previous, double value, double& allowed,
                                      bool normalizedValues)
{
    JOX_LOG(LogLevel::Trace, "canEdit tag: " << id << ", valuePrev: " << previous << ", value: " << value);
    // The linker may restrict the value; without it each value is accepted and handed back
    // unchanged. The previous value is only logged.
    if (linkerAvailable() && _paramContainer) {
        if (normalizedValues)
            return _paramLinker->checkParam(id, value, *_paramContainer, allowed);
        DefaultParameterConfig description;
        if (!_paramContainer->getParameterConfig(id, description))
            return true;
        double allowedNormalized = 0.0;
        // The linker works on normalized values, so a plain value is converted for the check and
        // the permitted one is converted back to plain for the caller.
        const bool result =
            _paramLinker->checkParam(id, plainToNormalized(description, value, true), *_paramContainer, allowedNormalized);
        allowed = normalizedToPlain(description, allowedNormalized, true, false);
        return result;
    }
    allowed = value;
    return true;
}

bool DefaultPluginController::getLinkedRange(std::uint32_t id, double& low, double& high, bool flag)
{
    // Without a usable linker the result is false and low and high keep whatever the caller put in
    // them.
    if (linkerAvailable() && _paramContainer)
        return _paramLinker->getRelativeRange(id, *_paramContainer, low, high, flag);
    return false;
}

void DefaultPluginController::applyCommandValue(std::uint32_t id, double value, bool guiOnly)
{
    // Calls sendParamToUnit directly, so no links are expanded here; callers look up linked
    // parameters and apply each one themselves. The edit at the end has an effect only for host
    // parameters.
    sendParamToUnit(id, value, true);
    setParamNormalizedOnHost(id, value, true, guiOnly);
    performParamEdit(id, value);
}

void DefaultPluginController::resetParamToDefault(std::uint32_t id)
{
    DefaultParameterConfig description;
    if (!_paramContainer || !_paramContainer->getParameterConfig(id, description))
        return;
    const double v = plainToNormalized(description, description.getDefault(), true);
    std::vector<std::uint32_t> linked;
    applyCommandValue(id, v, false);
    // Linked parameters receive the normalized default of this id, not their own, and are applied
    // with guiOnly set.
    if (linkerAvailable() && _paramLinker->getLinkedParams(id, linked))
        for (const std::uint32_t other : linked)
            applyCommandValue(other, v, true);
}

void DefaultPluginController::invertParam(std::uint32_t id)
{
    DefaultParameterConfig description;
    if (!_paramContainer || !_paramContainer->getParameterConfig(id, description))
        return;
    const double min = description.getMin();
    const double max = description.getMax();
    // Inversion needs a range symmetric around zero. A range of -12 to 12 passes and turns 3 into
    // -3; 0 to 10 is left alone, since -3 would lie outside it, and so is an empty range.
    if (std::fabs(min) != std::fabs(max) || min == max)
        return;
    const int precision = description.getPrecision();
    auto inverted = [&](std::uint32_t which) {
        const double plain = normalizedToPlain(min, max, precision, _paramContainer->getParameterValue(which));
        return plainToNormalized(min, max, precision, -plain);
    };
    const double v = inverted(id);
    std::int32_t partner = -1;
    // The partner is signed, with -1 standing for none, so it has to be tested before the cast to
    // an unsigned id.
    const bool hasPartner = linkerAvailable() && _paramLinker->getLinkedParam(id, partner) && partner >= 0;
    applyCommandValue(id, v, false);
    if (hasPartner) {
        const auto partnerId = static_cast<std::uint32_t>(partner);
        // The partner is inverted from its own value, which preserves a difference between the
        // two: 3 and 5 become -3 and -5. The range and precision are those of the first id.
        applyCommandValue(partnerId, inverted(partnerId), true);
    }
}

void DefaultPluginController::resetTriggerParams(std::uint8_t channel)
{
    if (!_paramContainer)
        return;
    std::vector<std::uint32_t> reset;
    for (const std::uint32_t id : _paramContainer->getChannelParameterIds(channel)) {
        DefaultParameterConfig description;
        if (_paramContainer->getParameterConfig(id, description) && description.isLocal()) {
            // Only the container is written in this loop; the ids are collected so that setParams
            // runs once for the whole channel, and not at all when none qualify.
            _paramContainer->setParameterValue(id, 0.0);
            reset.push_back(id);
        }
    }
    if (!reset.empty())
        setParams(reset, false);
}

void DefaultPluginController::setSetup(std::uint32_t setup)
{
    ScopeLogger trace(__FILE__, __LINE__, "JOX::DefaultPluginController::setSetup", LogLevel::Trace);
    if (!_paramContainer)
        return;
    // The old setup has to be saved before the change is routed, because sendParamToUnit
    // overwrites the container value.
    _paramContainer->setPreviousValue(ConfigParam, _paramContainer->getParameterValue(ConfigParam));
    DefaultParameterConfig description;
    if (!_paramContainer->getParameterConfig(ConfigParam, description))
        return;
    const double v = plainToNormalized(description, static_cast<double>(setup), true);
    // The setup number is routed as a normalized value with channelLink off, so the linker does
    // not expand it.
    setParamNormalizedEntry(ConfigParam, v, false, true, false);
    performParamEdit(ConfigParam, v);
    _paramContainer->addParameterEvent(ConfigParam, v);
}

} // namespace JOX

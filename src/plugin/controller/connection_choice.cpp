// The editor's choice of a unit: the list of units the instance could drive,
// a choice turned into edits of the hidden connection parameters (which the
// unit link acts on), the end of a pairing; the unit's mode reports, channel
// links and the CEXT client mode.

#include <plugin_controller/default_plugin_controller.h>

#include "controller_ids.h"

#include <core/logger/log.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iparam_linker.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_ids.h>
#include <runtime/iconnection_manager.h>

#include <exception>
#include <string>

namespace JOX {

using namespace ControllerIds;

namespace {

/// The unit's simple mode (its mode value, sent with submode 0).
constexpr std::uint32_t UnitSimpleModeParam = 129;
/// Hardware types whose units always take two slots.
constexpr std::uint16_t TwoSlotTypeA = 5;
constexpr std::uint16_t TwoSlotTypeB = 13;
/// Unit events: the channel is linked / not linked.
constexpr std::uint16_t EventChannelLinked = 6;

/// Where a unit sits: its chassis ("_VORDA:" and the chassis id) or a
/// direct connection.
std::string connectionKey(const ConnectionEntry& unit)
{
    // A parent counts as a chassis when it is set, differs from the unit itself and the unit is
    // not on USB: parent 7 gives "_VORDA:7". An Ethernet unit with such a parent is listed under
    // the chassis too.
    const std::uint32_t parent = unit.getParentId();
    if (parent != noElementId && unit.getSlot() != UnitSlot::Usb && parent != unit.getElementId())
        return "_VORDA:" + std::to_string(parent);
    return "USB/Ethernet";
}

} // namespace

std::map<std::string, std::vector<PluginConnectionInfo>>
DefaultPluginController::getAvailableConnections(std::uint16_t hwType, bool perChannel)
{
    // Declared outside the try block, so an exception is logged and the groups collected up to
    // then are still returned.
    std::map<std::string, std::vector<PluginConnectionInfo>> result;
    if (_connectionManager == nullptr)
        return result;
    try {
        std::shared_ptr<ConnectionEntry[]> units;
        std::uint16_t count = 0;
        _connectionManager->getConnectedUnits(units, 1, hwType, 1, count);
        // The pointer is tested along with the count, so a null array yields an empty result.
        for (std::uint16_t i = 0; units && i < count; ++i) {
            const ConnectionEntry& unit = units[i];
            const std::uint32_t id = unit.getElementId();
            const std::uint8_t slot = unit.getSlot();
            const std::uint8_t channels = unit.getChannelCount();
            const bool slotPlace = slot != UnitSlot::Usb && slot != UnitSlot::Ethernet;
            // With a wildcard type filter the unit's own type decides.
            const bool twoSlotType = hwType == TwoSlotTypeA || hwType == TwoSlotTypeB ||
                                     unit.getHWType() == TwoSlotTypeA || unit.getHWType() == TwoSlotTypeB;
            // At slot 3 a two-slot type is shown as "Slot:3-4", a plain unit as "Slot:3". A
            // two-channel unit whose extra word is 2 also gets the double form when whole units
            // are listed.
            std::string place;
            if (slot == UnitSlot::Usb)
                place = "USB Direct";
            else if (slot == UnitSlot::Ethernet)
                place = "Ethernet";
            else if (twoSlotType || (channels == 2 && !perChannel && unit.getExtraWord() == 2))
                place = "Slot:" + std::to_string(slot) + "-" + std::to_string(slot + 1);
            else
                place = "Slot:" + std::to_string(slot);
            const std::string idText = "ID:" + std::to_string(id);
            const std::string name = place + "/" + idText;

            std::vector<PluginConnectionInfo> entries;
            // The unit is offered as one entry: under the unit address with fewer than two
            // channels, under the by-channel address from two channels up. The last argument tells
            // whether the unit address is still unpaired.
            if (channels == 0 || !perChannel) {
                entries.emplace_back(name, id, channels < 2 ? UnitAddress : AddressByChannel, slot,
                                     !unit.isUnitPaired(UnitAddress));
            } else if (channels == 2) {
                // Each channel is an entry with its own pairing check. In a slot the second
                // channel is named after the next slot: slot 3 and id 42 give "Slot:3/ID:42/Left"
                // and "Slot:4/ID:42/Right". On USB or Ethernet both names share the place and
                // differ only in the side, as in "USB Direct/ID:42/Left".
                for (std::uint8_t j = 0; j < 2; ++j) {
                    std::string channelName =
                        slotPlace ? "Slot:" + std::to_string(slot + j) + "/" + idText : name;
                    channelName += j == 0 ? "/Left" : "/Right";
                    entries.emplace_back(std::move(channelName), id, j, slot, !unit.isUnitPaired(j));
                }
            }
            if (entries.empty())
                continue; // more channels than a channel choice offers
            // The group is looked up only now, because operator[] creates it: a unit without
            // entries leaves no empty group in the result.
            auto& list = result[connectionKey(unit)];
            list.insert(list.end(), entries.begin(), entries.end());
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception e: " << e.what());
    }
    return result;
}

void DefaultPluginController::selectConnection(std::uint32_t elementId, std::uint8_t channel, std::uint8_t slot)
{
    // Only a stereo instance with separate units has a second set of connection parameters, used
    // for channel 1. On a multichannel unit the channel goes into the virtual channel parameter
    // instead.
    const bool secondUnit = _pluginType == PluginType::Stereo && !_multichannel && channel == 1;
    const std::uint32_t idParam = secondUnit ? ParamIds::ConnectionIdStereo : ParamIds::ConnectionId;
    const std::uint32_t slotParam = secondUnit ? ParamIds::ConnectionSlotStereo : ParamIds::ConnectionSlot;
    // Each choice travels like a user edit of the plain value.
    auto choose = [this](std::uint32_t id, double plain) {
        DefaultParameterConfig description;
        // An unknown parameter is skipped before an edit begins, so no gesture is opened that
        // would stay without a value.
        if (!_paramContainer || !_paramContainer->getParameterConfig(id, description))
            return;
        beginParamEdit(id);
        setGUIParamHumanValue(id, plain);
        endParamEdit(id);
    };
    // Id and slot are separate edits, in this order. The channel follows last, and only where one
    // unit carries all channels.
    choose(idParam, elementId);
    choose(slotParam, slot);
    if (_multichannel)
        choose(VirtualChannelParam, channel);
}

void DefaultPluginController::unpair(std::uint32_t channel)
{
    IConnectPluginMaster* master = nullptr;
    // All channels share master 0 on a multichannel unit, so the channel does not matter for the
    // lookup. Otherwise it picks the master, and an index out of range ends the call without a
    // message.
    if (_multichannel)
        master = _pluginMasters[0].get();
    else if (channel < _numberOfMasters && channel < _pluginMasters.size())
        master = _pluginMasters[channel].get();
    if (master == nullptr || _connectionManager == nullptr)
        return;
    std::shared_ptr<ConnectionEntry> entry;
    if (!_connectionManager->getConnectionEntry(entry, master->getConnectionId()) || !entry)
        return;
    // Read before a pair end goes out, while the entry still shows how the unit is paired.
    const bool pairedWhole = entry->isUnitPaired(AddressByChannel);
    if (_pluginType == PluginType::Stereo) {
        if (!_multichannel) {
            // With separate units each master holds its whole unit, so ending the unit address is
            // enough. On a shared unit both channels and the by-channel address are ended, without
            // asking which of them is in use.
            _masterEntry.sendPairEnd(UnitAddress, master);
        } else {
            _masterEntry.sendPairEnd(0, master);
            _masterEntry.sendPairEnd(1, master);
            _masterEntry.sendPairEnd(AddressByChannel, master);
        }
        return;
    }
    if (_pluginType != PluginType::Mono && _pluginType != PluginType::StereoSingle && !_multichannel)
        return; // quad and wider types run on a multichannel unit only
    _masterEntry.sendPairEnd(pairedWhole ? AddressByChannel : getChannelAddress(static_cast<std::uint8_t>(channel)),
                             master);
}

void DefaultPluginController::unitModeChanged(std::uint32_t elementId, std::uint8_t vid, std::uint8_t unitMode,
                                              std::uint8_t subMode)
{
    // Held until the method returns. When it is not open, the report is dropped before the
    // container is touched.
    const LinkCall call(*this);
    if (!call.open())
        return;
    if (!_paramContainer)
        return;
    // Parameter 121 takes the sub mode; a product without it may carry the
    // unit's simple mode (129), which takes the mode.
    DefaultParameterConfig description;
    std::uint32_t id = 0;
    double plain = 0.0;
    int queued = VALUE_LOCAL;
    // The sub mode parameter wins when a product has both. With neither of them the report is
    // ignored.
    if (_paramContainer->getParameterConfig(UnitModeParam, description)) {
        JOX_LOG(LogLevel::Info, "Unit mode changed (unitMode: " << int{unitMode} << "/subMode: " << int{subMode}
                                                                << "), for ID: " << elementId << ", VID: " << int{vid});
        id = UnitModeParam;
        plain = subMode;
    } else if (_paramContainer->getParameterConfig(UnitSimpleModeParam, description)) {
        JOX_LOG(LogLevel::Info, "Unit SIMPLE mode changed (unitMode: " << int{unitMode} << "/subMode: "
                                                                       << int{subMode} << "), for ID: " << elementId
                                                                       << ", VID: " << int{vid});
        id = UnitSimpleModeParam;
        plain = unitMode;
        queued = EXTERNAL_DEFAULT;
    } else {
        return;
    }
    const double value = plainToNormalized(description, plain, false);
    // A mirror writes the container at once and queues only a filtered update for the editor.
    // Otherwise the container stays untouched here and the queued update carries the value.
    if (_mirrorMode) {
        // The container's rule allows writes from any thread but the audio thread.
        _paramContainer->setParameterValue(id, value);
        pushUpdate(ControllerUpdate(GUI_VALUE_FILTERED, id, value));
        return;
    }
    pushUpdate(ControllerUpdate(queued, id, value));
}

void DefaultPluginController::setChannelLink(std::uint32_t channel, int state)
{
    if (_notifyManager == nullptr || !_paramLinker || !_paramContainer)
        return;
    _paramLinker->selectChannel(channel, state, *_paramContainer, _notifyManager);
    // A mirror keeps the selection to itself: the linker has changed, but no link event goes to
    // the unit.
    if (_mirrorMode)
        return;
    // The state of each channel is reported, not only that of the channel passed in, with the
    // channel's base id as the tag.
    for (std::uint32_t i = 0; i < _numberOfChannels; ++i)
        sendParamEvent(_paramContainer->channelBaseId(i), false,
                       _paramLinker->getChannelSelection(i) ? EventChannelLinked : EventChannelUnlinked);
}

void DefaultPluginController::sendUnitEvent(std::uint32_t tag, std::uint16_t event)
{
    sendParamEvent(tag, false, event);
}

std::uint8_t DefaultPluginController::setCEXTClientMode(bool on)
{
    JOX_LOG(LogLevel::Info, "CEXT client mode state changed: " << (on ? 1 : 0));
    if (!_paramLinker)
        JOX_LOG(LogLevel::Warning, "Can't set CEXT client mode state as param linker is NULL!");
    double value = on ? 1.0 : 0.0;
    // Relative linking is the reverse of the client mode: off while the mode is on, on again
    // afterwards.
    if (on && _paramLinker) {
        _paramLinker->setRelativeLinking(false);
        // When the instance addresses the unit by channel, switching the mode on also writes the
        // state of each channel, through that channel's master.
        if (_virtualChannel == AddressByChannel && _paramContainer)
            for (std::uint32_t i = 0; i < _numberOfChannels; ++i)
                _masterEntry.writeUnitState(_paramContainer.get(), getMaster(i), i, static_cast<std::uint8_t>(i),
                                            false);
        value = 1.0;
    } else if (_paramLinker) {
        _paramLinker->setRelativeLinking(true);
    }
    // The parameter is applied even without a linker; the return value tells whether that worked,
    // as 1 or 0.
    return applyParamLink(ParamIds::CExtClientMode, value, false, true, false) ? 1 : 0;
}

} // namespace JOX

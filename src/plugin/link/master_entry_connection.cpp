// The hidden connection parameters on the controller side and what the
// editor is told about each channel's link.
#include <plugin_link/connect_plugin_master_entry.h>

#include "link_values_p.h"

#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/link_notifications.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_ids.h>

#include <core/logger/log.h>

#include <string>

namespace JOX {
namespace {

using namespace ParamIds;

/// Menu items that write configurations to the unit's memory.
constexpr int menuWriteBoth = 2;
// Writes configuration 0 alone.
constexpr int menuWriteFirst = 3;
// Writes configuration 1 alone.
constexpr int menuWriteSecond = 4;

/// The plain value of a parameter's normalized value; nullopt when unknown.
std::optional<double> plainOf(const IParamContainer& container, std::uint32_t id, double value)
{
    DefaultParameterConfig d;
    if (!container.getParameterConfig(id, d))
        return std::nullopt;
    return link::plainOf(d, value);
}

/// Parameter values compared in single precision, as the host keeps them.
bool isZeroFloat(double value) { return static_cast<float>(value) == 0.0f; }

// Folds the link states into the three codes sent to the editor: active (0) becomes 1,
// reconnecting and connecting (1, 2) become 2, and failed, closed, none or an unknown number
// becomes 0.
int stateCode(std::uint8_t status)
{
    switch (status) {
    case 0: return 1;
    case 1:
    case 2: return 2;
    default: return 0;
    }
}

} // namespace

// Routes one hidden parameter change to its handler; the first matching branch wins. `value` is
// the normalized new value, while the link status is read from the container, so for a status
// change `active` reflects what the container holds at that moment, not `value`.
void ConnectPluginMasterEntry::processConnectionIdParam(const ConnectionParams& params, std::uint32_t id,
                                                        double value, IConnectPluginMaster* master,
                                                        IParamContainer* container, INotificationQueue* queue,
                                                        std::uint8_t channel, std::uint8_t vid)
{
    if (container == nullptr || master == nullptr)
        return;
    // Indexing creates the channel's record on first use; the handlers then update it through the
    // reference in `change`.
    ChannelConnection& record = channelConnections_[channel];
    const auto statusPlain = plainOf(*container, params.status, container->getParameterValue(params.status));
    // An unregistered status parameter counts as not active. The plain value is truncated, so
    // anything below 1 counts as state 0.
    const bool active = statusPlain && link::toUnsigned<std::uint16_t>(*statusPlain) == 0;
    if (active)
        record.connectionStatus = 0;
    const HiddenParamChange change{params, id, value, *master, *container, queue, channel, vid, record, active};

    if (id == params.connectionId) {
        onConnectionIdChange(change);
    } else if (id == params.status) {
        onStatusChange(change);
    } else if (id == params.toggle) {
        // Only a normalized value of exactly 1.0 toggles; the return to 0 does nothing.
        if (value == 1.0)
            master->toggleConnection();
    } else if (id == params.slot) {
        // Out-of-range slots saturate: a plain 300 becomes 255, which is `NoSlot` and gives an
        // empty label. An unknown parameter keeps the old slot, and the report is still sent.
        if (const auto plain = plainOf(*container, id, value))
            record.slot = link::toUnsigned<std::uint8_t>(*plain);
        sendChannelConnectionInfo(channel, queue);
    } else if (active && sendActiveSetting(change)) {
        // taken by the active link
    } else if (id == Menu || id == link::SecondMenuParam) {
        // Does not depend on `active`: `sendActiveSetting` declines the menu ids, so they arrive
        // here with or without an active link.
        writeMenuMemory(change);
    } else if (id == params.onStartUp) {
        // Stored under configurations 0, 1 and 2 alike, so the start-up choice does not differ
        // between them.
        for (std::uint8_t c = 0; c < 3; ++c)
            container->setConfigValue(c, id, value);
    } else if (id == params.virtualId) {
        onVirtualIdChange(change);
    }
}

// Disconnects for a "none" id, otherwise starts or prepares a connection, then stores the value in
// the container, notifies the editor and updates the channel's record.
void ConnectPluginMasterEntry::onConnectionIdChange(const HiddenParamChange& change)
{
    const std::uint32_t id = change.id;
    const auto newId = link::toUnsigned<std::uint32_t>(plainOf(change.container, id, change.value).value_or(0));
    JOX_LOG(LogLevel::Info, "Received new connectionID: " << newId);
    int notification = 0;
    if (LinkIds::isNone(newId)) {
        change.master.disconnect();
        change.container.setParameterValue(id, change.value);
        notification = 1;
    } else {
        // A multichannel instance only hands over the id as pending here. Its connection is
        // started by the virtual id change, through `processConnectionMC`.
        if (multichannelPlugin_)
            change.master.setPendingId(newId);
        else
            (void)processConnection(newId, change.params.onStartUp, &change.master, &change.container);
        change.container.setParameterValue(id, change.value);
    }
    // The notification's type tells which id parameter changed (8 for the stereo one, 7
    // otherwise); its number is 1 after a disconnect and 0 otherwise.
    if (change.queue != nullptr)
        change.queue->pushNotification(std::make_shared<NumberNotif>(id == ConnectionIdStereo ? 8 : 7, notification));
    if (newId != 0)
        change.record.connectionId = newId;
    else
        JOX_LOG(LogLevel::Info, "ID: 0 - this shouldn't happen, so ID won't be written into memory!");
    // Sends nothing once the record holds 65530, so after such a disconnect the number
    // notification above is what the editor receives.
    sendChannelConnectionInfo(change.channel, change.queue);
}

// Records and reports the new state, then, with an active link, brings the unit in line with the
// controller by sending the current setup and this channel's current values.
void ConnectPluginMasterEntry::onStatusChange(const HiddenParamChange& change)
{
    if (const auto plain = plainOf(change.container, change.id, change.value)) {
        change.record.connectionStatus = link::toUnsigned<std::uint8_t>(*plain);
        sendChannelConnectionInfo(change.channel, change.queue);
    }
    if (!change.active)
        return;
    // The setup goes out before the values, because the list below is taken from that same current
    // configuration.
    change.master.setActiveSetup(change.container.getCurrentConfig(), change.vid);
    const auto list = change.container.getCurrentChannelParamChangeBeans(change.channel);
    if (!list.empty())
        change.master.paramsChange(list, change.vid, false);
}

// Sends a setting straight to the unit. True means the id was handled and ends the caller's chain;
// false lets the menu, start-up and virtual id branches be tested. An unknown parameter is sent as
// 0.
bool ConnectPluginMasterEntry::sendActiveSetting(const HiddenParamChange& change)
{
    const auto plain = plainOf(change.container, change.id, change.value);
    switch (change.id) {
    case Config:
        change.master.setActiveSetup(link::toUnsigned<std::uint8_t>(plain.value_or(0)), change.vid);
        return true;
    case UnitMode:
        // Here the parameter is the submode of mode 1, while `UnitModeValueParam` below carries
        // the mode itself: a plain 3 sends (1, 3) here and (3, 0) there.
        change.master.unitModeSet(1, link::toUnsigned<std::uint8_t>(plain.value_or(0)));
        return true;
    case link::UnitModeValueParam:
        change.master.unitModeSet(link::toUnsigned<std::uint8_t>(plain.value_or(0)), 0);
        return true;
    case link::FlagBitsParam:
        // Passes the normalized value on, unlike the cases above, which pass the plain one.
        sendFlagBits(&change.container, &change.master, change.value);
        return true;
    default:
        return false;
    }
}

void ConnectPluginMasterEntry::writeMenuMemory(const HiddenParamChange& change)
{
    IParamContainer& container = change.container;
    const auto item =
        static_cast<int>(link::toUnsigned<std::uint16_t>(plainOf(container, change.id, change.value).value_or(0)));
    std::map<std::uint8_t, std::vector<ParamChangeBean>> lists;
    // Leaves out a configuration without records, so `writeParams` gets no empty list.
    const auto add = [&](std::uint8_t configuration) {
        auto records = container.getChannelParamChangeBeans(configuration, change.channel);
        if (!records.empty())
            lists.emplace(configuration, std::move(records));
    };
    // Stays 255 when a single configuration is written; only the item that writes both also names
    // the current configuration as the active setup.
    std::uint8_t setup = LinkIds::NoActiveSetup;
    if (item == menuWriteBoth) {
        add(0), add(1);
        setup = container.getCurrentConfig();
    } else if (item == menuWriteFirst) {
        add(0);
    } else if (item == menuWriteSecond) {
        add(1);
    }
    // Items other than 2, 3 and 4 leave the map empty and write nothing.
    if (!lists.empty())
        change.master.writeParams(setup, lists, change.vid);
}

// Stores and reports the new vid, and first starts the multichannel connection unless the vid is
// 250 or 254, which name no single channel to connect.
void ConnectPluginMasterEntry::onVirtualIdChange(const HiddenParamChange& change)
{
    const auto newVid =
        link::toUnsigned<std::uint8_t>(plainOf(change.container, change.id, change.value).value_or(0));
    JOX_LOG(LogLevel::Info, "Received new virtualID: " << int{newVid});
    if (newVid != LinkIds::WholeUnit && newVid != LinkIds::NoVid) {
        // Must come before `processConnectionMC`, which is not given the vid itself.
        change.master.setPendingVirtualId(newVid);
        (void)processConnectionMC(change.params.onStartUp, &change.master, &change.container);
    }
    JOX_LOG(LogLevel::Info, "Setting virtual ID: " << int{newVid});
    change.container.setParameterValue(change.id, change.value);
    // Set before the report, which builds its label and suffix from the record.
    change.record.virtualId = newVid;
    sendChannelConnectionInfo(change.channel, change.queue);
}

// Connects to the unit, or during start-up with connect-on-start-up off only gives the master the
// id. Both count as success; false means a "none" id or a null argument.
bool ConnectPluginMasterEntry::processConnection(std::uint32_t id, std::uint32_t onStartUpParam,
                                                 IConnectPluginMaster* master, IParamContainer* container)
{
    if (LinkIds::isNone(id) || master == nullptr || container == nullptr)
        return false;
    const bool startUp = !isZeroFloat(container->getParameterValue(StartUpOngoing));
    const double onStartUp = static_cast<float>(container->getParameterValue(onStartUpParam));
    if (startUp) {
        JOX_LOG(LogLevel::Info, "Start up ongoing: New connection ID: " << id << ", connectOnStartUp: " << onStartUp);
        if (isZeroFloat(onStartUp)) {
            master->setConnectionId(id);
            return true;
        }
        JOX_LOG(LogLevel::Info, "Connect On start up with ID: " << id);
    } else {
        JOX_LOG(LogLevel::Info, "Setting new connection ID: " << id);
    }
    // This route always addresses the whole unit (250); single channels go through
    // `processConnectionMC`.
    master->connect(id, LinkIds::WholeUnit);
    return true;
}

// Calls `performMC` in every start-up case and lets the flag decide: false only while start-up is
// ongoing and connect-on-start-up is 0, true otherwise. The result is true even for null
// arguments, so it says nothing about success.
bool ConnectPluginMasterEntry::processConnectionMC(std::uint32_t onStartUpParam, IConnectPluginMaster* master,
                                                   IParamContainer* container)
{
    if (master == nullptr || container == nullptr)
        return true;
    const double startUp = static_cast<float>(container->getParameterValue(StartUpOngoing));
    const double onStartUp = static_cast<float>(container->getParameterValue(onStartUpParam));
    JOX_LOG(LogLevel::Info, "processConnectionMC, startUpOngoing: " << startUp << ", connecitonOnStartUp: "
                                                                    << onStartUp << ", source: " << 0);
    if (!isZeroFloat(startUp)) {
        JOX_LOG(LogLevel::Info, "Start up ongoing MC, connectOnStartUp: " << onStartUp);
        if (isZeroFloat(onStartUp)) {
            JOX_LOG(LogLevel::Info,
                    "processConnectionMC -> ConnectOnStartUp NOT active, connection will NOT be established.");
            master->performMC(false);
        } else {
            JOX_LOG(LogLevel::Info, "processConnectionMC -> ConnectOnStartUp active, connection will be established.");
            master->performMC(true);
        }
    } else {
        JOX_LOG(LogLevel::Info, "Starting new connection for multichannel instance.");
        master->performMC(true);
    }
    return true;
}

// Names where the channel is plugged in. Slot 3 gives "S3/4" for a single-instance stereo type or
// a multichannel stereo one, "S3" for other stereo, and "S#3" for mono or other multichannel types
// with a vid besides 249 and 250; remaining cases give an empty text.
std::string ConnectPluginMasterEntry::channelSourceLabel(std::uint8_t channel)
{
    const ChannelConnection& record = channelConnections_[channel];
    const std::string slot = std::to_string(record.slot);
    const std::string pair = "S" + slot + "/" + std::to_string(record.slot + 1);
    // Reserved slots are sorted out before the plug-in type is looked at, so 255, 254 and 252
    // never appear as slot numbers.
    switch (record.slot) {
    case LinkIds::NoSlot: return {};
    case 254: return "USB";
    case 252: return "ETH";
    default: break;
    }
    if (pluginType_ == PluginTypes::StereoSingle)
        return pair;
    if (pluginType_ == PluginTypes::Stereo)
        return multichannelPlugin_ ? pair : "S" + slot;
    if ((pluginType_ == PluginTypes::Mono || multichannelPlugin_) && record.virtualId != LinkIds::AllChannels &&
        record.virtualId != LinkIds::WholeUnit)
        return "S#" + slot;
    return {};
}

// Builds the editor's text from source, id and vid. A mono plug-in with slot 3, id 1200 and vid 0
// yields "S#3 ID:1200/L"; a plain stereo one with vid 2 yields "S3 ID:1200/C2".
void ConnectPluginMasterEntry::sendChannelConnectionInfo(std::uint8_t channel, INotificationQueue* queue)
{
    const ChannelConnection record = channelConnections_[channel];
    // An id of 65530 means there is no link to describe, so the editor gets no message.
    if (record.connectionId == LinkIds::None)
        return;
    std::string text = "ID:" + std::to_string(record.connectionId);
    if (record.connectionId == 0)
        JOX_LOG(LogLevel::Info, "ID: 0 is forwarded to GUI - this technically shouldn't happen.");
    const std::string source = channelSourceLabel(channel);
    if (!source.empty())
        text = source + " " + text;
    const std::uint8_t vid = record.virtualId;
    // The three marker vids get no suffix. For mono and multichannel plug-ins only 0 and 1 add
    // one; a vid of 5 leaves the text as it is.
    if (vid != LinkIds::AllChannels && vid != LinkIds::WholeUnit && vid != LinkIds::NoVid) {
        if (pluginType_ != PluginTypes::Mono && !multichannelPlugin_)
            text += "/C" + std::to_string(vid);
        else if (vid == 0)
            text += "/L";
        else if (vid == 1)
            text += "/R";
    }
    // Channel 1 reports as type 14, every other channel as 13.
    if (queue != nullptr)
        queue->pushNotification(
            std::make_shared<ConnectionInfoNotif>(channel == 1 ? 14 : 13, text, stateCode(record.connectionStatus)));
}

// Repeats the report for each recorded channel. With a null queue it only logs.
void ConnectPluginMasterEntry::sendGUINotifications(INotificationQueue* queue)
{
    JOX_LOG(LogLevel::Info, "sendGUINotifications: begin channels=" << channelConnections_.size()
                                                                    << " notifyMgmt=" << (queue ? "set" : "null"));
    // Reporting never adds records, so the map can be walked while it reports.
    for (const auto& [channel, record] : channelConnections_) {
        JOX_LOG(LogLevel::Info, "sendGUINotifications: channel=" << int{channel} << " elementId=" << record.connectionId
                                                                 << " connectionState="
                                                                 << int{record.connectionStatus});
        sendChannelConnectionInfo(channel, queue);
        JOX_LOG(LogLevel::Info, "sendGUINotifications: channel=" << int{channel} << " done");
    }
    JOX_LOG(LogLevel::Info, "sendGUINotifications: done");
}

// Sends the names in groups of up to four, keyed by absolute channel number: ten channels go out
// as 0 to 3, 4 to 7 and 8 to 9.
void ConnectPluginMasterEntry::sendChannelNames(IParamContainer* container, IConnectPluginMaster* master)
{
    if (container == nullptr || master == nullptr)
        return;
    std::map<std::uint8_t, std::string> names;
    const std::map<std::uint8_t, std::string> none;
    // The bound of 256 keeps the index within the 8-bit key; a larger one would wrap and overwrite
    // earlier names.
    for (std::uint32_t i = 0; i < channelCount_ && i < 256; ++i) {
        names[static_cast<std::uint8_t>(i)] = container->getChannelName(i);
        if (i % 4 == 3) {
            master->sendChannelInfo(names, none);
            names.clear();
        }
    }
    // Sends the remainder; a channel count divisible by four leaves none.
    if (!names.empty())
        master->sendChannelInfo(names, none);
}

} // namespace JOX

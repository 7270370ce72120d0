/*
 * Carries parameter values between a plugin's parameter container and a connected unit, in both
 * directions. A full sync runs when the status parameter's plain value is zero: the read direction
 * fills the container from the unit's setups, submodes and channel names and returns the ids to
 * refresh, while the write direction also needs memory sync and an active connection before it
 * sends the configurations, then modes and flags. Single changes are either recorded in the
 * container alone or also sent through an executor. Null collaborators and unknown parameter ids
 * end an operation quietly instead of raising an error.
 */
#include <plugin_link/connect_plugin_master_entry.h>

#include "link_settings_p.h"
#include "link_values_p.h"

#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/link_notifications.h>
#include <plugin_link/pair_end_notif_msg.h>
#include <plugin_link/plugin_helper.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/inotify_manager.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_converter.h>
#include <plugin_model/param_ids.h>
#include <runtime/iconnection_manager.h>
#include <runtime/iunit_proxy.h>
#include <runtime/vexo_context.h>

#include <core/connection/connection_entry.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <cmath>
#include <string>

namespace JOX {
namespace {

// The naming crosses over here: the submode is held under ParamIds::UnitMode, while the mode
// itself has its own id from the link values. Swapping them would send each value through the
// wrong call in writeUnitState.
constexpr std::uint32_t unitSubmodeParam = ParamIds::UnitMode;
constexpr std::uint32_t unitModeParam = link::UnitModeValueParam;
constexpr std::uint32_t flagBitsParam = link::FlagBitsParam;
constexpr std::uint32_t configParam = ParamIds::Config;
constexpr std::uint32_t channelNameNotification = 1022;
constexpr int channelNameNotifType = 5;
/// Entries of a reported state are addressed by an 8-bit index.
constexpr std::uint32_t maxStateEntries = 256;

/// The status parameter's plain value, as the 16-bit state number.
bool plainIsZero(const IParamContainer& container, std::uint32_t id, double value)
{
    // An id the container does not know counts as "not zero", so neither sync direction starts for
    // it.
    DefaultParameterConfig description;
    if (!container.getParameterConfig(id, description))
        return false;
    return link::toUnsigned<std::uint16_t>(link::plainOf(description, value)) == 0;
}

/// The normalized value of a unit value reported for a parameter.
double unitToNormalized(const DefaultParameterConfig& d, std::uint16_t unitValue)
{
    // Parameters without a raw value go through the converter to a local plain value first; raw
    // ones are placed by their position in the remote range. With a remote range of 0 to 200, a
    // raw 50 gives 0.25, and 250 is clamped to 200 and gives 1.
    if (!d.isRawValue())
        return plainToNormalized(d, ParamConverter::remoteToLocal(unitValue, d), false);
    const double lo = d.getRemoteMin();
    const double hi = d.getRemoteMax();
    const double clamped = std::trunc(clampToRange(unitValue, lo, hi));
    // For a 0 to 1 range the clamped value already is the normalized one, so the division and
    // rounding are skipped.
    if (lo == 0 && hi == 1)
        return clamped;
    // An empty remote range has no position inside it.
    if (hi == lo)
        return 0;
    // Rounding to ten decimals trims division noise: one third becomes 0.3333333333.
    return roundToDecimals((clamped - lo) / (hi - lo), 10);
}

} // namespace

ConnectPluginMasterEntry::ConnectPluginMasterEntry()
{
    // No manager is stored on this path, so manager() asks the context at each call rather than
    // fixing one at construction.
    memorySync_ = link::memorySyncEnabled();
    multichannelPlugin_ = PluginHelper::isMultichannelPlugin();
}

ConnectPluginMasterEntry::ConnectPluginMasterEntry(IConnectionManager* manager, bool multichannelPlugin,
                                                   bool memorySync)
    : manager_(manager), memorySync_(memorySync), multichannelPlugin_(multichannelPlugin)
{
}

IConnectionManager* ConnectPluginMasterEntry::manager() const
{
    // A manager given at construction takes precedence, even when the pointer held is null. The
    // result can therefore be null, and callers must check it before use.
    return manager_ ? *manager_ : VexoContext::getConnectionManager();
}

// Returns the ids whose values changed in the container, in the order state parameters,
// configuration, submode; an empty list means that nothing was reported. Channel names are not in
// the list, as they are announced through notify instead.
std::vector<std::uint32_t> ConnectPluginMasterEntry::processSyncFrom(std::uint32_t id, double value,
                                                                     IParamContainer* container,
                                                                     IConnectPluginMaster* master,
                                                                     INotifyManager* notify, std::uint32_t channel,
                                                                     std::uint8_t vid, bool keepCurrentConfig,
                                                                     bool unitMode)
{
    JOX_TRACE_SCOPE("JOX::ConnectPluginMasterEntry::processSyncFromVID: " + std::to_string(vid), LogLevel::Info);
    std::vector<std::uint32_t> result;
    if (master == nullptr || container == nullptr || !plainIsZero(*container, id, value))
        return result;

    std::shared_ptr<IParametersState> state;
    master->getParametersState(state, vid);
    // A missing state is logged but does not stop the sync: submodes and channel names come from
    // other sources and are still read.
    if (!state)
        JOX_LOG(LogLevel::Info, "processSyncFrom: no state for vid=" << int{vid});
    else
        readUnitState(*state, *container, channel, keepCurrentConfig, result);
    if (multichannelPlugin_)
        readUnitSubmodes(*master, *container, unitMode, result);
    readChannelNames(*master, *container, notify);
    return result;
}

// Copies each setup reported by the unit into the configuration with the same index, but reports
// just the parameters of the active setup, since these are the values currently in effect.
// keepCurrentConfig keeps the container's own selection instead of following the unit's.
void ConnectPluginMasterEntry::readUnitState(IParametersState& state, IParamContainer& container,
                                             std::uint32_t channel, bool keepCurrentConfig,
                                             std::vector<std::uint32_t>& result)
{
    const std::uint32_t setups = state.getSetupCount();
    std::uint32_t active = keepCurrentConfig ? container.getCurrentConfig() : state.getActiveSetup();
    // Keeps the index inside the reported setups: active 5 with 3 setups becomes 2. With zero
    // setups there is nothing to clamp to, and the code below then neither loops nor selects.
    if (active >= setups && setups != 0) {
        JOX_LOG(LogLevel::Warning, "activeSetup=" << active << " out of range, clamping to " << setups - 1);
        active = setups - 1;
    }
    // Without this cap the 8-bit cast of the index would wrap, so entry 256 would read entry 0
    // again.
    const std::uint32_t count = std::min<std::uint32_t>(state.getParamCount(), maxStateEntries);
    const std::uint32_t base = container.channelBaseId(channel);
    for (std::uint32_t s = 0; s < setups; ++s) {
        for (std::uint32_t i = 0; i < count; ++i) {
            ParamStateEntry entry;
            entry.paramId = 255;
            entry.value = 0xFFFF;
            if (!state.getParam(static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(i), entry))
                continue;
            DefaultParameterConfig d;
            // The description is looked up by the bare parameter id, while values are stored
            // further down under the id shifted by the channel's base.
            if (!container.getParameterConfig(entry.paramId, d))
                continue;
            // Converted before the filters below, so the debug log also shows entries that are
            // then skipped.
            const double normalized = unitToNormalized(d, entry.value);
            JOX_LOG(LogLevel::Debug, "S:" << s << " P: " << int{entry.paramId} << " V: " << entry.value
                                          << ", norm: " << normalized);
            if (d.isLocal() || d.isUnitReadExcluded())
                continue;
            // A solitary parameter keeps its present value in every configuration while the
            // current configuration is being kept.
            if (d.isSolitary() && keepCurrentConfig) {
                JOX_LOG(LogLevel::Info,
                        "Parameter: " << d.getId() << ", won't be updated, because it is Solitary Parameter");
                continue;
            }
            // With a channel base of 1000, for example, the unit's parameter 7 is stored as 1007.
            const std::uint32_t pluginId = base + entry.paramId;
            container.setConfigValue(static_cast<std::uint8_t>(s), pluginId, normalized);
            container.setUnitValue(pluginId, entry.value);
            if (setups == 1 || s == active)
                result.push_back(pluginId);
        }
    }
    // Selection comes after the loops so that the configuration switched to already holds the
    // unit's values. The configuration id is reported only when the selection really moves.
    if (setups > 1 && container.getCurrentConfig() != active) {
        (void)container.selectConfiguration(static_cast<std::uint8_t>(active), false);
        result.push_back(configParam);
    }
}

void ConnectPluginMasterEntry::readUnitSubmodes(IConnectPluginMaster& master, IParamContainer& container,
                                                bool unitMode, std::vector<std::uint32_t>& result)
{
    JOX_LOG(LogLevel::Info, "Multichannel processing, let's get current mode setups.");
    std::shared_ptr<IUnitModeSetup> modes;
    master.getCurrentUnitModeSetup(modes);
    DefaultParameterConfig d;
    if (!modes || !container.getParameterConfig(unitSubmodeParam, d))
        return;
    // Stops at the smaller of the two counts, so 3 reported modes and 2 configurations fill just
    // the first two. Outside unit mode, each of them is set to plain 0 whatever the unit reported.
    for (std::uint8_t i = 0; i < modes->getModeCount() && i < container.getConfigCount(); ++i) {
        const double plain = unitMode ? modes->getSubmode(i) : 0;
        container.setConfigValue(i, unitSubmodeParam, plainToNormalized(d, plain, false));
    }
    result.push_back(unitSubmodeParam);
}

void ConnectPluginMasterEntry::readChannelNames(IConnectPluginMaster& master, IParamContainer& container,
                                                INotifyManager* notify)
{
    IConnectionManager* mgr = manager();
    std::shared_ptr<ConnectionEntry> entry;
    if (mgr == nullptr || !mgr->getConnectionEntry(entry, master.getConnectionId()) || !entry)
        return;
    // The channel key is 8 bits wide, so 256 is the most channels that can be told apart.
    for (std::uint32_t i = 0; i < channelCount_ && i < 256; ++i) {
        const auto key = static_cast<std::uint8_t>(i);
        const std::uint8_t size = entry->getChannelNameLength(key);
        // A zero length or a failed read leaves the name already in the container untouched, and
        // no notification goes out.
        if (size == 0)
            continue;
        std::string buffer(size, '\0');
        if (!entry->getChannelName(key, buffer.data(), size))
            continue;
        // Going through c_str() cuts the name at its first zero byte: a 5-byte buffer holding
        // "ABC" and two zeros becomes a 3-character name.
        std::string name(buffer.c_str());
        container.setChannelName(i, name);
        if (notify != nullptr) {
            // The notification lives on the stack, so its address is valid only until notify
            // returns; a receiver must copy what it wants to keep.
            ChannelNameNotif notif(channelNameNotifType, name, static_cast<int>(i));
            notify->notify(channelNameNotification, &notif);
        }
    }
}

void ConnectPluginMasterEntry::processSyncTo(std::uint32_t id, double value, IParamContainer* container,
                                             IConnectPluginMaster* master, std::uint32_t channel, std::uint8_t vid,
                                             bool status)
{
    JOX_TRACE_SCOPE("JOX::ConnectPluginMasterEntry::processSyncTo", LogLevel::Info);
    // The status test mirrors the one in processSyncFrom, but writing also depends on memorySync_.
    // A null master is caught later, in writeUnitState.
    if (container != nullptr && memorySync_ && plainIsZero(*container, id, value))
        writeUnitState(container, master, channel, vid, status);
}

// Records a value in the container without sending anything. Returns false, with the container
// unchanged, when the id is unknown.
bool ConnectPluginMasterEntry::setExternalParam(std::uint32_t id, double value, IParamContainer* container)
{
    DefaultParameterConfig d;
    if (container == nullptr || !container->getParameterConfig(id, d))
        return false;
    // The bean serves only as a converter from the normalized value to the unit's value, so its
    // index of 0 has no effect.
    const ParamChangeBean record(0, value, d);
    JOX_LOG(LogLevel::Trace, "External PARAM: " << id << " value_in: " << value << ", value converted: "
                                                << record.getValue()
                                                << " value_in_container: " << container->getUnitValue(id));
    container->setUnitValue(id, record.getValue());
    container->setParameterValue(id, value);
    return true;
}

// Stores a value and sends it to the unit. True means that it was sent and accepted; false covers
// bad arguments, local or unresolvable parameters, a link that is not ready and a refused send.
bool ConnectPluginMasterEntry::processExternalParam(std::uint32_t id, double value, IConnectPluginExecutor* executor,
                                                    std::uint8_t vid, IParamContainer* container)
{
    if (executor == nullptr || container == nullptr)
        return false;
    // Set before any of the checks below, so the container keeps the new value even when the call
    // returns false.
    container->setParameterValue(id, value);
    DefaultParameterConfig d;
    std::uint32_t tag = 0;
    std::int32_t channel = 0;
    if (!container->getParameterConfig(id, d) || d.isLocal() || !container->resolveId(id, tag, channel))
        return false;
    const ParamChangeBean record(static_cast<std::uint8_t>(tag & 0xFF), value, d);
    JOX_LOG(LogLevel::Trace, "Send External PARAM: " << id << " " << value << "/" << record.getValue() << "/"
                                                     << container->getUnitValue(id));
    // With the link not ready, the unit value is still stored, which keeps both container values
    // in step although nothing is sent.
    if (!isReady()) {
        container->setUnitValue(id, record.getValue());
        JOX_LOG(LogLevel::Debug, "Unit link not ready, External PARAM: " << id << " stored, not sent to the unit");
        return false;
    }
    JOX_LOG(LogLevel::Info, "MIRROR_TRACE processExternalParam SEND -> paramId: "
                                << id << ", remoteTag: " << tag << ", value: " << record.getValue()
                                << ", vid: " << int{vid});
    // After a refusal the unit value is not updated, so it still shows the earlier one while the
    // parameter value is already new.
    if (!noteSendResult(executor->paramChange(record, vid, false), record, vid)) {
        noteRefused(executor, id);
        return false;
    }
    container->setUnitValue(id, record.getValue());
    return true;
}

// Sends the channel's stored configurations in one or more writes, then the modes and, for channel
// 0, the flag bits. Does nothing unless the connection is active.
void ConnectPluginMasterEntry::writeUnitState(IParamContainer* container, IConnectPluginMaster* master,
                                              std::uint32_t channel, std::uint8_t vid, bool status)
{
    if (master == nullptr || container == nullptr || master->getConnectionState() != ConnectionState::CONNECTION_ACTIVE)
        return;
    using Lists = std::map<std::uint8_t, std::vector<ParamChangeBean>>;
    const std::uint32_t inUse = container->getConfigCountSetting();
    const std::uint8_t active = container->getCurrentConfig();
    const auto list = [&](std::uint8_t configuration) {
        return container->getChannelParamChangeBeans(configuration, channel);
    };
    // A configuration takes part when it is in use and has records.
    const auto add = [&](Lists& map, std::uint8_t configuration) {
        // Configuration 0 passes whatever the setting says. With 2 in use, 0 and 1 take part and 2
        // is dropped.
        if (configuration >= inUse && configuration != 0)
            return;
        auto records = list(configuration);
        if (!records.empty())
            map.emplace(configuration, std::move(records));
    };
    const auto write = [&](Lists map) {
        if (!map.empty())
            master->writeParams(active, map, vid);
    };

    // The size of configuration 0 decides how the writes are grouped. With equally long lists, 18
    // records give one write of 54; 24 give a write of 24 for configuration 2, then one of 48 for
    // 0 and 1; 31 give three separate writes. In the split cases configuration 0 is in the final
    // write.
    const std::size_t n = list(0).size();
    if (n <= 18) {
        Lists all;
        add(all, 0), add(all, 1), add(all, 2);
        write(std::move(all));
    } else if (n <= 30) {
        Lists last, first;
        add(last, 2);
        write(std::move(last));
        add(first, 0), add(first, 1);
        write(std::move(first));
    } else {
        for (const std::uint8_t c : {std::uint8_t{2}, std::uint8_t{1}, std::uint8_t{0}}) {
            Lists one;
            add(one, c);
            write(std::move(one));
        }
    }

    DefaultParameterConfig d;
    if (container->getParameterConfig(unitSubmodeParam, d)) {
        std::uint8_t flags[3];
        std::uint8_t modes[3];
        // Submodes are read for all three configurations, whether or not they are in use, and each
        // flag carries the same status.
        for (std::uint8_t i = 0; i < 3; ++i) {
            modes[i] = static_cast<std::uint8_t>(
                link::toUnsigned<std::uint32_t>(link::plainOf(d, container->getConfigValue(i, unitSubmodeParam))));
            flags[i] = status ? 1 : 0;
        }
        master->unitModeStatus(flags, modes, 3);
        master->unitModeSet(status ? 1 : 0, link::toUnsigned<std::uint8_t>(
                                                 link::plainOf(d, container->getParameterValue(unitSubmodeParam))));
    }
    // The mode and the flag bits are sent only along with channel 0, so syncing further channels
    // does not repeat them.
    if (channel == 0 && container->getParameterConfig(unitModeParam, d))
        master->unitModeSet(
            link::toUnsigned<std::uint8_t>(link::plainOf(d, container->getParameterValue(unitModeParam))), 0);
    if (channel == 0 && container->getParameterConfig(flagBitsParam, d))
        sendFlagBits(container, master, container->getParameterValue(flagBitsParam));
}

void ConnectPluginMasterEntry::sendFlagBits(IParamContainer* container, IConnectPluginMaster* master, double value)
{
    DefaultParameterConfig d;
    if (master == nullptr || container == nullptr || !container->getParameterConfig(flagBitsParam, d))
        return;
    const auto bits = link::toUnsigned<std::uint16_t>(link::plainOf(d, value));
    std::vector<ParamChangeBean> records;
    records.reserve(10);
    // Turns the value into ten records, one per bit, lowest first: 5 gives 1 for records 0 and 2
    // and 0 for the rest. Cleared bits are sent as well, so the unit can switch flags off; bits
    // above the tenth are dropped.
    for (std::uint8_t i = 0; i < 10; ++i)
        records.emplace_back(i, static_cast<std::uint16_t>((bits >> i) & 1U), false);
    // Addressed to the whole unit rather than to one vid, which is why this method takes no vid.
    master->paramsChange(records, LinkIds::WholeUnit, true);
}

void ConnectPluginMasterEntry::sendPairEnd(std::uint8_t vid, IConnectPluginMaster* master)
{
    IConnectionManager* mgr = manager();
    if (mgr == nullptr || master == nullptr)
        return;
    const std::uint32_t id = master->getConnectionId();
    std::shared_ptr<IUnitProxy> proxy;
    // The message goes straight to the proxy for this connection id; without one it is silently
    // dropped, and the result of the send is ignored too.
    if (!mgr->getProxy(proxy, id) || !proxy)
        return;
    PairEndNotifMsg message(id, vid);
    (void)proxy->send(message);
}

} // namespace JOX

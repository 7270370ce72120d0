#pragma once
// The controller-side entry of a plug-in instance's link to its unit.
//
// Other names callers know (one name each here):
// - `writeUnitState`  also: configureParamLinker
// - container calls go through the parameter model's names:
//   getParamNormalized = getParameterValue, setParamNormalized =
//   setParameterValue, getConfigParamNormalized = getConfigValue,
//   setConfigParamNormalized = setConfigValue, getChannelIdBase =
//   channelBaseId, splitParameterId = resolveId, getUnitStateList =
//   getChannelParamChangeBeans, getCurrentUnitStateList =
//   getCurrentChannelParamChangeBeans, getConfigsInUse =
//   getConfigCountSetting, applyConfiguration = selectConfiguration.

#include <plugin_link/connect_plugin_entry.h>
#include <plugin_link/link_constants.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace JOX {

class IConnectionManager;
class IConnectPluginExecutor;
class IConnectPluginMaster;
class INotificationQueue;
class INotifyManager;
class IParametersState;
class IParamContainer;

/// What the editor is told about one channel's link.
struct ChannelConnection {
    std::uint32_t connectionId = LinkIds::None;
    std::uint8_t slot = LinkIds::NoSlot;
    std::uint8_t virtualId = LinkIds::NoVid;
    std::uint8_t connectionStatus = 5;
    friend bool operator==(const ChannelConnection&, const ChannelConnection&) = default;
};

/// The controller's entry to its unit masters: reads the unit's state into
/// the container when a link becomes active, writes the plug-in's state to
/// the unit, turns the hidden connection parameters into master actions and
/// tells the editor about each channel's link.
///
/// Parameter changes reach the unit only once the entry is ready: the format
/// adapter marks it when its controller has come up; until then they are
/// stored in the container and not sent.
///
/// Threads: the controller's UI thread only (no lock of its own), except the
/// ready flag, which any thread may read or set. Container, masters,
/// executors, queues and notify managers are borrowed for one call. No
/// operation holds the container's state lock across a call to a master.
class ConnectPluginMasterEntry : public ConnectPluginEntry {
public:
    /// Reads "core/memory-sync" (a failed read leaves it off) and whether the
    /// product is multichannel; the connection manager is the runtime's.
    ConnectPluginMasterEntry();
    /// The same with a given connection manager (may be null: none), for
    /// hosts of the entry that are not plug-ins (tests, fuzzing).
    explicit ConnectPluginMasterEntry(IConnectionManager* manager, bool multichannelPlugin, bool memorySync);

    void setChannelCount(std::uint32_t count) { channelCount_ = count; }
    std::uint32_t getChannelCount() const { return channelCount_; }
    void setPluginType(std::uint32_t type) { pluginType_ = type; }
    std::uint32_t getPluginType() const { return pluginType_; }
    bool isMultichannelPlugin() const { return multichannelPlugin_; }
    bool isMemorySync() const { return memorySync_; }
    /// The channel's record, created with its defaults when missing.
    ChannelConnection& channelConnection(std::uint8_t channel) { return channelConnections_[channel]; }
    const std::map<std::uint8_t, ChannelConnection>& channelConnections() const { return channelConnections_; }
    /// The host's window handle as the format adapter gave it to the
    /// controller; kept, never used here (opaque, not owned).
    void setHostWindow(void* window) { hostWindow_ = window; }
    void* getHostWindow() const { return hostWindow_; }
    /// Whether parameter changes are forwarded to the unit; false when made.
    void setReady(bool ready) { ready_.store(ready); }
    bool isReady() const { return ready_.load(); }

    // Sync from and to the unit ------------------------------------------------

    /// For a status parameter whose plain value is 0 (link active): reads the
    /// unit's reported state of `vid` into every setup of the container,
    /// the unit mode setups (multichannel products) and the channel names.
    /// Returns the ids changed in the current configuration (132 when the
    /// active setup was made current, 121 for unit modes).
    std::vector<std::uint32_t> processSyncFrom(std::uint32_t id, double value, IParamContainer* container,
                                               IConnectPluginMaster* master, INotifyManager* notify,
                                               std::uint32_t channel, std::uint8_t vid, bool keepCurrentConfig,
                                               bool unitMode);
    /// For a status parameter whose plain value is 0 and memory sync on:
    /// writes the plug-in's state to the unit (`writeUnitState`).
    void processSyncTo(std::uint32_t id, double value, IParamContainer* container, IConnectPluginMaster* master,
                       std::uint32_t channel, std::uint8_t vid, bool status);
    /// Stores a linked parameter's value and unit value without sending.
    bool setExternalParam(std::uint32_t id, double value, IParamContainer* container);
    /// Stores a linked parameter's value and unit value and, once the entry
    /// is ready, always sends it to `executor`. True when it was sent.
    bool processExternalParam(std::uint32_t id, double value, IConnectPluginExecutor* executor, std::uint8_t vid,
                              IParamContainer* container);

    // Unit state write -----------------------------------------------------------

    /// Writes the channel's configurations (split by list length), submodes,
    /// mode 129 and the bits of 130 while the master's link is active.
    void writeUnitState(IParamContainer* container, IConnectPluginMaster* master, std::uint32_t channel,
                        std::uint8_t vid, bool status);
    /// Ten records (address i, bit i of 130's plain value) in one write.
    void sendFlagBits(IParamContainer* container, IConnectPluginMaster* master, double value);

    // Hidden connection parameters ---------------------------------------------

    /// The ids of one channel's hidden connection parameters.
    struct ConnectionParams {
        std::uint32_t connectionId = 101;
        std::uint32_t status = 103;
        std::uint32_t toggle = 105;
        std::uint32_t onStartUp = 114;
        std::uint32_t virtualId = 119;
        std::uint32_t slot = 102;
        /// The second channel of a stereo instance.
        static ConnectionParams second() { return {108, 110, 112, 115, 119, 109}; }
    };
    /// Turns a change of a hidden parameter (or 121, 129, 130, 132, the
    /// menu's memory writes) into actions of the channel's master and keeps
    /// the channel's record for the editor.
    void processConnectionIdParam(const ConnectionParams& params, std::uint32_t id, double value,
                                  IConnectPluginMaster* master, IParamContainer* container, INotificationQueue* queue,
                                  std::uint8_t channel, std::uint8_t vid);
    /// Connects (or, during start-up without connect-on-start-up, only
    /// remembers) a new connection id; false for the "none" ids.
    bool processConnection(std::uint32_t id, std::uint32_t onStartUpParam, IConnectPluginMaster* master,
                           IParamContainer* container);
    /// Multichannel products: lets the master connect to its pending id.
    bool processConnectionMC(std::uint32_t onStartUpParam, IConnectPluginMaster* master, IParamContainer* container);

    // Channel connection info and names -----------------------------------------

    void sendChannelConnectionInfo(std::uint8_t channel, INotificationQueue* queue);
    std::string channelSourceLabel(std::uint8_t channel);
    /// Every channel's link, for an editor that attaches.
    void sendGUINotifications(INotificationQueue* queue);
    /// The channel names, four to a message.
    void sendChannelNames(IParamContainer* container, IConnectPluginMaster* master);

    // Pair end -----------------------------------------------------------------

    /// Tells the master's unit that the pairing of `vid` ends (nothing when
    /// the unit has no proxy).
    void sendPairEnd(std::uint8_t vid, IConnectPluginMaster* master);

protected:
    bool forwardsParamChanges() const override { return isReady(); }

private:
    IConnectionManager* manager() const;

    /// One change of a hidden parameter, as `processConnectionIdParam` hands
    /// it to its steps.
    struct HiddenParamChange {
        const ConnectionParams& params;
        std::uint32_t id;
        double value;
        IConnectPluginMaster& master;
        IParamContainer& container;
        INotificationQueue* queue;
        std::uint8_t channel;
        std::uint8_t vid;
        ChannelConnection& record;
        /// The channel's link is active (its status parameter reads 0).
        bool active;
    };
    void onConnectionIdChange(const HiddenParamChange& change);
    /// Keeps the status; an active link gets the current setup and values.
    void onStatusChange(const HiddenParamChange& change);
    /// Configuration, unit modes and flag bits while the link is active;
    /// false when `change` is none of them.
    bool sendActiveSetting(const HiddenParamChange& change);
    /// The menu's writes of configurations to the unit's memory.
    void writeMenuMemory(const HiddenParamChange& change);
    void onVirtualIdChange(const HiddenParamChange& change);

    // The steps of `processSyncFrom`.
    /// Every setup's values of the unit's state into the container; the ids
    /// of the active setup (and 132 when it was made current) into `result`.
    void readUnitState(IParametersState& state, IParamContainer& container, std::uint32_t channel,
                       bool keepCurrentConfig, std::vector<std::uint32_t>& result);
    void readUnitSubmodes(IConnectPluginMaster& master, IParamContainer& container, bool unitMode,
                          std::vector<std::uint32_t>& result);
    void readChannelNames(IConnectPluginMaster& master, IParamContainer& container, INotifyManager* notify);

    std::optional<IConnectionManager*> manager_;
    bool memorySync_ = false;
    std::uint32_t channelCount_ = 1;
    bool multichannelPlugin_ = false;
    std::uint32_t pluginType_ = PluginTypes::Mono;
    std::map<std::uint8_t, ChannelConnection> channelConnections_;
    void* hostWindow_ = nullptr;
    std::atomic<bool> ready_{false};
};

} // namespace JOX

#pragma once
// The controller-side link of one plug-in channel to one unit.
//
// Other names callers know (one name each here):
// - `setPairPriority`     also: setOption, setMirrorPairInfo
// - `getPrimaryPairState` also: getDawAwareness
// - `setSecondChannel`    also: markSecondMaster
// - `getConnectionState`  also: getConnectionStatus, getState
// - `getConnectionId`     also: getElementId
// - `setConfigDelegate`   also: setParameterConfigDelegate
// - `paramEvent`          also: sendParamEvent

#include <plugin_link/connect_master_scheduler.h>
#include <plugin_link/connect_plugin_executor.h>
#include <plugin_link/iparameter_listeners.h>
#include <plugin_model/ifactory.h>
#include <plugin_model/iparameters_state.h>
#include <plugin_model/iunit_mode_setup.h>
#include <runtime/iparameter_change_listener.h>
#include <runtime/iupdate_listener.h>
#include <unit/ireply_listener.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace JOX {

class ConnectionEntry;

class IConnectPluginMaster : public ConnectPluginExecutor {
public:
    virtual void initialize(IConnectionManager* manager, std::uint32_t elementId) = 0;
    virtual void setConnectionId(std::uint32_t id) = 0;
    virtual std::uint32_t getConnectionId() const = 0;
    virtual std::uint8_t getVirtualId() const = 0;
    virtual void connect(std::uint32_t id, std::uint8_t vid) = 0;
    virtual void disconnect() = 0;
    virtual void markAsFailed() = 0;
    virtual void setSecondChannel() = 0;
    virtual void toggleConnection() = 0;
    virtual void setPairPriority(std::uint32_t priority, std::uint8_t mode) = 0;
    virtual void getParametersState(std::shared_ptr<IParametersState>& state, std::uint8_t vid) = 0;
    virtual void getUnitModeSetup(std::shared_ptr<IUnitModeSetup>& setup, std::uint8_t vid) = 0;
    virtual void getCurrentUnitModeSetup(std::shared_ptr<IUnitModeSetup>& setup) = 0;
    virtual void unitModeSet(std::uint8_t mode, std::uint8_t submode) = 0;
    virtual void unitModeStatus(const std::uint8_t* flags, const std::uint8_t* modes, std::uint8_t count) = 0;
    virtual bool setExternalChangeListener(IParameterExternalChangeListener* listener) = 0;
    virtual std::int32_t getConnectionState() const = 0;
    virtual bool setLocalChangeListener(IParameterLocalChangeListener* listener) = 0;
    virtual void setConfigDelegate(IParameterConfigDelegate* delegate) = 0;
    virtual void setPendingId(std::uint32_t id) = 0;
    virtual void setPendingVirtualId(std::uint8_t vid) = 0;
    virtual void performMC(bool connect) = 0;
    virtual void setChannelCount(std::uint8_t count) = 0;
    virtual void sendChannelName(std::uint8_t channel, const std::string& name, const std::string& shortName) = 0;
    virtual void sendChannelInfo(const std::map<std::uint8_t, std::string>& names,
                                 const std::map<std::uint8_t, std::string>& second) = 0;
    virtual bool getPrimaryPairState(std::uint8_t vid, bool& state) = 0;
};

/// Pairs with the unit, follows the link's states and reports them to the
/// controller through hidden parameters; forwards what the unit reports.
///
/// Threads: the controller creates, wires and destroys it; its scheduler's
/// worker runs every state change and the pair scenario; the runtime calls
/// its listeners from its own thread. The maps of parameter states, unit
/// modes and primary pairing each have a lock of their own.
class ConnectPluginMaster : public IConnectPluginMaster,
                            public IUpdateListener,
                            public IReplyListener,
                            public IParameterChangeListener,
                            public IConnectPluginMasterDelegate {
public:
    /// Pair priority 1: an instance that takes no snapshot.
    static constexpr std::uint32_t PriorityNoSnapshot = 1;
    static constexpr std::uint8_t MirrorMode = 2;

    /// `clock` times the pair loop's waits and the toggle debounce;
    /// `multiChannelUnit` is the product's setting (read at pairing when not
    /// given); `storeUnitModes` is false in builds that keep no unit modes.
    explicit ConnectPluginMaster(std::uint8_t expectedHwType, vexo::os::IClock& clock = vexo::os::systemClock());
    ~ConnectPluginMaster() override;

    // IConnectPluginMaster
    void initialize(IConnectionManager* manager, std::uint32_t elementId) override;
    void setConnectionId(std::uint32_t id) override;
    std::uint32_t getConnectionId() const override { return connectionId_.load(); }
    std::uint8_t getVirtualId() const override { return vid_.load(); }
    void connect(std::uint32_t id, std::uint8_t vid) override;
    void disconnect() override;
    void markAsFailed() override;
    void setSecondChannel() override;
    void toggleConnection() override;
    void setPairPriority(std::uint32_t priority, std::uint8_t mode) override;
    void getParametersState(std::shared_ptr<IParametersState>& state, std::uint8_t vid) override;
    void getUnitModeSetup(std::shared_ptr<IUnitModeSetup>& setup, std::uint8_t vid) override;
    void getCurrentUnitModeSetup(std::shared_ptr<IUnitModeSetup>& setup) override;
    void unitModeSet(std::uint8_t mode, std::uint8_t submode) override;
    void unitModeStatus(const std::uint8_t* flags, const std::uint8_t* modes, std::uint8_t count) override;
    bool setExternalChangeListener(IParameterExternalChangeListener* listener) override;
    std::int32_t getConnectionState() const override { return state_.load(); }
    bool setLocalChangeListener(IParameterLocalChangeListener* listener) override;
    void setConfigDelegate(IParameterConfigDelegate* delegate) override;
    void setPendingId(std::uint32_t id) override;
    void setPendingVirtualId(std::uint8_t vid) override;
    void performMC(bool connect) override;
    void setChannelCount(std::uint8_t count) override;
    void sendChannelName(std::uint8_t channel, const std::string& name, const std::string& shortName) override;
    void sendChannelInfo(const std::map<std::uint8_t, std::string>& names,
                         const std::map<std::uint8_t, std::string>& second) override;
    bool getPrimaryPairState(std::uint8_t vid, bool& state) override;

    // IUpdateListener
    void update() override;
    // IReplyListener
    void onReply(std::shared_ptr<IReplyMessage> reply) override;
    // IParameterChangeListener
    void paramChangeFromUnit(std::uint8_t parameter, std::uint16_t value, std::uint8_t vid, std::int32_t kind) override;
    void paramListFromUnit(const UnitParamValue* entries, std::uint8_t count, std::uint8_t vid,
                           std::int32_t kind) override;
    void editEventFromUnit(std::uint8_t parameter, std::uint16_t event, std::uint8_t vid) override;
    void configSelectFromUnit(std::uint8_t setup) override;
    void unitModeSetFromUnit(std::uint8_t mode, std::uint8_t unit) override;
    void pairStateUpdate(std::uint32_t client, std::uint8_t status, std::uint16_t cause) override;
    void copyChannelsFromUnit(std::uint8_t from, std::uint8_t to) override;
    void parametersStateFromUnit(std::shared_ptr<const UnitStateReport> state, std::uint8_t vid) override;
    void primaryPairStateFromUnit(const std::map<std::uint8_t, std::uint8_t>& states, const std::string& text) override;

    // IConnectPluginMasterDelegate (the scheduler's worker)
    void startConnect(std::uint32_t id, std::uint8_t vid) override;
    void startSetConnectionId(std::uint32_t id, std::uint8_t vid) override;
    void toggle() override;
    void startDisconnect(std::uint32_t id) override;
    void notifyUpdate(std::uint32_t id) override;
    void startMarkAsFailed(std::uint32_t id) override;
    void cancelCurrentTask() override;

    /// The state step (worker thread); returns the new state.
    std::int32_t ChangeConnectionState(std::int32_t state, bool notify, std::int32_t cause);

    /// For tests and the controller: the hidden parameter ids it writes.
    std::uint8_t slotParamId() const { return slotParam_; }
    std::uint8_t stateParamId() const { return stateParam_; }
    std::uint8_t switchParamId() const { return switchParam_; }
    bool registersGenericReplies() const { return genericReplies_; }
    bool memorySync() const { return memorySync_; }
    /// Wraps a unit's reported values in the model's state object.
    static std::shared_ptr<IParametersState> toParametersState(const UnitStateReport& report);
    static std::shared_ptr<IUnitModeSetup> toUnitModeSetup(const UnitModeReport& report);

    /// Pair-loop timing.
    static constexpr std::chrono::milliseconds FirstWait{50};
    static constexpr std::chrono::milliseconds RetryWait{100};
    static constexpr std::chrono::milliseconds PairTimeout{20000};
    static constexpr std::chrono::milliseconds ToggleDebounce{100};

protected:
    /// Builds without unit modes override this to false.
    virtual bool storeUnitModes() const { return true; }

private:
    void finishRunningScenarios();
    void beginPairScenario();
    void connectionThread();
    bool tryConnect(std::uint8_t vid, std::int32_t& cause);
    /// false: done; true: retry.
    bool pairWithUnit(const std::shared_ptr<IUnitProxy>& proxy, std::uint8_t vid, std::int32_t& cause,
                      std::uint32_t channelCount, bool& success);
    // The steps of `pairWithUnit`.
    /// Notes a unit another instance holds; false for a unit of another type.
    bool checkUnitBeforePair(const ConnectionEntry* entry, std::uint8_t vid);
    /// Writes go to `proxy` from now on; its replies and reports come here.
    void adoptPairedProxy(const std::shared_ptr<IUnitProxy>& proxy, const ConnectionEntry* entry);
    /// The unit's parameter states and modes (and, as a mirror, its pair
    /// states) read right after the pairing.
    void readPairSnapshots(IUnitProxy& proxy, std::uint8_t vid, std::uint32_t channelCount);
    void readCurrentUnitModes(IUnitProxy& proxy, std::uint8_t vid);
    void unregisterUnitListeners();
    void refreshPrimaryPairMap();
    void clearMaps();
    /// The state switch of `ChangeConnectionState` to connecting: ends what
    /// runs and lets the unit go.
    void leaveForNewPairing(std::int32_t old);
    /// Tells the controller the new state (and a failure's cause).
    void reportConnectionState(std::int32_t state, std::int32_t cause);
    void notifyLocal(std::uint32_t param, std::uint16_t value);
    bool isActive() const { return active_.load(); }
    IParameterExternalChangeListener* external() const { return external_.load(); }

    std::atomic<bool> scenarioRunning_{false};
    std::uint8_t expectedHwType_;
    std::recursive_mutex externalMutex_;
    std::recursive_mutex localMutex_;
    vexo::os::IClock& clock_;
    std::chrono::steady_clock::time_point lastToggle_;
    std::uint8_t lastGenericValue_ = 0;
    std::atomic<std::int32_t> state_{5};
    std::atomic<bool> active_{false};
    std::atomic<IParameterExternalChangeListener*> external_{nullptr};
    IParameterLocalChangeListener* local_ = nullptr;
    std::atomic<IParameterConfigDelegate*> configDelegate_{nullptr};
    std::uint8_t slotParam_ = 102;
    std::uint8_t stateParam_ = 103;
    std::uint8_t switchParam_ = 114;
    std::atomic<std::uint32_t> pairPriority_{40};
    std::atomic<std::uint8_t> pairMode_{255};
    mutable std::mutex mapsMutex_;
    std::map<std::uint8_t, std::shared_ptr<IParametersState>> states_;
    std::map<std::uint8_t, std::shared_ptr<IUnitModeSetup>> modes_;
    std::shared_ptr<IUnitModeSetup> currentModes_;
    std::mutex primaryMutex_;
    std::map<std::uint8_t, std::uint8_t> primary_;
    std::uint32_t secondChannel_ = 0;
    bool memorySync_ = false;
    std::atomic<std::uint8_t> vid_{250};
    std::uint8_t pendingVid_ = 250;
    std::uint32_t pendingId_ = 65530;
    std::atomic<std::uint32_t> channelCount_{1};
    bool genericReplies_ = false;
    bool heldByOtherInstance_ = false;
    bool pairScenarioMarked_ = false;
    ConnectMasterScheduler scheduler_;
};

/// Makes masters for the controller: takes the runtime's connection manager
/// and a fresh element id for each.
class ConnectPluginMasterFactory : public IFactory<IConnectPluginMaster> {
public:
    explicit ConnectPluginMasterFactory(std::uint8_t expectedHwType) : expectedHwType_(expectedHwType) {}
    std::unique_ptr<IConnectPluginMaster> create() override;

private:
    std::uint8_t expectedHwType_;
};

} // namespace JOX

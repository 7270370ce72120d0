#pragma once

#include <plugin_controller/main_thread_updater.h>
#include <plugin_link/connect_plugin_master_entry.h>
#include <plugin_link/link_constants.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace JOX {

class IBinaryConfigConverter;
class IConnectionManager;
class IConnectPluginMaster;
class IParametersState;
class IParamContainer;
class IParamConverter;
class IParamLinker;
class IPresetHolder;
class ParamEditManager;
class PresetsManager;

/// Plug-in types as the format adapters pass them to `initializePlugin`: the
/// unit link's types, as ints.
namespace PluginType {
inline constexpr int Mono = static_cast<int>(PluginTypes::Mono);
inline constexpr int Stereo = static_cast<int>(PluginTypes::Stereo);
inline constexpr int StereoSingle = static_cast<int>(PluginTypes::StereoSingle);
inline constexpr int QuadChannel = static_cast<int>(PluginTypes::QuadChannel);
inline constexpr int Multichannel = static_cast<int>(PluginTypes::Multichannel);
} // namespace PluginType

/// The controller core of one plug-in instance: owns its parameter
/// container, unit-link masters, parameter linker, edit manager and presets
/// manager from `initializePlugin` until `terminatePlugin` (or destruction,
/// whichever comes first), and is where values from the host, the editor and
/// the unit meet. Format adapters derive from it and supply the host
/// operations.
///
/// Threads: construction, `initializePlugin`, `terminatePlugin` and
/// destruction on the main thread; the listener operations on the unit
/// link's threads (they only queue work); `requestCEXTClientMode` anywhere.
class DefaultPluginController : public IParameterExternalChangeListener,
                                public IParameterLocalChangeListener,
                                public MainThreadUpdater {
public:
    /// `clock` times the second tick and the edit releases; it must outlive
    /// the controller.
    explicit DefaultPluginController(vexo::os::IClock& clock);
    DefaultPluginController();
    /// Releases whatever `terminatePlugin` would have released when it was
    /// not called (for example after a failed `initializePlugin`), so that no
    /// master keeps running with listeners pointing at a dead controller.
    ~DefaultPluginController() override;

    void otherUnitEvent(std::uint32_t elementId, std::uint8_t vid) override { (void)elementId, (void)vid; }

    // Reports of the unit link (its threads): they read, change edit states
    // and queue updates for the main thread.
    void parameterChanged(std::uint32_t pluginId, std::uint8_t channel, std::uint8_t unitParam,
                          std::uint16_t unitValue, int kind) override;
    void parametersChanged(std::uint32_t pluginId, std::uint8_t channel, const UnitParamValue* items,
                           std::uint8_t count, int kind) override;
    void parameterEvent(std::uint32_t pluginId, std::uint8_t channel, const std::uint8_t* unitParam,
                        const std::uint16_t* event) override;
    void setupChanged(std::uint8_t setup) override;
    void localParameterChanged(std::uint32_t connectionId, std::uint8_t vid, std::uint32_t id,
                               std::uint16_t unitValue) override;
    /// Main thread: stores a value from the unit and hands it to the host
    /// (host parameters) or the editor.
    bool setExtParamNormalizedDefault(std::uint32_t id, double value, bool useLinker) override;
    bool notifyExternalChange(std::uint32_t id, double value, bool fromLinker);
    /// Follows a gain-mode parameter into the container's mapper modes.
    bool processGainMode(std::uint32_t id, double value);
    /// Shows a value in the editor; off the main thread, or behind queued
    /// editor values, it is queued. Any thread.
    virtual void updateGUIValue(std::uint32_t id, double normalized);
    /// The plug-in parameter id of a unit report; false when no master of
    /// this instance is that unit's active link.
    bool mapUnitParamId(std::uint32_t pluginId, std::uint8_t channel, std::uint8_t unitParam, std::uint32_t& id) const;

    /// Builds the instance from the registered beans. False: the instance
    /// cannot work (what was made so far is released by `terminatePlugin`
    /// or the destructor).
    virtual bool initializePlugin(int pluginType);
    /// Releases channel links, stops the tick and deletes what the
    /// initialisation made. Safe to call more than once.
    virtual void terminatePlugin();

    // Host operations the format adapter supplies.
    virtual bool hostCheck() = 0;
    virtual bool beginEditHost(std::uint32_t id) = 0;
    virtual bool endEditHost(std::uint32_t id) = 0;
    virtual bool performEditHost(std::uint32_t id, double normalized) = 0;
    virtual void setParamNormalizedHost(std::uint32_t id, double normalized, bool flag) = 0;
    virtual bool applyParamNormalizedHost(std::uint32_t id, double normalized) = 0;

    IParamContainer* getParamContainer() override { return _paramContainer.get(); }
    /// Queues the client-mode switch. Any thread.
    void requestCEXTClientMode(bool on) override;
    void sendChannelEvent(std::uint8_t channel) override;

    // Addressing helpers shared by the controller's operations.
    bool isLinkingPossible() const;
    /// The channel byte of a unit message for `channel`.
    std::uint8_t getChannelAddress(std::uint8_t channel) const;
    IConnectPluginMaster* getMasterForParam(std::uint32_t id) const;
    IConnectPluginMaster* getMaster(std::uint32_t index) const;
    bool getStereoPartnerParam(std::uint32_t id, std::uint32_t& partner) const;
    /// A unit event for one parameter (0 edit start, 1 stop, 6/7 link state).
    void sendParamEvent(std::uint32_t id, bool skipOwnChannel, std::uint16_t event);

    // Changes from the host and the editor (main thread, or the host's thread
    // that delivered the change).
    bool setParamNormalizedEntry(std::uint32_t id, double value, bool channelLink, bool propagate,
                                 bool fromAutomation) override;
    /// What a change the host made leaves for the host's own copy of its
    /// parameter: the value the core settled on, when the parameter is one
    /// the host holds.
    struct HostCopy {
        std::uint32_t id = 0;
        bool held = false;
        double value = 0.0;
    };
    /// A value the host set, taken like `setParamNormalizedEntry` (id, value,
    /// true, true, false) but one way: it goes down to the unit and the
    /// editor, and the host's own copy of `id` comes back in the answer
    /// (`copy`) rather than through the adapter's host operations, which the
    /// host's own change has no need of. Linked parameters still reach the
    /// host through the adapter.
    bool takeHostChange(std::uint32_t id, double value, HostCopy& copy);
    /// Stores one value with the parameter linker; the host gets it back
    /// unless it came from automation.
    bool applyParamLink(std::uint32_t id, double value, bool channelLink, bool propagate, bool fromAutomation);
    /// Writes the value into the container and hands it to the unit link.
    void sendParamToUnit(std::uint32_t id, double value, bool propagate);
    /// The host copy (host parameters only).
    bool performParamEdit(std::uint32_t id, double value) override;
    bool beginParamEdit(std::uint32_t id) override;
    bool endParamEdit(std::uint32_t id) override;
    bool canEdit(std::uint32_t id, double previous, double value, double& allowed, bool normalizedValues) override;
    bool getLinkedRange(std::uint32_t id, double& low, double& high, bool flag) override;
    void resetParamToDefault(std::uint32_t id) override;
    void invertParam(std::uint32_t id) override;
    /// Zeroes the displays of a channel that only the unit fills.
    void resetTriggerParams(std::uint8_t channel);
    void setSetup(std::uint32_t setup) override;
    /// Pushes the current values of `ids` to the host, the editor and the
    /// unit (bulk application). `flag` is accepted and not used. Main thread,
    /// or another thread (the editor redraw is then queued).
    virtual void setParams(std::vector<std::uint32_t> ids, bool flag);
    virtual void setLinkingEnabled(bool enabled) { _linkingEnabled = enabled; }

    int getPluginType() const { return _pluginType; }
    std::uint32_t getNumberOfMasters() const { return _numberOfMasters; }
    std::uint8_t getNumberOfChannels() const { return _numberOfChannels; }
    bool isMultichannel() const { return _multichannel; }
    ParamEditManager* getEditManager() const { return _editManager.get(); }
    IParamLinker* getParamLinker() const { return _paramLinker.get(); }
    IPresetHolder* getPresetHolder() const { return _presetHolder.get(); }
    PresetsManager* getPresetsManager() const { return _presetsManager.get(); }
    ConnectPluginMasterEntry& getMasterEntry() { return _masterEntry; }
    /// The preset folder of the product for a plug-in type.
    virtual std::string presetFolderName(int pluginType) const;

    // Edits, group edits, GUI forwarding; bulk application, setups, presets
    // and channel names (main thread unless a comment says otherwise).
    void beginEditDefault(std::uint32_t tag, bool silent) override;
    void endEditDefault(std::uint32_t tag, bool silent) override;
    void beginGroupEditEntry() override;
    /// Closes a group edit: one undo event for everything edited in it.
    void endGroupEditEntry() override;
    bool setParamNormalizedOnHost(std::uint32_t tag, double normalized, bool flag, bool guiOnly) override;
    void updateGUIParam(std::uint32_t tag, double normalized, bool filterMeters) override;
    void setGUIParamHumanValue(std::uint32_t tag, double plain) override;
    void setEditing(std::uint32_t tag, bool start) override;
    bool beginEditForHost(std::uint32_t tag);
    bool endEditForHost(std::uint32_t tag);
    double getParamNormalized(std::uint32_t tag) override;
    void addNotificationListener(int notificationType, INotificationListener* listener) override;
    void removeNotificationListener(int notificationType, INotificationListener* listener) override;
    bool checkLinkGroup(int group) override;
    void updateGUIParamState(std::uint32_t tag, int state) override;
    void refreshNotifyManager() override;
    void updateGUIData(std::uint32_t tag, std::vector<float> data) override;
    void updateGUIParamInteger(std::uint32_t tag, double value, bool flag) override;
    void updateGUIStatus(std::int64_t value) override;
    void refreshGUIParam(std::uint32_t tag) override;
    bool applyParamValue(std::uint32_t tag, double value) override;

    void copySetup(std::uint8_t fromConfiguration, int toConfiguration) override;
    /// The unit asks for a configuration copy: queued for the next drain.
    /// Any thread.
    void copyChannelsRequested(std::uint32_t elementId, std::uint8_t vid, std::uint8_t from,
                               std::uint8_t to) override;
    void setChannelName(std::uint32_t channel, std::string name) override;
    std::string getChannelName(std::uint32_t channel) override;
    /// The channel names of a loaded preset; an empty map changes nothing.
    void setChannelNames(const std::map<std::uint32_t, std::string>& names);
    /// `sendPresetState` now on the main thread, else queued. Any thread.
    void requestPresetState();
    void sendPresetState() override;
    void getCurrentPresetInfo(std::string& name, std::string& category, std::string& author,
                              std::string& notes) override;
    void getCurrentPreset(std::string& name, std::string& category) override;
    void setCurrentPreset(std::string name, std::string category) override;
    void deletePreset(std::string name, std::string category, bool unused) override;
    void savePresetAs() override;
    void saveCurrentPreset() override;
    int savePreset(std::string name, std::string category, std::string author, std::string notes) override;
    int canSavePreset(std::string name, std::string category) override;
    bool hasCopiedPreset() override;
    std::shared_ptr<PresetsCache> createPresetsCache() override;
    std::vector<ConfigBankParam> getConfigBankParams() override;
    void setConfigBankParam(std::uint32_t id, bool included) override;
    // Connection: status and sync on connect, modified channels, DAW
    // awareness, the stereo link, connection choice, unpairing, unit modes,
    // channel links and the CEXT client mode.

    /// The status parameters' branch of a configuration change (103 for the
    /// first channel, 110 for the second): on a connection that became active
    /// it decides between sync from and to the unit; on a loss it resets the
    /// channel's displays. False when the tag is no status parameter or the
    /// channel has no master. Main thread.
    virtual bool processConnectionStatus(std::uint32_t tag, double normalized, std::uint32_t channel,
                                         bool& connected);
    /// Tells both units of a stereo pair that they are (un)linked.
    void sendStereoLink(std::uint32_t elementId1, std::uint32_t elementId2, bool linked);
    bool areAllChannelsModified() const;
    /// True for channels beyond the instance's (nothing to overwrite there).
    bool isChannelModified(std::uint32_t channel) const;
    void markChannelModified(std::uint32_t channel);
    virtual void markAllChannelsModified();
    void clearChannelModified(std::uint32_t channel);
    void setMirrorMode(bool on) override;
    bool isMirrorMode() override { return _mirrorMode; }
    void setSyncFromHWOnConnect(bool on) override;
    bool isDeviceConnected(bool& connected) override;
    /// True when the flag changed. Any thread.
    bool setDawAwareness(std::uint32_t channel, bool connected, const char* source);
    void queryDawAwareness(IConnectPluginMaster* master, std::uint32_t channel, const char* source, bool logUnchanged);
    std::vector<std::uint32_t> channelsOfVid(std::uint8_t vid) const;
    void markDawAwareByVid(std::uint8_t vid, std::uint32_t channel);
    bool isDawAware(std::uint32_t channel) override;
    bool isDawAwareForVid(std::uint8_t vid) override;
    /// Link threads: only the DAW-awareness flags and the update queue.
    void parametersStatePushed(std::uint32_t elementId, std::uint8_t vid,
                               std::shared_ptr<IParametersState> state) override;
    void dawAwarenessChanged(std::uint32_t elementId, const std::map<std::uint8_t, std::uint8_t>& states,
                             const char* source) override;
    /// The drain's pull of a state the DAW pushed to the unit (mirror mode).
    void syncFromUnitChannel(std::uint32_t masterIndex, int vid) override;
    /// The unit parameter values the unit reported for a channel on connect.
    const std::map<int, float>* unitParamStates(std::uint32_t channel) const;
    /// Two units, one channel each (a stereo instance of two units).
    bool drivesOneChannelPerMaster() const;

    std::map<std::string, std::vector<PluginConnectionInfo>> getAvailableConnections(std::uint16_t hwType,
                                                                                   bool perChannel) override;
    void selectConnection(std::uint32_t elementId, std::uint8_t channel, std::uint8_t slot) override;
    void unpair(std::uint32_t channel) override;
    /// Link thread: stores the mode in mirror mode, otherwise queues it.
    void unitModeChanged(std::uint32_t elementId, std::uint8_t vid, std::uint8_t unitMode,
                         std::uint8_t subMode) override;
    void setChannelLink(std::uint32_t channel, int state) override;
    void sendUnitEvent(std::uint32_t tag, std::uint16_t event) override;
    std::uint8_t setCEXTClientMode(bool on) override;
    // Editor side: attachment of the editor, notifications, the context
    // menu, display texts and plain values. Main thread, except
    // `pushNotification` (any thread).
    void registerGUIUpdater(IGUIUpdater* updater) override;
    void unregisterGUIUpdater() override;
    /// Takes the editor's scale from the container and replays the unit
    /// states read on connect to the editor.
    void registerNotifyManager(INotifyManager* manager) override;
    void unregisterNotifyManager() override;
    /// Delivers the notifications that waited for the editor, then the
    /// connection state of every channel; rethrows what the latter throws.
    void guiAttached() override;
    void guiInitCurrentParams() override;
    void guiResumeAfterViewReattach() override;
    /// To the editor's listeners, or kept until an editor attaches.
    void deliverNotification(std::shared_ptr<INotification> notification) override;
    /// Any thread: delivered at once on the main thread (connection
    /// notifications on the next tick), queued from any other thread.
    void pushNotification(std::shared_ptr<INotification> notification) override;
    /// Always queued for the next tick.
    void queueLocalNotification(std::shared_ptr<INotification> notification) override;
    std::vector<MenuItem> getMenuItems(bool mono) override;
    /// -1 for an index outside the menu or an unknown item, 2 for the config
    /// bank setup, 1 when the editor refuses the size of a new scale, else 0.
    int onMenuItemSelected(std::uint32_t index, bool mono) override;
    /// Independent of the process locale.
    bool getParamStringByValue(std::uint32_t tag, double normalized, std::string& text) override;
    /// Independent of the process locale; the result is a normalized value.
    bool getParamValueByString(std::uint32_t tag, const std::string& text, double& normalized) override;
    double getParamPlain(std::uint32_t tag) override;
    std::string getParamName(std::uint32_t tag) override;
    bool getParameterConfig(std::uint32_t tag, DefaultParameterConfig& out) override;
    std::map<std::int32_t, std::uint32_t> getGainModes() override;
    void setTagCallback(std::function<void(int)> callback) override;
    void invokeTagCallback(std::uint32_t tag) override;
    void setHostWindow(void* window) override;
    void* getHostWindow() const { return _hostWindow; }
    void setMetersForwardedToHost();
    bool areMetersForwardedToHost() const { return _forwardMetersToHost; }
    float getGUIScale() const { return _guiScale; }

protected:
    /// One undo event for an edit that ended outside a group edit.
    void recordEditEvent(std::uint32_t tag);
    /// `setDirty` when the current preset's name or category differs from
    /// the pair read before.
    void markDirtyIfPresetChanged(const std::string& name, const std::string& category);

public:
    // Values, configuration and command parameters, second tick ------------
    /// Main thread: the unit selected another configuration; in mirror mode
    /// the switch is also reported to the host and the editor.
    void setSetupExternal(std::uint32_t setup) override;
    /// Main thread: the linker's part of an edit on the unit's controls
    /// (linker activation, the edit event to the units of linked channels).
    void applyUnitEditEvent(std::uint32_t id, bool start) override;
    /// Main thread, once a second: the editor's preset state, a pending
    /// undo/redo refresh and the calibration hand-over.
    void onSecondTick() override;
    /// Loads the presets the manager handed over for this instance's unit
    /// while it is under calibration (the folder every second while a
    /// session names this unit, the session file every five seconds
    /// otherwise).
    void checkCalibrationPresets();
    /// Zeroes the parameters `first`..`last` of every channel (a switched-off
    /// meter range) and applies them; nothing when `last` is 0.
    void resetParamRange(std::uint32_t first, std::uint32_t last);
    bool isCalibrationActive() const { return _calibrationActive; }
    std::uint32_t getCalibrationUnitId() const { return _calibrationUnitId; }
    std::uint8_t getUnitMode() const { return _unitMode; }
    float getGuiScale() const { return _guiScale; }

protected:
    /// The side effect of a configuration or command parameter; false when
    /// the value was consumed and must not be stored normally. `ids` gets the
    /// ids the caller must apply, `linkerChanges` the values the linker
    /// changed for a unit-mode change.
    virtual bool processConfigParam(std::uint32_t id, double value, std::vector<std::uint32_t>& ids,
                                    std::map<std::uint32_t, double>& linkerChanges);
    // The steps of `processConfigParam`.
    /// A command parameter through the master entry; false when the command
    /// consumed the value.
    bool processCommandParam(std::uint32_t id, double value, std::vector<std::uint32_t>& ids);
    /// The connection status parameters, and the channel names once a link
    /// is up.
    void followConnectionStatus(std::uint32_t id, double value);
    /// The linker's options, the unit mode and the virtual channel; false
    /// when `id` is none of them (here).
    bool applyLinkConfigParam(std::uint32_t id, double value, std::map<std::uint32_t, double>& linkerChanges);
    void applyUnitMode(std::uint32_t id, double value, double plain, std::map<std::uint32_t, double>& linkerChanges);
    /// Meter switches, binary configuration, config bank, configuration and
    /// editor scale.
    void applyInstanceConfigParam(std::uint32_t id, double value, std::vector<std::uint32_t>& ids);
    /// The address byte of a unit message for `channel`: its own byte on a
    /// multichannel unit, 250 otherwise.
    std::uint8_t unitAddressOf(std::int32_t channel) const;

protected:
    /// Held by every report of the unit link that reads the instance's
    /// masters or container: the teardown closes the gate and waits for the
    /// reports in flight before it destroys anything, as one master's threads
    /// may still report while another master is being destroyed.
    class LinkCall {
    public:
        explicit LinkCall(DefaultPluginController& controller);
        ~LinkCall();
        LinkCall(const LinkCall&) = delete;
        LinkCall& operator=(const LinkCall&) = delete;
        bool open() const { return open_; }

    private:
        DefaultPluginController& controller_;
        bool open_;
    };
    bool linkerAvailable() const;
    /// The steps of `processConnectionStatus` for one status parameter.
    struct ConnectionStatusChange {
        std::uint32_t tag;
        double normalized;
        std::uint32_t channel;
        IConnectPluginMaster& master;
    };
    void onConnectionActive(const ConnectionStatusChange& change);
    void onConnectionLost(const ConnectionStatusChange& change);
    /// Mirror mode: an unmodified channel takes the unit's state.
    void pullMirrorState(const ConnectionStatusChange& change);
    /// Sync from the unit (an unmodified channel, when so configured), then
    /// the state write to the unit.
    void syncOnConnect(const ConnectionStatusChange& change);
    /// Sends again the changes `master` refused while its link came up.
    void resendRefusedParams(IConnectPluginMaster& master);
    /// The address a bulk write for `channel` goes to.
    std::uint8_t bulkAddress(std::uint32_t channel) const;
    /// Keeps the ids of a bulk write the link of `channel` could not take;
    /// `sorted` in id order, each once (`sortedIds`).
    void holdForLink(std::uint32_t channel, std::span<const std::uint32_t> sorted);
    /// `ids` in id order, each once; made into `sorted` when that is empty,
    /// so that a bulk write held for many channels is sorted once.
    static std::span<const std::uint32_t> sortedIds(const std::vector<std::uint32_t>& ids,
                                                    std::vector<std::uint32_t>& sorted);
    /// A bulk list with the config bank: the sync-to of every linked
    /// channel, or, before the link is up, the ids kept for it.
    void applyBankChange(const std::vector<std::uint32_t>& ids);
    /// Writes once what a refused bulk write left for the channels of
    /// `master`, unless the whole state went already (`stateWritten`).
    void writeHeldValues(IConnectPluginMaster& master, bool stateWritten);
    /// Keeps the unit's reported values of `channel` and shows them.
    void replayUnitParamStates(IConnectPluginMaster& master, std::uint32_t channel);
    void linkStereoPairIfBothUp(std::uint32_t channel);
    bool isTwoUnitStereo() const;
    /// The three stores of an editor command: unit, host or editor, host copy.
    void applyCommandValue(std::uint32_t id, double value, bool guiOnly);
    /// One change on its way through the core; `hostCopy` is set for a
    /// change the host made (see `takeHostChange`).
    struct ChangeRoute {
        std::uint32_t id;
        double value;
        bool channelLink;
        bool propagate;
        bool fromAutomation;
        HostCopy* hostCopy = nullptr;
    };
    bool routeChange(const ChangeRoute& route);
    bool routeLinkedChange(const ChangeRoute& route);
    /// The value of a change back to the host or the editor: to the host's
    /// copy in `hostCopy` when it is the host's own parameter, else
    /// `setParamNormalizedOnHost`.
    bool returnChange(std::uint32_t tag, double value, bool guiOnly, HostCopy* hostCopy);
    /// What every value the core hands back follows: the gain modes and the
    /// linker's record of it.
    void followReturnedValue(std::uint32_t tag, double normalized);
    void releaseChannelLinks();
    /// The teardown shared by `terminatePlugin` and the destructor.
    void releaseInstance();
    bool initializeSteps(int pluginType);
    // The steps of `initializeSteps`; a false answer ends the initialisation.
    void makePresetHolder();
    bool makeContainer();
    /// Sets the counts of masters and channels for the type; the unit's
    /// channel count is the answer.
    std::uint32_t chooseChannelLayout(int pluginType);
    bool makeMasters();
    /// A multichannel unit: the unit modes the plug-in type fixes.
    void presetUnitModes(int pluginType);
    /// False only when a registered linker factory makes nothing.
    bool makeParamLinker();
    void findConverters();

    std::atomic<bool> _linkReportsOpen{true};
    std::atomic<int> _linkReportsInFlight{0};
    ConnectPluginMasterEntry _masterEntry;
    std::unique_ptr<IParamContainer> _paramContainer;
    std::array<std::unique_ptr<IConnectPluginMaster>, 2> _pluginMasters;
    std::uint32_t _numberOfMasters = 0;
    std::uint8_t _numberOfChannels = 0;
    std::unique_ptr<ParamEditManager> _editManager;
    IBinaryConfigConverter* _binaryConverter = nullptr;
    INotifyManager* _notifyManager = nullptr;
    IGUIUpdater* _guiUpdater = nullptr;
    std::array<bool, 16> _channelModified{};
    std::unique_ptr<IParamLinker> _paramLinker;
    bool _linkingEnabled = true;
    IParamConverter* _paramConverter = nullptr;
    bool _collectingGroupEdit = false;
    std::map<std::uint32_t, double> _groupEditValues;
    std::uint8_t _gainModeParamA = 255;
    std::uint8_t _gainModeParamB = 255;
    std::uint8_t _unitMode = 0;
    bool _guiReady = false;
    std::unique_ptr<IPresetHolder> _presetHolder;
    std::unique_ptr<PresetsManager> _presetsManager;
    std::atomic<bool> _multichannel{false};
    std::atomic<bool> _forwardMetersToHost{false};
    std::atomic<std::uint8_t> _virtualChannel{250};
    IConnectionManager* _connectionManager = nullptr;
    std::vector<std::shared_ptr<INotification>> _pendingNotifications;
    int _pluginType = 0;
    float _guiScale = 1.0f;
    void* _hostWindow = nullptr;
    std::map<std::uint32_t, std::map<int, float>> _unitParamStates;
    bool _calibrationActive = false;
    std::uint32_t _calibrationUnitId = 0;
    std::int64_t _lastCalibrationCheck = 0;
    std::function<void(int)> _editActivityCallback;
    std::atomic<bool> _editActivityCallbackSet{false};
    std::atomic<bool> _mirrorMode{false};
    bool _syncFromHWOnConnect = true;
    // A restored state applied before the unit link was up (or before the
    // instance had a unit at all): its ids per channel, written when that
    // channel's link becomes active. Without them, memory sync off would
    // leave a reopened project's or session's values in the plug-in only.
    // A set: a whole state holds every id, and restoring again must not
    // grow it.
    /// Per channel, the ids whose values wait for the unit link, in id order,
    /// each once.
    std::map<std::uint32_t, std::vector<std::uint32_t>> _heldForLink;
    std::mutex _heldForLinkMutex;
    std::array<std::atomic<bool>, 16> _dawAware{};
    // Edits and bulk application: the ids whose undo baseline the open group
    // edit has taken (a second edit of one keeps the first baseline).
    std::set<std::uint32_t> _groupEditBaselines;

private:
    vexo::os::IClock& _controllerClock;
};

} // namespace JOX

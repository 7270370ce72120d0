#pragma once
// The controller of one plug-in instance as the editor, the format adapters
// and the unit link see it. The editor calls the primary chain on the main
// thread; the adapters on the threads the host calls them on; each
// implementation says which operations may run elsewhere. `setParamValueLater`
// and `pushNotification` may be called from any thread.

#include <plugin_controller/plugin_connection_info.h>
#include <plugin_link/iparameter_listeners.h>
#include <plugin_link/link_notifications.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JOX {

class DefaultParameterConfig;
class IGUIUpdater;
class INotification;
class INotificationListener;
class INotifyManager;
class PresetsCache;

/// One entry of the plug-in's context menu.
struct MenuItem {
    std::uint32_t id = 0;
    std::string text;
    bool enabled = true;
    /// A separator line rather than an item.
    bool separator = false;
    bool checked = false;
};

/// A parameter that a config bank may include or leave out.
struct ConfigBankParam {
    std::uint32_t id = 0;
    std::string name;
    bool included = true;
};

/// The editor sizes of a window kind: `classic` 143/144 (145/146 mono),
/// otherwise 136/137 mono and 134/135 for the other forms.
void getGUISizeParamIds(int& widthId, int& heightId, bool mono, bool classic);

class IPluginChannelInfo {
public:
    virtual ~IPluginChannelInfo() = default;
    virtual void setChannelName(std::uint32_t channel, std::string name) = 0;
    virtual std::string getChannelName(std::uint32_t channel) = 0;
    /// Selects the channel in the parameter linker.
    virtual void setChannelLink(std::uint32_t channel, int state) = 0;
};

class IPluginControllerListener {
public:
    virtual ~IPluginControllerListener() = default;
    virtual void setGUIParamHumanValue(std::uint32_t tag, double plain) = 0;
    /// `beginParamEdit` when `start`, else `endParamEdit`.
    virtual void setEditing(std::uint32_t tag, bool start) = 0;
    virtual void beginGroupEditEntry() = 0;
    virtual void endGroupEditEntry() = 0;
    virtual void invertParam(std::uint32_t id) = 0;
    virtual void resetParamToDefault(std::uint32_t id) = 0;
};

class IPluginPresetManager {
public:
    virtual ~IPluginPresetManager() = default;
    virtual void getCurrentPresetInfo(std::string& name, std::string& category, std::string& author,
                                      std::string& notes) = 0;
    virtual void getCurrentPreset(std::string& name, std::string& category) = 0;
    virtual void setCurrentPreset(std::string name, std::string category) = 0;
    virtual void deletePreset(std::string name, std::string category, bool unused) = 0;
    virtual void savePresetAs() = 0;
    virtual void saveCurrentPreset() = 0;
    virtual int savePreset(std::string name, std::string category, std::string author, std::string notes) = 0;
    virtual int canSavePreset(std::string name, std::string category) = 0;
    virtual bool hasCopiedPreset() = 0;
    virtual std::shared_ptr<PresetsCache> createPresetsCache() = 0;
};

class IPluginConnectionManager {
public:
    virtual ~IPluginConnectionManager() = default;
    virtual std::map<std::string, std::vector<PluginConnectionInfo>> getAvailableConnections(std::uint16_t hwType,
                                                                                           bool perChannel) = 0;
    virtual void selectConnection(std::uint32_t elementId, std::uint8_t channel, std::uint8_t slot) = 0;
    virtual void unpair(std::uint32_t channel) = 0;
};

class IPluginLogDelegate {
public:
    virtual ~IPluginLogDelegate() = default;
    virtual void logInfo(std::string message, int line, std::string file) = 0;
    virtual void logTrace(std::string message, int line, std::string file) = 0;
};

class IPluginMenuManager {
public:
    virtual ~IPluginMenuManager() = default;
    virtual std::vector<MenuItem> getMenuItems(bool mono) = 0;
    virtual int onMenuItemSelected(std::uint32_t index, bool mono) = 0;
};

class IPluginConfigBankManager {
public:
    virtual ~IPluginConfigBankManager() = default;
    virtual std::vector<ConfigBankParam> getConfigBankParams() = 0;
    virtual void setConfigBankParam(std::uint32_t id, bool included) = 0;
};

class IPluginControllerProxy : public IPluginChannelInfo,
                               public IPluginControllerListener,
                               public IPluginPresetManager,
                               public IPluginConnectionManager,
                               public IPluginLogDelegate,
                               public IPluginMenuManager,
                               public IPluginConfigBankManager {
public:
    virtual double getParamPlain(std::uint32_t tag) = 0;
    virtual double getParamNormalized(std::uint32_t tag) = 0;
    virtual void guiAttached() = 0;
    virtual void guiInitCurrentParams() = 0;
    virtual void guiResumeAfterViewReattach() { guiAttached(); }
    /// Passed on to the editor's notification manager.
    virtual void addNotificationListener(int notificationType, INotificationListener* listener) = 0;
    virtual void removeNotificationListener(int notificationType, INotificationListener* listener) = 0;
    virtual void sendChannelEvent(std::uint8_t channel) = 0;
    virtual bool isMirrorMode() { return false; }
};

class IPluginControllerDelegate : public IPluginControllerProxy {
public:
    virtual bool canEdit(std::uint32_t id, double previous, double value, double& allowed, bool normalizedValues) = 0;
    virtual bool getLinkedRange(std::uint32_t id, double& low, double& high, bool flag) = 0;
    /// Starts a value ramp. Any thread.
    virtual void setParamValueLater(std::uint32_t tag, double start, double target, double step) = 0;
    virtual std::map<std::int32_t, std::uint32_t> getGainModes() = 0;
    virtual bool getParameterConfig(std::uint32_t tag, DefaultParameterConfig& out) = 0;
    /// The parameter linker's group check.
    virtual bool checkLinkGroup(int group) = 0;
};

class IPluginController : public IPluginControllerDelegate, public IParameterConfigDelegate {
public:
    virtual bool setParamNormalizedLinked(std::uint32_t tag, double value) = 0;
    virtual bool setParamNormalizedEntry(std::uint32_t tag, double value, bool channelLink, bool propagate,
                                         bool fromAutomation) = 0;
    // The edit gestures and the host copy of a value. They carry names of
    // their own: the format kits' edit controllers use `setParamNormalized`,
    // `beginEdit` and `endEdit` for the host's side with other result types,
    // and an adapter is both.
    /// The host copy of a value (host parameters only).
    virtual bool performParamEdit(std::uint32_t tag, double value) = 0;
    virtual bool beginParamEdit(std::uint32_t id) = 0;
    virtual bool endParamEdit(std::uint32_t id) = 0;
    virtual void sendUnitEvent(std::uint32_t tag, std::uint16_t event) = 0;
    virtual void updateGUIParamState(std::uint32_t tag, int state) = 0;
    virtual void refreshNotifyManager() = 0;
    virtual bool getParamStringByValue(std::uint32_t tag, double normalized, std::string& text) = 0;
    virtual bool getParamValueByString(std::uint32_t tag, const std::string& text, double& normalized) = 0;
    virtual std::string getParamName(std::uint32_t tag) = 0;
    virtual void registerGUIUpdater(IGUIUpdater* updater) = 0;
    virtual void unregisterGUIUpdater() = 0;
    virtual void registerNotifyManager(INotifyManager* manager) = 0;
    virtual void unregisterNotifyManager() = 0;
    virtual void copySetup(std::uint8_t fromConfiguration, int toConfiguration) = 0;
    virtual void setSetup(std::uint32_t setup) = 0;
    virtual void setSetupExternal(std::uint32_t setup) { setSetup(setup); }
    virtual void updateGUIData(std::uint32_t tag, std::vector<float> data)
    {
        (void)tag;
        data.clear();
    }
    virtual void updateGUIParam(std::uint32_t tag, double normalized, bool filterMeters) = 0;
    virtual void updateGUIParamInteger(std::uint32_t tag, double value, bool flag) = 0;
    virtual void updateGUIStatus(std::int64_t value) = 0;
    virtual void refreshGUIParam(std::uint32_t tag) = 0;
    virtual bool applyParamValue(std::uint32_t tag, double value) = 0;
    virtual void sendPresetState() = 0;
    /// Called once a second by the updater's tick.
    virtual void onSecondTick() {}
    /// Marks the host project as changed.
    virtual void setDirty(bool dirty) { (void)dirty; }
    virtual void setHostWindow(void* window) { (void)window; }
    virtual void setMirrorMode(bool on) { (void)on; }
    virtual void setSyncFromHWOnConnect(bool on) { (void)on; }
    virtual void setTagCallback(std::function<void(int)> callback) { callback = nullptr; }
    virtual bool isDeviceConnected(bool& connected)
    {
        (void)connected;
        return false;
    }
    virtual bool isDawAware(std::uint32_t channel)
    {
        (void)channel;
        return false;
    }
    virtual bool isDawAwareForVid(std::uint8_t vid)
    {
        (void)vid;
        return false;
    }
    virtual std::uint8_t setCEXTClientMode(bool on) = 0;
    virtual bool setExtParamNormalizedDefault(std::uint32_t id, double value, bool useLinker) = 0;
    virtual void beginEditDefault(std::uint32_t tag, bool silent) = 0;
    virtual void endEditDefault(std::uint32_t tag, bool silent) = 0;
};

} // namespace JOX

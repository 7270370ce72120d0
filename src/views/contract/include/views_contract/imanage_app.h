#pragma once
// The contract between the programs (VexoManager, VexoHost) and the
// device-management window: the window holds one IManageApp and calls it
// from its callbacks and its periodic device-list refresh. Every call comes
// on the program's GUI thread, one at a time.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace JOX {

/// One row of the window's device lists.
struct ManageDeviceRow {
    std::uint32_t elementId = 0;
    std::string name;
    std::uint16_t hwType = 0;
    std::uint8_t slot = 0;
    /// 0 left and 1 right half of a dual-mono unit; 255 the whole unit.
    std::uint8_t channel = 255;
    bool connected = false;
    bool bootloader = false;
    bool firmwareMismatch = false;
    /// In the open session but not reported by the connection manager.
    bool offline = false;
    bool isChassis = false;
    bool inChassis = false;
    bool hasPlugin = false;
    bool paired = false;
    bool stereoLinkable = false;
    bool linked = false;
    /// The other half of a stereo-linked pair; 0 when not linked.
    std::uint32_t partnerId = 0;
    bool operator==(const ManageDeviceRow&) const = default;
};

/// Device ids: 65530 none. Channels: 0 left, 1 right, 249 the whole unit
/// (selection), 255 the whole unit (rows), 250 any channel.
class IManageApp {
public:
    virtual ~IManageApp();
    virtual std::vector<ManageDeviceRow> getDevices() = 0;
    virtual std::string getSessionName() = 0;
    /// Cheap enough for every refresh of the window.
    virtual bool isSessionModified() = 0;
    /// Before a decision (loading another session over this one): compares
    /// everything now.
    virtual bool hasUnsavedChanges() { return isSessionModified(); }
    /// The window hands over the call that tells it its rows or the
    /// session's state may have changed (UI thread; empty: nobody is told).
    /// An application that makes the call whenever they may have changed
    /// answers true, and the window's refresh then sleeps between changes;
    /// the default (false) keeps the window reading it on every tick.
    virtual bool setChangeListener(std::function<void()> changed)
    {
        (void)changed;
        return false;
    }
    virtual void requestRefresh() = 0;
    virtual void saveSession() = 0;
    virtual void saveSessionAs() = 0;
    virtual void refreshView() = 0;
    virtual void refreshWorkspace() = 0;
    virtual void openMidiMapping() = 0;
    virtual void selectDevice(std::uint32_t id, std::uint8_t channel) { (void)channel, selectWholeDevice(id); }
    virtual void selectWholeDevice(std::uint32_t id) = 0;
    virtual std::vector<std::string> getRecentSessions() = 0;
    virtual std::map<std::uint32_t, std::string> getParameterNames(std::uint32_t id) = 0;
    virtual void requestLink(std::uint32_t id) = 0;
    virtual void requestUnlink(std::uint32_t id) = 0;
    virtual std::vector<ManageDeviceRow> getLinkCandidates(std::uint32_t id)
    {
        (void)id;
        return {};
    }
    virtual void linkStereoPair(std::uint32_t sourceId, std::uint32_t targetId) { (void)sourceId, (void)targetId; }
    virtual void unlinkStereoPair(std::uint32_t id) { requestUnlink(id); }
    virtual void DetachWindow(std::uint32_t id) = 0;
    virtual void closeDetachedWindow(std::uint32_t id) = 0;
    virtual bool isDetached(std::uint32_t id)
    {
        (void)id;
        return false;
    }
    virtual void focusDetachedWindow(std::uint32_t id) { (void)id; }
    virtual void openMidiMappingFor(std::uint32_t id) = 0;
    virtual void reservedHook() = 0;
    virtual std::uint32_t getSelectedDeviceId() = 0;
    virtual std::uint32_t getLinkSourceId() = 0;
    virtual bool hasMidiMapping(std::uint32_t id) = 0;
    virtual void changeMidiElementId(std::uint32_t oldId, std::uint32_t newId) = 0;
    virtual std::pair<int, int> getDefaultPanelSize() = 0;
    virtual bool getAutoAdd() { return true; }
    virtual bool getAutoConnect() { return true; }
    virtual bool getAutoShow() { return true; }
    virtual std::string getModeName() { return "HOST"; }
    virtual bool isMirrorMode() { return false; }
    virtual void setAutoAdd(bool on) { (void)on; }
    virtual void setAutoConnect(bool on) { (void)on; }
    virtual void setAutoShow(bool on) { (void)on; }
    virtual void deviceAction(std::uint32_t id, const std::string& action) { (void)id, (void)action; }
    virtual std::vector<ManageDeviceRow> getAvailableDevices() { return {}; }
    virtual void addDevice(std::uint32_t id, bool defaultMode, bool connect) { (void)id, (void)defaultMode, (void)connect; }
    virtual void onNewSession(const std::string& name, bool modeFlag, bool autoAdd, bool autoConnect)
    {
        (void)name, (void)modeFlag, (void)autoAdd, (void)autoConnect;
        refreshWorkspace();
    }
    virtual void onStartMirror() { refreshWorkspace(); }
    virtual void showPluginHost(bool visible) { (void)visible; }
    virtual void onSaveConfirmed() {}
    virtual void onSaveDeclined() {}
    virtual void onSaveCancelled() {}
    virtual void setPendingClose(bool on) { (void)on; }
    virtual void setPendingAction(bool on) { (void)on; }
    virtual bool completeClose(bool close)
    {
        (void)close;
        return true;
    }
    virtual void refreshMirrorState() {}
    virtual bool reservedFlag() { return false; }
    virtual bool isMirrorEnabled() { return false; }
};

} // namespace JOX

#pragma once
// The programs' common implementation of the manage application behind the
// device-management window: which units the workspace shows, the selection,
// device actions, adding devices, the session's name and modified state,
// closing it, the save confirmation, and the mirror session's refresh and
// GUI settings. The manager page derives from it and supplies the plug-in
// manager, the connection manager and the window hooks.

#include <host/iplugin_manager_base.h>
#include <host/session_manager.h>
#include <host/workspace_files.h>

#include <runtime/iupdate_listener.h>
#include <views_contract/imanage_app.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace JOX {

class ConnectionEntry;
class IConnectionManager;

/// A unit of more than one channel of which exactly one half is paired.
bool isDualMonoUnit(const ConnectionEntry& unit);

/// GUI thread only, except `update` (the connection manager's thread),
/// which only sets two atomic flags.
class BaseManageApp : public IManageApp, public IUpdateListener {
public:
    static constexpr std::uint32_t noDevice = 65530;

    BaseManageApp() = default;
    ~BaseManageApp() override = default;

    // Devices and selection.
    std::vector<ManageDeviceRow> getDevices() override;
    void selectDevice(std::uint32_t id, std::uint8_t channel) override;
    void selectWholeDevice(std::uint32_t id) override { selectDevice(id, 249); }
    std::map<std::uint32_t, std::string> getParameterNames(std::uint32_t id) override;
    std::uint32_t getSelectedDeviceId() override { return selectedId_; }
    std::uint32_t getLinkSourceId() override { return linkSourceId_; }
    std::pair<int, int> getDefaultPanelSize() override { return {250, 600}; }
    bool getAutoAdd() override { return autoAdd_; }
    bool getAutoConnect() override { return autoConnect_; }
    bool getAutoShow() override { return autoShow_; }
    void setAutoAdd(bool on) override { autoAdd_ = on; }
    /// Switched on, connects every listed device whose plug-in is not.
    void setAutoConnect(bool on) override;
    void setAutoShow(bool on) override { autoShow_ = on; }
    std::string getModeName() override { return mirrorMode_ ? "MIRROR" : "HOST"; }
    bool isMirrorMode() override { return mirrorMode_; }
    /// "connect"/"disconnect" toggle the connection; "delete"/"remove" take
    /// the unit (and a chassis's modules) out of the workspace.
    void deviceAction(std::uint32_t id, const std::string& action) override;
    std::vector<ManageDeviceRow> getAvailableDevices() override;
    void addDevice(std::uint32_t id, bool defaultMode, bool connect) override;
    bool isMirrorEnabled() override;
    /// The auto-add step of the page's timer.
    void addConnectedDevices();

    // Stereo links and dual-mono units.
    void requestLink(std::uint32_t id) override;
    void requestUnlink(std::uint32_t id) override;
    /// The listed, unlinked units of the same linkable type.
    std::vector<ManageDeviceRow> getLinkCandidates(std::uint32_t id) override;
    /// Links the two units, the one in the lower slot as the left unit.
    void linkStereoPair(std::uint32_t sourceId, std::uint32_t targetId) override;
    void unlinkStereoPair(std::uint32_t id) override;
    /// Mirror mode: follows the units that turned into two mono halves or
    /// back.
    void syncDualMonoStates();
    /// Mirror mode: links the units the unit layer reports as stereo pairs
    /// and unlinks those it no longer does.
    void autoLinkDualUnits();

    // Sessions.
    std::string getSessionName() override;
    /// From what told of changes since the last look (the plug-ins'
    /// notifications, the session's own edits): reads no plug-in's state
    /// while nothing happens.
    bool isSessionModified() override { return sessionModified(false); }
    /// Compares every plug-in's state with the session now.
    bool hasUnsavedChanges() override { return sessionModified(true); }
    /// Kept and called by `notifyViewChanged`.
    bool setChangeListener(std::function<void()> changed) override;
    /// Tells the window that what it shows may have changed (UI thread).
    void notifyViewChanged();
    /// Whether the connection manager told of a change since the last take
    /// (set on its thread by `update`).
    bool takeUnitsChanged() { return unitsChanged_.exchange(false); }
    /// The history's entries that name an existing session file (a regular
    /// ".joxp" file, any case), most recent first.
    std::vector<std::string> getRecentSessions() override;
    /// Moves a session file that is not the open one to the trash and takes
    /// it out of the recent sessions; a path that names any other file is
    /// only taken out.
    void deleteSession(const std::string& path);
    void closeSession();
    void storeSessionGeometry(int x, int y, int width, int height);
    void restoreSelectionFromSession();
    void onSaveConfirmed() override;
    void onSaveDeclined() override;
    void onSaveCancelled() override;
    void setPendingClose(bool on) override { pendingClose_ = on; }
    void setPendingAction(bool on) override { pendingAction_ = on; }
    void refreshMirrorState() override;
    void update() override;
    void storeMirrorGuiState();
    void restoreMirrorGuiState(std::uint32_t id);
    void restoreAllMirrorGuiState();

    // What the manager page supplies.
    virtual IPluginManagerBase* getPluginManager() = 0;
    virtual IConnectionManager* getConnectionManager() = 0;
    virtual void refreshPluginView() {}
    virtual void showPluginForDevice(std::uint32_t id, std::uint8_t channel) { (void)id, (void)channel; }
    virtual void hidePluginHost() {}
    virtual void onSelectedDeviceRemoved() {}
    virtual void closeAllDetachedWindows() {}
    virtual void onSessionClosed() {}
    virtual void continuePendingAction() {}
    virtual bool getDetachedWindowRect(std::uint32_t id, int& x, int& y, int& width, int& height)
    {
        (void)id, (void)x, (void)y, (void)width, (void)height;
        return false;
    }
    virtual void closeDetachedWindowOf(std::uint32_t id) { (void)id; }

    SessionManager& session() { return session_; }
    StringHistory& history() { return history_; }
    MirrorSettings& mirrorSettings() { return mirrorSettings_; }
    WindowPreferences& windowPreferences() { return windowPrefs_; }
    const std::set<std::uint32_t>& workspaceDevices() const { return workspaceDevices_; }
    /// Set by the manager page when it opens a session or starts the mirror.
    void setSessionOpen(bool open) { sessionOpen_ = open; }
    void setMirrorMode(bool on) { mirrorMode_ = on; }
    /// Taken and cleared by the page's timer.
    bool takeDevicesChanged() { return devicesChanged_.exchange(false); }

protected:
    /// True when a host session is open and its plug-ins' states (of every
    /// device, its unit present or not), its devices, the selection or the
    /// switches differ from the file.
    virtual bool sessionModified(bool compareEveryPlugin);
    std::vector<ConnectionEntry> units();
    bool isChannelPaired(const ConnectionEntry& unit, std::uint8_t channel);
    /// The partner of a stereo-linked unit: the plug-in manager's, else the
    /// session's; 65530 when none.
    std::uint32_t partnerOf(std::uint32_t id);
    bool detachedWindowsDiffer();
    void removeDevice(std::uint32_t id);

    SessionManager session_;
    StringHistory history_;
    MirrorSettings mirrorSettings_;
    WindowPreferences windowPrefs_;
    std::set<std::uint32_t> seenDevices_;
    std::set<std::uint32_t> workspaceDevices_;
    std::uint32_t selectedId_ = noDevice;
    std::uint32_t linkSourceId_ = noDevice;
    bool autoAdd_ = true;
    bool autoConnect_ = true;
    bool autoShow_ = true;
    bool mirrorMode_ = false;
    bool sessionOpen_ = false;
    bool pendingAction_ = false;
    bool pendingClose_ = false;
    std::map<std::uint32_t, bool> dualMonoState_;
    std::map<std::uint32_t, std::uint8_t> dualMonoChannel_;
    std::atomic<bool> topologyChanged_{false};
    std::atomic<bool> devicesChanged_{false};
    std::atomic<bool> unitsChanged_{false};
    std::function<void()> changeListener_;
    std::set<std::uint32_t> autoLinkedDevices_;
    bool autoLinkRunning_ = false;

private:
    ManageDeviceRow rowOf(const ConnectionEntry& unit);
    void addOfflineRows(std::map<std::int32_t, std::string> leftOver, std::vector<ManageDeviceRow>& rows);
    std::vector<std::uint32_t> withModules(std::uint32_t id);
    bool linkNewPairs(const std::vector<ConnectionEntry>& list);
    bool unlinkLostPairs(const std::set<std::uint32_t>& pairable);
};

} // namespace JOX

#pragma once
// The workspace page of VexoManager and VexoHost: the program side of the
// device-management window. It is a hidden wx panel of the main frame and the
// manage application the window calls (`IManageApp` through
// `BaseManageApp`): it owns the hosted plug-ins of the workspace, the session
// file (open, create, save, save as, close, the save question), the mirror
// session, a 30 ms timer for the periodic work (adding units, MIDI, the
// detached windows' header texts), Ctrl+S, the editor shown over the manage
// window (with the hole cut into that window) and the detached editor
// windows with their header strips.
//
// What the window bridge calls: `setHostWindows`, `setManageWindow`,
// `refreshDetachedWindows`, `activate`, the `IManageApp` operations, and
// `layoutPluginArea` / `updateWindowRegion` / `updateScaleFactor` /
// `applyScaleFactor` / `fitPluginView` on its panels' size and scale
// changes. UI thread only, except `onPluginActivity` (any thread), which
// only queues a call.

#include <manager_ui/page_panel.h>
#include <host/base_manage_app.h>
#include <host/vst3_plugin_manager.h>

#include <manager_ui/detached_editors.h>

#include <wx/panel.h>
#include <wx/timer.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class wxKeyEvent;

namespace JOX {

class IConnectionManager;
class IJOXManageWindow;
class JOXMidiManager;
class PluginWindowFrame;
class SlintMidiDialog;
class WxRunLoop;

/// Saved main-window geometry; -1 and 0 when nothing was saved.
struct WindowGeometry {
    std::int32_t x = -1;
    std::int32_t y = -1;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class JOXSAManager : public PagePanel, public BaseManageApp {
public:
    /// Window ids: the page and its timer; the frame's "back" command.
    static constexpr int pageId = 6206;
    static constexpr int timerId = 6107;
    static constexpr int backCommand = 6010;
    /// Margins of the editor area over the manage window (DIP), and the
    /// smallest frame the fit gives.
    static constexpr int marginLeft = 256;
    static constexpr int marginTop = 48;
    static constexpr int marginBottom = 48;
    static constexpr int minimumGap = 4;
    static constexpr int fitMinimumWidth = 1130;
    static constexpr int fitMinimumHeight = 950;

    /// A hidden child of `parent` (the main frame); `connections` may be null.
    JOXSAManager(IConnectionManager* connections, wxWindow* parent);
    ~JOXSAManager() override;

    /// The connection manager is about to be released (the frame's end):
    /// the page stops listening to it and uses it no more.
    void forgetConnections();
    /// Second stage: the timer, the plug-ins' run loop and session, MIDI
    /// input (when "core/protocols/midi" is not 0), the window preferences.
    bool Create();
    bool Show(bool show = true) override;

    /// The page was opened: the timer's work runs from now on.
    /// Starts the page's periodic work (and its timer: an inactive page
    /// has nothing to do on a tick, so it sets none).
    void activate();
    bool isActive() const { return active_; }
    /// True while the periodic work's timer runs (from activation on).
    bool periodicTimerRunning() const { return refreshTimer_.IsRunning(); }
    /// The manage window (not owned); null while there is none.
    void setManageWindow(IJOXManageWindow* window) { manageWindow_ = window; }
    /// Where the page finds the manage window once it is attached, when it
    /// had none at the time the page opened.
    void setManageWindowLookup(std::function<IJOXManageWindow*()> lookup) { manageWindowLookup_ = std::move(lookup); }
    /// Before the main frame asks whether to save: the editor shown over the
    /// manage window and the detached windows are hidden (the question is
    /// never under one of them) and the frame is raised; `onSaveCancelled`
    /// shows them again.
    void prepareSaveQuestion();
    /// The editor and the detached windows shown again after a question
    /// that left the session open.
    void restoreAfterQuestion();
    IJOXManageWindow* manageWindow() const { return manageWindow_; }

    // Sessions ---------------------------------------------------------------
    bool isSessionOpen() const { return sessionOpen_; }
    /// Opens the session at `path`, or with `create` makes it with the three
    /// switches given (`defaultMode`: plug-ins start from their defaults and
    /// send them, else they take the units' values). False when it cannot.
    bool openSession(const std::string& path, bool create, bool defaultMode, bool autoAdd, bool autoConnect);
    /// Replaces the workspace by the session file; false (with an error box)
    /// when it cannot be read.
    bool loadSession(const std::string& path);
    /// Asks whether to save a modified session; false only when cancelled.
    bool askSaveSession(bool quitting);
    /// Stores the plug-ins' states, the geometry and the detached windows in
    /// the session and writes it; a failed write is shown and the session
    /// stays modified. Mirror mode saves the mirror settings.
    void saveCurrentSession();
    /// The main window's place and size into the window preferences and
    /// the session's header.
    void saveWindowGeometry();
    /// "workspace/name" of the user configuration: the file's name.
    static void setWorkspaceName(const std::string& path);
    WindowGeometry getGeometry() const;
    /// The main frame's size before the page opened (0 x 0: none); saved in
    /// its stead.
    wxSize rememberedFrameSize;

    // Keys and the timer -----------------------------------------------------
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    /// One run of the periodic work (what each 30 ms tick does).
    void runPeriodicWork();

    // The editor over the manage window and the detached windows ------------
    void setHostWindows(wxWindow* pluginHost, wxWindow* manageHost);
    void layoutPluginArea();
    void updateWindowRegion();
    void updateScaleFactor(wxWindow* window, void* nativeHandle);
    void applyScaleFactor();
    void fitPluginView();
    void fitFrameToPlugin(int width, int height);
    bool restoreDetachedWindow(std::uint32_t id, int x, int y, int width, int height);
    void refreshDetachedWindows();
    /// A plug-in's parameter moved (its tag callback): with auto-show, its
    /// unit is shown (queued to the UI thread).
    void onPluginActivity(std::uint32_t id);
    float scaleFactor() const { return scaleFactor_; }

    // IManageApp ----------------------------------------------------------------
    void requestRefresh() override;
    void saveSession() override;
    void saveSessionAs() override;
    void refreshView() override { requestRefresh(); }
    void refreshWorkspace() override { requestRefresh(); }
    void openMidiMapping() override;
    void DetachWindow(std::uint32_t id) override;
    void closeDetachedWindow(std::uint32_t id) override;
    bool isDetached(std::uint32_t id) override { return detached_.isDetached(id); }
    void focusDetachedWindow(std::uint32_t id) override;
    void openMidiMappingFor(std::uint32_t id) override;
    void reservedHook() override {}
    void requestLink(std::uint32_t id) override { linkSourceId_ = id; }
    bool hasMidiMapping(std::uint32_t id) override;
    void changeMidiElementId(std::uint32_t oldId, std::uint32_t newId) override;
    void onNewSession(const std::string& name, bool mode, bool autoAdd, bool autoConnect) override;
    void onStartMirror() override;
    void showPluginHost(bool show) override;
    void onSaveConfirmed() override;
    void onSaveDeclined() override;
    void onSaveCancelled() override;
    void setPendingClose(bool on) override { pendingClose_ = on; }
    bool pendingClose() const { return pendingClose_; }

    // BaseManageApp hooks ----------------------------------------------------
    /// Also true after a save that failed, until one succeeds.
    bool sessionModified(bool compareEveryPlugin) override;
    IPluginManagerBase* getPluginManager() override { return &plugins_; }
    IConnectionManager* getConnectionManager() override { return connections_; }
    void refreshPluginView() override;
    void showPluginForDevice(std::uint32_t id, std::uint8_t channel) override;
    void hidePluginHost() override { showPluginHost(false); }
    void closeAllDetachedWindows() override;
    void onSessionClosed() override { periodicEnabled_ = true; }
    bool getDetachedWindowRect(std::uint32_t id, int& x, int& y, int& width, int& height) override;
    void closeDetachedWindowOf(std::uint32_t id) override { closeDetachedWindow(id); }

    VST3PluginManager& plugins() { return plugins_; }
    JOXMidiManager& midiManager() { return *midi_; }
    const DetachedEditors& detachedEditors() const { return detached_; }
    wxWindow* pluginHost() const { return pluginHost_; }
    wxWindow* manageHost() const { return manageHost_; }
    /// Darker plug-in editors (their header strips follow).
    static bool isDarkPluginType(std::uint16_t hwType);

private:
    struct UnitInfo;
    void onRefreshTimer(wxTimerEvent& event);
    void runOncePerSecond();
    void addSessionUnits(bool mirrorStart);
    void pollMidi();
    /// The unit is known to the connection manager and its plug-in is dark.
    bool isDarkUnit(std::uint32_t id);
    /// The MIDI mapping dialog, opened by `open` and shown modally.
    void runMidiDialog(bool darkPlugin, const std::function<void(SlintMidiDialog&)>& open);
    void refreshHeaderStatus();
    /// The periodic part that follows the manage window's attach: takes the
    /// window, cuts the editor's hole into it, and shows the selected unit's
    /// editor of a session opened before the window or the panels could.
    void settleWorkspaceView();
    bool createSession(const std::string& path, bool defaultMode, bool autoAdd, bool autoConnect);
    bool readSession(const std::string& path);
    void restoreDetachedSessionWindows();
    /// One message naming the units whose saved state the session at `path`
    /// could not give (dropped or refused): they start from their defaults.
    void reportUnreadStates(const std::string& path);
    void storeDetachedGeometry();
    /// Shows why the save to `path` failed; the session stays modified.
    void reportFailedSave(const std::string& path);
    void switchToMirrorUnits();
    bool unitInfo(std::uint32_t id, UnitInfo& info);
    std::string statusText(std::uint32_t id, bool known);
    void createHeader(std::uint32_t id, const UnitInfo& info, bool known);
    void destroyHeader(std::uint32_t id);
    void showActiveDevice(std::uint32_t id);
    float hostScale(wxWindow* window) const;
    void placePluginHost(int width, int height);
    void leaveOrQuit();

    IConnectionManager* connections_;
    wxWindow* parentWindow_;
    VST3PluginManager plugins_;
    WxRunLoop* runLoop_ = nullptr;
    PluginWindowFrame* embeddedFrame_ = nullptr;
    DetachedEditors detached_;
    /// The header strips' handles (their adapters) per detached unit.
    std::map<std::uint32_t, void*> headers_;
    std::unique_ptr<JOXMidiManager> midi_;
    wxTimer refreshTimer_;
    std::int64_t lastPeriodicRun_ = 0;
    float scaleFactor_ = 1.0f;
    bool periodicEnabled_ = false;
    bool midiPolling_ = false;
    bool saveFailed_ = false;
    bool active_ = false;
    std::atomic<bool> alive_{true};
    wxWindow* pluginHost_ = nullptr;
    wxWindow* manageHost_ = nullptr;
    IJOXManageWindow* manageWindow_ = nullptr;
    std::function<IJOXManageWindow*()> manageWindowLookup_;
    /// The window the editor's hole was last cut into (0: none).
    std::uintptr_t holeWindow_ = 0;
    /// A session was opened whose selected unit's editor is not shown yet.
    bool selectionPending_ = false;
    std::set<int> pressedKeys_;
};

} // namespace JOX

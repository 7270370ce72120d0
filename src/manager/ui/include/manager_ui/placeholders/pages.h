#pragma once
// Stand-ins of the pages the main frame owns: the device configuration page
// with its unit properties panel, the settings page, and the workspace
// manager page with its application part. They keep the state the frame
// reads and record every call (see placeholder_journal.h).

#include <manager_ui/placeholders/placeholder_panel.h>

#include <wx/event.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace JOX {

class IConnectionManagerExt;

/// The unit properties panel of the configuration page (stand-in).
class PropertyData {
public:
    void setAdminMode(bool admin);
    void updateLayout();
};

/// The device configuration page (stand-in).
class JOXSAConfigPanel : public Placeholders::PlaceholderPanel {
public:
    JOXSAConfigPanel(wxWindow* frame, IConnectionManagerExt* manager, bool adminMode, bool firmwarePromptAllowed,
                     bool hiddenAdmin);
    bool Create();

    bool adminMode = false;
    bool firmwarePromptAllowed = true;
    /// The element shown only in admin mode.
    wxWindow* adminOnlyElement() const { return adminOnly_; }
    PropertyData* propertyData() { return &properties_; }

    void updateDeviceList(bool reselect);
    void ApplyConfigExt();
    void onNetworkFieldChanged(wxCommandEvent& event);
    void onDhcpSwitchChanged(wxCommandEvent& event);
    void onCommunicationModeChanged(wxCommandEvent& event);
    void resetRefreshClock();
    void stopCalibrationOnQuit();
    void setManageApp(class BaseManageApp* app);

private:
    wxWindow* adminOnly_ = nullptr;
    PropertyData properties_;
};

/// The settings page (stand-in), window id 6199; its BACK sends 6018.
class JOXSASettings : public Placeholders::PlaceholderPanel {
public:
    JOXSASettings(IConnectionManagerExt* manager, wxWindow* frame, bool adminMode, bool hiddenAdmin);
    void buildContent();
    void loadValues(bool refreshKeys);
    /// The admin flag, read by the frame at every command.
    bool adminFlag = false;
    void setMirrorChangedCallback(std::function<void()> callback) { mirrorChanged_ = std::move(callback); }
    /// What the page's APPLY does after it changed "core/MIRROR".
    void mirrorChanged()
    {
        if (mirrorChanged_)
            mirrorChanged_();
    }

private:
    std::function<void()> mirrorChanged_;
};

/// Saved main-window geometry; -1 and 0 when nothing was saved.
struct WindowGeometry {
    std::int32_t x = -1;
    std::int32_t y = -1;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

/// The application part of the manager page (stand-in).
class BaseManageApp {
public:
    virtual ~BaseManageApp() = default;
    bool isSessionModified() const { return sessionModified; }
    std::string getSessionName() const { return sessionName; }
    std::uint32_t getSelectedDeviceId() const { return selectedDeviceId; }
    void selectWholeDevice(std::uint32_t id);
    std::vector<std::string> getRecentSessions() const { return recentSessions; }
    void deleteSession(const std::string& path);

    bool sessionModified = false;
    std::string sessionName;
    std::uint32_t selectedDeviceId = 65530;
    std::vector<std::string> recentSessions;
    bool pendingClose = false;
};

/// The workspace manager / mirror page (stand-in).
class JOXSAManager : public Placeholders::PlaceholderPanel, public BaseManageApp {
public:
    JOXSAManager(IConnectionManagerExt* manager, wxWindow* frame);
    bool Create();

    bool isSessionOpen() const { return sessionOpen; }
    /// Opens (or with `create` creates) a session; fails for a missing file
    /// without `create`, and for any path in `failingPaths`.
    bool openSession(const std::string& path, bool create, bool option1, bool option2, bool option3);
    void closeSession();
    bool askSaveSession(bool closing);
    void saveWindowGeometry();
    void activate();
    void setHostWindows(wxWindow* pluginPanel, wxWindow* manageHost);
    void setManageWindow(void* window);
    void refreshDetachedWindows();
    void showPluginHost(bool show);
    void layoutPluginArea();
    void updateWindowRegion();
    void updateScaleFactor(wxWindow* window, void* nativeHandle);
    void applyScaleFactor();
    void fitPluginView();
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onStartMirror();

    WindowGeometry getGeometry() const { return savedGeometry; }

    bool sessionOpen = false;
    bool askSaveAnswer = true;
    WindowGeometry savedGeometry;
    wxSize rememberedFrameSize;
    std::vector<std::string> failingPaths;
};

} // namespace JOX

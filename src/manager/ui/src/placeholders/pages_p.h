#pragma once
// Stand-ins of the pages the main frame owns: the workspace manager page
// with its application part. They keep the state the frame
// reads and record every call (see placeholder_journal.h).

#include "placeholder_panel_p.h"

#include <host/workspace_files.h>

#include <wx/event.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace JOX {

class IConnectionManagerExt;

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
    /// Whether the MIDI mapping engine maps the unit; the stand-in has no
    /// mappings.
    virtual bool hasMidiMappings(std::uint32_t elementId) const;
    /// Moves every mapping of `oldId` to `newId` (in memory).
    virtual void changeMidiElementId(std::uint32_t oldId, std::uint32_t newId);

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

    /// The main window's rectangle as the window preferences file saved it.
    WindowGeometry getGeometry() const;

    bool sessionOpen = false;
    bool askSaveAnswer = true;
    wxSize rememberedFrameSize;
    std::vector<std::string> failingPaths;

private:
    WindowPreferences windowPrefs_;
};

} // namespace JOX

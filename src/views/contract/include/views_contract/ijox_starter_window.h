#pragma once

#include <views_contract/ijox_library_window.h>

#include <string>
#include <vector>

namespace JOX {

class IPluginLogDelegate;
class IStarterApp;

/// The starter window (vxm_view): application cards, alerts, recent
/// sessions, the workspace set-up.
class IJOXStarterWindow : public IJOXLibraryWindow {
public:
    /// The state of the two alert cards.
    struct AlertInfo {
        bool firmwareAlert = false;   ///< a unit has incompatible firmware or is in its bootloader
        bool newVersionAlert = false; ///< a newer program version is available
        std::string newVersion;       ///< the version the update alert shows
        std::string firmwareMessage;  ///< the firmware alert's text
        bool operator==(const AlertInfo&) const = default;
    };

    /// One row of the recent-session list.
    struct RecentSession {
        std::string path;         ///< full path of the session file, given back by the callbacks
        std::string name;         ///< the name shown (file name without extension)
        std::string lastModified; ///< "%Y-%m-%d %H:%M:%S", empty when unknown
        bool operator==(const RecentSession&) const = default;
    };

    ~IJOXStarterWindow() override;

    /// The log sink of the window and its native host; may be null.
    virtual void registerLogManager(IPluginLogDelegate* delegate) = 0;
    /// The receiver of the window's callbacks; not owned.
    virtual void registerStarterApp(IStarterApp* app) = 0;
    /// "applications", "getting-started" or "workspace-setup".
    virtual void setActiveView(const std::string& /*viewId*/) {}
    virtual void setConnectionType(const std::string& /*text*/) {}
    virtual void setVersion(const std::string& /*text*/) {}
    /// Replaces the recent-session list.
    virtual void setRecentSessions(const std::vector<RecentSession>& /*sessions*/) {}
    virtual void resetWorkspaceSetupDefaults() {}
    virtual void setAlerts(const AlertInfo& /*alerts*/) {}
    /// The window runs inside VexoHost (its close action closes the program).
    virtual void setHostMode(bool /*on*/) {}
    virtual void setShowMirror(bool /*show*/) {}
    /// A window of its own with an event loop (the views only log that it is
    /// not available) and its end.
    virtual void runStandaloneEventLoop() = 0;
    virtual void quitStandaloneEventLoop() = 0;
    /// The native child window; null while not initialised.
    virtual NativeWindow getHWND() = 0;
};

} // namespace JOX

#pragma once
// The starter window's connection to the program: its holder, which keeps
// the values the frame sets before the window exists and sends them once at
// attach; its host panel; and the application object that turns the
// window's callbacks into deferred frame commands and hooks.

#include <bridge/library_window_host.h>

#include <views_contract/ijox_starter_window.h>
#include <views_contract/istarter_app.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class wxWindow;

namespace JOX {

inline void registerApp(IJOXStarterWindow& window, IStarterApp* app)
{
    window.registerStarterApp(app);
}

/// The starter window's holder. Setters reach an attached window at once;
/// before, the last value of each is kept and sent at attach, once, in this
/// order: active view, connection type, version, alerts, host mode (only
/// when true), mirror flag, recent sessions. Empty texts count as nothing
/// kept; `resetWorkspaceSetupDefaults` before attach is dropped. A second
/// timer at the window's own interval (when it asks for one) refreshes it
/// too. UI thread.
class DefaultSlintStarter : public TypedWindowHolder<IJOXStarterWindow, IStarterApp> {
public:
    DefaultSlintStarter();

    void setActiveView(const std::string& viewId);
    void setConnectionType(const std::string& text);
    void setVersion(const std::string& text);
    void setRecentSessions(const std::vector<IJOXStarterWindow::RecentSession>& sessions);
    void setAlerts(const IJOXStarterWindow::AlertInfo& alerts);
    /// Kept in either case and sent again whenever the window is created
    /// anew.
    void setShowMirror(bool show);
    void resetWorkspaceSetupDefaults();
    /// VexoHost only: tells the attached window and the app at once, and
    /// keeps the flag for a later attach (which replays only true).
    void setHostMode(bool host);
    bool hostMode() const { return hostMode_; }

protected:
    IJOXTimerCallback* secondTimerCallback() override { return this; }
    void afterAttach() override;

private:
    std::string keptActiveView_;
    std::string keptConnectionType_;
    std::string keptVersion_;
    IJOXStarterWindow::AlertInfo keptAlerts_;
    bool alertsKept_ = false;
    bool hostMode_ = false;
    bool showMirror_ = false;
    bool showMirrorKept_ = false;
    std::vector<IJOXStarterWindow::RecentSession> keptRecentSessions_;
    bool recentSessionsKept_ = false;
};

/// The starter page's panel. The frame reaches the holder through
/// `holder()` for the setters.
class SlintStarterHost : public WindowHost<DefaultSlintStarter> {
public:
    SlintStarterHost(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    void setStarterApp(IStarterApp* app) { setApp(app); }
    void setActiveView(const std::string& viewId) { holder().setActiveView(viewId); }
};

/// What the user is told of a getting-started link that was not opened.
std::string linkNotOpenedMessage(const std::string& link, bool refused);

/// The starter window's application object. Every callback copies its hook
/// and arguments into a call queued on the frame (CallAfter), so no hook
/// runs inside the window's own event handling; with no frame nothing is
/// queued. A card click becomes the frame's button command of that card.
/// `setHostMode` takes effect at once; `onCloseRequested` asks the frame to
/// close only in host mode; a link that was not opened is said in a message
/// box over the frame (`linkNotOpenedMessage`). UI thread.
class DefaultStarterApp : public IStarterApp {
public:
    /// The card map both programs pass: config 6000, upgrade 6001, settings
    /// 6003, manager 6004, hui 6005, plugins 6006, support 6007.
    static std::unordered_map<std::string, int> standardCards();

    DefaultStarterApp(wxWindow* frame, std::unordered_map<std::string, int> cardCommands);

    std::function<void(const std::string&, bool, bool, bool)> createWorkspaceHook;
    std::function<void(const std::string&)> openRecentSessionHook;
    std::function<void(const std::string&)> deleteRecentSessionHook;
    std::function<void()> openWorkspaceHook;
    std::function<void()> startMirrorHook;
    std::function<void(const std::string&, const std::string&)> alertActionHook;

    void onCardClicked(const std::string& cardId) override;
    void onNavClicked(const std::string& navId) override;
    void onCreateWorkspace(const std::string& name, bool defaultMode, bool autoAddUnits,
                           bool autoConnectUnits) override;
    void onOpenRecentSession(const std::string& path) override;
    void onDeleteRecentSession(const std::string& path) override;
    void onOpenWorkspace() override;
    void onStartMirrorSession() override;
    void setHostMode(bool on) override { hostMode_ = on; }
    void onCloseRequested() override;
    void onAlertAction(const std::string& kind, const std::string& action) override;
    void onLinkNotOpened(const std::string& link, bool refused) override;

    bool hostMode() const { return hostMode_; }

private:
    wxWindow* frame_;
    std::unordered_map<std::string, int> cardCommands_;
    bool hostMode_ = false;
};

} // namespace JOX

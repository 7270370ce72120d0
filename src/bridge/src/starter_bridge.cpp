/*
 * Links the start page window with the program's frame in both directions. Values for the page go
 * through DefaultSlintStarter, which sends them at once to an attached window and otherwise keeps
 * most of them for afterAttach() to deliver. Actions on the page come back through
 * DefaultStarterApp, which posts them to the frame or hands them to deferHook() with the frame.
 * Host mode concerns both sides, so it is passed to the window and to the app.
 */
#include <bridge/starter_bridge.h>

#include <bridge/deferred_hook.h>

#include <core/logger/log.h>
#include <core/logger/log_levels.h>

#include <wx/event.h>
#include <wx/msgdlg.h>
#include <wx/window.h>

namespace JOX {
namespace {

// The texts are matched by position, so a new or moved entry must follow the order HolderTexts
// expects.
const HolderTexts starterTexts{
    "JOX::DefaultSlintStarter::setStarterWindow",
    "JOX::DefaultSlintStarter::~DefaultSlintStarter",
    "JOX::DefaultSlintStarter::create",
    "Starter window factory result isn't set - can't create Slint Starter UI.",
    "DefaultSlintStarter already attached - ignoring create().",
    "Initializing Starter window, parent: ",
    "Starter window initializeWindow() failed.",
    "Exception creating main JOXTimer for Starter window.",
    "Exception creating meter JOXTimer for Starter window.",
    "Slint Starter UI is ATTACHED",
    "DefaultSlintStarter::destroy - destroying Slint Starter window",
};

const HostTexts starterHostTexts{
    "SlintStarterHost: no factory provided - cannot attach Slint.",
    "SlintStarterHost::attachSlint deferred - no native handle yet.",
    "SlintStarterHost: factory returned null starter window.",
    "[SLINT] StarterHost::attachSlint factory (vxm_view)...",
    "[SLINT] StarterHost::attachSlint factory OK",
    "[SLINT] StarterHost::attachSlint create...",
    "[SLINT] StarterHost::attachSlint OK",
    "start page",
};

/// Sends `text` when it holds something, then forgets it.
template <class Setter>
void sendKept(std::string& text, IJOXStarterWindow& window, Setter setter)
{
    // Empty means nothing was kept, so an empty text set before attaching is not sent and the
    // window stays with its initial one.
    if (text.empty())
        return;
    (window.*setter)(text);
    // Forgotten once sent, so a later attach delivers only what was set in between.
    text.clear();
}

} // namespace

DefaultSlintStarter::DefaultSlintStarter() : TypedWindowHolder(starterTexts, 1200.0f, 800.0f) {}

// Either sends or keeps the value. A kept one is overwritten by the next, so of several calls
// before attaching only the last reaches the window.
void DefaultSlintStarter::setActiveView(const std::string& viewId)
{
    if (window_ && isAttached())
        window_->setActiveView(viewId);
    else
        keptActiveView_ = viewId;
}

void DefaultSlintStarter::setConnectionType(const std::string& text)
{
    if (window_ && isAttached())
        window_->setConnectionType(text);
    else
        keptConnectionType_ = text;
}

void DefaultSlintStarter::setVersion(const std::string& text)
{
    if (window_ && isAttached())
        window_->setVersion(text);
    else
        keptVersion_ = text;
}

void DefaultSlintStarter::setRecentSessions(const std::vector<IJOXStarterWindow::RecentSession>& sessions)
{
    if (window_ && isAttached()) {
        window_->setRecentSessions(sessions);
        return;
    }
    // The flag is needed because an empty list is a real value: without it, a list emptied before
    // attaching could not be told from one that was not set.
    keptRecentSessions_ = sessions;
    recentSessionsKept_ = true;
}

void DefaultSlintStarter::setAlerts(const IJOXStarterWindow::AlertInfo& alerts)
{
    if (window_ && isAttached()) {
        window_->setAlerts(alerts);
        return;
    }
    keptAlerts_ = alerts;
    alertsKept_ = true;
}

// Stored even when a window is attached, so each later window gets the choice again. The flag
// tells "set to false" from "not set yet".
void DefaultSlintStarter::setShowMirror(bool show)
{
    forward([show](IJOXStarterWindow& window) { window.setShowMirror(show); });
    showMirror_ = show;
    showMirrorKept_ = true;
}

// Leaves nothing for afterAttach() to deliver, as a reset concerns only a window that exists.
void DefaultSlintStarter::resetWorkspaceSetupDefaults()
{
    forward([](IJOXStarterWindow& window) { window.resetWorkspaceSetupDefaults(); });
}

void DefaultSlintStarter::setHostMode(bool host)
{
    forward([host](IJOXStarterWindow& window) { window.setHostMode(host); });
    // DefaultStarterApp obeys a close request only in host mode, so it has to learn of the change
    // together with the window.
    if (app_ != nullptr)
        app_->setHostMode(host);
    hostMode_ = host;
}

// Needs window_ to be set. Texts, alerts and sessions are delivered once and then dropped, while
// host mode and the mirror choice stay stored and go to each window attached later.
void DefaultSlintStarter::afterAttach()
{
    IJOXStarterWindow& window = *window_;
    sendKept(keptActiveView_, window, &IJOXStarterWindow::setActiveView);
    sendKept(keptConnectionType_, window, &IJOXStarterWindow::setConnectionType);
    sendKept(keptVersion_, window, &IJOXStarterWindow::setVersion);
    if (alertsKept_) {
        window.setAlerts(keptAlerts_);
        alertsKept_ = false;
    }
    // Only true is sent, which relies on a new window starting outside host mode.
    if (hostMode_)
        window.setHostMode(true);
    if (showMirrorKept_)
        window.setShowMirror(showMirror_);
    if (recentSessionsKept_) {
        window.setRecentSessions(keptRecentSessions_);
        keptRecentSessions_.clear();
        recentSessionsKept_ = false;
    }
}

SlintStarterHost::SlintStarterHost(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : WindowHost(parent, id, pos, size, starterHostTexts)
{
}

// These numbers must match the button ids the frame handles, because onCardClicked() sends them as
// they are.
std::unordered_map<std::string, int> DefaultStarterApp::standardCards()
{
    return {{"config", 6000}, {"upgrade", 6001}, {"settings", 6003}, {"manager", 6004},
            {"hui", 6005},    {"plugins", 6006}, {"support", 6007}};
}

DefaultStarterApp::DefaultStarterApp(wxWindow* frame, std::unordered_map<std::string, int> cardCommands)
    : frame_(frame), cardCommands_(std::move(cardCommands))
{
}

// Turns a card into a button event on the frame. With standardCards(), "settings" is looked up as
// 6003, and the frame then receives a wxEVT_BUTTON with id 6003. An unknown id is only logged.
void DefaultStarterApp::onCardClicked(const std::string& cardId)
{
    if (frame_ == nullptr) {
        JOX_LOG(LogLevel::Error, "DefaultStarterApp::onCardClicked with null frame (id: " << cardId << ")");
        return;
    }
    const auto found = cardCommands_.find(cardId);
    if (found == cardCommands_.end()) {
        JOX_LOG(LogLevel::Info, "DefaultStarterApp: unknown card id '" << cardId << "' - ignoring.");
        return;
    }
    // The lambda gets local copies instead of `this`, so it does not depend on the app object
    // still existing when it runs. wxWidgets drops the pending call if the frame is destroyed
    // first.
    wxWindow* frame = frame_;
    const int command = found->second;
    frame->CallAfter([frame, command] {
        // Exactly what a click on a frame button with that id does.
        wxCommandEvent event(wxEVT_BUTTON, command);
        event.SetEventObject(frame);
        event.SetInt(0);
        // Starting at GetEventHandler() lets handlers pushed onto the frame see the event before
        // the frame does.
        frame->GetEventHandler()->ProcessEvent(event);
    });
}

void DefaultStarterApp::onNavClicked(const std::string& /*navId*/) {}

void DefaultStarterApp::onCreateWorkspace(const std::string& name, bool defaultMode, bool autoAddUnits,
                                          bool autoConnectUnits)
{
    deferHook(frame_, createWorkspaceHook, name, defaultMode, autoAddUnits, autoConnectUnits);
}

void DefaultStarterApp::onOpenRecentSession(const std::string& path)
{
    deferHook(frame_, openRecentSessionHook, path);
}

void DefaultStarterApp::onDeleteRecentSession(const std::string& path)
{
    deferHook(frame_, deleteRecentSessionHook, path);
}

void DefaultStarterApp::onOpenWorkspace() { deferHook(frame_, openWorkspaceHook); }
void DefaultStarterApp::onStartMirrorSession() { deferHook(frame_, startMirrorHook); }

// Outside host mode the page cannot close the frame. The close is posted, so the frame does not go
// away while the page's callback is still running.
void DefaultStarterApp::onCloseRequested()
{
    if (!hostMode_ || frame_ == nullptr)
        return;
    wxWindow* frame = frame_;
    // The frame's own close handling may still refuse.
    frame->CallAfter([frame] { frame->Close(false); });
}

void DefaultStarterApp::onAlertAction(const std::string& kind, const std::string& action)
{
    deferHook(frame_, alertActionHook, kind, action);
}

// `refused` chooses between two causes: a link whose kind is not allowed, and an allowed link for
// which no program could be started. The link itself ends both texts, so the user can copy it.
std::string linkNotOpenedMessage(const std::string& link, bool refused)
{
    if (refused)
        return "This link is not opened: only http, https and mailto links are.\n\n" + link;
    return "This link could not be opened: no program to open links (xdg-open) could be started. Install "
           "xdg-utils (./scripts/setup.sh does), or open the link yourself:\n\n" +
           link;
}

void DefaultStarterApp::onLinkNotOpened(const std::string& link, bool refused)
{
    if (frame_ == nullptr)
        return;
    wxWindow* frame = frame_;
    // `link` is a reference that may be gone when the posted call runs, so the text is built now
    // and captured by value.
    const std::string text = linkNotOpenedMessage(link, refused);
    JOX_LOG(LogLevel::Warning, "Link not opened: " << link);
    frame->CallAfter([frame, text] {
        wxMessageBox(wxString::FromUTF8(text), "Link not opened", wxOK | wxICON_WARNING, frame);
    });
}

} // namespace JOX

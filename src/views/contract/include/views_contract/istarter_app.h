#pragma once

#include <string>

namespace JOX {

/// What the starter window asks of its program. Only `onCardClicked` must be
/// implemented; the others do nothing by default. Called on the UI thread
/// while the window handles input: implementations copy the arguments and
/// defer the work.
class IStarterApp {
public:
    virtual ~IStarterApp();
    /// "config", "upgrade", "settings", "manager", "hui", "plugins", "support".
    virtual void onCardClicked(const std::string& cardId) = 0;
    /// "applications", "getting-started".
    virtual void onNavClicked(const std::string& /*navId*/) {}
    /// The create-workspace panel is confirmed; `defaultMode` is true for
    /// DEFAULT rather than DOWNLOAD.
    virtual void onCreateWorkspace(const std::string& /*name*/, bool /*defaultMode*/, bool /*autoAddUnits*/,
                                   bool /*autoConnectUnits*/)
    {
    }
    virtual void onOpenRecentSession(const std::string& /*path*/) {}
    /// Deletion of a recent session is confirmed.
    virtual void onDeleteRecentSession(const std::string& /*path*/) {}
    /// The user asks to open a session file of their choice.
    virtual void onOpenWorkspace() {}
    virtual void onStartMirrorSession() {}
    /// Never called by the window: the program's starter holder calls it.
    virtual void setHostMode(bool /*on*/) {}
    /// The window's close action.
    virtual void onCloseRequested() {}
    /// An alert button: kind "new-version" or "firmware", action
    /// "download", "ignore" or "upgrade".
    virtual void onAlertAction(const std::string& /*kind*/, const std::string& /*action*/) {}
    /// A getting-started link was not opened: `refused` when it is not one
    /// the programs open (only http, https and mailto are), else no opener
    /// could be started. The program tells the user.
    virtual void onLinkNotOpened(const std::string& /*link*/, bool /*refused*/) {}
};

} // namespace JOX

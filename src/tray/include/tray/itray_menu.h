#pragma once

namespace JOX {

/// Receives the tray menu's operations (`TrayOperation`), on the UI thread.
class ITrayManagerDelegate {
public:
    virtual ~ITrayManagerDelegate() = default;
    virtual void onTrayOperation(int operation) = 0;
};

/// The tray icon, its popup menu and its balloons, as the tray manager and
/// the alert manager drive them. Every call comes from the UI thread.
class ITrayMenu {
public:
    virtual ~ITrayMenu() = default;

    /// Rebuilds the menu for `state` (`TrayState`) and the known newer
    /// version; with `apply`, shows the new menu and the state's icon (an
    /// apply before `createTray` only keeps them for it).
    virtual void buildMenu(int state, bool newVersion, bool apply) = 0;
    /// Shows the balloon of `kind` (1 to 4, `trayBalloon`); 0 hides the one
    /// on screen; any other kind does nothing.
    virtual void showAlert(int kind) = 0;
    /// Runs the UI loop; false once it has ended.
    virtual bool pumpMessage() = 0;
    /// Puts the icon into the system tray; false when there is none.
    virtual bool createTray() = 0;
    /// Removes the icon and ends the UI loop.
    virtual void destroyTray() = 0;
};

} // namespace JOX

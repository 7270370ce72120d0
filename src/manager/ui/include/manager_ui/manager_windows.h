#pragma once
// The windows only VexoManager has: the device configuration page (with the
// unit editors), the settings page, the firmware upgrade and software update
// dialogs and the support command. They live in a library of their own, so
// that VexoHost, which has none of them, links neither the firmware upgrade
// nor USB. The program's main registers them with the frame
// (`FrameEnvironment::windows`); the frame creates them only through this
// registration and treats the commands of a window nobody registered as
// unknown ids.

#include <chrono>
#include <functional>

class wxCommandEvent;
class wxWindow;

namespace JOX {

class IConnectionManagerExt;
class IManageApp;

/// The device configuration page as the frame drives it. The page is a
/// child window of the frame, destroyed with it. UI thread only.
class IDeviceConfigPage {
public:
    virtual ~IDeviceConfigPage() = default;

    virtual wxWindow* pageWindow() = 0;
    /// Builds the page's children and starts its timer; the frame calls it
    /// once, when it first shows the page (the children cost more than the
    /// rest of the start).
    virtual bool Create() = 0;
    virtual void setManageApp(IManageApp* app) = 0;
    /// Counts the page's refresh periods from now (the end of the start).
    virtual void resetRefreshClock() = 0;
    /// Shows or hides the administrative parts for the next showing.
    virtual void showAdminParts(bool adminMode) = 0;
    /// The properties panel laid out again, once the page is in place.
    virtual void layoutProperties() = 0;
    virtual void updateDeviceList(bool keepProperties) = 0;

    // What the frame forwards from its event table.
    virtual void RefreshProperties(int row) = 0;
    virtual void ApplyConfigExt() = 0;
    virtual void onNetworkFieldChanged(wxCommandEvent& event) = 0;
    virtual void onCommunicationModeChanged(wxCommandEvent& event) = 0;
    virtual void onDhcpSwitchChanged(wxCommandEvent& event) = 0;

    /// Ends a running calibration session as the frame goes away.
    virtual void endCalibrationOnQuit() = 0;
};

/// The settings page as the frame drives it; a child window of the frame.
class ISettingsPage {
public:
    virtual ~ISettingsPage() = default;

    virtual wxWindow* pageWindow() = 0;
    /// Builds the page's content; once, when it is first shown.
    virtual void create() = 0;
    virtual void loadValues(bool includeCheckBoxes) = 0;
    virtual bool warnIfSettingsCannotBeStored() = 0;
    /// The page's admin switch, which every command of the frame follows.
    virtual bool adminMode() const = 0;
};

struct DeviceConfigPageRequest {
    wxWindow* frame = nullptr;
    IConnectionManagerExt* manager = nullptr;
    bool adminMode = false;
    /// The page may offer firmware upgrades for outdated units (not while a
    /// tool run or the installation upgrades them).
    bool firmwarePromptAllowed = true;
    bool hiddenAdmin = false;
};

struct SettingsPageRequest {
    wxWindow* frame = nullptr;
    IConnectionManagerExt* manager = nullptr;
    bool adminMode = false;
    bool hiddenAdmin = false;
    /// Called after the page changed whether the mirror session is offered.
    std::function<void()> mirrorChanged;
};

/// What the firmware upgrade dialog runs: every connected unit, modally
/// over `parent`.
struct FirmwareUpgradeRequest {
    wxWindow* parent = nullptr;
    bool adminMode = false;
    /// 0 the upgrade of its own; 1 the last step of the installation.
    int mode = 0;
    IConnectionManagerExt* manager = nullptr;
};

struct SupportRequest {
    wxWindow* parent = nullptr;
    IConnectionManagerExt* manager = nullptr;
};

/// The registration. An empty entry leaves that window out: its command is
/// an unknown id to the frame.
struct ManagerWindows {
    /// A hidden, not yet built page.
    std::function<IDeviceConfigPage*(const DeviceConfigPageRequest&)> configPage;
    /// A hidden, not yet built page.
    std::function<ISettingsPage*(const SettingsPageRequest&)> settingsPage;
    /// Runs the dialog modally; returns when it is closed.
    std::function<void(const FirmwareUpgradeRequest&)> firmwareUpgrade;
    /// Runs the software update dialog modally over the window given.
    std::function<void(wxWindow* parent)> softwareUpdate;
    /// Runs the support command (its dialogs are modal) to its end.
    std::function<void(const SupportRequest&)> support;
};

} // namespace JOX

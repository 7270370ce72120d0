#pragma once
// The main frame of the manager programs: owns every page, routes all
// navigation as numbered commands and runs the one-second timer.

#include <manager_ui/manager_windows.h>

#include <manager_core/software_update_info.h>
#include <manager_core/update_check.h>

#include <wx/frame.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

class wxPanel;

namespace JOX {

class IConnectionManagerExt;
class JOXSAManager;
class SlintStarterHost;
class SlintManageHost;
class SlintControllerHost;
class DefaultStarterApp;
class DefaultControllerApp;
class HUIConfigController;

/// Which program the frame belongs to.
enum class Flavour { Manager, Host };

/// What the frame takes from its surroundings; tests shorten the waits.
struct FrameEnvironment {
    Flavour flavour = Flavour::Manager;
    /// The screen height for the size rule; the display's when below 1.
    int screenHeight = 0;
    /// The timer's period.
    int timerMs = 1000;
    /// The options of the update check; the settings' when not set.
    std::function<UpdateCheckOptions()> updateOptions;
    /// The `--silent` switch (read by the install command).
    bool silent = false;
    /// The windows only VexoManager has, registered by its main; VexoHost
    /// registers none.
    ManagerWindows windows;
};

/// The main frame. All of it runs on the UI thread; the update thread
/// only fills the shared update state.
class JOXSA : public wxFrame {
public:
    JOXSA(const wxString& title, int startMode, int adminLevel, const std::string& projectPath,
          FrameEnvironment environment = {});
    ~JOXSA() override;

    bool isHost() const { return env_.flavour == Flavour::Host; }

    // Commands and hooks.
    void onCommand(wxCommandEvent& event);
    void createWorkspace(const std::string& name, bool option1, bool option2, bool option3);
    void openWorkspace();
    void openRecentSession(const std::string& path);
    void startMirrorSession();
    void startManageSession(const std::string& path);
    void refreshRecentSessions();
    void refreshShowMirror();
    void refreshControllerView();
    void onStarterAlertAction(const std::string& kind, const std::string& action);
    void showUnitStateSummary();

    /// The deferred runs of the two tool start modes.
    void runFirmwareUpgradeTool();
    void runSoftwareUpgradeTool();

    // State read by the application, the pages and tests.
    int pageState() const { return pageState_; }
    bool adminMode() const { return adminMode_; }
    bool hiddenAdmin() const { return hiddenAdmin_; }
    int startMode() const { return startMode_; }
    wxSize minimumSizeDip() const { return minimumSizeDip_; }
    const std::string& baseTitle() const { return baseTitle_; }
    int lastConnectionType() const { return lastConnectionType_; }
    bool oneShotRun = false;
    SoftwareUpdateInfo updateInfo() const;
    bool updateCheckDone() const;
    IConnectionManagerExt* connectionManager() const { return connectionManager_; }
    wxPanel* startPageContainer() const { return startPageContainer_; }
    /// The configuration and settings pages (null when not registered);
    /// their children exist only once they were shown.
    wxWindow* configPage() const { return configPage_ != nullptr ? configPage_->pageWindow() : nullptr; }
    IDeviceConfigPage* deviceConfigPage() const { return configPage_; }
    bool configPageBuilt() const { return configPageBuilt_; }
    wxWindow* settingsPage() const { return settingsPage_ != nullptr ? settingsPage_->pageWindow() : nullptr; }
    bool settingsPageBuilt() const { return settingsPageBuilt_; }
    JOXSAManager* managerPage() const { return managerPage_; }
    SlintStarterHost* starterHost() const { return starterHost_; }
    SlintManageHost* manageHost() const { return manageHost_; }
    wxPanel* manageContainer() const { return manageContainer_; }
    SlintControllerHost* controllerHost() const { return controllerHost_; }
    wxPanel* controllerContainer() const { return controllerContainer_; }
    HUIConfigController* controllerConfig() const { return controllerConfig_.get(); }
    DefaultStarterApp* starterApp() const { return starterApp_.get(); }
    DefaultControllerApp* controllerApp() const { return controllerApp_.get(); }
    wxSize savedFrameSize() const { return savedFrameSize_; }
    wxTimer& timer() { return timer_; }

protected:
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

private:
    struct UpdateState;
    /// Whether a command leaves the frame to be laid out again.
    enum class Relayout { No, Yes };
    using CommandHandler = Relayout (JOXSA::*)(wxCommandEvent&);

    void buildPages(const std::string& projectPath);
    static wxPanel* makeContainer(wxWindow* parent);
    void buildConfigAndSettingsPages();
    void ensureConfigPageBuilt();
    void ensureSettingsPageBuilt();
    void buildManageContainer();
    void buildControllerPage();
    void buildStarterPage();
    void applyStartMode(const std::string& projectPath);
    CommandHandler handlerFor(int id) const;
    bool offersCommand(int id) const;
    Relayout commandStartPage(wxCommandEvent& event);
    Relayout commandConfigPage(wxCommandEvent& event);
    Relayout commandFirmwareUpgrade(wxCommandEvent& event);
    Relayout commandSettingsPage(wxCommandEvent& event);
    Relayout commandManager(wxCommandEvent& event);
    Relayout commandControllerPage(wxCommandEvent& event);
    Relayout commandPluginSelector(wxCommandEvent& event);
    Relayout commandSupport(wxCommandEvent& event);
    Relayout commandInstall(wxCommandEvent& event);
    Relayout commandBack(wxCommandEvent& event);
    void installStarterHooks();
    void installControllerHooks();
    void afterResize();
    void showPage(wxWindow* page, wxShowEffect effect);
    void onTimer(wxTimerEvent& event);
    void onClose(wxCloseEvent& event);
    void onSize(wxSizeEvent& event);
    void onDpiChanged(wxDPIChangedEvent& event);
    void onAbout(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onApply(wxCommandEvent& event);
    void onNetworkFieldChanged(wxCommandEvent& event);
    void onDhcpSwitchChanged(wxCommandEvent& event);
    void onCommunicationModeChanged(wxCommandEvent& event);
    void onDeviceSelected(wxCommandEvent& event);
    void showManager();
    void goBack(bool forced);
    void runInstall();
    void raiseOrStartHost();
    void processCommand(int id, int value = 0);
    void prepareToolRun(int pageState);

    FrameEnvironment env_;
    int startMode_;
    std::string baseTitle_;
    wxPanel* startPageContainer_ = nullptr;
    IDeviceConfigPage* configPage_ = nullptr;
    bool configPageBuilt_ = false;
    ISettingsPage* settingsPage_ = nullptr;
    bool settingsPageBuilt_ = false;
    std::unique_ptr<HUIConfigController> controllerConfig_;
    JOXSAManager* managerPage_ = nullptr;
    SlintManageHost* manageHost_ = nullptr;
    wxPanel* manageContainer_ = nullptr;
    wxPanel* pluginPanel_ = nullptr;
    SlintStarterHost* starterHost_ = nullptr;
    std::unique_ptr<DefaultStarterApp> starterApp_;
    SlintControllerHost* controllerHost_ = nullptr;
    wxPanel* controllerContainer_ = nullptr;
    std::unique_ptr<DefaultControllerApp> controllerApp_;
    IConnectionManagerExt* connectionManager_ = nullptr;
    wxTimer timer_;
    int lastConnectionType_ = 0;
    int pageState_ = 0;
    bool adminMode_ = false;
    bool hiddenAdmin_ = false;
    wxSize minimumSizeDip_;
    wxSize savedFrameSize_;
    std::shared_ptr<UpdateState> update_;
    bool updateThreadStarted_ = false;
};

} // namespace JOX

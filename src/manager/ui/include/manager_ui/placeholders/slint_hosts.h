#pragma once
// Stand-ins of the host panels of the UI libraries' windows (start page,
// device management, controller), their window holders and the callbacks
// objects the frame registers on them. They keep what the frame set and
// record each call; the start page stand-in shows cards that send the
// frame's commands like the real window's cards.

#include <manager_core/unit_state_summary.h>

#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class wxStaticText;
class wxBoxSizer;

namespace JOX {

class IJOXManageWindow;
class IManageApp;
class DefaultStarterApp;
class DefaultControllerApp;

/// A recent workspace of the start page.
struct RecentSession {
    std::string path;
    std::string name;
    std::string lastModified;
    bool operator==(const RecentSession&) const = default;
};

/// One row of the controller's mapping table.
struct MappingEntry {
    std::string control;
    std::string target;
    bool enabled = true;
};

/// The start window's holder (stand-in): keeps every value set.
class DefaultSlintStarter {
public:
    void setVersion(const std::string& version);
    void setShowMirror(bool show);
    void setConnectionType(const std::string& type);
    void setRecentSessions(const std::vector<RecentSession>& sessions);
    void setAlerts(const AlertInfo& alerts);
    void resetWorkspaceSetupDefaults();
    void setHostMode(bool host);

    std::string version;
    bool showMirror = false;
    std::string connectionType;
    std::vector<RecentSession> recentSessions;
    AlertInfo alerts;
    int alertsSetCount = 0;
    bool hostMode = false;
    std::function<void()> changed;
};

/// The start page's host panel (stand-in).
class SlintStarterHost : public wxPanel {
public:
    SlintStarterHost(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);
    DefaultSlintStarter& starter() { return starter_; }
    void setStarterApp(DefaultStarterApp* app) { app_ = app; }
    void setFactory(const std::string& factoryName);
    void setActiveView(const std::string& view);
    std::string activeView() const { return activeView_; }
    /// What a click on a card of the start window does.
    void clickCard(const std::string& card);
    /// What the alert buttons of the start window do.
    void clickAlert(const std::string& kind, const std::string& action);

private:
    void refresh();
    DefaultSlintStarter starter_;
    DefaultStarterApp* app_ = nullptr;
    std::string activeView_ = "home";
    wxStaticText* status_ = nullptr;
    wxStaticText* alerts_ = nullptr;
    wxStaticText* version_ = nullptr;
};

/// The device-management window's holder and host (stand-in).
class SlintManageHost : public wxPanel {
public:
    SlintManageHost(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);
    void setFactory(const std::string& factoryName);
    void setManageApp(IManageApp* app);
    void attachSlint();
    bool attached() const { return attached_; }
    /// The manage window: none in the stand-in.
    IJOXManageWindow* window() { return nullptr; }
    // DefaultSlintManage
    void refreshGUITimer();
    void clearDeviceSelection();
    void setSelectedDeviceId(std::uint32_t id);
    void showSaveConfirmation(const std::string& sessionName);

private:
    bool attached_ = false;
};

/// The controller window's holder and host (stand-in).
class SlintControllerHost : public wxPanel {
public:
    SlintControllerHost(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);
    void setFactory(const std::string& factoryName);
    void setControllerApp(DefaultControllerApp* app) { app_ = app; }
    DefaultControllerApp* controllerApp() { return app_; }
    void attachSlint();
    // DefaultSlintController
    void setMode(int mode);
    void setDawToggleKey(const std::string& key);
    void setTrimToggleKey(const std::string& key);
    void setMappingEntries(const std::vector<MappingEntry>& entries);
    void setMidiPortsIn(const std::vector<std::string>& ports);
    void setMidiPortsOut(const std::vector<std::string>& ports);
    void setProtocols(const std::vector<std::string>& protocols);
    void setMidiLearnActive(bool active, const std::string& prompt);

    int mode = 0;
    bool learnActive = false;
    std::string learnPrompt;

private:
    DefaultControllerApp* app_ = nullptr;
    bool attached_ = false;
};

/// The start window's callbacks object: every callback runs on the frame's
/// thread through CallAfter; card clicks become button commands of the
/// mapped ids, processed on the frame.
class DefaultStarterApp {
public:
    DefaultStarterApp(wxWindow* frame, std::map<std::string, int> cardCommands);

    std::function<void(const std::string&, bool, bool, bool)> createWorkspaceHook;
    std::function<void(const std::string&)> openRecentHook;
    std::function<void(const std::string&)> deleteRecentHook;
    std::function<void()> openWorkspaceHook;
    std::function<void()> startMirrorHook;
    std::function<void(const std::string&, const std::string&)> alertActionHook;

    // The window's callbacks (any thread).
    void onCardClicked(const std::string& card);
    void onCreateWorkspace(const std::string& name, bool option1, bool option2, bool option3);
    void onOpenRecentSession(const std::string& path);
    void onDeleteRecentSession(const std::string& path);
    void onOpenWorkspace();
    void onStartMirrorSession();
    void onAlertAction(const std::string& kind, const std::string& action);

private:
    wxWindow* frame_;
    std::map<std::string, int> cards_;
};

/// The controller window's callbacks object: each callback runs its hook on
/// the frame's thread through CallAfter.
class DefaultControllerApp {
public:
    explicit DefaultControllerApp(wxWindow* frame) : frame_(frame) {}

    std::function<void(int)> modeSelectedHook;
    std::function<void()> learnDawToggleKeyHook;
    std::function<void()> learnTrimToggleKeyHook;
    std::function<void()> clearDawToggleKeyHook;
    std::function<void()> clearTrimToggleKeyHook;
    std::function<void()> cancelMidiLearnHook;
    std::function<void()> addMappingHook;
    std::function<void(int)> removeMappingHook;
    std::function<void(int, const std::string&, const std::string&)> mappingFieldChangedHook;
    std::function<void(int)> toggleMappingEnabledHook;
    std::function<void()> backHook;

    void onModeSelected(int mode);
    void onLearnDawToggleKey();
    void onLearnTrimToggleKey();
    void onClearDawToggleKey();
    void onClearTrimToggleKey();
    void onCancelMidiLearn();
    void onAddMapping();
    void onRemoveMapping(int row);
    void onMappingFieldChanged(int row, const std::string& key, const std::string& value);
    void onToggleMappingEnabled(int row);
    void onBack();

private:
    void defer(std::function<void()> call);
    wxWindow* frame_;
};

} // namespace JOX

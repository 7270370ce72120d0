/*
 * Stands in for the Slint pages with plain wx panels, and carries user actions from them back to
 * the main frame. Setters store what the page or its readers need and report to the journal; on
 * the starter page some of them also fire `changed`, which redraws the labels. In the other
 * direction a card click goes from SlintStarterHost to its app object, and DefaultStarterApp turns
 * it into a button command for the frame. The remaining actions call optional hooks, queued on the
 * frame so that they run after the current event handler has returned.
 */
#include "placeholder_journal_p.h"
#include <manager_ui/placeholders/slint_hosts.h>

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/jox_colours.h>

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace JOX {
namespace {

std::string flag(bool value)
{
    return value ? "true" : "false";
}

} // namespace

// The value is stored before `changed` runs, because the redraw reads it from this object. The
// other setters that fire `changed` keep the same order.
void DefaultSlintStarter::setVersion(const std::string& v)
{
    version = v;
    Placeholders::record("DefaultSlintStarter::setVersion " + v);
    if (changed)
        changed();
}

void DefaultSlintStarter::setShowMirror(bool show)
{
    showMirror = show;
    Placeholders::record("DefaultSlintStarter::setShowMirror " + flag(show));
    if (changed)
        changed();
}

void DefaultSlintStarter::setConnectionType(const std::string& type)
{
    connectionType = type;
    Placeholders::record("DefaultSlintStarter::setConnectionType " + type);
    if (changed)
        changed();
}

// The journal gets the number of sessions, not their paths. No redraw follows, as the starter page
// does not list them.
void DefaultSlintStarter::setRecentSessions(const std::vector<RecentSession>& sessions)
{
    recentSessions = sessions;
    Placeholders::record("DefaultSlintStarter::setRecentSessions " + std::to_string(sessions.size()));
}

// Counts every call but redraws just for a real change: the same alerts set twice raise
// alertsSetCount by 2 and fire `changed` at most once. These calls leave no journal entry.
void DefaultSlintStarter::setAlerts(const AlertInfo& a)
{
    // Compared before the assignment, after which the two would be equal.
    const bool differs = !(a == alerts);
    alerts = a;
    ++alertsSetCount;
    if (differs && changed)
        changed();
}

void DefaultSlintStarter::resetWorkspaceSetupDefaults()
{
    Placeholders::record("DefaultSlintStarter::resetWorkspaceSetupDefaults");
}

void DefaultSlintStarter::setHostMode(bool host)
{
    hostMode = host;
    Placeholders::record("DefaultSlintStarter::setHostMode " + flag(host));
}

// Builds the labels empty and leaves their text to refresh(), which runs when the starter object
// reports a change.
SlintStarterHost::SlintStarterHost(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    SetBackgroundColour(JOXColours::background());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(this, wxID_ANY, "Lorvenix Vexo");
    title->SetForegroundColour(JOXColours::textPrimary());
    title->SetFont(title->GetFont().Scaled(2.0f).Bold());
    version_ = new wxStaticText(this, wxID_ANY, "");
    version_->SetForegroundColour(JOXColours::textMuted());
    status_ = new wxStaticText(this, wxID_ANY, "");
    status_->SetForegroundColour(JOXColours::accentCyan());
    alerts_ = new wxStaticText(this, wxID_ANY, "");
    alerts_->SetForegroundColour(JOXColours::accentOrange());
    sizer->Add(title, 0, wxLEFT | wxTOP, FromDIP(32));
    sizer->Add(version_, 0, wxLEFT | wxTOP, FromDIP(8) + FromDIP(24));
    sizer->Add(status_, 0, wxLEFT | wxTOP, FromDIP(32));
    sizer->Add(alerts_, 0, wxLEFT | wxTOP, FromDIP(32));
    auto* grid = new wxGridSizer(2, FromDIP(12), FromDIP(12));
    // The first string is the key that a click hands to the app object, and the second is the
    // button text. A key changed here must also change in the card map given to DefaultStarterApp,
    // or the click does nothing. Seven cards in two columns make four rows, the last holding
    // SUPPORT alone.
    const std::pair<const char*, const char*> cards[] = {
        {"config", "DEVICE CONFIGURATION"}, {"upgrade", "FIRMWARE UPGRADE"}, {"settings", "SETTINGS"},
        {"manager", "WORKSPACE MANAGER"},   {"hui", "CONTROLLER"},          {"plugins", "PLUG-INS"},
        {"support", "SUPPORT"}};
    for (const auto& [card, label] : cards) {
        auto* button = new JOXCustomMenuNavigationButton(this, wxID_ANY, label);
        button->SetMinSize(FromDIP(wxSize(300, 56)));
        // A lambda cannot capture a structured binding before C++20, so the key gets a variable of
        // its own, copied into the click handler.
        const std::string name = card;
        button->setOnClick([this, name] { clickCard(name); });
        grid->Add(button, 0, wxEXPAND);
    }
    sizer->Add(grid, 0, wxALL, FromDIP(32));
    SetSizer(sizer);
    // Connected last, once the labels that refresh() writes to exist.
    starter_.changed = [this] { refresh(); };
}

// Rewrites every changing label from the starter object's state, so it can run at any time and in
// any order of setters. Version "1.2" in host mode shows as "1.2  (host)".
void SlintStarterHost::refresh()
{
    version_->SetLabel(wxString::FromUTF8(starter_.version + (starter_.hostMode ? "  (host)" : "")));
    status_->SetLabel(wxString::FromUTF8("CONNECTION: " + starter_.connectionType +
                                         (starter_.showMirror ? "    MIRROR available" : "")));
    // The two alerts are independent: with both set the label has two lines, and with neither it
    // is emptied, which clears an older alert.
    std::string alerts;
    if (starter_.alerts.newVersionAlert)
        alerts += "New software version " + starter_.alerts.newVersion + " is available.\n";
    if (starter_.alerts.firmwareAlert)
        alerts += starter_.alerts.firmwareMessage + ".";
    alerts_->SetLabel(wxString::FromUTF8(alerts));
    // The new texts have other sizes, so the sizer must place the labels again.
    Layout();
}

void SlintStarterHost::setFactory(const std::string& factoryName)
{
    Placeholders::record("SlintStarterHost::setFactory " + factoryName);
}

void SlintStarterHost::setActiveView(const std::string& view)
{
    activeView_ = view;
    Placeholders::record("SlintStarterHost::setActiveView " + view);
}

// Buttons come through here, and code can call it directly to act as a click. Without an app
// object the click is dropped.
void SlintStarterHost::clickCard(const std::string& card)
{
    if (app_ != nullptr)
        app_->onCardClicked(card);
}

// Passes both strings on unchanged; like clickCard it does nothing without an app object.
void SlintStarterHost::clickAlert(const std::string& kind, const std::string& action)
{
    if (app_ != nullptr)
        app_->onAlertAction(kind, action);
}

SlintManageHost::SlintManageHost(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    SetBackgroundColour(JOXColours::background());
}

void SlintManageHost::setFactory(const std::string& name) { Placeholders::record("SlintManageHost::setFactory " + name); }

// The pointer is not kept: the journal notes just whether one was given.
void SlintManageHost::setManageApp(IManageApp* app)
{
    Placeholders::record(std::string("SlintManageHost::setManageApp ") + (app ? "set" : "none"));
}

// Journals each call, unlike the controller host's attachSlint, which journals the first one
// alone.
void SlintManageHost::attachSlint()
{
    attached_ = true;
    Placeholders::record("SlintManageHost::attachSlint");
}

// From here on the entries carry the name DefaultSlintManage, not the host's own, so an observer
// has to look for that prefix.
void SlintManageHost::refreshGUITimer() { Placeholders::record("DefaultSlintManage::refreshGUITimer"); }
void SlintManageHost::clearDeviceSelection() { Placeholders::record("DefaultSlintManage::clearDeviceSelection"); }

void SlintManageHost::setSelectedDeviceId(std::uint32_t id)
{
    Placeholders::record("DefaultSlintManage::setSelectedDeviceId " + std::to_string(id));
}

void SlintManageHost::showSaveConfirmation(const std::string& name)
{
    Placeholders::record("DefaultSlintManage::showSaveConfirmation " + name);
}

SlintControllerHost::SlintControllerHost(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    SetBackgroundColour(JOXColours::background());
}

void SlintControllerHost::setFactory(const std::string& name)
{
    Placeholders::record("SlintControllerHost::setFactory " + name);
}

// The flag is tested before it is set, so repeated attaching leaves a single journal entry.
void SlintControllerHost::attachSlint()
{
    if (!attached_)
        Placeholders::record("SlintControllerHost::attachSlint");
    attached_ = true;
}

// The mode is kept for readers as well as journalled, under the DefaultSlintController prefix that
// the setters below share.
void SlintControllerHost::setMode(int m)
{
    mode = m;
    Placeholders::record("DefaultSlintController::setMode " + std::to_string(m));
}

void SlintControllerHost::setDawToggleKey(const std::string& key)
{
    Placeholders::record("DefaultSlintController::setDawToggleKey " + key);
}

void SlintControllerHost::setTrimToggleKey(const std::string& key)
{
    Placeholders::record("DefaultSlintController::setTrimToggleKey " + key);
}

// For this list and those of the next setters just the size is journalled; the entries themselves
// are not stored.
void SlintControllerHost::setMappingEntries(const std::vector<MappingEntry>& entries)
{
    Placeholders::record("DefaultSlintController::setMappingEntries " + std::to_string(entries.size()));
}

void SlintControllerHost::setMidiPortsIn(const std::vector<std::string>& ports)
{
    Placeholders::record("DefaultSlintController::setMidiPortsIn " + std::to_string(ports.size()));
}

void SlintControllerHost::setMidiPortsOut(const std::vector<std::string>& ports)
{
    Placeholders::record("DefaultSlintController::setMidiPortsOut " + std::to_string(ports.size()));
}

void SlintControllerHost::setProtocols(const std::vector<std::string>& protocols)
{
    Placeholders::record("DefaultSlintController::setProtocols " + std::to_string(protocols.size()));
}

// Keeps both values for later reading. The prompt follows the flag in the journal, so an empty
// prompt leaves a trailing space after "true" or "false".
void SlintControllerHost::setMidiLearnActive(bool active, const std::string& prompt)
{
    learnActive = active;
    learnPrompt = prompt;
    Placeholders::record("DefaultSlintController::setMidiLearnActive " + flag(active) + " " + prompt);
}

// The map leads from card key to command id. The frame is used by each action without a null
// check, so it must be valid and outlive this object's use.
DefaultStarterApp::DefaultStarterApp(wxWindow* frame, std::map<std::string, int> cardCommands)
    : frame_(frame), cards_(std::move(cardCommands))
{
}

// A card without a command is ignored. Otherwise the frame receives a button event as if a button
// with that id had been pressed, so its normal handlers for that id serve the cards too.
void DefaultStarterApp::onCardClicked(const std::string& card)
{
    const auto it = cards_.find(card);
    if (it == cards_.end())
        return;
    const int id = it->second;
    // Copied to a local so that the queued lambda does not capture `this`: the event can still be
    // sent after this object is gone.
    wxWindow* frame = frame_;
    frame->CallAfter([frame, id] {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    });
}

// The arguments are captured by value because the name reference may be dead when the queued call
// runs. The lambda also uses `this`, so the object has to live until then.
void DefaultStarterApp::onCreateWorkspace(const std::string& name, bool o1, bool o2, bool o3)
{
    frame_->CallAfter([this, name, o1, o2, o3] {
        // The hook is looked up when the call runs, not when it is queued, so one set in between
        // is still used and an empty one is skipped.
        if (createWorkspaceHook)
            createWorkspaceHook(name, o1, o2, o3);
    });
}

void DefaultStarterApp::onOpenRecentSession(const std::string& path)
{
    frame_->CallAfter([this, path] {
        if (openRecentHook)
            openRecentHook(path);
    });
}

void DefaultStarterApp::onDeleteRecentSession(const std::string& path)
{
    frame_->CallAfter([this, path] {
        if (deleteRecentHook)
            deleteRecentHook(path);
    });
}

void DefaultStarterApp::onOpenWorkspace()
{
    frame_->CallAfter([this] {
        if (openWorkspaceHook)
            openWorkspaceHook();
    });
}

void DefaultStarterApp::onStartMirrorSession()
{
    frame_->CallAfter([this] {
        if (startMirrorHook)
            startMirrorHook();
    });
}

// Queued like the session actions above, with copies of both strings for the hook.
void DefaultStarterApp::onAlertAction(const std::string& kind, const std::string& action)
{
    frame_->CallAfter([this, kind, action] {
        if (alertActionHook)
            alertActionHook(kind, action);
    });
}

// Shared path of all controller actions: the closure is moved into the frame's queue and runs on
// the UI thread in a later turn of the event loop. A hook may therefore change the page whose
// handler raised the action.
void DefaultControllerApp::defer(std::function<void()> call)
{
    frame_->CallAfter([call = std::move(call)] { call(); });
}

// The arguments serve both as the capture list and as the call's arguments, so they must be plain
// variable names. With modeSelectedHook and mode it becomes defer([this, mode] { if
// (modeSelectedHook) modeSelectedHook(mode); }).
#define VEXO_DEFER_HOOK(hook, ...)                                                                                  \
    defer([this, __VA_ARGS__] {                                                                                     \
        if (hook)                                                                                                   \
            hook(__VA_ARGS__);                                                                                      \
    })

void DefaultControllerApp::onModeSelected(int mode) { VEXO_DEFER_HOOK(modeSelectedHook, mode); }
void DefaultControllerApp::onRemoveMapping(int row) { VEXO_DEFER_HOOK(removeMappingHook, row); }
void DefaultControllerApp::onToggleMappingEnabled(int row) { VEXO_DEFER_HOOK(toggleMappingEnabledHook, row); }

// Capturing by name copies the strings behind the references, so `key` and `value` stay valid
// until the hook runs.
void DefaultControllerApp::onMappingFieldChanged(int row, const std::string& key, const std::string& value)
{
    VEXO_DEFER_HOOK(mappingFieldChangedHook, row, key, value);
}

#undef VEXO_DEFER_HOOK

// A separate form for hooks without arguments, since the macro above would leave a stray comma in
// its capture list.
#define VEXO_DEFER_PLAIN_HOOK(hook)                                                                                 \
    defer([this] {                                                                                                  \
        if (hook)                                                                                                   \
            hook();                                                                                                 \
    })

// As with the other macro, the hook is tested when the queued call runs, so an action whose hook
// is unset does nothing.
void DefaultControllerApp::onLearnDawToggleKey() { VEXO_DEFER_PLAIN_HOOK(learnDawToggleKeyHook); }
void DefaultControllerApp::onLearnTrimToggleKey() { VEXO_DEFER_PLAIN_HOOK(learnTrimToggleKeyHook); }
void DefaultControllerApp::onClearDawToggleKey() { VEXO_DEFER_PLAIN_HOOK(clearDawToggleKeyHook); }
void DefaultControllerApp::onClearTrimToggleKey() { VEXO_DEFER_PLAIN_HOOK(clearTrimToggleKeyHook); }
void DefaultControllerApp::onCancelMidiLearn() { VEXO_DEFER_PLAIN_HOOK(cancelMidiLearnHook); }
void DefaultControllerApp::onAddMapping() { VEXO_DEFER_PLAIN_HOOK(addMappingHook); }
void DefaultControllerApp::onBack() { VEXO_DEFER_PLAIN_HOOK(backHook); }

#undef VEXO_DEFER_PLAIN_HOOK

} // namespace JOX

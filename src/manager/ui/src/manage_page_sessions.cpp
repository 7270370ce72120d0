// The workspace page's sessions: open, create, load, save, save as, the save
// question, a new session from the manage window, the mirror session and the
// window geometry they keep.
#include <manager_ui/manage_page.h>

#include <manager_ui/dialog_helper.h>

#include <core/connection/connection_entry.h>
#include <core/connection/connection_multi_channel.h>
#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/file_helpers.h>
#include <core/jox_config_manager.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <runtime/iconnection_manager.h>
#include <views_contract/ijox_manage_window.h>

#include <wx/msgdlg.h>

namespace JOX {

namespace {

constexpr const char* caption = "Vexo MANAGE application";
// Vendor id under which the detached window geometry of each unit is kept, and the starting vendor
// when a unit's info is looked up.
constexpr std::uint16_t ownVendor = 1;

// Cuts at the last dot only: "take.1.joxp" gives "take.1", a name without a dot comes back whole,
// and ".joxp" gives an empty string.
std::string withoutExtension(const std::string& path)
{
    std::string name = fileNameOf(path);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

// Stores the name as a user setting. A failure is only logged, so opening or saving a session goes
// on without it.
void JOXSAManager::setWorkspaceName(const std::string& path)
{
    if (!ConfigReader::getInstance()->setValue(ConfigKeys::WorkspaceName, withoutExtension(path), ConfigSource::User))
        JOX_LOG(LogLevel::Warning, "JOXSAManager: the workspace name could not be stored");
}

// Common entry for creating and loading. It returns whether the session opened; on failure
// sessionOpen_ is not changed here, and the view is told in both cases. The three option flags
// matter only for a new session, since a loaded one brings its own.
bool JOXSAManager::openSession(const std::string& path, bool create, bool defaultMode, bool autoAdd,
                               bool autoConnect)
{
    // Both sets belong to the session before this one and are emptied before createSession or
    // readSession works with them.
    workspaceDevices_.clear();
    seenDevices_.clear();
    // Discovery comes before both branches because each of them ends in syncDevices, which works
    // with the plug-ins.
    plugins_.discover();
    const bool opened = create ? createSession(path, defaultMode, autoAdd, autoConnect) : loadSession(path);
    if (opened)
        sessionOpen_ = true;
    notifyViewChanged();
    return opened;
}

// Writes the options into session_ before the file is created, then adds the connected units and
// syncs the plug-ins with them. When the file can't be created, no device is added and the error
// is only logged.
bool JOXSAManager::createSession(const std::string& path, bool defaultMode, bool autoAdd, bool autoConnect)
{
    autoAdd_ = autoAdd;
    autoConnect_ = autoConnect;
    JOX_LOG(LogLevel::Info, "Session doesn't exist: " << path << ", creating default session.");
    // Held off while devices and plug-ins are being set up, and switched on again at the end
    // whether or not the creation worked.
    periodicEnabled_ = false;
    session_.autoAdd = autoAdd ? 1 : 0;
    session_.autoConnect = autoConnect ? 1 : 0;
    session_.autoShow = autoShow_ ? 1 : 0;
    // The flag is stored inverted: defaultMode true gives 0. As onNewSession passes !mode, its
    // mode true ends up here as 1.
    session_.downloadMode = defaultMode ? 0 : 1;
    const bool created = session_.createSession(path, true);
    if (created) {
        setWorkspaceName(path);
        (void)history_.add(path);
        saveFailed_ = false;
        plugins_.setConnectOnAdd(autoConnect);
        // Set here and not left to openSession, so that the session already counts as open while
        // the connected units are added.
        sessionOpen_ = true;
        addConnectedDevices();
        (void)plugins_.syncDevices(connections_, defaultMode, &workspaceDevices_);
    } else {
        JOX_LOG(LogLevel::Error, "FAILED to create session: " << path);
    }
    periodicEnabled_ = true;
    return created;
}

// Takes down what the previous session shows before reading the new one: windows and editor first,
// then the devices behind them. A failed load therefore leaves the old devices removed.
bool JOXSAManager::loadSession(const std::string& path)
{
    periodicEnabled_ = false;
    closeAllDetachedWindows();
    plugins_.closeEditor();
    plugins_.removeAllDevices();
    (void)plugins_.takeUnrestoredDevices();
    // The list of unrestored devices was emptied just before, so reportUnreadStates names only
    // units from this load.
    const bool loaded = readSession(path);
    if (!loaded) {
        // The reason may be empty; the text then ends with the path alone.
        const std::string reason = session_.lastLoadError();
        const std::string text = "Something went wrong during session read!\n\n" + path +
                                 (reason.empty() ? std::string() : ": " + reason + ".");
        wxMessageDialog box(nullptr, wxString::FromUTF8(text), caption, wxOK | wxICON_ERROR);
        // A modal box runs its own event loop, which is why periodicEnabled_ is still false here
        // and is set only after the box has closed.
        box.ShowModal();
    } else {
        reportUnreadStates(path);
    }
    periodicEnabled_ = true;
    notifyViewChanged();
    return loaded;
}

// Returns before touching the page's own members when the file can't be loaded. Otherwise it takes
// over the options and device list, syncs the plug-ins, and only then restores the detached
// windows, which need those plug-ins.
bool JOXSAManager::readSession(const std::string& path)
{
    if (!session_.loadSession(path))
        return false;
    autoAdd_ = session_.autoAdd != 0;
    autoConnect_ = session_.autoConnect != 0;
    autoShow_ = session_.autoShow != 0;
    saveFailed_ = false;
    // Rebuilt from the session's own device list, because syncDevices below is handed this set.
    workspaceDevices_.clear();
    for (const auto& [id, name] : session_.getDevices(false))
        workspaceDevices_.insert(static_cast<std::uint32_t>(id));
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::uint32_t selected = noDevice;
    // Only the size is applied, so the window stays where it is. A width or height of 0 or less is
    // ignored.
    if (session_.getHeaderGeometry(&x, &y, &width, &height, &selected) && parentWindow_ != nullptr && width > 0 &&
        height > 0)
        parentWindow_->SetSize(width, height);
    setWorkspaceName(path);
    (void)history_.add(path);
    // Has to precede syncDevices, so that plug-ins added there come under the loaded session's
    // setting and not the previous one.
    plugins_.setConnectOnAdd(autoConnect_);
    // Each plug-in made for a unit of the session takes its chunk's state.
    (void)plugins_.syncDevices(connections_, false, &workspaceDevices_);
    // Set before the windows are restored, since showPluginForDevice hides the panel as long as no
    // session is open.
    sessionOpen_ = true;
    restoreDetachedSessionWindows();
    plugins_.storeSessionStates(connections_);
    // Shown once the manage window and the editor's panel can take it (at
    // once when they can, by the periodic work when they could not yet).
    selectionPending_ = selectedId_ != noDevice;
    return true;
}

// Reopens the units whose stored geometry is complete, in device list order but with the selected
// one held back. With units 3, 5 and 8, all complete, and 5 selected, the order is 3, 8, 5.
void JOXSAManager::restoreDetachedSessionWindows()
{
    const std::uint32_t selected = session_.selectedId;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool complete = false;
    bool selectedLast = false;
    std::uint32_t skipped = noDevice;
    if (selected != noDevice) {
        // True only when the selected unit has a complete geometry, meaning it was detached when
        // the session was saved.
        selectedLast = session_.getChunkGeometry(static_cast<std::int32_t>(selected), VirtualChannel::All, ownVendor,
                                                 &x, &y, &width, &height, &complete) &&
                       complete;
        // The partner is left out only if the selected unit gets a window of its own; otherwise
        // the loop treats it like other units.
        if (selectedLast)
            skipped = session_.partnerOf(static_cast<std::int32_t>(selected));
        restoreSelectionFromSession();
    }
    for (const auto& [id, name] : session_.getDevices(false)) {
        const auto unit = static_cast<std::uint32_t>(id);
        std::int32_t ux = 0, uy = 0, uw = 0, uh = 0;
        // The selected unit is skipped even without a complete geometry; it then gets no window.
        // The geometry call comes before the test of complete, so that flag is this unit's and not
        // a leftover.
        if (unit == selected || unit == skipped ||
            !session_.getChunkGeometry(id, VirtualChannel::All, ownVendor, &ux, &uy, &uw, &uh, &complete) || !complete)
            continue;
        (void)restoreDetachedWindow(unit, ux, uy, uw, uh);
    }
    // The selected unit's window last, so that it ends on top.
    if (selectedLast)
        (void)restoreDetachedWindow(selected, x, y, width, height);
}

// Merges two kinds of loss into one warning: chunks the session dropped while reading, and
// plug-ins that did not take their state. With neither, nothing is logged or shown.
void JOXSAManager::reportUnreadStates(const std::string& path)
{
    std::vector<std::string> units;
    const auto name = [](std::uint32_t id, std::uint16_t vendor, std::uint16_t hwType) {
        return JOXConfigManager::getUnitName(vendor, hwType, false, true) + " " + std::to_string(id);
    };
    for (const SessionElement& dropped : session_.droppedChunks())
        units.push_back(name(dropped.elementId, dropped.vendorId, dropped.hardwareType));
    // This list holds only ids, so vendor and type are looked up in the session. The values set
    // beforehand serve when the lookup leaves them untouched.
    for (const std::uint32_t id : plugins_.takeUnrestoredDevices()) {
        std::uint8_t channel = 0, slot = 0;
        std::uint16_t vendor = ownVendor, hwType = 0, hwVersion = 0;
        (void)session_.getDeviceInfo(static_cast<std::int32_t>(id), &channel, &vendor, &slot, &hwType, &hwVersion);
        units.push_back(name(id, vendor, hwType));
    }
    if (units.empty())
        return;
    std::string list;
    // Joins the names with a comma before each one but the first: "A 1, B 2".
    for (const std::string& unit : units)
        list += (list.empty() ? "" : ", ") + unit;
    JOX_LOG(LogLevel::Warning, "Session " << path << ": the saved state of " << list
                                          << " could not be read; they start from their defaults");
    const std::string text = "The session \"" + getSessionName() + "\" (" + path +
                             ") is damaged: the saved state of these units could not be read, and they start "
                             "from their default settings:\n\n" +
                             list;
    wxMessageDialog box(this, wxString::FromUTF8(text), caption, wxOK | wxICON_WARNING);
    box.ShowModal();
}

// Returns true when the caller may go on: nothing was unsaved, the save worked, or the answer was
// No. Cancel and a failed save return false, and the caller must then leave the session open.
bool JOXSAManager::askSaveSession(bool quitting)
{
    if (!hasUnsavedChanges())
        return true;
    const std::string name = getSessionName();
    JOX_LOG(LogLevel::Info, "Session: " << name << ", is modified.");
    const std::string text =
        "Do you want to save current session \"" + name + "\"" + (quitting ? " before quitting?" : "?");
    // restoreAfterQuestion is the counterpart, run below only when the session stays.
    prepareSaveQuestion();
    wxMessageDialog question(this, wxString::FromUTF8(text), caption, wxYES_NO | wxCANCEL | wxICON_INFORMATION);
    bool goOn = true;
    switch (question.ShowModal()) {
    case wxID_YES:
        // A save that failed was shown; the session stays open, modified.
        saveCurrentSession();
        // saveCurrentSession returns nothing, so its outcome is read from saveFailed_.
        goOn = !saveFailed_;
        break;
    case wxID_NO: break;
    // Takes wxID_CANCEL and whatever other result the dialog may give, so an unclear answer never
    // discards changes.
    default:
        JOX_LOG(LogLevel::Info, "Session is modified and CANCEL was pressed.");
        goOn = false;
        break;
    }
    if (!goOn)
        restoreAfterQuestion();
    return goOn;
}

// After a failed save the session counts as modified until a save succeeds, even if the base class
// finds no difference. The mirror session is excepted because it isn't written to a session file.
bool JOXSAManager::sessionModified(bool compareEveryPlugin)
{
    return (sessionOpen_ && !mirrorMode_ && saveFailed_) || BaseManageApp::sessionModified(compareEveryPlugin);
}

void JOXSAManager::saveSession()
{
    saveCurrentSession();
}

// A mirror session goes to mirrorSettings_ and returns early. For a normal one, plug-in states and
// window geometry must be put into session_ first, because saveSession writes what session_ holds.
void JOXSAManager::saveCurrentSession()
{
    if (mirrorMode_) {
        storeMirrorGuiState();
        (void)mirrorSettings_.save();
        JOX_LOG(LogLevel::Info, "JOXSAManager: mirror settings saved");
        return;
    }
    plugins_.storeSessionStates(connections_);
    saveWindowGeometry();
    storeDetachedGeometry();
    const bool saved = session_.saveSession();
    (void)history_.add(session_.getSessionPath());
    if (!saved)
        reportFailedSave(session_.getSessionPath());
    else
        saveFailed_ = false;
    // Runs after a failed save as well.
    if (manageWindow_ != nullptr)
        manageWindow_->refreshGUI(true);
}

void JOXSAManager::reportFailedSave(const std::string& path)
{
    // Set before the box opens, so sessionModified already answers true while the box's event loop
    // runs.
    saveFailed_ = true;
    const std::string reason = session_.lastSaveError();
    JOX_LOG(LogLevel::Error,
            "JOXSAManager: session " << path << " could not be written: " << reason);
    const std::string text = "The session \"" + getSessionName() + "\" could not be saved to " + path + ": " +
                             reason +
                             ".\n\nIt stays open with its changes; save it again or use SAVE AS.";
    wxMessageDialog box(this, wxString::FromUTF8(text), caption, wxOK | wxICON_ERROR);
    box.ShowModal();
}

// Units without a detached window have their stored geometry cleared; otherwise a window closed
// since the last save would come back on the next load.
void JOXSAManager::storeDetachedGeometry()
{
    for (const auto& [id, name] : session_.getDevices(false)) {
        int x = 0, y = 0, width = 0, height = 0;
        if (isDetached(static_cast<std::uint32_t>(id)) &&
            detached_.geometry(static_cast<std::uint32_t>(id), x, y, width, height))
            (void)session_.setChunkGeometry(id, VirtualChannel::All, ownVendor, x, y, width, height);
        else
            session_.clearChunkGeometry(id, VirtualChannel::All, ownVendor);
    }
}

void JOXSAManager::saveSessionAs()
{
    // Done before the path is asked for: cancelling the dialog leaves the states in session_ but
    // writes no file.
    plugins_.storeSessionStates(connections_);
    std::string path;
    if (!DialogHelper::askSaveFilePath(this, "Save Vexo session file", "*.joxp", getSessionName(), path))
        return;
    saveWindowGeometry();
    storeDetachedGeometry();
    // On failure the workspace name and history keep their old values, since both are updated only
    // further down.
    if (!session_.saveSessionAs(path)) {
        reportFailedSave(path);
        return;
    }
    saveFailed_ = false;
    setWorkspaceName(path);
    (void)history_.add(path);
    if (manageWindow_ != nullptr)
        manageWindow_->refreshGUI(true);
}

// Both questions come before closeSession, so cancelling either one keeps the current session
// open.
void JOXSAManager::onNewSession(const std::string& name, bool mode, bool autoAdd, bool autoConnect)
{
    ScopeLogger trace(__FILE__, __LINE__, "JOX::JOXSAManager::onNewSession", LogLevel::Trace);
    if (!askSaveSession(false))
        return;
    std::string path;
    if (!DialogHelper::askSaveFilePath(this, "Save Vexo session file", "*.joxp", name, path))
        return;
    closeSession();
    (void)openSession(path, true, !mode, autoAdd, autoConnect);
}

// Writes the geometry to the window preferences and to the session. Failing to save the
// preferences doesn't keep the session from getting its copy.
void JOXSAManager::saveWindowGeometry()
{
    if (parentWindow_ == nullptr)
        return;
    const wxPoint at = parentWindow_->GetPosition();
    wxSize size = parentWindow_->GetSize();
    // A remembered size replaces the current one only if both sides are positive; the position is
    // always the current one.
    if (rememberedFrameSize.x > 0 && rememberedFrameSize.y > 0)
        size = rememberedFrameSize;
    windowPrefs_.setGeometry(at.x, at.y, size.x, size.y);
    if (!windowPrefs_.save())
        JOX_LOG(LogLevel::Warning, "JOXSAManager: window preferences could not be saved");
    storeSessionGeometry(at.x, at.y, size.x, size.y);
}

// Closes the normal session, restarts the plug-in manager, and builds a session from the connected
// units with adding and connecting switched on.
void JOXSAManager::onStartMirror()
{
    ScopeLogger trace(__FILE__, __LINE__, "JOX::JOXSAManager::onStartMirror", LogLevel::Trace);
    if (!askSaveSession(false))
        return;
    closeSession();
    plugins_.removeAllDevices();
    plugins_.shutdown();
    plugins_.discover();
    // Set only after closeSession, because saving and the modified check take the mirror path as
    // soon as this is true.
    mirrorMode_ = true;
    autoAdd_ = autoConnect_ = true;
    workspaceDevices_.clear();
    seenDevices_.clear();
    autoLinkedDevices_.clear();
    (void)mirrorSettings_.load();
    // Both settings reach the plug-in manager before switchToMirrorUnits adds the first unit.
    plugins_.setConnectOnAdd(true);
    plugins_.setMirrorMode(true);
    switchToMirrorUnits();
    restoreAllMirrorGuiState();
    sessionOpen_ = periodicEnabled_ = true;
    activate();
    if (manageWindow_ != nullptr)
        manageWindow_->refreshGUI(false);
    JOX_LOG(LogLevel::Info, "JOXSAManager: mirror session started");
}

// Adds the connected units, brings over those already in dual mono, links the dual units and picks
// a selection. Without a connection manager it does nothing.
void JOXSAManager::switchToMirrorUnits()
{
    if (connections_ == nullptr)
        return;
    sessionOpen_ = true;
    addConnectedDevices();
    for (const ConnectionEntry& unit : units()) {
        if (unit.getNodeType() == ConnectionEntry::chassisNodeType || !isDualMonoUnit(unit))
            continue;
        JOX_LOG(LogLevel::Info, "JOXSAManager: element " << unit.getElementId() << " already in dual mono at mirror start");
        // The page's record and the plug-in are switched together so that they agree on the unit's
        // mode.
        dualMonoState_[unit.getElementId()] = true;
        plugins_.switchToDualMono(unit.getElementId(), unit.getHWType(), unit.getHWVersion());
    }
    autoLinkDualUnits();
    // Selects the first workspace unit that is known to the connection manager and isn't a
    // chassis. If there is none, selectedId_ keeps its value.
    for (const std::uint32_t id : workspaceDevices_) {
        std::shared_ptr<ConnectionEntry> entry;
        if (connections_->getConnectionEntry(entry, id) && entry &&
            entry->getNodeType() != ConnectionEntry::chassisNodeType) {
            selectedId_ = id;
            break;
        }
    }
}

} // namespace JOX

// The workspace page: construction, the periodic work, MIDI, keys and the
// window's requests that need no session.
#include <manager_ui/manage_page.h>

#include <manager_ui/plugin_window_frame.h>
#include <manager_ui/wx_run_loop.h>

#include <bridge/manage_midi_poll.h>
#include <bridge/slint_midi_dialog.h>

#include <core/connection/connection_entry.h>
#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <midi/jox_midi_manager.h>
#include <plugin_controller/editor_scale.h>
#include <runtime/iconnection_manager.h>
#include <views_contract/ijox_manage_window.h>

#include <wx/event.h>
#include <wx/frame.h>

#include <chrono>
#include <functional>

namespace JOX {

namespace {

// Interval in milliseconds handed to the refresh timer in activate(), so it sets the pace of MIDI
// polling and header updates. The once-per-second work is gated separately by secondNs.
constexpr int tickMs = 30;
constexpr std::int64_t secondNs = 1'000'000'000;
constexpr int ctrlKey = WXK_CONTROL; // 308
constexpr std::size_t historyLimit = 30;

/// Runs `act` on the view's scale interface when the view has one (the
/// plug-ins' own editors); other views are left alone.
void withEditorScale(Steinberg::IPlugView* view, const std::function<void(IEditorScale&)>& act)
{
    // A null view, a failed query and a null result all end quietly without running `act`.
    void* obj = nullptr;
    if (view == nullptr || view->queryInterface(editorScaleIid, &obj) != Steinberg::kResultOk || obj == nullptr)
        return;
    act(*static_cast<IEditorScale*>(obj));
    // A successful queryInterface adds a reference, which is given back here through the view. It
    // must come after `act`, which still uses the interface.
    view->release();
}

// Uses the steady clock, so a change of the system time can neither stall nor hurry the
// once-per-second work. The value is only good for measuring differences.
std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Only wires the members together; the timer binding, the update listener and the session manager
// are set up in Create(), and the timer starts in activate(). The page holds its own references to
// runLoop_ and embeddedFrame_, which the destructor releases.
JOXSAManager::JOXSAManager(IConnectionManager* connections, wxWindow* parent)
    : PagePanel(parent, pageId, wxDefaultPosition, wxSize(0, 0), wxWANTS_CHARS, "panel"), connections_(connections),
      parentWindow_(parent), runLoop_(new WxRunLoop),
      embeddedFrame_(new PluginWindowFrame(runLoop_, [this](int w, int h) {
          // The result answers the plug-in's resize request: false without a host panel, true
          // otherwise. With no session open the request is accepted but no frame or region is
          // changed.
          if (pluginHost_ == nullptr)
              return false;
          if (sessionOpen_) {
              fitFrameToPlugin(w, h);
              updateWindowRegion();
          }
          return true;
      })),
      detached_(plugins_, runLoop_), midi_(std::make_unique<JOXMidiManager>()), refreshTimer_(this, timerId)
{
    history_.init(PathManager::getInstance()->getPath("config/joxsa_manage_history.config"), historyLimit);
    detached_.setOnCloseRequest([this](std::uint32_t id) {
        // The window is inside its own close event: close it after.
        CallAfter([this, id] { closeDetachedWindow(id); });
    });
    plugins_.setEditorHooks(
        [](Steinberg::IPlugView* view, float scale) {
            withEditorScale(view, [scale](IEditorScale& editor) { editor.setHostScale(scale); });
        },
        [](Steinberg::IPlugView* view) { withEditorScale(view, [](IEditorScale& editor) { editor.applyHostScale(); }); });
    // Keeps a detached window's header as wide as the window, at a fixed height of 48. Ids without
    // a header are ignored.
    detached_.setOnResized([this](std::uint32_t id, int width) {
        const auto it = headers_.find(id);
        if (it != headers_.end() && manageWindow_ != nullptr)
            manageWindow_->resizeDetachedHeaderView(IJOXManageWindow::DetachedHeaderHandle{it->second}, width, 48);
    });
}

// The order matters: the timer and the update listener go first, so neither calls into a page
// being taken apart. Mirror state is stored while the plug-ins still exist, and headers are
// destroyed before detached windows close. The host lets go of the run loop before the page
// releases its reference.
JOXSAManager::~JOXSAManager()
{
    alive_ = false;
    refreshTimer_.Stop();
    forgetConnections();
    if (mirrorMode_) {
        storeMirrorGuiState();
        (void)mirrorSettings_.save();
    }
    for (const auto& [id, header] : headers_)
        if (manageWindow_ != nullptr)
            manageWindow_->destroyDetachedHeaderView(IJOXManageWindow::DetachedHeaderHandle{header});
    headers_.clear();
    detached_.closeAll();
    plugins_.shutdown();
    plugins_.host().setRunLoop(nullptr);
    midi_->closePorts();
    embeddedFrame_->release();
    runLoop_->release();
}

// Clearing the pointer makes a second call harmless, and later lookups such as isDarkUnit() then
// take their null path.
void JOXSAManager::forgetConnections()
{
    if (connections_ != nullptr)
        connections_->removeUpdateListener(this);
    connections_ = nullptr;
}

bool JOXSAManager::Create()
{
    ScopeLogger trace(__FILE__, __LINE__, "JOX::JOXSAManager::Create", LogLevel::Trace);
    // The fallback `true` converts to 1, so MIDI stays on unless the setting reads as 0. The flag
    // decides both whether init() runs below and whether each tick polls.
    midiPolling_ = ConfigReader::getInstance()->getInt(ConfigKeys::CoreProtocolsMidi, true, ConfigSource::User) != 0;
    Bind(wxEVT_TIMER, &JOXSAManager::onRefreshTimer, this, timerId);
    SetBackgroundColour(wxColour(27, 30, 33));
    plugins_.host().setRunLoop(runLoop_);
    plugins_.setSessionManager(&session_);
    plugins_.setPluginEventHook([this](std::uint32_t id) { onPluginActivity(id); });
    // Told of every change of the units (the window follows them); the
    // mirror session's refresh also acts on it.
    if (connections_ != nullptr)
        connections_->addUpdateListener(this);
    if (midiPolling_)
        (void)midi_->init();
    (void)windowPrefs_.load();
    if (GetParent() != nullptr)
        CentreOnParent();
    Layout();
    Refresh();
    return true;
}

bool JOXSAManager::Show(bool show)
{
    Layout();
    Refresh();
    return wxPanel::Show(show);
}

WindowGeometry JOXSAManager::getGeometry() const
{
    WindowGeometry g;
    windowPrefs_.getGeometry(g.x, g.y, g.width, g.height);
    return g;
}

// May be called repeatedly: a running timer is not restarted. Until the first call,
// runPeriodicWork() returns at once.
void JOXSAManager::activate()
{
    active_ = true;
    if (!refreshTimer_.IsRunning())
        refreshTimer_.Start(tickMs, wxTIMER_CONTINUOUS);
}

void JOXSAManager::onRefreshTimer(wxTimerEvent&)
{
    runPeriodicWork();
}

void JOXSAManager::runPeriodicWork()
{
    if (!active_)
        return;
    const std::int64_t now = steadyNanoseconds();
    // The comparison is strict, so at an exact 30 ms pace the work falls due on the 34th tick,
    // after 1020 ms. The time stamp moves on even when no session is open, so a newly opened
    // session may wait up to about a second for its first run.
    if (lastPeriodicRun_ + secondNs < now) {
        lastPeriodicRun_ = now;
        if (periodicEnabled_ && sessionOpen_)
            runOncePerSecond();
    }
    if (midiPolling_)
        pollMidi();
    refreshHeaderStatus();
    settleWorkspaceView();
    // Both flags are taken: each is a change the window has not read yet.
    const bool units = takeUnitsChanged();
    // takeShownChanges() stands on the left so that it is always called; with `units` first, a
    // true value would skip it and leave that change pending for another notification.
    if (plugins_.takeShownChanges() || units)
        notifyViewChanged();
}

void JOXSAManager::runOncePerSecond()
{
    refreshMirrorState();
    if (takeDevicesChanged())
        refreshPluginView();
}

void JOXSAManager::pollMidi()
{
    // The target lives for one poll only. Its callback lets a MIDI event load a session by path
    // through loadSession().
    PluginManagerMidiTarget target(plugins_, [this](const std::string& path) { (void)loadSession(path); });
    applyNewestMidiEvents(midi_->pollEvents(), target);
}

void JOXSAManager::refreshHeaderStatus()
{
    if (manageWindow_ == nullptr)
        return;
    for (const auto& [id, header] : headers_) {
        const IJOXManageWindow::DetachedHeaderHandle handle{header};
        manageWindow_->updateDetachedHeaderStatus(handle, statusText(id, true));
        manageWindow_->refreshDetachedHeaderView(handle);
    }
}

// With `known` false the plug-ins are not asked and the unit counts as disconnected. A connected
// unit 7 gives "ID: 7 / CONNECTED".
std::string JOXSAManager::statusText(std::uint32_t id, bool known)
{
    const bool connected = known && plugins_.isDeviceConnected(id);
    return "ID: " + std::to_string(id) + " / " + (connected ? "CONNECTED" : "DISCONNECTED");
}

void JOXSAManager::onKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    pressedKeys_.insert(code);
    // Control counts as held only if its key-down reached this page and no key-up has followed.
    // Without unsaved changes the shortcut does nothing.
    if ((code == 'S' || code == 's') && pressedKeys_.count(ctrlKey) != 0 && hasUnsavedChanges())
        saveCurrentSession();
    // Skip() lets the key travel on to other handlers, even after a save.
    event.Skip();
}

void JOXSAManager::onKeyUp(wxKeyEvent& event)
{
    pressedKeys_.erase(event.GetKeyCode());
    event.Skip();
}

void JOXSAManager::requestRefresh()
{
    if (parentWindow_ == nullptr)
        return;
    wxCommandEvent back(wxEVT_BUTTON, backCommand);
    // The parent receives the same command from leaveOrQuit() with 1, so this number is what tells
    // the two requests apart.
    back.SetInt(0);
    wxPostEvent(parentWindow_, back);
}

bool JOXSAManager::hasMidiMapping(std::uint32_t id)
{
    return !midi_->getElementMappings(id).empty();
}

void JOXSAManager::changeMidiElementId(std::uint32_t oldId, std::uint32_t newId)
{
    midi_->changeElementId(oldId, newId);
}

void JOXSAManager::openMidiMapping()
{
    const std::uint32_t selected = getSelectedDeviceId();
    // With no device selected the dialog opens in its non-dark form, and the unit lookup is
    // skipped.
    const bool dark = selected != noDevice && isDarkUnit(selected);
    runMidiDialog(dark, [](SlintMidiDialog& dialog) { dialog.openWorkspaceMapping(); });
}

void JOXSAManager::openMidiMappingFor(std::uint32_t id)
{
    runMidiDialog(isDarkUnit(id), [id](SlintMidiDialog& dialog) { dialog.openParameterMapping(id); });
}

void JOXSAManager::runMidiDialog(bool darkPlugin, const std::function<void(SlintMidiDialog&)>& open)
{
    wxWindow* top = parentWindow_ != nullptr ? wxGetTopLevelParent(parentWindow_) : nullptr;
    auto dialog = std::make_unique<SlintMidiDialog>(top, midi_.get(), this, darkPlugin);
    // The view must be chosen before ShowModal(), which blocks until the dialog is closed. The
    // dialog is destroyed when this method returns.
    open(*dialog);
    dialog->ShowModal();
}

bool JOXSAManager::isDarkUnit(std::uint32_t id)
{
    std::shared_ptr<ConnectionEntry> entry;
    // The checks run left to right, so `entry` is read only after a successful lookup. An unknown
    // unit counts as not dark.
    return connections_ != nullptr && connections_->getConnectionEntry(entry, id) && entry &&
           isDarkPluginType(entry->getHWType());
}

bool JOXSAManager::isDarkPluginType(std::uint16_t hwType)
{
    switch (hwType) {
    case 8:
    case 11:
    case 15:
    case 17:
    case 19:
    case 20: return true;
    default: return false;
    }
}

void JOXSAManager::onSaveConfirmed()
{
    saveCurrentSession();
    // saveFailed_ is read right after the save and decides whether leaving may go on.
    if (saveFailed_) {
        // Shown already: nothing is closed or left, so no change is lost.
        onSaveCancelled();
        return;
    }
    leaveOrQuit();
}

void JOXSAManager::onSaveDeclined()
{
    leaveOrQuit();
}

void JOXSAManager::onSaveCancelled()
{
    // Both pending requests are dropped, so a later answer cannot carry out a close that was
    // cancelled here.
    pendingClose_ = false;
    pendingAction_ = false;
    restoreAfterQuestion();
}

// Undoes the hiding done by prepareSaveQuestion().
void JOXSAManager::restoreAfterQuestion()
{
    detached_.showAll(true);
    showPluginHost(true);
}

void JOXSAManager::prepareSaveQuestion()
{
    showPluginHost(false);
    detached_.showAll(false);
    if (parentWindow_ != nullptr)
        wxGetTopLevelParent(parentWindow_)->Raise();
}

void JOXSAManager::leaveOrQuit()
{
    // A pending close ends the window, while otherwise the parent is only asked to go back.
    // Geometry is saved and the session closed before Destroy(), while the window is still there.
    // The flag is cleared first, so the close is acted on once.
    if (pendingClose_) {
        pendingClose_ = false;
        saveWindowGeometry();
        closeSession();
        if (auto* frame = dynamic_cast<wxFrame*>(parentWindow_))
            frame->Destroy();
        return;
    }
    if (parentWindow_ == nullptr)
        return;
    wxCommandEvent back(wxEVT_BUTTON, backCommand);
    back.SetInt(1);
    wxPostEvent(parentWindow_, back);
}

void JOXSAManager::onPluginActivity(std::uint32_t id)
{
    if (!autoShow_ || manageWindow_ == nullptr || !sessionOpen_)
        return;
    // The switch is deferred to the event loop, out of the plug-in's own callback. The state may
    // change in between, so showActiveDevice() tests the window and session again.
    CallAfter([this, id] {
        if (alive_)
            showActiveDevice(id);
    });
}

void JOXSAManager::showActiveDevice(std::uint32_t id)
{
    if (manageWindow_ == nullptr || pluginHost_ == nullptr || !sessionOpen_)
        return;
    // A detached unit has its own window, so that one is focused and the page's selection stays as
    // it was.
    if (isDetached(id)) {
        focusDetachedWindow(id);
        return;
    }
    // Repeated activity from the unit already on show ends here, without selecting it again. If
    // the host panel is hidden, the selection is carried out even for the same id.
    if (id == selectedId_ && pluginHost_->IsShown())
        return;
    manageWindow_->setSelectedDeviceId(static_cast<int>(id));
    selectWholeDevice(id);
}

} // namespace JOX

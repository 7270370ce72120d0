/*
 * Runs the main window: one frame that holds the start, configuration, settings, session and
 * controller pages and switches between them. Page changes travel as button events with a command
 * id; onCommand hides pages, handlerFor picks the method to run, and pageState_ records what is
 * open. The frame shares its connection manager with the pages, so it is fetched before they are
 * built and released after the session page has let go. A timer keeps title and alerts current and
 * starts one update check on a thread, whose result comes back through shared state.
 */
#include <manager_ui/joxsa.h>
#include <manager_ui/page_panel.h>

#include "native_window_p.h"
#include <manager_ui/manage_page.h>

#include <manager_ui/plugin_selector.h>

#include <host/plugin_installer.h>

#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>
#include <manager_ui/sequence_dialog.h>

#include <core/file/boot_log.h>
#include <os/child_process.h>
#include <manager_core/frame_geometry.h>
#include <manager_core/ignored_versions.h>
#include <manager_core/manager_settings.h>
#include <manager_core/settings_rules.h>
#include <manager_core/start_choice.h>
#include <manager_core/unit_state_summary.h>

#include <bridge/controller_bridge.h>
#include <bridge/hui_config_controller.h>
#include <bridge/manage_bridge.h>
#include <bridge/starter_bridge.h>
#include <bridge/window_libraries.h>

#include <runtime/iconnection_manager_ext.h>
#include <runtime/vexo_context_ext.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/file_helpers.h>
#include <core/logger/log.h>
#include <core/version_keeper.h>

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

namespace JOX {

/// What the update thread hands to the frame. Shared, so that a check that
/// ends after the frame is gone writes into an object that still lives.
struct JOXSA::UpdateState {
    std::mutex mutex;
    SoftwareUpdateInfo info;
    // Set last and with release order, whether or not an update was found; it doesn't go back to
    // false.
    std::atomic<bool> done{false};
};

namespace {

PixelSize toPixels(wxWindow* window, PixelSize dip)
{
    const wxSize px = window->FromDIP(wxSize(dip.width, dip.height));
    return {px.x, px.y};
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Writes the largest unit first, so comparing two texts compares the times, as
// refreshRecentSessions does: on the same day 10:00:00 is greater than 09:59:59. A missing or
// unreadable file gives an empty text, which is smaller than any time.
std::string fileTime(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return "";
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec)
        return "";
    const auto system = std::chrono::file_clock::to_sys(written);
    const std::time_t t = std::chrono::system_clock::to_time_t(system);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

constexpr const char* workspaceWildcard = "JOX Project (*.joxp)|*.joxp";

/// A factory the UI libraries do not provide stays null and its page shows
/// nothing.
const WindowFactories& windowFactories() { return processWindowFactories(); }

/// What the window libraries could not load, said by a page that lacks its
/// window.
std::string libraryProblems()
{
    std::string text;
    for (const std::string& problem : windowFactories().problems)
        text += (text.empty() ? "" : "; ") + problem;
    return text;
}
} // namespace

// The order carries the start. Fonts are registered before a page can ask for a face, handlers are
// bound before buildPages because a start mode may already send a command through them, and the
// connection manager is fetched before the pages that receive it. Standard exceptions from the
// connection step and any from the page step are logged and don't leave the constructor, so later
// code has to expect null pages.
JOXSA::JOXSA(const wxString& title, int startMode, int adminLevel, const std::string& projectPath,
             FrameEnvironment environment)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE, "frame"),
      env_(std::move(environment)), startMode_(startMode), baseTitle_(title.utf8_string()),
      timer_(this, Ids::FrameTimer), update_(std::make_shared<UpdateState>())
{
    appendBootLog("[BOOT] JOXSA ctor starting");
    // Only the library window hosts handle idle events; sent to every window
    // at each wake-up of the event loop, they would walk the hidden pages'
    // hundreds of windows for nothing. A window that wants them sets
    // wxWS_EX_PROCESS_IDLE, as the hosts do (each window's own internal idle
    // work still runs).
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxInitAllImageHandlers();
    appendBootLog("[BOOT] JOXSAFontsManager::LoadDefaultFont...");
    JOXSAFontsManager::LoadDefaultFont();
    appendBootLog("[BOOT] JOXSAFontsManager::LoadDefaultFont OK");

    const int screenHeight = env_.screenHeight > 0 ? env_.screenHeight : wxDisplay(this).GetGeometry().height;
    auto dip = [this](PixelSize s) { return toPixels(this, s); };
    // A level other than Admin and Hidden is sized as None. Hidden also counts as admin, so both
    // flags are set for it.
    const bool admin = adminLevel == AdminLevel::Admin || adminLevel == AdminLevel::Hidden;
    const PixelSize size = initialFrameSize(admin ? adminLevel : AdminLevel::None, screenHeight, dip);
    adminMode_ = admin;
    hiddenAdmin_ = adminLevel == AdminLevel::Hidden;
    SetSize(size.width, size.height);
    SetMinSize(wxSize(size.width, size.height));
    // Kept in DIP, because the pixel value is only right for the present scale; DoSetSize,
    // onDpiChanged and goBack convert it anew.
    minimumSizeDip_ = ToDIP(wxSize(size.width, size.height));
    Layout();
    Refresh();

    // False leaves the close open to a veto, so onClose can still ask about unsaved changes.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(false); }, wxID_EXIT);
    Bind(wxEVT_MENU, &JOXSA::onAbout, this, wxID_ABOUT);
    // One handler serves these ids and handlerFor decides which method runs, so a new page command
    // needs an entry both here and in its table.
    for (int id : {Ids::ConfigPage, Ids::FirmwareUpgrade, Ids::SettingsPage, Ids::Manager, Ids::Install,
                   Ids::ControllerPage, Ids::PluginSelector, Ids::Support, Ids::BackFromConfig, Ids::BackFromSettings,
                   Ids::BackFromController})
        Bind(wxEVT_BUTTON, &JOXSA::onCommand, this, id);
    Bind(wxEVT_BUTTON, &JOXSA::onCancel, this, Ids::ConfigCancel);
    Bind(wxEVT_BUTTON, &JOXSA::onApply, this, Ids::ConfigApply);
    for (int id : {Ids::NetworkFieldB, Ids::NetworkFieldC, Ids::NetworkFieldA})
        Bind(wxEVT_TEXT, &JOXSA::onNetworkFieldChanged, this, id);
    Bind(wxEVT_CHECKBOX, &JOXSA::onNetworkFieldChanged, this, Ids::FactoryCheckBox);
    Bind(wxEVT_CHOICE, &JOXSA::onDhcpSwitchChanged, this, Ids::DhcpSwitch);
    Bind(wxEVT_CHOICE, &JOXSA::onCommunicationModeChanged, this, Ids::CommunicationMode);
    Bind(wxEVT_LISTBOX, &JOXSA::onDeviceSelected, this, Ids::DeviceList);
    Bind(wxEVT_TIMER, &JOXSA::onTimer, this, Ids::FrameTimer);
    // wx expects a paint handler to create a wxPaintDC, which marks the area as painted; without
    // it the paint event could come again and again.
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { wxPaintDC consume(this); });
    Bind(wxEVT_CLOSE_WINDOW, &JOXSA::onClose, this);
    Bind(wxEVT_SIZE, &JOXSA::onSize, this);
    Bind(wxEVT_DPI_CHANGED, &JOXSA::onDpiChanged, this);

    try {
        appendBootLog("[BOOT] ConnectionManager::initialize...");
        // This may stay null; the start then goes on without units, and the timer skips its
        // connection part.
        connectionManager_ = VexoContextExt::getConnectionManagerExt();
        if (connectionManager_ != nullptr) {
            // No unit found at start is no failure: units come and go.
            (void)connectionManager_->setup(0, 0, isHost() ? "host" : "sa", 0);
            (void)connectionManager_->start();
        }
        appendBootLog("[BOOT] ConnectionManager::initialize OK");
        JOX_LOG(LogLevel::Info, "Logger created...");
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Initialization ERROR: " << e.what());
    }

    try {
        buildPages(projectPath);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception during first GUI creation: " << e.what());
    } catch (...) {
        JOX_LOG(LogLevel::Error, "Unhandled exception during object creation (ctor)!");
    }
    if (isHost())
        CallAfter([this] { X11Windows::setThemeVariant(this, "dark"); });
}

// Creates the pages in the order of their needs: the session page comes before the manage
// container and the controller page, where its pointer is handed on. The start mode comes late, as
// it may switch pages at once and needs the sizer in place. The timer is started midway, so what
// onTimer uses is tested for null there.
void JOXSA::buildPages(const std::string& projectPath)
{
    startPageContainer_ = makeContainer(this);
    buildConfigAndSettingsPages();
    managerPage_ = new JOXSAManager(connectionManager_, this);
    managerPage_->Create();
    managerPage_->Hide();
    timer_.Start(env_.timerMs, wxTIMER_CONTINUOUS);
    buildManageContainer();
    if (!isHost())
        buildControllerPage();
    buildStarterPage();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The pages share one sizer with equal weight. wx leaves hidden windows out of the layout, so
    // the page that is shown gets the whole frame. Pages this program lacks are null and skipped.
    for (wxWindow* page : std::initializer_list<wxWindow*>{startPageContainer_, configPage(), settingsPage(),
                                                            managerPage_, manageContainer_, controllerContainer_})
        if (page != nullptr)
            sizer->Add(page, 1, wxEXPAND);
    SetSizer(sizer);

    pageState_ = 0;
    Centre(wxBOTH);
    // A start mode may show the manager page now, whose window attaches to
    // the frame's native window: GTK makes that only at the first Show.
    (void)X11Windows::realize(this);
    applyStartMode(projectPath);
    SetBackgroundColour(JOXColours::background());
    Layout();
    Refresh();
}

wxPanel* JOXSA::makeContainer(wxWindow* parent)
{
    return new PagePanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
}

void JOXSA::buildConfigAndSettingsPages()
{
    // Only the pages the program registered exist (VexoHost has neither).
    // Both are only empty panels until they are first shown: their children
    // (the configuration page's model pictures, the fonts both probe) cost
    // several times the rest of the start.
    const ManagerWindows& windows = env_.windows;
    if (windows.configPage)
        configPage_ = windows.configPage(
            {.frame = this,
             .manager = connectionManager_,
             .adminMode = adminMode_,
             .firmwarePromptAllowed = startMode_ != StartMode::FirmwareUpgrade && startMode_ != StartMode::Install,
             .hiddenAdmin = hiddenAdmin_});
    if (windows.settingsPage)
        settingsPage_ = windows.settingsPage({.frame = this,
                                              .manager = connectionManager_,
                                              .adminMode = adminMode_,
                                              .hiddenAdmin = hiddenAdmin_,
                                              .mirrorChanged = [this] { refreshShowMirror(); }});
    for (wxWindow* page : {configPage(), settingsPage()})
        if (page != nullptr) {
            page->Hide();
            page->SetDoubleBuffered(true);
        }
}

void JOXSA::ensureConfigPageBuilt()
{
    if (configPage_ == nullptr || configPageBuilt_)
        return;
    // Set before Create, so a second call does nothing, even one made while Create runs or after
    // it has thrown.
    configPageBuilt_ = true;
    configPage_->Create();
}

void JOXSA::ensureSettingsPageBuilt()
{
    if (settingsPage_ == nullptr || settingsPageBuilt_)
        return;
    settingsPageBuilt_ = true;
    settingsPage_->create();
}

// Builds the container that holds the session window of the UI library and, hidden beside it, the
// panel handed to the session page for plug-ins. The host gets its factory, problem text and
// session page here; showManager attaches the window later.
void JOXSA::buildManageContainer()
{
    manageContainer_ = makeContainer(this);
    manageHost_ = new SlintManageHost(manageContainer_, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    manageHost_->setFactory(windowFactories().manage);
    manageHost_->setLibraryProblems(libraryProblems());
    manageHost_->setManageApp(managerPage_);
    pluginPanel_ = makeContainer(manageContainer_);
    pluginPanel_->Hide();
    managerPage_->setHostWindows(pluginPanel_, manageHost_);
    // The manage window may attach after the page opened (its panel is
    // realized later): the page picks it up then.
    managerPage_->setManageWindowLookup(
        [this]() -> IJOXManageWindow* { return manageHost_ != nullptr ? manageHost_->manageWindow() : nullptr; });
    auto* manageSizer = new wxBoxSizer(wxVERTICAL);
    manageSizer->Add(manageHost_, 1, wxEXPAND);
    manageContainer_->SetSizer(manageSizer);
    manageContainer_->Hide();
}

void JOXSA::buildControllerPage()
{
    controllerConfig_ = std::make_unique<HUIConfigController>();
    controllerConfig_->load();
    controllerApp_ = std::make_unique<DefaultControllerApp>(this);
    // The hooks are set before controllerHost_ exists. That works because they reach it through
    // this when they run, not when they are made; the host receives the app further down, with the
    // hooks in place.
    installControllerHooks();
    controllerContainer_ = makeContainer(this);
    controllerHost_ = new SlintControllerHost(controllerContainer_, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    controllerHost_->setFactory(windowFactories().controller);
    controllerHost_->setLibraryProblems(libraryProblems());
    controllerHost_->setWayBack("BACK", [this] { processCommand(Ids::BackFromController); });
    controllerHost_->setControllerApp(controllerApp_.get());
    auto* controllerSizer = new wxBoxSizer(wxVERTICAL);
    controllerSizer->Add(controllerHost_, 1, wxEXPAND);
    controllerContainer_->SetSizer(controllerSizer);
    controllerContainer_->Hide();
    if (configPage_ != nullptr)
        configPage_->setManageApp(managerPage_);
}

void JOXSA::buildStarterPage()
{
    starterApp_ = std::make_unique<DefaultStarterApp>(
        this, std::unordered_map<std::string, int>{{"config", Ids::ConfigPage},
                                                   {"upgrade", Ids::FirmwareUpgrade},
                                                   {"settings", Ids::SettingsPage},
                                                   {"manager", Ids::Manager},
                                                   {"hui", Ids::ControllerPage},
                                                   {"plugins", Ids::PluginSelector},
                                                   {"support", Ids::Support}});
    installStarterHooks();
    starterHost_ = new SlintStarterHost(startPageContainer_, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    starterHost_->setStarterApp(starterApp_.get());
    starterHost_->setFactory(windowFactories().starter);
    starterHost_->setLibraryProblems(libraryProblems());
    starterHost_->holder().setVersion("v" + VersionKeeper::getVersionText());
    if (isHost()) {
        starterHost_->holder().setHostMode(true);
        refreshRecentSessions();
        starterHost_->holder().resetWorkspaceSetupDefaults();
        starterHost_->setActiveView("workspace-setup");
    }
    refreshShowMirror();
    auto* startSizer = new wxBoxSizer(wxHORIZONTAL);
    startSizer->Add(starterHost_, 1, wxEXPAND);
    startPageContainer_->SetSizer(startSizer);
}

// The first matching branch wins: mirror mode beats a project path, and a path beats the other
// modes, so a path given with the normal mode opens its session. Without a path, the normal and
// upgrade modes do nothing here and leave the start page in view. The frame size is saved before a
// session opens, since goBack restores it.
void JOXSA::applyStartMode(const std::string& projectPath)
{
    if (startMode_ == StartMode::Mirror) {
        JOX_LOG(LogLevel::Info, "Command line arguments set JOXSA to start in mirror mode");
        savedFrameSize_ = GetSize();
        managerPage_->onStartMirror();
        processCommand(Ids::Manager);
    } else if (!projectPath.empty()) {
        JOX_LOG(LogLevel::Info, "Command line arguments sets JOXSA manage session to be started: " << projectPath);
        startManageSession(projectPath);
    } else if (startMode_ == StartMode::Normal || startMode_ == StartMode::FirmwareUpgrade ||
               startMode_ == StartMode::SoftwareUpgrade) {
    } else if (startMode_ == StartMode::OpenWorkspace) {
        startManageSession(projectPath);
    } else if (startMode_ == StartMode::Install && !isHost()) {
        // Posted rather than processed: the constructor is still running, and the install shows
        // modal dialogs or closes the frame, so it has to wait for the event loop.
        wxCommandEvent install(wxEVT_BUTTON, Ids::Install);
        install.SetEventObject(this);
        wxPostEvent(GetEventHandler(), install);
    } else {
        JOX_LOG(LogLevel::Error, "APP not supported to be started.");
    }
}

// The timer stops first, so no tick meets half-released members. The controller app goes before
// the settings its hooks use. The session page is told to forget the connections before the
// release, because wx deletes child windows later, in the base class destructor.
JOXSA::~JOXSA()
{
    timer_.Stop();
    if (configPage_ != nullptr)
        configPage_->endCalibrationOnQuit();
    controllerApp_.reset();
    controllerConfig_.reset();
    // The pages go after this body: the workspace page lets go of the
    // connection manager before it is released.
    if (managerPage_ != nullptr)
        managerPage_->forgetConnections();
    if (IConnectionManager* plain = VexoContext::getConnectionManager())
        plain->release();
    JOX_LOG(LogLevel::Info, "JOXSA - manager destroyed, closing app...");
}

// Returns a copy made under the lock, so the caller can use it while the thread or the ignore
// action changes the original.
SoftwareUpdateInfo JOXSA::updateInfo() const
{
    std::lock_guard<std::mutex> lock(update_->mutex);
    return update_->info;
}

// Acquire pairs with the release store: whoever sees true also sees the info written before it.
bool JOXSA::updateCheckDone() const
{
    return update_->done.load(std::memory_order_acquire);
}

// Stands in for a button click and runs the handler before it returns, so the caller finds the
// page already switched. value reaches the handler through GetInt; with BackFromConfig a 1 becomes
// the forced flag of goBack.
void JOXSA::processCommand(int id, int value)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetInt(value);
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
}

void JOXSA::installStarterHooks()
{
    starterApp_->createWorkspaceHook = [this](const std::string& name, bool a, bool b, bool c) {
        createWorkspace(name, a, b, c);
    };
    starterApp_->openRecentSessionHook = [this](const std::string& path) { openRecentSession(path); };
    starterApp_->deleteRecentSessionHook = [this](const std::string& path) {
        if (managerPage_ != nullptr)
            managerPage_->deleteSession(path);
        refreshRecentSessions();
    };
    starterApp_->openWorkspaceHook = [this] { openWorkspace(); };
    starterApp_->startMirrorHook = [this] { startMirrorSession(); };
    starterApp_->alertActionHook = [this](const std::string& kind, const std::string& action) {
        onStarterAlertAction(kind, action);
    };
}

void JOXSA::installControllerHooks()
{
    DefaultControllerApp& app = *controllerApp_;
    // Queued with CallAfter, since the callback may not come on the main thread, which wx windows
    // need. The end of learning is shown first, then the view is filled with the learned keys.
    auto learnFinished = [this](const std::string&, const std::string&) {
        CallAfter([this] {
            if (controllerHost_ != nullptr)
                controllerHost_->holder().setMidiLearnActive(false, "");
            refreshControllerView();
        });
    };
    app.modeSelectedHook = [this](int mode) {
        controllerConfig_->setMode(mode);
        controllerHost_->holder().setMode(mode);
        controllerHost_->holder().setMappingEntries(controllerConfig_->getMappingEntries());
    };
    app.learnDawToggleKeyHook = [this, learnFinished] {
        controllerHost_->holder().setMidiLearnActive(true, "TOGGLE DAW");
        controllerConfig_->learnDawToggleKey(learnFinished);
    };
    app.learnTrimToggleKeyHook = [this, learnFinished] {
        controllerHost_->holder().setMidiLearnActive(true, "TOGGLE FADER/TRIM");
        controllerConfig_->learnTrimToggleKey(learnFinished);
    };
    app.clearDawToggleKeyHook = [this] {
        controllerConfig_->clearDawToggleKey();
        refreshControllerView();
    };
    app.clearTrimToggleKeyHook = [this] {
        controllerConfig_->clearTrimToggleKey();
        refreshControllerView();
    };
    app.cancelMidiLearnHook = [this] {
        controllerConfig_->stopMidiLearn();
        controllerHost_->holder().setMidiLearnActive(false, "");
    };
    app.addMappingHook = [this] {
        controllerConfig_->addMapping();
        refreshControllerView();
    };
    app.removeMappingHook = [this](int row) {
        controllerConfig_->removeMapping(row);
        refreshControllerView();
    };
    app.mappingFieldChangedHook = [this](int row, const std::string& key, const std::string& value) {
        controllerConfig_->setMappingField(row, key, value);
        refreshControllerView();
    };
    app.toggleMappingEnabledHook = [this](int row) {
        controllerConfig_->toggleMappingEnabled(row);
        controllerHost_->holder().setMappingEntries(controllerConfig_->getMappingEntries());
    };
    app.backHook = [this] {
        controllerConfig_->save();
        processCommand(Ids::BackFromController);
    };
}

// Sends the whole controller state from the settings to the view, so a hook need not know which
// parts its change touched. It also runs from queued callbacks, hence the check for both objects.
void JOXSA::refreshControllerView()
{
    if (controllerHost_ == nullptr || !controllerConfig_)
        return;
    controllerHost_->holder().setDawToggleKey(controllerConfig_->getDawToggleKeyText());
    controllerHost_->holder().setTrimToggleKey(controllerConfig_->getTrimToggleKeyText());
    controllerHost_->holder().setMappingEntries(controllerConfig_->getMappingEntries());
    controllerHost_->holder().setMidiPortsIn(controllerConfig_->getMidiInPorts());
    controllerHost_->holder().setMidiPortsOut(controllerConfig_->getMidiOutPorts());
    controllerHost_->holder().setProtocols(controllerConfig_->getProtocols());
    controllerHost_->holder().setMode(controllerConfig_->mode());
}

// wx routes its size setters through this virtual, so the minimum holds for sizes set by code and
// not just for the user's drag. A minimum of 1000 DIP is 1500 pixels at a scale of 1.5. Without a
// positive minimum the size passes unchanged.
void JOXSA::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    const wxSize minimum = FromDIP(minimumSizeDip_);
    const PixelSize clamped = minimumSizeDip_.x > 0 ? clampToMinimum({width, height}, {minimum.x, minimum.y})
                                                   : PixelSize{width, height};
    wxFrame::DoSetSize(x, y, clamped.width, clamped.height, sizeFlags);
    afterResize();
}

// Sizes the containers by hand to the client area, at once and not at the next sizer pass. It
// already runs for the first SetSize in the constructor, before there are pages, so each pointer
// is checked.
void JOXSA::afterResize()
{
    for (wxPanel* panel : {manageContainer_, controllerContainer_})
        if (panel != nullptr) {
            panel->SetSize(GetClientSize());
            panel->Layout();
        }
    if (managerPage_ != nullptr) {
        managerPage_->layoutPluginArea();
        managerPage_->updateWindowRegion();
    }
}

void JOXSA::onSize(wxSizeEvent& event)
{
    // Skip only marks the event: the default handler, which lays out the sizer, runs after this
    // method.
    event.Skip();
    afterResize();
}

void JOXSA::onDpiChanged(wxDPIChangedEvent& event)
{
    // The pixel minimum of the old scale is wrong now and is computed from DIP again. The session
    // page then learns the new factor, applies it, and fits the plug-in view last.
    SetMinSize(FromDIP(minimumSizeDip_));
    if (managerPage_ != nullptr) {
        managerPage_->updateScaleFactor(pluginPanel_, nullptr);
        managerPage_->applyScaleFactor();
        managerPage_->fitPluginView();
    }
    event.Skip();
}

void JOXSA::onAbout(wxCommandEvent&)
{
    wxMessageBox(wxString::FromUTF8("Lorvenix Vexo System v" + VersionKeeper::getVersionText() +
                                    "\n\n\u00a9 Lorvenix. All rights reserved."),
                 "About Lorvenix Vexo", wxOK | wxICON_INFORMATION, this);
}

// With unsaved changes the session window shows the question inside itself and the call returns at
// once, so the close is vetoed and a pending close is noted in the session page. Without that
// window askSaveSession decides, and its false vetoes. Close(true) can't be vetoed: it goes on to
// close the session and the frame without waiting for the answer. The window geometry is saved
// after the session has closed and before Destroy.
void JOXSA::onClose(wxCloseEvent& event)
{
    if (managerPage_ != nullptr && managerPage_->isSessionOpen()) {
        const bool unsaved = managerPage_->hasUnsavedChanges();
        if (unsaved && manageHost_ != nullptr) {
            managerPage_->setPendingClose(true);
            managerPage_->prepareSaveQuestion();
            manageHost_->holder().showSaveConfirmation(managerPage_->getSessionName());
            if (event.CanVeto()) {
                event.Veto();
                return;
            }
        } else if (unsaved && !managerPage_->askSaveSession(true) && event.CanVeto()) {
            event.Veto();
            return;
        }
        managerPage_->closeSession();
    }
    if (managerPage_ != nullptr)
        managerPage_->saveWindowGeometry();
    Destroy();
}

// Accepts null, so callers need not test for pages the program lacks. The 150 is the length of the
// slide in milliseconds.
void JOXSA::showPage(wxWindow* page, wxShowEffect effect)
{
    if (page != nullptr)
        page->ShowWithEffect(effect, 150);
}

// Each command has one row; an id without a row, or one that offersCommand refuses, leads to the
// start page. Handlers reached this way may therefore call their optional window function without
// testing it.
JOXSA::CommandHandler JOXSA::handlerFor(int id) const
{
    struct Route {
        int id;
        CommandHandler handler;
    };
    static constexpr Route routes[] = {
        {Ids::ConfigPage, &JOXSA::commandConfigPage},
        {Ids::FirmwareUpgrade, &JOXSA::commandFirmwareUpgrade},
        {Ids::SettingsPage, &JOXSA::commandSettingsPage},
        {Ids::Manager, &JOXSA::commandManager},
        {Ids::ControllerPage, &JOXSA::commandControllerPage},
        {Ids::PluginSelector, &JOXSA::commandPluginSelector},
        {Ids::Support, &JOXSA::commandSupport},
        {Ids::Install, &JOXSA::commandInstall},
        {Ids::BackFromController, &JOXSA::commandBack},
        {Ids::BackFromConfig, &JOXSA::commandBack},
        {Ids::BackFromSettings, &JOXSA::commandBack},
    };
    // A command whose window the program lacks is an unknown id: it leads
    // to the start page.
    if (!offersCommand(id))
        return &JOXSA::commandStartPage;
    for (const Route& route : routes)
        if (route.id == id)
            return route.handler;
    return &JOXSA::commandStartPage;
}

// Decides by what exists now: pages by their pointer, dialogs by their registered function. Ids
// not listed, such as the manager and the back commands, are accepted.
bool JOXSA::offersCommand(int id) const
{
    const ManagerWindows& windows = env_.windows;
    switch (id) {
    case Ids::ConfigPage:
        return configPage_ != nullptr;
    case Ids::SettingsPage:
        return settingsPage_ != nullptr;
    case Ids::FirmwareUpgrade:
        return static_cast<bool>(windows.firmwareUpgrade);
    case Ids::Support:
        return static_cast<bool>(windows.support);
    // The host program has no controller page and installs nothing; the
    // installation ends with the firmware upgrade of every unit.
    case Ids::ControllerPage:
        return controllerContainer_ != nullptr;
    case Ids::PluginSelector:
        return !isHost();
    case Ids::Install:
        return !isHost() && static_cast<bool>(windows.firmwareUpgrade);
    default:
        return true;
    }
}

void JOXSA::onCommand(wxCommandEvent& event)
{
    // The start page and the manage container aren't hidden here. The handlers deal with them,
    // since some commands keep the start page behind a dialog and goBack has to see whether the
    // container is shown.
    for (wxWindow* page : std::initializer_list<wxWindow*>{configPage(), settingsPage(), managerPage_, controllerContainer_})
        if (page != nullptr)
            page->Hide();
    // The admin box on the settings page may have changed since the last command; its value is
    // taken over before a handler passes it on.
    if (settingsPage_ != nullptr)
        adminMode_ = settingsPage_->adminMode();
    // No means that the frame is to be left as it is, or is already closing, so nothing below may
    // run.
    if ((this->*handlerFor(event.GetId()))(event) == Relayout::No)
        return;
    if (configPage_ != nullptr && configPageBuilt_) {
        configPage()->Layout();
        configPage()->Refresh(true);
    }
    Layout();
    Refresh();
}

JOXSA::Relayout JOXSA::commandStartPage(wxCommandEvent&)
{
    // The values in use are 0 start, 1 configuration, 2 settings, 3 firmware upgrade, 4 open
    // session, 5 controller, 6 plug-in selector, 7 support and 8 software update. goBack treats 4
    // specially, and onCancel and onDeviceSelected act only in 1.
    pageState_ = 0;
    showPage(startPageContainer_, wxSHOW_EFFECT_SLIDE_TO_RIGHT);
    return Relayout::Yes;
}

JOXSA::Relayout JOXSA::commandConfigPage(wxCommandEvent& event)
{
    if (configPage_ == nullptr)
        return commandStartPage(event);
    ensureConfigPageBuilt();
    configPage_->showAdminParts(adminMode_);
    configPage_->updateDeviceList(true);
    // Freeze holds back painting while the start page goes and the new layout is made.
    // layoutProperties comes after Layout, so it works with the page's new size. Thaw has to
    // follow, or the frame would stop painting.
    Freeze();
    configPage()->Show();
    pageState_ = 1;
    startPageContainer_->Hide();
    Layout();
    configPage_->layoutProperties();
    Thaw();
    showPage(configPage(), wxSHOW_EFFECT_SLIDE_TO_LEFT);
    return Relayout::Yes;
}

// The start page stays behind the upgrade window. The function is called without a test because
// handlerFor sends the id here only when it is registered. mode is 0 here and 1 in the install.
JOXSA::Relayout JOXSA::commandFirmwareUpgrade(wxCommandEvent&)
{
    pageState_ = 3;
    startPageContainer_->Show();
    env_.windows.firmwareUpgrade({.parent = this, .adminMode = adminMode_, .mode = 0, .manager = connectionManager_});
    return Relayout::Yes;
}

JOXSA::Relayout JOXSA::commandSettingsPage(wxCommandEvent& event)
{
    if (settingsPage_ == nullptr)
        return commandStartPage(event);
    pageState_ = 2;
    startPageContainer_->Hide();
    // The page is an empty panel until its first visit, so it has to be built before loadValues
    // fills it.
    ensureSettingsPageBuilt();
    settingsPage_->loadValues(false);
    showPage(settingsPage(), wxSHOW_EFFECT_SLIDE_TO_LEFT);
    settingsPage_->warnIfSettingsCannotBeStored();
    return Relayout::Yes;
}

JOXSA::Relayout JOXSA::commandManager(wxCommandEvent&)
{
    showManager();
    // Inside the frame without a session, the start window only switched
    // views; the frame is not laid out again.
    const bool inFrameWithoutSession =
        !(managerPage_ != nullptr && managerPage_->isSessionOpen()) &&
        ConfigReader::getInstance()->getInt(ConfigKeys::CoreManageExternalWindow, true, ConfigSource::User) == 0;
    // With the setting at 0 and no session the answer is No; an open session or the external
    // program gives Yes.
    return inFrameWithoutSession ? Relayout::No : Relayout::Yes;
}

JOXSA::Relayout JOXSA::commandControllerPage(wxCommandEvent&)
{
    pageState_ = 5;
    startPageContainer_->Hide();
    if (controllerContainer_ == nullptr)
        return Relayout::Yes;
    controllerContainer_->SetSize(GetClientSize());
    controllerContainer_->Layout();
    controllerHost_->attachSlint();
    controllerHost_->holder().setMode(controllerConfig_->mode());
    controllerHost_->holder().setDawToggleKey(controllerConfig_->getDawToggleKeyText());
    controllerHost_->holder().setTrimToggleKey(controllerConfig_->getTrimToggleKeyText());
    controllerHost_->holder().setMappingEntries(controllerConfig_->getMappingEntries());
    controllerHost_->holder().setMidiPortsIn(controllerConfig_->getMidiInPorts());
    controllerHost_->holder().setMidiPortsOut(controllerConfig_->getMidiOutPorts());
    controllerHost_->holder().setProtocols(controllerConfig_->getProtocols());
    showPage(controllerContainer_, wxSHOW_EFFECT_SLIDE_TO_LEFT);
    return Relayout::Yes;
}

JOXSA::Relayout JOXSA::commandPluginSelector(wxCommandEvent&)
{
    pageState_ = 6;
    startPageContainer_->Show();
    JOXSAPluginSelector selector(this, false);
    selector.SetDoubleBuffered(true);
    selector.ShowModal();
    return Relayout::Yes;
}

JOXSA::Relayout JOXSA::commandBack(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == Ids::BackFromController && controllerConfig_)
        controllerConfig_->save();
    // Forced is true only for BackFromConfig with the value 1, as
    // processCommand(Ids::BackFromConfig, 1) would send it; goBack then closes an open session
    // without asking.
    goBack(id == Ids::BackFromConfig && event.GetInt() == 1);
    return Relayout::Yes;
}

// Has three outcomes. If sessions run in an external window, the other program is raised or
// started and the start page stays. If a session is open here, its window is attached and shown.
// Otherwise the start window turns to the workspace setup. pageState_ becomes 4 only in the second
// case, and goBack closes a session only in that state.
void JOXSA::showManager()
{
    // The default true reads as 1, so the external window is used until the user stores 0.
    if (ConfigReader::getInstance()->getInt(ConfigKeys::CoreManageExternalWindow, true, ConfigSource::User) != 0) {
        raiseOrStartHost();
        startPageContainer_->Show();
        return;
    }
    if (managerPage_ != nullptr && managerPage_->isSessionOpen()) {
        managerPage_->rememberedFrameSize = savedFrameSize_;
        pageState_ = 4;
        startPageContainer_->Hide();
        managerPage_->activate();
        if (manageContainer_ != nullptr) {
            managerPage_->setHostWindows(pluginPanel_, manageHost_);
            manageContainer_->SetSize(GetClientSize());
            manageContainer_->Layout();
            if (manageHost_ != nullptr) {
                // The window is attached first, because manageWindow is asked for it right after,
                // and the page should have that pointer before the selection is restored.
                manageHost_->attachSlint();
                managerPage_->setManageWindow(manageHost_->manageWindow());
                managerPage_->refreshDetachedWindows();
                const std::uint32_t selected = managerPage_->getSelectedDeviceId();
                if (selected == Ids::NoUnit) {
                    manageHost_->holder().refreshGUITimer();
                } else {
                    manageHost_->holder().setSelectedDeviceId(static_cast<int>(selected));
                    manageHost_->holder().refreshGUITimer();
                    managerPage_->selectWholeDevice(selected);
                }
            }
            showPage(manageContainer_, wxSHOW_EFFECT_SLIDE_TO_LEFT);
        } else {
            showPage(managerPage_, wxSHOW_EFFECT_SLIDE_TO_LEFT);
        }
        return;
    }
    if (starterHost_ != nullptr) {
        refreshRecentSessions();
        refreshShowMirror();
        starterHost_->holder().resetWorkspaceSetupDefaults();
        starterHost_->setActiveView("workspace-setup");
    }
}

void JOXSA::raiseOrStartHost()
{
    // The program is recognised by the start of its window title, so that title must keep this
    // prefix, or each call would start another copy. 0 means that no window was found.
    const unsigned long window = X11Windows::findTopLevelByTitlePrefix("Lorvenix VexoHost");
    if (window != 0) {
        X11Windows::restoreAndRaise(window);
        JOX_LOG(LogLevel::Info, "The host program's window was raised.");
        return;
    }
    const std::string program = ManagerSettings::hostProgramPath();
    auto host = vexo::os::ChildProcess::spawn({.program = program});
    if (!host.started()) {
        JOX_LOG(LogLevel::Warning, "The host program could not be started: " << program << " (" << host.error() << ")");
        return;
    }
    host.detach(); // the host lives on its own; it is reaped when it ends
}

JOXSA::Relayout JOXSA::commandSupport(wxCommandEvent&)
{
    pageState_ = 7;
    startPageContainer_->Show();
    env_.windows.support({.parent = this, .manager = connectionManager_});
    return Relayout::Yes;
}

JOXSA::Relayout JOXSA::commandInstall(wxCommandEvent&)
{
    runInstall();
    return Relayout::No; // a silent install closed the frame
}

// Removes the plug-ins folder first in both modes. A silent install then applies the installer's
// own format selection to the products it finds and closes the frame. Otherwise the user goes
// through the plug-in selector, a page asking for the hardware to be connected, and the firmware
// upgrade; the first two are modal, so the next step waits for them.
void JOXSA::runInstall()
{
    PluginManager* installer = PluginManager::getInstance();
    installer->removePluginsFolder();
    if (env_.silent) {
        JOX_LOG(LogLevel::Info, "Silent install: applying default plug-in selection, skipping firmware upgrade.");
        installer->refreshScan();
        // What could not be done is in the installer's log lines.
        (void)installer->applyChanges(installer->getFormatSelection(), installer->scanInstalledProducts());
        Close(true);
        return;
    }
    {
        JOXSAPluginSelector selector(this, true);
        selector.SetDoubleBuffered(true);
        selector.ShowModal();
    }
    {
        SequenceDialog sequence(this);
        sequence.showQuitButton(false);
        sequence.addIconPage(0xEA3B, "CONNECT YOUR HARDWARE",
                          {"Please ensure that all your hardware is connected.",
                           "The next step will trigger a firmware upgrade,",
                           "which is mandatory for Lorvenix units to work correctly.", "",
                           "Units need to be connected via USB or Ethernet (if previously configured).", "",
                           "If anything goes wrong after this point, do not worry.",
                           "Visit our FAQ section for a factory reset: " +
                               ManagerSettings::value(ManagerSettings::SupportFaqUrl)},
                             nullptr, 10);
        sequence.ShowModal();
    }
    env_.windows.firmwareUpgrade({.parent = this, .adminMode = adminMode_, .mode = 1, .manager = connectionManager_});
}

// Leaves the open page for the start page. In state 4 with unsaved changes and no force it only
// asks: the page is shown again, because onCommand has hidden the session page, and the state
// stays 4, so a later back command comes here again. Otherwise the session closes and the frame
// gets its minimum and saved size back: 1200 x 800 before opening is 1200 x 800 afterwards.
void JOXSA::goBack(bool forced)
{
    if (pageState_ == 4 && managerPage_ != nullptr) {
        if (!forced && managerPage_->hasUnsavedChanges()) {
            const std::string name = managerPage_->getSessionName();
            if (manageHost_ != nullptr) {
                managerPage_->prepareSaveQuestion();
                manageHost_->holder().showSaveConfirmation(name);
            }
            if (manageContainer_ != nullptr && manageContainer_->IsShown())
                showPage(manageContainer_, wxSHOW_EFFECT_SLIDE_TO_RIGHT);
            else
                showPage(managerPage_, wxSHOW_EFFECT_SLIDE_TO_RIGHT);
            return;
        }
        managerPage_->closeSession();
        if (manageHost_ != nullptr)
            manageHost_->holder().clearDeviceSelection();
        if (manageContainer_ != nullptr && manageContainer_->IsShown())
            manageContainer_->Hide();
        SetMinSize(FromDIP(minimumSizeDip_));
        if (savedFrameSize_.x > 0 && savedFrameSize_.y > 0)
            SetSize(savedFrameSize_);
        if (starterHost_ != nullptr) {
            refreshRecentSessions();
            refreshShowMirror();
            starterHost_->holder().resetWorkspaceSetupDefaults();
            starterHost_->setActiveView("workspace-setup");
        }
    }
    pageState_ = 0;
    if (manageContainer_ != nullptr && manageContainer_->IsShown())
        manageContainer_->Hide();
    showPage(startPageContainer_, wxSHOW_EFFECT_SLIDE_TO_RIGHT);
}

void JOXSA::onCancel(wxCommandEvent&)
{
    if (pageState_ == 1 && configPage_ != nullptr)
        configPage_->updateDeviceList(false);
}

// The constructor binds these events in every program, also where no configuration page is
// registered, so this and the handlers below test for it.
void JOXSA::onApply(wxCommandEvent&)
{
    if (configPage_ != nullptr)
        configPage_->ApplyConfigExt();
}

void JOXSA::onNetworkFieldChanged(wxCommandEvent& event)
{
    if (configPage_ != nullptr)
        configPage_->onNetworkFieldChanged(event);
}

void JOXSA::onDeviceSelected(wxCommandEvent& event)
{
    if (pageState_ == 1 && configPage_ != nullptr)
        configPage_->RefreshProperties(event.GetInt());
}

void JOXSA::onDhcpSwitchChanged(wxCommandEvent& event)
{
    if (configPage_ != nullptr)
        configPage_->onDhcpSwitchChanged(event);
}

void JOXSA::onCommunicationModeChanged(wxCommandEvent& event)
{
    if (configPage_ != nullptr)
        configPage_->onCommunicationModeChanged(event);
}

// Nothing is created until a file has been chosen; the file dialog itself asks about overwriting.
// The size is taken before openSession, so goBack can return to it. The page is switched only when
// opening succeeded, so after a failure the start page stays.
void JOXSA::createWorkspace(const std::string& name, bool o1, bool o2, bool o3)
{
    wxFileDialog dialog(this, "Create Workspace", "", wxString::FromUTF8(name.empty() ? "Untitled" : name),
                        workspaceWildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    if (dialog.ShowModal() != wxID_OK || managerPage_ == nullptr)
        return;
    const std::string path = dialog.GetPath().utf8_string();
    savedFrameSize_ = GetSize();
    if (managerPage_->openSession(path, true, o1, o2, o3))
        processCommand(Ids::Manager);
}

void JOXSA::openWorkspace()
{
    wxFileDialog dialog(this, "Open Workspace", "", "", workspaceWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK || managerPage_ == nullptr)
        return;
    const std::string path = dialog.GetPath().utf8_string();
    savedFrameSize_ = GetSize();
    if (managerPage_->openSession(path, false, false, true, true))
        processCommand(Ids::Manager);
}

void JOXSA::openRecentSession(const std::string& path)
{
    if (managerPage_ == nullptr)
        return;
    savedFrameSize_ = GetSize();
    if (managerPage_->openSession(path, false, false, true, true))
        processCommand(Ids::Manager);
}

void JOXSA::startMirrorSession()
{
    if (managerPage_ == nullptr)
        return;
    savedFrameSize_ = GetSize();
    managerPage_->onStartMirror();
    processCommand(Ids::Manager);
}

void JOXSA::startManageSession(const std::string& path)
{
    if (path.empty() || managerPage_ == nullptr)
        return;
    // A path that doesn't exist yet is opened as a new session, so a start with a new file name
    // works like creating one.
    const bool create = !fileExists(path);
    savedFrameSize_ = GetSize();
    if (managerPage_->openSession(path, create, false, true, true))
        processCommand(Ids::Manager);
}

void JOXSA::refreshRecentSessions()
{
    if (starterHost_ == nullptr || managerPage_ == nullptr)
        return;
    std::vector<IJOXStarterWindow::RecentSession> sessions;
    for (const std::string& path : managerPage_->getRecentSessions())
        sessions.push_back({path, std::filesystem::path(path).stem().string(), fileTime(path)});
    // Newest first by the text from fileTime. Files that could not be read have an empty text and
    // go to the end; equal times keep the order of the page's list.
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const auto& a, const auto& b) { return a.lastModified > b.lastModified; });
    starterHost_->holder().setRecentSessions(sessions);
}

void JOXSA::refreshShowMirror()
{
    if (starterHost_ != nullptr)
        starterHost_->holder().setShowMirror(
            ConfigReader::getInstance()->getInt(ConfigKeys::CoreMirror, true, ConfigSource::User) != 0);
}

// Does three things: it follows changes of the connection type, starts the update check on the
// first tick, and renews the alerts. Title and type are set only on a change. The check is tried
// once per frame, even if its thread can't be started.
void JOXSA::onTimer(wxTimerEvent&)
{
    if (connectionManager_ != nullptr) {
        const int type = connectionManager_->getConnectionType();
        if (type != lastConnectionType_) {
            lastConnectionType_ = type;
            // The settings page's admin box decides the marker, also when the
            // command line put it into the base title.
            const bool admin = settingsPage_ != nullptr ? settingsPage_->adminMode() : adminMode_;
            // The marker is first taken out of the base title and then decided by admin, so it
            // can't appear twice.
            SetTitle(wxString::FromUTF8(
                connectionTitle(SettingsRules::withAdminMarker(baseTitle_, false), admin, type)));
            if (starterHost_ != nullptr)
                starterHost_->holder().setConnectionType(upper(connectionTypeText(type)));
        }
    }
    if (updateCheckDone() || updateThreadStarted_) {
        showUnitStateSummary();
        return;
    }
    updateThreadStarted_ = true;
    const UpdateCheckOptions options = env_.updateOptions ? env_.updateOptions() : UpdateCheckOptions::fromSettings();
    try {
        // The detached thread holds the shared state and a copy of the options, but not this, so
        // the frame may be destroyed while it runs.
        std::thread([state = update_, options] {
            SoftwareUpdateInfo info;
            // An ignored version is dropped here and the shared info stays untouched, as if no
            // update had been found.
            if (checkForUpdate(info, [](const std::string&) {}, options) && !IgnoredVersions::isIgnored(info.version)) {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->info = info;
            }
            state->done.store(true, std::memory_order_release);
        }).detach();
    } catch (const std::system_error& e) {
        // Without a thread there is no check this run: no new-version alert.
        JOX_LOG(LogLevel::Error, "The update check could not start: " << e.what());
        update_->done.store(true, std::memory_order_release);
    }
    showUnitStateSummary();
}

void JOXSA::showUnitStateSummary()
{
    if (starterHost_ == nullptr)
        return;
    if (isHost()) {
        starterHost_->holder().setAlerts({});
        return;
    }
    const bool done = updateCheckDone();
    // Until the check ends the version is empty and done is false, so unitStateSummary can tell a
    // running check from one that found nothing.
    const std::string version = done ? updateInfo().version : std::string();
    const AlertInfo summary = unitStateSummary(connectionManager_, oneShotRun, done, version);
    starterHost_->holder().setAlerts(
        {summary.firmwareAlert, summary.newVersionAlert, summary.newVersion, summary.firmwareMessage});
}

void JOXSA::onStarterAlertAction(const std::string& kind, const std::string& action)
{
    if (kind == "new-version" && action == "ignore") {
        // Stored before info is cleared, because the version is read from it. Later update checks
        // drop this version through isIgnored.
        IgnoredVersions::addIgnored(updateInfo().version);
        {
            // The lock ends with this block: showUnitStateSummary calls updateInfo, which locks
            // the same mutex, and a std::mutex must not be locked twice by one thread.
            std::lock_guard<std::mutex> lock(update_->mutex);
            update_->info.clear();
        }
        showUnitStateSummary();
    } else if (kind == "new-version" && action == "download" && env_.windows.softwareUpdate) {
        env_.windows.softwareUpdate(this);
    } else if (kind == "firmware" && action == "upgrade") {
        processCommand(Ids::FirmwareUpgrade);
    }
}

void JOXSA::prepareToolRun(int pageState)
{
    oneShotRun = true;
    pageState_ = pageState;
    startPageContainer_->Show();
    Layout();
    Refresh();
    // Refresh only asks for a repaint; Update paints at once, so the start page is drawn before
    // the tool takes over.
    Update();
}

void JOXSA::runFirmwareUpgradeTool()
{
    prepareToolRun(3);
    if (env_.windows.firmwareUpgrade)
        env_.windows.firmwareUpgrade({.parent = this, .adminMode = adminMode_, .mode = 0, .manager = connectionManager_});
    // Closes in every case, also when no upgrade window is registered, and can't be vetoed, so the
    // run ends with the tool.
    Close(true);
}

void JOXSA::runSoftwareUpgradeTool()
{
    prepareToolRun(8);
    if (env_.windows.softwareUpdate)
        env_.windows.softwareUpdate(this);
    Close(true);
}

} // namespace JOX

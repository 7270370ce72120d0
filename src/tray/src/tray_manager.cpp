/*
 * Runs the tray application: it watches the supervisor and the service, turns what it finds into
 * one tray state, and starts or stops VexoManager and the service on request. The runner's step
 * keeps the two clients talking, while updateTrayState reads their results, rebuilds the menu and
 * feeds the alerts. Menu clicks and supervisor messages come in as callbacks. A request to quit
 * only sets a flag, which updateTrayState turns into destroy. startTrayGui has to succeed before
 * runMainLoop pumps messages, and destroy may run inside that pump.
 */
#include <tray/tray_manager.h>

#include <tray/process_impl.h>
#include <tray/tray_menu_model.h>
#include <tray/upgrade_marker.h>

#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <core/version_keeper.h>
#include <manager_core/ignored_versions.h>
#include <os/module_path.h>
#include <timer/jox_timer.h>
#include <unit/inter_process_message_type.h>

#include <exception>
#include <filesystem>

namespace JOX {

// Prefers the path from PathManager when a file exists there, then VexoManager in the folder of
// the running program. If the running program's own path is unknown, the first path is returned
// although nothing was found at it.
std::string managerProgramPath()
{
    const std::string inDataFolder = PathManager::getInstance()->getProgramPath();
    if (fileExists(inDataFolder))
        return inDataFolder;
    const std::string self = vexo::os::programPath();
    if (self.empty())
        return inDataFolder;
    return (std::filesystem::path(self).parent_path() / "VexoManager").string();
}

// The base class is initialized first, so options.stepMs is read before options is moved from. The
// clock pointer is dereferenced without a test and must not be null.
TrayManager::TrayManager(TrayManagerOptions options)
    : AbstractRunner(options.stepMs, true),
      options_(std::move(options)),
      clock_(*options_.clock),
      alerts_(clock_),
      serviceClient_(options_.connectTimeout),
      supervisorClient_(this, options_.connectTimeout),
      schedule_(clock_)
{
    // Functions given by the caller are kept; the defaults fill just the empty ones, so later
    // calls need no test.
    if (!options_.softwareCheck) {
        options_.softwareCheck = [](SoftwareUpdateInfo& info, const UpdateReport& report) {
            return checkForUpdate(info, report, UpdateCheckOptions::fromSettings());
        };
    }
    if (!options_.processFactory) {
        options_.processFactory = [](const std::string& path, const std::vector<std::string>& arguments) {
            return std::make_shared<ProcessImpl>(path, arguments);
        };
    }
    // The supervisor client connected in its constructor; a failure is no
    // error here (the runner retries every step).
    (void)serviceClient_.initializeBaseCon(serviceClient_.getPort());
    JOX_LOG(LogLevel::Info, "Initializing VexoManager Tray instance - version: " << VersionKeeper::getVersionText());
    timer_ = std::make_unique<JOXTimer>(this, options_.tickMs);
    lastSoftwareCheck_ = clock_.steadyNow();
    // The menu has to exist before startTrayGui, which gives up when menu_ is null.
    refreshTrayMenu(TrayState::NotEvaluated, false);
    loadSwCheckTimeStamp();
}

TrayManager::~TrayManager()
{
    destroy();
}

// keeper_ owns the menu and menu_ is the plain pointer the other methods use. The factory is
// called just while keeper_ is empty, so a later state change rebuilds the same menu object.
// Without a factory menu_ stays null and the alerts get null too.
void TrayManager::refreshTrayMenu(int state, bool newVersion)
{
    if (!keeper_ && options_.menuFactory)
        keeper_ = options_.menuFactory(*this);
    menu_ = keeper_.get();
    alerts_.setTrayMenu(menu_);
    if (menu_ != nullptr)
        menu_->buildMenu(state, newVersion, true);
}

bool TrayManager::startTrayGui()
{
    JOX_LOG(LogLevel::Info, "Trying to start tray GUI...");
    bool ok = true;
    if (menu_ == nullptr) {
        JOX_LOG(LogLevel::Error, "For some reason menu application isn't created, terminating...");
        ok = false;
    } else if (!menu_->createTray()) {
        JOX_LOG(LogLevel::Info, "failed to create tray\n");
        ok = false;
    } else {
        JOX_LOG(LogLevel::Info, "Tray GUI is about to start.");
    }
    if (!ok) {
        JOX_LOG(LogLevel::Error, "Can't initialize tray - this application will terminate.");
        return false;
    }
    // The runner starts only once the tray icon exists, so a failed start leaves no step running.
    start();
    return true;
}

void TrayManager::runMainLoop()
{
    {
        JOX_TRACE_SCOPE("TrayManager::runMainLoop", LogLevel::Info);
        guiRunning_ = true;
        // The menu that pumps stays alive until its pump returns, even when
        // destroy runs inside it (the timer's tick).
        pumping_ = true;
        // menu_ is read again after each message because destroy, when it runs inside pumpMessage,
        // sets it to null. The loop then ends without calling the menu again.
        for (ITrayMenu* menu = menu_; menu != nullptr && menu->pumpMessage() && guiRunning_; menu = menu_) {
        }
        pumping_ = false;
        JOX_LOG(LogLevel::Info, "Quitting main GUI loop...");
        guiRunning_ = false;
        clearRunning();
    }
    // A loop that ended without destroy would leave the runner and the
    // clients' threads running on objects about to go away.
    destroy();
    // If destroy already ran inside the pump, the call above returns at once and the menu is still
    // held by keeper_, so it is released here.
    keeper_.reset();
}

// Works out one state by rank: supervisor lost, then service lost, then ID mismatch, then software
// mismatch, then normal. For example, with both links up, an incompatible unit and alarm 1 set,
// the result is IdMismatch, because the alarm is looked at last and overwrites the earlier value.
void TrayManager::updateTrayState()
{
    if (destroyed_)
        return;
    if (closeRequested_.load()) {
        destroy();
        return;
    }
    bool foundNewVersion = false;
    // Once a version has been found the check is not repeated; the flag stays set and the menu
    // keeps its entry.
    if (!newVersionAvailable_) {
        updateNewSoftwareState();
        if (newVersionAvailable_) {
            JOX_LOG(LogLevel::Info, "New version is available new menu will be shown!");
            foundNewVersion = true;
        }
    }
    const bool supervisorConnected = supervisorClient_.isConnected();
    const bool serviceConnected = serviceClient_.isConnected();
    const bool incompatible = serviceClient_.isIncompatible();
    const auto alarms = serviceClient_.alarms();

    int state = TrayState::Normal;
    if (!supervisorConnected) {
        JOX_LOG(LogLevel::Info, "Supervisor is disconnected, Black icon will be set!");
        state = TrayState::SupervisorLost;
    } else if (!serviceConnected) {
        JOX_LOG(LogLevel::Info, "Vexo Service is disconnected, RED icon will be set!");
        state = TrayState::ServiceLost;
        // The service can be judged only with the supervisor connected, so reaching this branch
        // also ends the supervisor alert.
        alerts_.clearSupervisorLost();
    } else {
        if (incompatible)
            state = TrayState::SoftwareMismatch;
        alerts_.clearSupervisorLost();
    }
    if (!incompatible)
        alerts_.clearSoftwareMismatch();
    if (!alarms.empty() && supervisorConnected && serviceConnected) {
        // Three cases: a true entry sets the mismatch state, a false one clears its alert, and a
        // missing one changes nothing.
        const auto it = alarms.find(1);
        if (it != alarms.end()) {
            if (it->second)
                state = TrayState::IdMismatch;
            else
                alerts_.clearIdMismatch();
        }
    }
    trayState_ = state;
    // The menu is rebuilt on a change of state or when this very run found a new version. A run
    // that finds nothing new leaves the menu alone.
    if (state != lastState_) {
        lastState_ = state;
        refreshTrayMenu(lastState_, newVersionAvailable_);
    } else if (foundNewVersion) {
        refreshTrayMenu(lastState_, newVersionAvailable_);
    }
    const bool due = newVersionAvailable_ && isSwCheckDue();
    alerts_.update(lastState_, due);
    // Acts on a change of the shown flag, so a balloon that stays shown doesn't move the time
    // stamp on each run.
    if (alerts_.newSoftwareShown() != timeStampWritten_) {
        timeStampWritten_ = alerts_.newSoftwareShown();
        saveSwCheckTimeStamp();
    }
}

// One runner step. Results are dropped because the next step makes the same calls again, so a lost
// link is retried without special handling.
void TrayManager::process()
{
    (void)serviceClient_.checkConnection(true);
    (void)serviceClient_.sendCommand(InterProcessCommand::HeartbeatRequest);
    (void)serviceClient_.sendCommand(InterProcessCommand::StatusRequest);
    (void)supervisorClient_.checkConnection(true);
}

void TrayManager::onSupervisorMessage(const InterProcessHeader* header, const char*, std::uint32_t)
{
    if (header->type == InterProcessMessage::QuitRequest) {
        JOX_LOG(LogLevel::Warning, "QUIT requested by external process!");
        // destroy stops the supervisor client that delivers this message, so the callback only
        // leaves a mark and returns.
        markForClose();
    } else if (header->type == InterProcessMessage::Alarm) {
        JOX_LOG(LogLevel::Warning, "Alarm state received.");
    }
}

void TrayManager::onTrayOperation(int operation)
{
    switch (operation) {
    case TrayOperation::OpenManager: opeVexoManager(0); break;
    case TrayOperation::Restart: (void)supervisorClient_.sendCommand(InterProcessCommand::SupervisorRestart); break;
    case TrayOperation::Stop: stopService(); break;
    case TrayOperation::Start: (void)supervisorClient_.sendCommand(InterProcessCommand::SupervisorStart); break;
    case TrayOperation::NewSoftware: startSWUpgrade(); break;
    case TrayOperation::Quit: markForClose(); break;
    case TrayOperation::FirmwareUpgrade: startFWUpgrade(); break;
    default: JOX_LOG(LogLevel::Warning, "Operation unknown: " << operation);
    }
}

// The supervisor is asked first, with an attempt to restore its connection. Only if that fails
// does the stop command go straight to the service.
void TrayManager::stopService()
{
    if (supervisorClient_.checkConnection(true)) {
        JOX_LOG(LogLevel::Info, "Supervisor is connected, direct connection will be used.");
        (void)supervisorClient_.sendCommand(InterProcessCommand::SupervisorStop);
        return;
    }
    JOX_LOG(LogLevel::Info, "Supervisor is disconnected, we try to terminate service via Vexo.");
    (void)serviceClient_.sendCommand(InterProcessCommand::StopService);
}

// Mode 1 passes --upgrade, mode 2 passes --swupgrade, and other values, such as 0 from the menu,
// start VexoManager without arguments. At most one child is held: an earlier one is stopped first,
// unless it is active while the upgrade marker is held, in which case the request is dropped.
void TrayManager::opeVexoManager(int mode)
{
    JOX_TRACE_SCOPE("TrayManager::opeVexoManager", LogLevel::Info);
    JOX_LOG(LogLevel::Info, "Opening VexoManager requested...Upgrade mode: " << mode);
    if (child_) {
        // Ending a VexoManager in the middle of a firmware upgrade would
        // leave a unit half-flashed.
        if (upgradeMarkerExists() && child_->isActive()) {
            JOX_LOG(LogLevel::Warning,
                    "A firmware upgrade is ongoing in the running VexoManager - nothing else is opened.");
            return;
        }
        JOX_LOG(LogLevel::Info, "There is an instance already active, let's close it first...");
        child_->stop();
        child_.reset();
    }
    // The path is looked up at each opening, so a program installed while the tray runs is found
    // the next time.
    const std::string path = options_.managerProgram.empty() ? managerProgramPath() : options_.managerProgram;
    std::vector<std::string> arguments;
    if (mode == 1)
        arguments.push_back("--upgrade");
    else if (mode == 2)
        arguments.push_back("--swupgrade");
    // Kept in child_ so that the next opening or destroy can stop it.
    child_ = options_.processFactory(path, arguments);
    child_->start();
    if (child_->isActive())
        JOX_LOG(LogLevel::Info, "Process succesfully opened!");
}

void TrayManager::startFWUpgrade()
{
    JOX_TRACE_SCOPE("TrayManager::startFWUpgrade", LogLevel::Info);
    opeVexoManager(1);
}

void TrayManager::startSWUpgrade()
{
    JOX_TRACE_SCOPE("TrayManager::startSWUpgrade", LogLevel::Info);
    opeVexoManager(2);
}

// Can be called from any callback, since it touches nothing but the flag; updateTrayState does the
// actual closing when it next runs.
void TrayManager::markForClose()
{
    JOX_LOG(LogLevel::Info,
            "Application marked for close from the main thread. This context will terminate in next timer hit.");
    closeRequested_ = true;
}

// Shuts everything down once, whether it is called from updateTrayState, from the end of
// runMainLoop or from the destructor. The runner stops before the clients because its step uses
// both of them.
void TrayManager::destroy()
{
    if (destroyed_)
        return;
    // Set before the work starts, so a nested call or one after an exception returns at once.
    destroyed_ = true;
    JOX_TRACE_SCOPE("TrayManager::destroy", LogLevel::Info);
    try {
        AbstractRunner::stop();
        serviceClient_.stop();
        supervisorClient_.stop();
        if (timer_) {
            timer_->stop();
            timer_.reset();
        }
        if (child_) {
            // Both conditions are needed: a held marker with a dead child, or a live child without
            // the marker, takes the normal stop.
            if (upgradeMarkerExists() && child_->isActive()) {
                JOX_LOG(LogLevel::Warning, "A firmware upgrade is ongoing - VexoManager is left running.");
                child_->release();
            } else {
                child_->stop();
            }
        }
        guiRunning_ = false;
        // The alerts drop their pointer before the tray is destroyed, so they cannot reach a menu
        // that is going away.
        alerts_.setTrayMenu(nullptr);
        if (menu_ != nullptr)
            menu_->destroyTray();
        menu_ = nullptr;
        // While pumping, the menu's own pumpMessage is still on the call stack, and freeing the
        // menu here would pull it away from under that call. runMainLoop frees it afterwards.
        if (!pumping_)
            keeper_.reset();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
}

// The first call checks at once because the count is 0; later ones wait for the timeout. With
// construction at second 0 and a first call at second 5, the check at 5 doesn't move
// lastSoftwareCheck_, so the next one runs on the first call after second 600, not 605.
void TrayManager::updateNewSoftwareState()
{
    const auto now = clock_.steadyNow();
    bool timeout = false;
    if (lastSoftwareCheck_ + std::chrono::seconds(600) < now) {
        lastSoftwareCheck_ = now;
        JOX_LOG(LogLevel::Info, "SW Check time out passed - let's proceed.");
        timeout = true;
    }
    if (softwareCheckCount_ != 0 && !timeout)
        return;
    JOX_LOG(LogLevel::Info, "Starting software check: " << softwareCheckCount_);
    JOX_TRACE_SCOPE("TrayManager::updateNewSoftwareState", LogLevel::Info);
    ++softwareCheckCount_;
    SoftwareUpdateInfo info;
    bool found = options_.softwareCheck(info, &TrayManager::logCheckMessage);
    // An ignored version counts as nothing found, so the periodic checks go on and can still
    // report a later one.
    if (found && IgnoredVersions::isIgnored(info.version)) {
        JOX_LOG(LogLevel::Info, "Version " << info.version << " is in the ignore list - skipping.");
        found = false;
    }
    newVersionAvailable_ = found;
}

void TrayManager::logCheckMessage(const std::string& text)
{
    JOX_LOG(LogLevel::Error, text);
}

} // namespace JOX

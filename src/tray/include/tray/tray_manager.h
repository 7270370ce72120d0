#pragma once

#include <tray/abstract_runner.h>
#include <tray/alert_manager.h>
#include <tray/inter_process_client.h>
#include <tray/iprocess_manager.h>
#include <tray/itray_menu.h>
#include <tray/software_check_schedule.h>
#include <tray/tray_clock.h>

#include <manager_core/update_check.h>
#include <timer/ijox_timer_callback.h>
#include <unit/isupervisor_client_receiver.h>
#include <unit/supervisor_client.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JOX {

class JOXTimer;

/// What the tray manager is built from; the defaults are the program's.
struct TrayManagerOptions {
    ITrayClock* clock = &systemTrayClock();
    /// Creates the tray menu (the program's toolkit tray); required.
    std::function<std::unique_ptr<ITrayMenu>(ITrayManagerDelegate& delegate)> menuFactory;
    /// The software-update check; default: `checkForUpdate` with the
    /// settings of this process.
    std::function<bool(SoftwareUpdateInfo& info, const UpdateReport& report)> softwareCheck;
    /// Creates the child for VexoManager; default: `ProcessImpl`.
    std::function<std::shared_ptr<IProcessManager>(const std::string& path, const std::vector<std::string>& arguments)>
        processFactory;
    /// The program VexoManager; empty: `managerProgramPath()`.
    std::string managerProgram;
    /// Bound of each connection attempt to the service or the supervisor.
    std::chrono::milliseconds connectTimeout{3000};
    /// The runner's step.
    std::uint32_t stepMs = 1000;
    /// The tray timer's interval.
    std::uint32_t tickMs = 250;
};

/// VexoManager as the tray starts it: "bin/VexoManager" below the data
/// folder when it exists, else VexoManager beside the running program.
std::string managerProgramPath();

/// The heart of the tray program: keeps a connection to the local service
/// and one to its supervisor, turns what they report into the tray's state
/// (`TrayState`), drives the tray menu and the balloons, carries out the
/// menu's operations and obeys the supervisor's request to quit.
///
/// Threads: construction, `startTrayGui`, `runMainLoop`, the timer's ticks
/// (`updateTrayState`), the menu's operations and `destroy` on the UI
/// thread; `process` on the runner thread (1000 ms); `onSupervisorMessage`
/// and the service client's frames on the clients' receiving threads;
/// `markForClose` from any thread (signals). The clients serialise their own
/// connects, stops and sends, so the runner and the UI thread may use them
/// at once.
///
/// A firmware upgrade that VexoManager runs ("tmp/VexoUpgradeOngoing") is
/// never cut short: while the marker exists and the tray's VexoManager runs,
/// opening requests start nothing and quitting leaves it running.
class TrayManager : public AbstractRunner,
                    public IJOXTimerCallback,
                    public ISupervisorClientReceiver,
                    public ITrayManagerDelegate {
public:
    explicit TrayManager(TrayManagerOptions options);
    /// Destroys the tray when it still runs.
    ~TrayManager() override;

    bool startTrayGui();
    /// Runs the UI loop until it ends, then makes sure everything is stopped
    /// (also when the loop ended another way than through `destroy`).
    void runMainLoop();
    /// The tray timer's tick.
    void updateTrayState();
    /// The runner's step: reconnects and polls the service.
    void process() override;
    void onSupervisorMessage(const InterProcessHeader* header, const char* payload, std::uint32_t length) override;
    void onTrayOperation(int operation) override;
    void onTimer() override { updateTrayState(); }

    void stopService();
    void opeVexoManager(int mode);
    void startFWUpgrade();
    void startSWUpgrade();
    /// The next tick destroys the tray. Any thread.
    void markForClose();
    void refreshTrayMenu(int state, bool newVersion);
    /// Stops the runner, the clients, the timer and the tray's VexoManager
    /// (unless an upgrade runs), removes the tray. Idempotent; UI thread.
    void destroy();

    /// Runs the software-update check when it is due (first tick, then every
    /// 10 minutes) until a newer version is known.
    virtual void updateNewSoftwareState();
    bool isSwCheckDue() { return schedule_.isDue(); }
    void loadSwCheckTimeStamp() { schedule_.load(); }
    void saveSwCheckTimeStamp() { schedule_.save(); }
    static void logCheckMessage(const std::string& text);

    int trayState() const { return trayState_.load(); }
    int lastState() const { return lastState_; }
    bool newVersionAvailable() const { return newVersionAvailable_; }
    bool closeRequested() const { return closeRequested_.load(); }
    bool isDestroyed() const { return destroyed_; }
    bool isGuiRunning() const { return guiRunning_; }
    AlertManager& alertManager() { return alerts_; }
    InterProcessClient& serviceClient() { return serviceClient_; }
    SupervisorClient& supervisorClient() { return supervisorClient_; }
    std::shared_ptr<IProcessManager> child() const { return child_; }
    ITrayMenu* trayMenu() const { return menu_; }

private:
    TrayManagerOptions options_;
    ITrayClock& clock_;
    std::atomic<int> trayState_{6};
    int lastState_ = 6;
    AlertManager alerts_;
    std::unique_ptr<ITrayMenu> keeper_;
    ITrayMenu* menu_ = nullptr;
    std::unique_ptr<JOXTimer> timer_;
    // Before the clients: their receiving threads may set it once they run.
    std::atomic<bool> closeRequested_{false};
    InterProcessClient serviceClient_;
    SupervisorClient supervisorClient_;
    std::shared_ptr<IProcessManager> child_;
    bool guiRunning_ = false;
    bool pumping_ = false;
    bool destroyed_ = false;
    SoftwareCheckSchedule schedule_;
    std::chrono::steady_clock::time_point lastSoftwareCheck_;
    std::uint32_t softwareCheckCount_ = 0;
    bool newVersionAvailable_ = false;
    bool timeStampWritten_ = false;
};

} // namespace JOX

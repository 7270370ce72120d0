// VexoControl: without arguments the tray program of the Vexo system (one per
// data folder); with arguments the command-line tool that asks the
// supervisor to stop, start, restart or terminate the service.
//
// Signals: SIGINT only writes the idle runner's stop lines (an interrupt
// from a terminal does not end the tray); SIGTERM and SIGHUP (a logout ends
// programs so) mark the tray for closing at its next tick.
#include "tray_menu_wx.h"

#include <tray/abstract_runner.h>
#include <tray/control_commands.h>
#include <tray/tray_manager.h>

#include <core/core_startup.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <os/single_instance.h>
#include <timer/jox_timer.h>
#include <timer_wx/wx_timer_backend.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include <atomic>
#include <csignal>
#include <exception>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

/// The sigwait thread of the tray: it forwards the signals to the tray
/// manager while one exists.
class SignalForwarder {
public:
    SignalForwarder()
    {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        sigaddset(&signals_, SIGHUP);
        // Blocked before any other thread starts, so every thread inherits it.
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        thread_ = std::thread([this] { run(); });
    }
    ~SignalForwarder()
    {
        ending_ = true;
        pthread_kill(thread_.native_handle(), SIGHUP);
        thread_.join();
    }
    void setTray(JOX::TrayManager* tray)
    {
        std::lock_guard<std::mutex> guard(lock_);
        tray_ = tray;
    }

private:
    void run()
    {
        for (;;) {
            int received = 0;
            if (sigwait(&signals_, &received) != 0)
                continue;
            if (ending_)
                return;
            if (received == SIGINT) {
                JOX::DummyRunnerSingleton::getInstance()->stop();
                continue;
            }
            std::lock_guard<std::mutex> guard(lock_);
            if (tray_ != nullptr) {
                tray_->markForClose();
                wxWakeUpIdle();
            }
        }
    }

    sigset_t signals_{};
    std::thread thread_;
    std::atomic<bool> ending_{false};
    std::mutex lock_;
    JOX::TrayManager* tray_ = nullptr;
};

void runTray(SignalForwarder& signals)
{
    JOX::WxTimerBackend timers;
    if (!JOX::JOXTimer::setMessageLoopBackend(&timers))
        JOX_LOG(JOX::LogLevel::Warning, "The tray timer runs on a thread of its own.");
    {
        JOX_TRACE_SCOPE("MAIN LOOP", JOX::LogLevel::Info);
        try {
            JOX::TrayManagerOptions options;
            options.menuFactory = [](JOX::ITrayManagerDelegate& delegate) {
                return std::make_unique<JOX::TrayMenuWx>(delegate);
            };
            JOX::TrayManager tray(options);
            signals.setTray(&tray);
            if (tray.startTrayGui())
                tray.runMainLoop();
            else
                JOX_LOG(JOX::LogLevel::Error, "Can't start TrayManager - this application will terminate!");
            signals.setTray(nullptr);
            tray.destroy();
        } catch (const std::exception& e) {
            signals.setTray(nullptr);
            JOX_LOG(JOX::LogLevel::Error, "Exception: " << e.what());
        } catch (...) {
            signals.setTray(nullptr);
            JOX_LOG(JOX::LogLevel::Error, "Unknown exception!");
        }
    }
    (void)JOX::JOXTimer::setMessageLoopBackend(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    const JOX::CoreStartupInfo info = JOX::startCoreServices("jox_control");
    if (argc >= 2) {
        JOX::runControlCommands(std::vector<std::string>(argv + 1, argv + argc), std::cout);
        return 0;
    }
    const auto instance = vexo::os::claimSingleInstance(info.dataFolder, "VexoControlMutex");
    if (instance.status() == vexo::os::FileLock::Status::Busy)
        return 0;
    if (!instance.held())
        JOX_LOG(JOX::LogLevel::Warning, "Single-instance lock not taken: " << instance.error());

    SignalForwarder signals;
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        JOX_LOG(JOX::LogLevel::Error, "No display could be opened - this application will terminate!");
        return 0;
    }
    wxInitAllImageHandlers();
    if (wxTheApp->CallOnInit())
        runTray(signals);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}

#include <manager_ui/signal_close.h>

#include <wx/app.h>
#include <wx/window.h>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace JOX {

namespace {

// A close asked of a program whose loop is not running would wait for that
// loop: a start-up that takes minutes would ignore the signal for minutes.
std::atomic<bool> windowLoopRunning{false};

} // namespace

void setWindowLoopRunning(bool running)
{
    windowLoopRunning.store(running, std::memory_order_release);
}

void closeOnTerminationSignals()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
        for (;;) {
            int received = 0;
            if (sigwait(&signals, &received) != 0)
                continue;
            wxAppConsole* app = wxAppConsole::GetInstance();
            if (app == nullptr || !windowLoopRunning.load(std::memory_order_acquire))
                std::_Exit(128 + received);
            app->CallAfter([] {
                wxWindow* top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
                if (top != nullptr)
                    top->Close(false);
                else if (wxTheApp != nullptr)
                    wxTheApp->ExitMainLoop();
            });
            wxWakeUpIdle();
        }
    }).detach();
}

} // namespace JOX

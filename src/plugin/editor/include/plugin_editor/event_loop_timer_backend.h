#pragma once

#include <timer/itimer_backend.h>

namespace JOX {

class IJOXEventLoop;

/// The timer service's message-loop backend over a host's event loop, so
/// that the plug-in's timers (the controller's 10 ms updater, the editor's
/// refresh) tick on the host's UI thread. The loop's thread only.
class EventLoopTimerBackend : public ITimerBackend {
public:
    /// `loop` (not owned) must outlive the backend's timers.
    explicit EventLoopTimerBackend(IJOXEventLoop& loop) : loop_(loop) {}

    std::uintptr_t startTimer(std::uint32_t intervalMs, TickSink sink) override;
    void killTimer(std::uintptr_t id) override;

    /// Makes `backend` the message-loop backend of the timer service, moving
    /// the running timers onto it. Installs nest with every other install of
    /// the service (`JOXTimer::installMessageLoopBackend`): the latest one
    /// still installed is the one in use. UI thread.
    static void install(ITimerBackend& backend);
    /// Ends an install: the latest other install (or the built-in thread
    /// backend) takes over the running timers. Harmless when not installed.
    static void uninstall(ITimerBackend& backend);

private:
    IJOXEventLoop& loop_;
};

} // namespace JOX

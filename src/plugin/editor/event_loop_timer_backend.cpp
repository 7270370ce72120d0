/*
 * Lets JOXTimer run on an event loop: install registers a backend with JOXTimer, and startTimer
 * and killTimer pass requests on to loop_.
 */
#include <plugin_editor/event_loop_timer_backend.h>

#include <frame_view/ijox_event_loop.h>
#include <timer/jox_timer.h>

#include <memory>

namespace JOX {

std::uintptr_t EventLoopTimerBackend::startTimer(std::uint32_t intervalMs, TickSink sink)
{
    // The sink wants the id the loop hands out after the start.
    auto id = std::make_shared<std::uintptr_t>(0);
    // An interval of 0 is raised to 1. The callback shares ownership of the id, and a tick
    // arriving before it is filled in is dropped.
    const std::uintptr_t started = loop_.startTimer(intervalMs == 0 ? 1 : intervalMs, [id, sink = std::move(sink)] {
        if (*id != 0)
            sink(*id);
    });
    *id = started;
    return started;
}

void EventLoopTimerBackend::killTimer(std::uintptr_t id)
{
    loop_.stopTimer(id);
}

void EventLoopTimerBackend::install(ITimerBackend& backend)
{
    JOXTimer::installMessageLoopBackend(backend);
}

void EventLoopTimerBackend::uninstall(ITimerBackend& backend)
{
    JOXTimer::uninstallMessageLoopBackend(backend);
}

} // namespace JOX

/*
 * Runs plug-in timers on the host's run loop by registering one handler per timer. startTimer
 * records the handler in timers_ under lock_; killTimer takes it out again, silences it and drops
 * the reference, and the destructor does the same for whatever is left.
 */
#include "run_loop_timer_backend_p.h"

#include <vst3/irun_loop.h>
#include <vst3/kit/run_loop_handler.h>

#include <utility>

namespace JOX::Vst {

using namespace Steinberg;

RunLoopTimerBackend::RunLoopTimerBackend(Linux::IRunLoop& runLoop) : runLoop_(runLoop)
{
    runLoop_.addRef();
}

RunLoopTimerBackend::~RunLoopTimerBackend()
{
    // killTimer takes lock_ itself and the mutex is not recursive, so the id is copied out and the
    // lock released first.
    for (;;) {
        std::uintptr_t id = 0;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (timers_.empty())
                break;
            id = timers_.begin()->first;
        }
        killTimer(id);
    }
    runLoop_.release();
}

std::uintptr_t RunLoopTimerBackend::startTimer(std::uint32_t intervalMs, TickSink sink)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Ids begin at 1, which leaves 0 free to report a failed registration.
    const std::uintptr_t id = nextId_++;
    auto* handler = new Linux::FunctionHandler([id, sink = std::move(sink)] { sink(id); });
    if (runLoop_.registerTimer(static_cast<Linux::ITimerHandler*>(handler), intervalMs == 0 ? 1 : intervalMs) !=
        kResultOk) {
        handler->release();
        return 0;
    }
    timers_[id] = handler;
    return id;
}

void RunLoopTimerBackend::killTimer(std::uintptr_t id)
{
    Linux::FunctionHandler* handler = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = timers_.find(id);
        if (it == timers_.end())
            return;
        handler = it->second;
        timers_.erase(it);
    }
    // Disabled first: a host may still call a handler it holds.
    handler->disable();
    runLoop_.unregisterTimer(static_cast<Linux::ITimerHandler*>(handler));
    handler->release();
}

} // namespace JOX::Vst

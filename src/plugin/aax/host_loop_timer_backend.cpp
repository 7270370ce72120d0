/*
 * Runs timers on the host's UI loop, with one registered handler per timer. The map owns each
 * handler and the host is given a raw pointer, so a handler has to live until it is unregistered.
 */
#include "host_loop_timer_backend_p.h"

#include <aax/host.h>

#include <atomic>
#include <utility>

namespace JOX {

class AAXHostLoopTimerBackend::Handler : public AAX_ITimerHandler {
public:
    Handler(std::uintptr_t id, TickSink sink) : id_(id), sink_(std::move(sink)) {}
    void OnTimer() override
    {
        if (enabled_.load())
            sink_(id_);
    }
    void disable() { enabled_.store(false); }

private:
    const std::uintptr_t id_;
    const TickSink sink_;
    std::atomic<bool> enabled_{true};
};

AAXHostLoopTimerBackend::AAXHostLoopTimerBackend(AAX_IHostRunLoop& loop) : loop_(loop) {}

AAXHostLoopTimerBackend::~AAXHostLoopTimerBackend()
{
    // The id is picked under the lock but killed after its release, because killTimer takes the
    // same non-recursive mutex.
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
}

std::uintptr_t AAXHostLoopTimerBackend::startTimer(std::uint32_t intervalMs, TickSink sink)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Ids start at 1, which leaves 0 to report a failed registration.
    const std::uintptr_t id = nextId_++;
    auto handler = std::make_unique<Handler>(id, std::move(sink));
    if (loop_.RegisterTimer(handler.get(), intervalMs == 0 ? 1 : intervalMs) != AAX_SUCCESS)
        return 0;
    timers_[id] = std::move(handler);
    return id;
}

void AAXHostLoopTimerBackend::killTimer(std::uintptr_t id)
{
    // Declared outside the locked block so that the handler outlives its map entry and is
    // unregistered without the lock held.
    std::unique_ptr<Handler> handler;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = timers_.find(id);
        if (it == timers_.end())
            return;
        handler = std::move(it->second);
        timers_.erase(it);
    }
    // Disabled first: a tick already on its way does nothing.
    handler->disable();
    (void)loop_.UnregisterTimer(handler.get());
}

} // namespace JOX

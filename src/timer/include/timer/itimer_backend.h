#pragma once

#include <cstdint>
#include <functional>

namespace JOX {

/// The periodic timers underneath the shared timer service: one per interval
/// in use. A UI program implements it over its toolkit's timer so that ticks
/// run on its UI thread; `ThreadTimerBackend` runs each timer on a thread.
class ITimerBackend {
public:
    /// Receives the id of the timer that ticked.
    using TickSink = std::function<void(std::uintptr_t id)>;

    virtual ~ITimerBackend() = default;

    /// Starts a periodic timer of `intervalMs` that calls `sink` with its id
    /// at every tick. Returns the id (never 0), or 0 when it cannot start.
    /// Called with the service's registry lock held: it must not wait for a
    /// tick in progress.
    virtual std::uintptr_t startTimer(std::uint32_t intervalMs, TickSink sink) = 0;

    /// Ends the timer `id`: no tick of it starts after this returns, except
    /// one that is already waiting for the service's lock. Called without
    /// the registry lock; may be called from inside a tick of that timer.
    virtual void killTimer(std::uintptr_t id) = 0;
};

} // namespace JOX

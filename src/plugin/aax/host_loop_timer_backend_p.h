#pragma once
// The timer service's message-loop backend over the host's UI loop, so that
// the controller's 10 ms drain and every host call it makes run on the
// host's UI thread.

#include <timer/itimer_backend.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class AAX_IHostRunLoop;

namespace JOX {

/// Each timer is a handler registered with the host's loop. Unregisters
/// every timer it still has when destroyed. Starts and kills from any
/// thread.
class AAXHostLoopTimerBackend : public ITimerBackend {
public:
    explicit AAXHostLoopTimerBackend(AAX_IHostRunLoop& loop);
    ~AAXHostLoopTimerBackend() override;
    AAXHostLoopTimerBackend(const AAXHostLoopTimerBackend&) = delete;
    AAXHostLoopTimerBackend& operator=(const AAXHostLoopTimerBackend&) = delete;

    std::uintptr_t startTimer(std::uint32_t intervalMs, TickSink sink) override;
    void killTimer(std::uintptr_t id) override;

private:
    class Handler;
    AAX_IHostRunLoop& loop_;
    std::mutex lock_;
    std::map<std::uintptr_t, std::unique_ptr<Handler>> timers_;
    std::uintptr_t nextId_ = 1;
};

} // namespace JOX

#pragma once
// The timer service's message-loop backend over the run loop a VST3 host
// offers on Linux, so that the controller's 10 ms drain ticks on the host's
// UI thread.

#include <timer/itimer_backend.h>

#include <cstdint>
#include <map>
#include <mutex>

namespace Steinberg::Linux {
class IRunLoop;
class FunctionHandler;
} // namespace Steinberg::Linux

namespace JOX::Vst {

/// Each timer is a timer handler registered with the host's run loop, which
/// calls it on its own thread (the host's UI thread). Holds one reference to
/// the run loop; unregisters every timer it still has when destroyed.
/// Starts and kills may come from any thread.
class RunLoopTimerBackend : public ITimerBackend {
public:
    explicit RunLoopTimerBackend(Steinberg::Linux::IRunLoop& runLoop);
    ~RunLoopTimerBackend() override;
    RunLoopTimerBackend(const RunLoopTimerBackend&) = delete;
    RunLoopTimerBackend& operator=(const RunLoopTimerBackend&) = delete;

    std::uintptr_t startTimer(std::uint32_t intervalMs, TickSink sink) override;
    void killTimer(std::uintptr_t id) override;

private:
    Steinberg::Linux::IRunLoop& runLoop_;
    std::mutex lock_;
    std::map<std::uintptr_t, Steinberg::Linux::FunctionHandler*> timers_;
    std::uintptr_t nextId_ = 1;
};

} // namespace JOX::Vst

#pragma once
// A handler for a host's Linux run loop that calls a function.

#include <vst3/irun_loop.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace Steinberg::Linux {

/// One event or timer handler of a host's run loop. Reference counted (it
/// starts with one reference, its creator's), as the host may hold it while
/// it calls; `disable` ends the calls, also from a host that still holds it.
/// The host calls it on its run loop's thread; `disable` may come from any
/// thread (it waits for a call in progress) or from inside the action.
class FunctionHandler : public IEventHandler, public ITimerHandler {
public:
    explicit FunctionHandler(std::function<void()> action);

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;
    void PLUGIN_API onFDIsSet(FileDescriptor fd) override;
    void PLUGIN_API onTimer() override;
    /// No call of the action starts after this returns.
    void disable();

private:
    virtual ~FunctionHandler() = default;
    void run();

    std::atomic<uint32> refs_{1};
    std::recursive_mutex lock_; // held while the action runs
    std::function<void()> action_;
};

} // namespace Steinberg::Linux

#pragma once

#include <frame_view/ijox_event_loop.h>

#include <cstdint>
#include <map>

namespace Steinberg::Linux {
class IRunLoop;
class FunctionHandler;
} // namespace Steinberg::Linux

namespace JOX {

/// The window's event loop over a host's VST3 run loop: descriptor watches
/// and timers become the run loop's event and timer handlers. Holds one
/// reference to the run loop; ends every watch and timer it still has when
/// destroyed. The host's UI thread.
class RunLoopEventLoop : public IJOXEventLoop {
public:
    explicit RunLoopEventLoop(Steinberg::Linux::IRunLoop* runLoop);
    ~RunLoopEventLoop() override;
    RunLoopEventLoop(const RunLoopEventLoop&) = delete;
    RunLoopEventLoop& operator=(const RunLoopEventLoop&) = delete;

    bool watchFd(int fd, std::function<void()> onReadable) override;
    void unwatchFd(int fd) override;
    std::uintptr_t startTimer(std::uint32_t intervalMs, std::function<void()> onTick) override;
    void stopTimer(std::uintptr_t id) override;

    std::size_t watchCount() const { return watches_.size(); }
    std::size_t timerCount() const { return timers_.size(); }

private:
    Steinberg::Linux::IRunLoop* runLoop_;
    std::map<int, Steinberg::Linux::FunctionHandler*> watches_;
    std::map<std::uintptr_t, Steinberg::Linux::FunctionHandler*> timers_;
    std::uintptr_t nextTimer_ = 1;
};

} // namespace JOX

/*
 * Adapts a host's Linux run loop to descriptor watches and timers that call std::function
 * callbacks. Each successful registration leaves a handler in a map, keyed by descriptor or timer
 * id, and the matching stop call takes it out, disables it, unregisters it and releases it. The
 * destructor runs these stop calls for whatever is left before it gives back its run loop
 * reference.
 */
#include <plugin_editor_vst3/run_loop_event_loop.h>

#include <vst3/irun_loop.h>
#include <vst3/kit/run_loop_handler.h>

#include <utility>

namespace JOX {

using namespace Steinberg;

RunLoopEventLoop::RunLoopEventLoop(Linux::IRunLoop* runLoop) : runLoop_(runLoop)
{
    if (runLoop_ != nullptr)
        runLoop_->addRef();
}

RunLoopEventLoop::~RunLoopEventLoop()
{
    // unwatchFd erases the entry it is given, so begin() moves on and the loop ends.
    while (!watches_.empty())
        unwatchFd(watches_.begin()->first);
    while (!timers_.empty())
        stopTimer(timers_.begin()->first);
    if (runLoop_ != nullptr)
        runLoop_->release();
}

bool RunLoopEventLoop::watchFd(int fd, std::function<void()> onReadable)
{
    if (runLoop_ == nullptr || fd < 0 || watches_.count(fd) != 0)
        return false;
    auto* handler = new Linux::FunctionHandler(std::move(onReadable));
    if (runLoop_->registerEventHandler(static_cast<Linux::IEventHandler*>(handler), fd) != kResultOk) {
        handler->release();
        return false;
    }
    watches_[fd] = handler;
    return true;
}

void RunLoopEventLoop::unwatchFd(int fd)
{
    const auto it = watches_.find(fd);
    if (it == watches_.end())
        return;
    Linux::FunctionHandler* handler = it->second;
    // The entry leaves the map before the host is called, so a nested call for the same descriptor
    // returns early and cannot release the handler twice.
    watches_.erase(it);
    handler->disable();
    runLoop_->unregisterEventHandler(static_cast<Linux::IEventHandler*>(handler));
    handler->release();
}

std::uintptr_t RunLoopEventLoop::startTimer(std::uint32_t intervalMs, std::function<void()> onTick)
{
    if (runLoop_ == nullptr)
        return 0;
    auto* handler = new Linux::FunctionHandler(std::move(onTick));
    if (runLoop_->registerTimer(static_cast<Linux::ITimerHandler*>(handler), intervalMs) != kResultOk) {
        handler->release();
        return 0;
    }
    const std::uintptr_t id = nextTimer_++;
    timers_[id] = handler;
    return id;
}

void RunLoopEventLoop::stopTimer(std::uintptr_t id)
{
    const auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    Linux::FunctionHandler* handler = it->second;
    timers_.erase(it);
    handler->disable();
    runLoop_->unregisterTimer(static_cast<Linux::ITimerHandler*>(handler));
    handler->release();
}

} // namespace JOX

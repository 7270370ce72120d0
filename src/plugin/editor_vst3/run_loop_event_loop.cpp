#include <plugin_editor_vst3/run_loop_event_loop.h>

#include <vst3/irun_loop.h>

#include <atomic>
#include <utility>

namespace JOX {

using namespace Steinberg;

/// One event or timer handler of the run loop; reference counted, as the
/// host may hold it while it calls.
class RunLoopEventLoop::Handler : public Linux::IEventHandler, public Linux::ITimerHandler {
public:
    explicit Handler(std::function<void()> action) : action_(std::move(action)) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, Linux::IEventHandler::iid)) {
            *obj = static_cast<Linux::IEventHandler*>(this);
        } else if (iidEqual(iid, Linux::ITimerHandler::iid)) {
            *obj = static_cast<Linux::ITimerHandler*>(this);
        } else {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++refs_; }
    uint32 PLUGIN_API release() override
    {
        const uint32 left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override { run(); }
    void PLUGIN_API onTimer() override { run(); }
    /// No call after this, even from a host that still holds the handler.
    void disable() { action_ = nullptr; }

private:
    virtual ~Handler() = default;
    void run()
    {
        if (action_) {
            const auto action = action_; // the action may end its own watch
            action();
        }
    }
    std::atomic<uint32> refs_{1};
    std::function<void()> action_;
};

RunLoopEventLoop::RunLoopEventLoop(Linux::IRunLoop* runLoop) : runLoop_(runLoop)
{
    if (runLoop_ != nullptr)
        runLoop_->addRef();
}

RunLoopEventLoop::~RunLoopEventLoop()
{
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
    auto* handler = new Handler(std::move(onReadable));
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
    Handler* handler = it->second;
    watches_.erase(it);
    handler->disable();
    runLoop_->unregisterEventHandler(static_cast<Linux::IEventHandler*>(handler));
    handler->release();
}

std::uintptr_t RunLoopEventLoop::startTimer(std::uint32_t intervalMs, std::function<void()> onTick)
{
    if (runLoop_ == nullptr)
        return 0;
    auto* handler = new Handler(std::move(onTick));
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
    Handler* handler = it->second;
    timers_.erase(it);
    handler->disable();
    runLoop_->unregisterTimer(static_cast<Linux::ITimerHandler*>(handler));
    handler->release();
}

} // namespace JOX

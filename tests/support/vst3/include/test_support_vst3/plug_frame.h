#pragma once
// The host's frame around an editor view, with the Linux run loop that a
// view takes from it. The test drives the loop by hand: it fires the timers
// and dispatches the readable file descriptors when it chooses, on its own
// thread (standing for the host's UI thread).

#include <vst3/iplug_view.h>
#include <vst3/irun_loop.h>
#include <vst3/kit/fobject.h>

#include <chrono>
#include <functional>
#include <vector>

namespace vexo::test::vst3 {

using namespace Steinberg;

class TestPlugFrame : public FObject, public IPlugFrame, public Linux::IRunLoop {
public:
    ~TestPlugFrame() override;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }

    /// Records the size, then answers the view with onSize as hosts do
    /// (unless setResizeAnswer gave another answer than kResultOk).
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override;

    /// Holds the handler (one reference) until it is unregistered or the
    /// frame is destroyed. kInvalidArgument for a null handler or fd < 0.
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override;
    /// Removes every registration of the handler; kResultFalse when none.
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override;
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override;
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override;

    /// Calls onTimer of every registered timer once (a handler removed by
    /// an earlier one in the same round is not called). Answers the count.
    int fireTimers();
    /// Waits up to `wait` for registered descriptors to become readable and
    /// calls onFDIsSet for each readable one. Answers the count.
    int dispatchReadyFds(std::chrono::milliseconds wait);
    /// Runs the loop as a host's UI thread does (the timers, then the
    /// descriptors readable within 2 ms) until `done` holds; at `deadline`,
    /// whether it holds then.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline);

    std::size_t eventHandlerCount() const { return fds_.size(); }
    std::size_t timerCount() const { return timers_.size(); }
    /// The interval the handler was registered with; 0 when it is not.
    Linux::TimerInterval timerInterval(Linux::ITimerHandler* handler) const;
    const std::vector<ViewRect>& resizes() const { return resizes_; }
    void setResizeAnswer(tresult answer) { resizeAnswer_ = answer; }

private:
    struct FdEntry {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };
    struct TimerEntry {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval interval;
    };
    bool registered(Linux::ITimerHandler* handler) const;
    bool registered(Linux::IEventHandler* handler, Linux::FileDescriptor fd) const;

    std::vector<FdEntry> fds_;
    std::vector<TimerEntry> timers_;
    std::vector<ViewRect> resizes_;
    tresult resizeAnswer_ = kResultOk;
};

} // namespace vexo::test::vst3

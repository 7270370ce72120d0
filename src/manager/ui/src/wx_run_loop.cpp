/*
 * Offers the plug-in SDK's Linux run loop on top of wx: a single wxTimer drives both the
 * registered timers and the watched file descriptors. Each tick first calls the handlers of due
 * timers, then polls the descriptors without blocking. Every registration or removal ends in
 * runWhileNeeded, so the ticker runs only while something is registered. Handlers are called from
 * the tick, on the thread that runs the wx event loop.
 */
#include <manager_ui/wx_run_loop.h>

#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <poll.h>

namespace JOX {

using namespace Steinberg;

namespace {

// The resolution of all timers: one of 15 ms, due at 15, fires on the tick at 20, is next due at
// 35 and fires at 40.
constexpr int runLoopTickMs = 10;
using Clock = std::chrono::steady_clock;

} // namespace

struct WxRunLoop::Impl {
    struct Timer {
        IPtr<Linux::ITimerHandler> handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };
    struct Watch {
        IPtr<Linux::IEventHandler> handler;
        Linux::FileDescriptor fd;
    };
    std::vector<Timer> timers;
    std::vector<Watch> watches;
    wxTimer ticker;

    bool hasTimer(Linux::ITimerHandler* handler) const
    {
        return std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return t.handler.get() == handler; });
    }
    // Compares handler and descriptor together, since one handler may watch several descriptors.
    bool watched(Linux::IEventHandler* handler, Linux::FileDescriptor fd) const
    {
        return std::any_of(watches.begin(), watches.end(),
                           [&](const Watch& w) { return w.handler.get() == handler && w.fd == fd; });
    }

    void fireDueTimers()
    {
        const auto now = Clock::now();
        // A snapshot: handlers may register or unregister while called.
        std::vector<IPtr<Linux::ITimerHandler>> due;
        for (Timer& t : timers)
            if (t.due <= now) {
                due.push_back(t.handler);
                // Counted from now rather than from the missed due time, so a stalled UI causes
                // one late call and not a burst of them.
                t.due = now + t.interval;
            }
        // An earlier handler may have unregistered this one, hence the second look. The snapshot's
        // reference keeps the object alive, so its address cannot be reused by another handler
        // meanwhile.
        for (const auto& handler : due)
            if (hasTimer(handler.get()))
                handler->onTimer();
    }

    void pollWatches()
    {
        // The copy keeps the handlers alive and its order fixed, so entry i of `round` belongs to
        // entry i of `polled` even when a handler changes the list.
        const std::vector<Watch> round = watches;
        std::vector<pollfd> polled;
        for (const Watch& w : round)
            polled.push_back({w.fd, POLLIN, 0});
        // The zero timeout keeps the UI from waiting. No ready descriptor and a failed poll end
        // alike: the next tick tries again.
        if (polled.empty() || ::poll(polled.data(), polled.size(), 0) <= 0)
            return;
        // poll reports hang-ups and errors without being asked; they are passed on too, so the
        // handler learns of a closed peer.
        for (std::size_t i = 0; i < round.size(); ++i)
            if ((polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && watched(round[i].handler.get(), round[i].fd))
                round[i].handler->onFDIsSet(round[i].fd);
    }

    void runWhileNeeded()
    {
        const bool needed = !timers.empty() || !watches.empty();
        if (needed && !ticker.IsRunning())
            ticker.Start(runLoopTickMs);
        else if (!needed && ticker.IsRunning())
            ticker.Stop();
    }
};

WxRunLoop::WxRunLoop() : impl_(std::make_unique<Impl>())
{
    impl_->ticker.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        // The loop outlives the tick: a handler may drop the last outside
        // reference while called.
        IPtr<WxRunLoop> hold(this);
        impl_->fireDueTimers();
        impl_->pollWatches();
    });
}

WxRunLoop::~WxRunLoop()
{
    impl_->ticker.Stop();
}

tresult PLUGIN_API WxRunLoop::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<Linux::IRunLoop>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

tresult PLUGIN_API WxRunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    impl_->watches.push_back({IPtr<Linux::IEventHandler>(handler), fd});
    impl_->runWhileNeeded();
    return kResultOk;
}

// Removes every watch of this handler, whatever its descriptor; kResultFalse means there was none.
tresult PLUGIN_API WxRunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
    const auto removed =
        std::erase_if(impl_->watches, [handler](const Impl::Watch& w) { return w.handler.get() == handler; });
    impl_->runWhileNeeded();
    return removed != 0 ? kResultOk : kResultFalse;
}

tresult PLUGIN_API WxRunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;
    // Limits the interval to one day, 86,400,000 ms, so that adding it to the clock's time cannot
    // overflow.
    const std::chrono::milliseconds interval(std::min<Linux::TimerInterval>(milliseconds, 24u * 3600 * 1000));
    impl_->timers.push_back({IPtr<Linux::ITimerHandler>(handler), interval, Clock::now() + interval});
    impl_->runWhileNeeded();
    return kResultOk;
}

tresult PLUGIN_API WxRunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
    const auto removed =
        std::erase_if(impl_->timers, [handler](const Impl::Timer& t) { return t.handler.get() == handler; });
    impl_->runWhileNeeded();
    return removed != 0 ? kResultOk : kResultFalse;
}

std::size_t WxRunLoop::timerCount() const
{
    return impl_->timers.size();
}

std::size_t WxRunLoop::watchCount() const
{
    return impl_->watches.size();
}

} // namespace JOX

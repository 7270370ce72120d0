/*
 * Keeps lists of timer and descriptor registrations for a plug-in view and calls the handlers only
 * when the test asks. Both lists own one reference per entry, taken at registration and given back
 * at unregistration or destruction. runUntil alternates fireTimers and dispatchReadyFds, and each
 * of these walks a copy of its list while checking the live one, since a handler may change
 * registrations from inside its callback. Nothing here locks, so registration and dispatch belong
 * on one thread.
 */
#include <test_support_vst3/plug_frame.h>

#include <algorithm>
#include <poll.h>

namespace vexo::test::vst3 {

TestPlugFrame::~TestPlugFrame()
{
    for (auto& entry : fds_)
        entry.handler->release();
    for (auto& entry : timers_)
        entry.handler->release();
}

tresult PLUGIN_API TestPlugFrame::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<IPlugFrame>(this, iid, obj) || queryAs<Linux::IRunLoop>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

tresult PLUGIN_API TestPlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;
    // Recorded before the answer is chosen, so resizes() also shows requests that the frame then
    // refuses.
    resizes_.push_back(*newSize);
    if (resizeAnswer_ != kResultOk)
        return resizeAnswer_;
    view->onSize(newSize);
    return kResultOk;
}

tresult PLUGIN_API TestPlugFrame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    // One reference per entry: a handler registered for two descriptors is held twice and released
    // twice.
    handler->addRef();
    fds_.push_back({handler, fd});
    return kResultOk;
}

tresult PLUGIN_API TestPlugFrame::unregisterEventHandler(Linux::IEventHandler* handler)
{
    // A partition, not a remove: the tail must still hold the removed entries intact, because
    // their handlers are released from it before the erase.
    const auto first = std::stable_partition(fds_.begin(), fds_.end(),
                                             [handler](const FdEntry& e) { return e.handler != handler; });
    if (first == fds_.end())
        return kResultFalse;
    for (auto it = first; it != fds_.end(); ++it)
        it->handler->release();
    fds_.erase(first, fds_.end());
    return kResultOk;
}

tresult PLUGIN_API TestPlugFrame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;
    handler->addRef();
    timers_.push_back({handler, milliseconds});
    return kResultOk;
}

tresult PLUGIN_API TestPlugFrame::unregisterTimer(Linux::ITimerHandler* handler)
{
    const auto first = std::stable_partition(timers_.begin(), timers_.end(),
                                             [handler](const TimerEntry& e) { return e.handler != handler; });
    if (first == timers_.end())
        return kResultFalse;
    for (auto it = first; it != timers_.end(); ++it)
        it->handler->release();
    timers_.erase(first, timers_.end());
    return kResultOk;
}

bool TestPlugFrame::registered(Linux::ITimerHandler* handler) const
{
    return std::any_of(timers_.begin(), timers_.end(), [handler](const TimerEntry& e) { return e.handler == handler; });
}

bool TestPlugFrame::registered(Linux::IEventHandler* handler, Linux::FileDescriptor fd) const
{
    return std::any_of(fds_.begin(), fds_.end(),
                       [handler, fd](const FdEntry& e) { return e.handler == handler && e.fd == fd; });
}

Linux::TimerInterval TestPlugFrame::timerInterval(Linux::ITimerHandler* handler) const
{
    // The first registration wins when a handler has several. Zero can stand for "not registered"
    // because registerTimer refuses that interval.
    for (const auto& entry : timers_)
        if (entry.handler == handler)
            return entry.interval;
    return 0;
}

int TestPlugFrame::fireTimers()
{
    // A snapshot: handlers may register or unregister timers while called.
    const std::vector<TimerEntry> round = timers_;
    int fired = 0;
    for (const auto& entry : round) {
        // Looked up in the live list, not in the copy, so a handler removed earlier in this round
        // is skipped.
        if (!registered(entry.handler))
            continue;
        // Keep the handler alive across its own unregistration.
        IPtr<Linux::ITimerHandler> hold(entry.handler);
        entry.handler->onTimer();
        ++fired;
    }
    return fired;
}

int TestPlugFrame::dispatchReadyFds(std::chrono::milliseconds wait)
{
    if (fds_.empty())
        return 0;
    // Entry i of this copy matches entry i of the poll array, whatever the callbacks do to fds_.
    const std::vector<FdEntry> round = fds_;
    std::vector<pollfd> polled;
    for (const auto& entry : round)
        polled.push_back({entry.fd, POLLIN, 0});
    // Zero means the wait ran out and a negative value an error; both count as nothing dispatched.
    // A negative wait would block without limit.
    if (::poll(polled.data(), polled.size(), static_cast<int>(wait.count())) <= 0)
        return 0;
    int dispatched = 0;
    for (std::size_t i = 0; i < round.size(); ++i) {
        // poll reports hang-up and error without being asked; they are passed on too, so a handler
        // learns that its peer closed. The pair is checked, as a handler may have dropped this
        // descriptor.
        if ((polled[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0 || !registered(round[i].handler, round[i].fd))
            continue;
        IPtr<Linux::IEventHandler> hold(round[i].handler);
        round[i].handler->onFDIsSet(round[i].fd);
        ++dispatched;
    }
    return dispatched;
}

bool TestPlugFrame::runUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        // One last look at the condition, which may have come true since the loop tested it.
        if (std::chrono::steady_clock::now() >= end)
            return done();
        fireTimers();
        dispatchReadyFds(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace vexo::test::vst3

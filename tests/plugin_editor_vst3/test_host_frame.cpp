/*
 * Plays the host's side of a view: it records resize requests and keeps the descriptors and timers
 * that the view registers. Nothing runs by itself; a test calls pump, which polls the descriptors,
 * calls the ready handlers and then the due timers, all on the caller's thread. Each registration
 * holds a reference to its handler, given back on unregistering or, for what is left, in the
 * destructor.
 */
#include "test_host_frame.h"

#include <poll.h>

#include <algorithm>

namespace vexo::test {

using namespace Steinberg;

TestHostFrame::~TestHostFrame()
{
    for (auto& w : handlers_)
        w.handler->release();
    for (auto& t : timers_)
        t.handler->release();
}

tresult PLUGIN_API TestHostFrame::queryInterface(const TUID iid, void** obj)
{
    // Both base interfaces derive from FUnknown, so the plain cast would be ambiguous; the
    // IPlugFrame side answers for it. Each cast also yields the right base pointer, which a void
    // pointer could not correct later.
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IPlugFrame::iid)) {
        *obj = static_cast<IPlugFrame*>(this);
    } else if (offerRunLoop && iidEqual(iid, Linux::IRunLoop::iid)) {
        *obj = static_cast<Linux::IRunLoop*>(this);
    } else {
        *obj = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

tresult PLUGIN_API TestHostFrame::resizeView(IPlugView*, ViewRect* size)
{
    resizes.push_back(*size);
    return kResultOk;
}

tresult PLUGIN_API TestHostFrame::registerEventHandler(Linux::IEventHandler* handler, int fd)
{
    handler->addRef();
    handlers_.push_back({handler, fd});
    return kResultOk;
}

tresult PLUGIN_API TestHostFrame::unregisterEventHandler(Linux::IEventHandler* handler)
{
    // Goes on after a match, so a handler registered for several descriptors loses them all, with
    // one release for each. The iterator is taken from erase because the old one is no longer
    // valid.
    for (auto it = handlers_.begin(); it != handlers_.end();) {
        if (it->handler == handler) {
            it->handler->release();
            it = handlers_.erase(it);
        } else {
            ++it;
        }
    }
    return kResultOk;
}

tresult PLUGIN_API TestHostFrame::registerTimer(Linux::ITimerHandler* handler, uint64 ms)
{
    handler->addRef();
    const auto interval = std::chrono::milliseconds(ms);
    timers_.push_back({handler, interval, std::chrono::steady_clock::now() + interval});
    return kResultOk;
}

tresult PLUGIN_API TestHostFrame::unregisterTimer(Linux::ITimerHandler* handler)
{
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->handler == handler) {
            it->handler->release();
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    return kResultOk;
}

void TestHostFrame::pump(int waitMs)
{
    std::vector<pollfd> fds;
    for (const auto& w : handlers_)
        fds.push_back({w.fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), waitMs);
    // Handlers may (un)register while called: work on copies, checking
    // each is still registered.
    const auto watches = handlers_;
    // Entry i of fds was built from entry i of handlers_, and no handler has run since, so the
    // copy lines up by index.
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & POLLIN) == 0)
            continue;
        const auto still = std::find_if(handlers_.begin(), handlers_.end(),
                                        [&](const Watch& w) { return w.handler == watches[i].handler; });
        if (still != handlers_.end())
            still->handler->onFDIsSet(still->fd);
    }
    const auto now = std::chrono::steady_clock::now();
    const auto timers = timers_;
    for (const auto& t : timers) {
        if (t.due > now)
            continue;
        const auto still = std::find_if(timers_.begin(), timers_.end(),
                                        [&](const Timer& x) { return x.handler == t.handler; });
        if (still == timers_.end())
            continue;
        // The next due time is set before the call, because onTimer may unregister and leave this
        // iterator invalid. Missed periods are not made up: a 10 ms timer due at 100 and served at
        // 135 is called once and is next due at 145.
        still->due = now + still->interval;
        t.handler->onTimer();
    }
}

} // namespace vexo::test

#pragma once

#include <timer/ijox_timer_callback.h>
#include <timer/itimer_backend.h>

#include <cstdint>
#include <functional>

namespace JOX {

/// A periodic tick for any object, without an underlying timer per object:
/// all registered timers of one interval and one path share one backend
/// timer, and each tick is handed to every subscriber of that interval in
/// ascending object-address order.
///
/// Paths:
/// - message loop (`multimedia` false): the backend installed with
///   `setMessageLoopBackend` (the UI program's, so `onTimer` runs on its UI
///   thread); until one is installed, a process-wide `ThreadTimerBackend`,
///   which calls `onTimer` on its timer thread.
/// - posting (`multimedia` true): a `ThreadTimerBackend` whose ticks call no
///   subscriber code; each tick is handed to the poster installed with
///   `setTickPoster` together with the timer's target (`setHWND`), and the
///   target's owner does the work on its own thread. Without a target or a
///   poster nothing is delivered.
///
/// Threads: any thread may construct, start and stop timers. `stop` (and
/// `unregister`) wait for a tick that is delivering to the interval, so after
/// they return the callback is not called again and the object may be
/// deleted. An `onTimer` may start or stop timers, its own included (ticks
/// deliver to a snapshot of the subscribers).
class JOXTimer {
public:
    /// Opaque handle of the posting path's target (on X11 a window id).
    using NativeTarget = void*;
    /// Hands a posted tick to `target` (for example a CallAfter to the
    /// window's thread). Runs on the timer thread.
    using TickPoster = std::function<void(NativeTarget target)>;

    /// Stores the values and registers the timer (`start`). `callback` is
    /// not owned and must outlive the registration.
    JOXTimer(IJOXTimerCallback* callback, std::uint32_t intervalMs, bool multimedia = false);
    /// Unregisters a timer its owner forgot to stop, so that no tick can
    /// reach a deleted object.
    virtual ~JOXTimer();

    JOXTimer(const JOXTimer&) = delete;
    JOXTimer& operator=(const JOXTimer&) = delete;

    /// Registers the timer; the first timer of its interval starts the
    /// backend timer. A registered timer is left as it is.
    void start();
    /// Forgets the callback and unregisters; the last timer of an interval
    /// kills the backend timer. The object may be deleted afterwards.
    virtual void stop();
    /// Unregisters without forgetting the callback (`start` registers again).
    void unregister();
    /// Target of the posting path's ticks.
    void setHWND(NativeTarget target);

    std::uint32_t interval() const { return interval_; }
    bool isMultimedia() const { return multimedia_; }
    /// Id of the shared backend timer while registered (0 when the backend
    /// could not start it, or when not registered).
    std::uintptr_t timerId() const;
    bool isRegistered() const;

    /// Installs the backend of the message-loop path (not owned; nullptr
    /// returns to the built-in thread backend). Only while no message-loop
    /// timer is registered; returns false, changing nothing, otherwise.
    static bool setMessageLoopBackend(ITimerBackend* backend);
    /// Installs the backend of the message-loop path while timers run: every
    /// running interval is started on `backend` (nullptr: the built-in
    /// thread backend) and then ended on the one it ran on, so later ticks
    /// come from the new backend only. Returns the backend that was
    /// installed (nullptr: the built-in one). For a host whose event loop
    /// becomes known after the plug-in's timers started.
    static ITimerBackend* replaceMessageLoopBackend(ITimerBackend* backend);
    /// Makes `backend` (not owned; it must stay alive until uninstalled) the
    /// message-loop backend while timers run, as `replaceMessageLoopBackend`
    /// does. Installs nest: several plug-in instances and their editors of
    /// one process each install the host loop they were given, and the
    /// latest install still in place is the one in use. Any thread.
    static void installMessageLoopBackend(ITimerBackend& backend);
    /// Ends an install of `backend`: the latest other install (or the
    /// built-in thread backend) takes over the running timers. Harmless when
    /// not installed.
    static void uninstallMessageLoopBackend(ITimerBackend& backend);
    /// Installs the backend of the posting path (tests); same rule.
    static bool setPostingBackend(ITimerBackend* backend);
    /// Installs the poster of the posting path (nullptr: none).
    static void setTickPoster(TickPoster poster);
    /// Backend timers running for the path (one per registered interval).
    static std::size_t activeIntervals(bool multimedia);

private:
    friend struct TimerRegistry;

    IJOXTimerCallback* callback_;
    const std::uint32_t interval_;
    const bool multimedia_;
    NativeTarget target_ = nullptr;
    std::uintptr_t threadTimerId_ = 0;
    std::uintptr_t multimediaTimerId_ = 0;
    bool registered_ = false;
};

} // namespace JOX

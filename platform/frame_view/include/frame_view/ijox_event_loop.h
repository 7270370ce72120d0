#pragma once

#include <cstdint>
#include <functional>

namespace JOX {

/// The UI thread's event loop that a window runs in (inside a plug-in host:
/// the host's run loop). The window watches its file descriptors with it:
/// its display connection and the descriptor that carries posted messages.
/// All calls on the loop's own thread.
class IJOXEventLoop {
public:
    virtual ~IJOXEventLoop() = default;
    /// Calls `onReadable` on the loop's thread whenever `fd` is readable.
    /// False when the loop refuses.
    virtual bool watchFd(int fd, std::function<void()> onReadable) = 0;
    /// Ends the watch of `fd`: no call after this returns.
    virtual void unwatchFd(int fd) = 0;
    /// Starts a periodic timer on the loop's thread; returns its id (never
    /// 0), or 0 when the loop cannot start it.
    virtual std::uintptr_t startTimer(std::uint32_t intervalMs, std::function<void()> onTick) = 0;
    /// Ends a timer: no tick after this returns.
    virtual void stopTimer(std::uintptr_t id) = 0;
};

} // namespace JOX

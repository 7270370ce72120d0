#pragma once

#include <memory>

namespace JOX {

class WxTimerBackend;

/// While it lives, the shared timer service's message-loop ticks (the
/// holders' refresh timers among them) run in the wx main loop. The
/// programs make one once the wx application runs and drop it before it
/// ends; window tests do the same. Nested instances restore the previous
/// backend when they go. UI thread.
class UiLoopTimers {
public:
    UiLoopTimers();
    ~UiLoopTimers();
    UiLoopTimers(const UiLoopTimers&) = delete;
    UiLoopTimers& operator=(const UiLoopTimers&) = delete;

private:
    std::unique_ptr<WxTimerBackend> backend_;
};

} // namespace JOX

#pragma once

#include <timer/itimer_backend.h>

#include <map>
#include <memory>
#include <vector>

class wxTimer;

namespace JOX {

/// The shared timer service's message-loop path over wxTimer: ticks run in
/// the wx main loop. UI thread only (starts, kills and ticks).
class WxTimerBackend : public ITimerBackend {
public:
    WxTimerBackend();
    ~WxTimerBackend() override;

    std::uintptr_t startTimer(std::uint32_t intervalMs, TickSink sink) override;
    /// May run inside the timer's own tick: the wxTimer is stopped at once
    /// and deleted with the backend.
    void killTimer(std::uintptr_t id) override;

private:
    std::map<std::uintptr_t, std::unique_ptr<wxTimer>> timers_;
    std::vector<std::unique_ptr<wxTimer>> stopped_;
    std::uintptr_t nextId_ = 1;
};

} // namespace JOX

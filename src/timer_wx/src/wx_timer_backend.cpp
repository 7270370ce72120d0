/*
 * Runs each started timer as a wxTimer subclass that forwards its tick, with the timer's id, to
 * the caller's sink; a killed timer moves from the live map to a stopped list, which keeps the
 * object allocated until the backend goes.
 */
#include <timer_wx/wx_timer_backend.h>

#include <wx/timer.h>

namespace JOX {
namespace {

class SinkTimer : public wxTimer {
public:
    SinkTimer(std::uintptr_t id, ITimerBackend::TickSink sink) : id_(id), sink_(std::move(sink)) {}
    void Notify() override { sink_(id_); }

private:
    std::uintptr_t id_;
    ITimerBackend::TickSink sink_;
};

} // namespace

WxTimerBackend::WxTimerBackend() = default;

WxTimerBackend::~WxTimerBackend()
{
    for (auto& [id, timer] : timers_) {
        (void)id;
        timer->Stop();
    }
}

std::uintptr_t WxTimerBackend::startTimer(std::uint32_t intervalMs, TickSink sink)
{
    const std::uintptr_t id = nextId_++;
    auto timer = std::make_unique<SinkTimer>(id, std::move(sink));
    // An interval of 0 becomes 1 ms. Ids begin at 1, so 0 can report a failed start.
    if (!timer->Start(static_cast<int>(intervalMs == 0 ? 1 : intervalMs)))
        return 0;
    timers_.emplace(id, std::move(timer));
    return id;
}

void WxTimerBackend::killTimer(std::uintptr_t id)
{
    const auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    it->second->Stop();
    // Not deleted here: this may run inside the timer's own Notify.
    stopped_.push_back(std::move(it->second));
    timers_.erase(it);
}

} // namespace JOX

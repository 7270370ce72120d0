#pragma once
// A host's frame around a view, with the host's run loop: descriptors and
// timers that `pump` serves on the calling thread, as a host's UI loop does.

#include <vst3/iplug_view.h>
#include <vst3/irun_loop.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace vexo::test {

class TestHostFrame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
public:
    TestHostFrame() = default;
    ~TestHostFrame();

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refs; }
    Steinberg::uint32 PLUGIN_API release() override { return --refs; } // owned by the test
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler, int fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::uint64 ms) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    /// Serves ready descriptors and due timers once, waiting up to `waitMs`.
    void pump(int waitMs);

    std::size_t handlers() const { return handlers_.size(); }
    std::size_t timers() const { return timers_.size(); }

    std::vector<Steinberg::ViewRect> resizes;
    std::atomic<Steinberg::uint32> refs{1};
    bool offerRunLoop = true;

private:
    struct Watch {
        Steinberg::Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
    };
    std::vector<Watch> handlers_;
    std::vector<Timer> timers_;
};

} // namespace vexo::test

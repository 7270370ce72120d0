#pragma once
// The run loop hosted plug-ins get from the programs: their timers and the
// descriptors they watch are served in the wx main loop, on the UI thread.

#include <vst3/irun_loop.h>
#include <vst3/kit/fobject.h>

#include <memory>

namespace JOX {

/// UI thread only. Reference-counted (starts at 1); each registered handler
/// is held until it is unregistered or the loop is destroyed. One 10 ms wx
/// timer serves everything: each tick fires the timers that are due and
/// polls the watched descriptors, so a handler may unregister itself (or
/// others) while it is called.
class WxRunLoop : public Steinberg::FObject, public Steinberg::Linux::IRunLoop {
public:
    WxRunLoop();
    ~WxRunLoop() override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return FObject::release(); }

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    /// Registered handlers (tests).
    std::size_t timerCount() const;
    std::size_t watchCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace JOX

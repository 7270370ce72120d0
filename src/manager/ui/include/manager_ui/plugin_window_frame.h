#pragma once
// The frame a hosted editor talks to while it lies in one of our windows:
// its size requests go to the window's owner (who fits the overlay and the
// detached window), and it finds the host's run loop through it.

#include <vst3/iplug_view.h>
#include <vst3/irun_loop.h>
#include <vst3/kit/fobject.h>

#include <functional>

namespace JOX {

class PluginWindowFrame : public Steinberg::FObject, public Steinberg::IPlugFrame {
public:
    /// Fits the windows to a client area; false when it cannot.
    using FitWindows = std::function<bool(int width, int height)>;

    /// Holds a reference to `runLoop` (may be null: the editor then finds none).
    PluginWindowFrame(Steinberg::Linux::IRunLoop* runLoop, FitWindows fit);
    ~PluginWindowFrame() override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return FObject::release(); }

    /// Fits the windows to the requested size, then answers the view (when
    /// given) with onSize. A request whose corner is not (0, 0) or whose
    /// sides lie outside 16..16384 takes the view's own size instead when
    /// that one is usable, else it is refused (WARNING, kResultFalse).
    /// kResultFalse also for a null size and when the windows could not
    /// take it (the view then keeps its size).
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

private:
    Steinberg::Linux::IRunLoop* runLoop_;
    FitWindows fit_;
};

} // namespace JOX

#pragma once
// What a view asks of the window library below it (frame_view): setting up
// the toolkit's platform, preparing the native adapter of the next toolkit
// window, and the window operations on that adapter. The default port is
// frame_view's; glue tests install a recording one to see exactly which
// calls reach the window layer.

#include <views_vxm_view/export.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace JOX {
class IJOXWindowLog;
}

namespace JOX::views {

/// The adapter of one attached toolkit window (frame_view's
/// MyWindowAdapter in the programs). UI thread.
class IAdapterPort {
public:
    virtual ~IAdapterPort() = default;
    virtual void setWindowPos(int x, int y, int width, int height) = 0;
    virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
    virtual void requestRedraw(bool immediate) = 0;
    virtual void setScaleFactor(float scale) = 0;
    virtual void setLogDelegate(IJOXWindowLog* log) = 0;
    /// The toolkit window's native handle (X11 window id); 0 while none.
    virtual unsigned long nativeWindow() const = 0;
    /// Whether `requestRedraw(false)` has work now or may get some by
    /// itself; an adapter that cannot tell has (the default).
    virtual bool hasRefreshWork() const { return true; }
    /// Called when the adapter goes from no refresh work to some (empty:
    /// nobody); an adapter that always has work never calls it.
    virtual void setRefreshWakeup(std::function<void()> wake) { (void)wake; }
};

/// What the adapter of the next toolkit window is made with.
struct AdapterRequest {
    void* parent = nullptr;
    float width = 0.0f;
    float height = 0.0f;
    float scale = 0.0f;
    IJOXWindowLog* log = nullptr;
};

/// The window library's entries. UI thread.
class IWindowPort {
public:
    virtual ~IWindowPort() = default;
    /// Sets the toolkit's platform up; throws when the display cannot be used.
    virtual void initializePlatform() = 0;
    /// Prepares the adapter the next created component gets.
    virtual void recordAdapter(const AdapterRequest& request) = 0;
    /// A handle of the adapter prepared last (the adapter itself belongs to
    /// the window library and lives as long as the component bound to it);
    /// null before any.
    virtual std::unique_ptr<IAdapterPort> preparedAdapter() = 0;
};

/// The port every view uses; frame_view's unless one was installed.
VXM_VIEW_EXPORT IWindowPort& windowPort();
/// Installs a port (null: frame_view's again). Not owned; it must outlive
/// every view attached through it. UI thread, while no view is attached.
VXM_VIEW_EXPORT void installWindowPort(IWindowPort* port);

} // namespace JOX::views

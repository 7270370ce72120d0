/*
 * Joins the views to the windowing library through one replaceable port. Callers reach it through
 * windowPort, which gives the installed port or else a built-in one that forwards to the library's
 * static functions. An adapter is requested with recordAdapter and collected with preparedAdapter,
 * wrapped in a small forwarding handle.
 */
#include <views_vxm_view/window_port.h>

#include <frame_view/app_view.h>
#include <frame_view/window_adapter.h>

#include <memory>

namespace JOX::views {

namespace {

// frame_view's adapter behind the port's interface. The adapter lives as
// long as the component whose window it serves, which the view holds while
// it holds this handle.
class FrameViewAdapter : public IAdapterPort {
public:
    explicit FrameViewAdapter(MyWindowAdapter& adapter) : adapter_(adapter) {}
    void setWindowPos(int x, int y, int width, int height) override { adapter_.setWindowPos(x, y, width, height); }
    void resize(std::uint32_t width, std::uint32_t height) override { adapter_.resize(width, height); }
    void requestRedraw(bool immediate) override { adapter_.requestRedraw(immediate); }
    void setScaleFactor(float scale) override { adapter_.setScaleFactor(scale); }
    void setLogDelegate(IJOXWindowLog* log) override { adapter_.setLogDelegate(log); }
    unsigned long nativeWindow() const override { return adapter_.nativeWindow(); }
    bool hasRefreshWork() const override { return adapter_.hasRefreshWork(); }
    void setRefreshWakeup(std::function<void()> wake) override { adapter_.setRefreshWakeup(std::move(wake)); }

private:
    // Not owned: destroying the handle leaves the adapter and any callback set on it in place.
    MyWindowAdapter& adapter_;
};

class FrameViewPort : public IWindowPort {
public:
    void initializePlatform() override { AppView::initializeSlint(); }
    void recordAdapter(const AdapterRequest& request) override
    {
        WindowAdapterFactory::recordWindowAdapter(request.parent, request.width, request.height, request.scale,
                                                  request.log);
    }
    std::unique_ptr<IAdapterPort> preparedAdapter() override
    {
        MyWindowAdapter* adapter = WindowAdapterFactory::get();
        // No adapter is passed on as a null handle, which ViewCore tests for before each use.
        if (adapter == nullptr)
            return nullptr;
        return std::make_unique<FrameViewAdapter>(*adapter);
    }
};

// Not owned; null selects the built-in port.
IWindowPort* installedPort = nullptr;

} // namespace
IWindowPort& windowPort()
{
    static FrameViewPort frameView;
    return installedPort != nullptr ? *installedPort : frameView;
}

void installWindowPort(IWindowPort* port)
{
    // The port must outlive its installation, and passing null brings the built-in one back.
    // Handles already given out keep their adapters.
    installedPort = port;
}

} // namespace JOX::views

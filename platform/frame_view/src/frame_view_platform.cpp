// The toolkit platform that AppView::initializeSlint installs: windows take
// the adapter WindowAdapterFactory recorded last, and the layer's
// descriptors are watched on the UI thread, by the program's JOX event loop
// when one is set, else by GLib's default main context (the one wxGTK runs).
#include <frame_view/window_adapter.h>

#include "frame_view_platform_p.h"

#include <glib-unix.h>
#include <glib.h>

#include <memory>



namespace {

JOX::IJOXEventLoop* eventLoop = nullptr;

using Handler = std::shared_ptr<std::function<void()>>;

gboolean onGlibReadable(gint, GIOCondition, gpointer data)
{
    // A copy: the handler may end its own watch while it runs.
    const Handler handler = *static_cast<Handler*>(data);
    (*handler)();
    return G_SOURCE_CONTINUE;
}

void dropHandler(gpointer data)
{
    delete static_cast<Handler*>(data);
}

class FrameViewPlatform final : public slint::platform::Platform {
public:
    std::shared_ptr<slint::platform::WindowAdapter> create_window_adapter() override
    {
        return frameViewAdapterForNextWindow();
    }

    slint::Subscription watch_descriptor(int fd, std::function<void()> onReadable) override
    {
        if (JOX::IJOXEventLoop* loop = eventLoop) {
            if (!loop->watchFd(fd, std::move(onReadable)))
                return {};
            return slint::Subscription([loop, fd] { loop->unwatchFd(fd); });
        }
        auto* data = new Handler(std::make_shared<std::function<void()>>(std::move(onReadable)));
        const guint id = g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd,
                                            static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                            onGlibReadable, data, dropHandler);
        return slint::Subscription([id] { g_source_remove(id); });
    }
};

} // namespace

void installFrameViewPlatform()
{
    slint::platform::set_platform(std::make_unique<FrameViewPlatform>());
}

void WindowAdapterFactory::setEventLoop(JOX::IJOXEventLoop* loop)
{
    eventLoop = loop;
}

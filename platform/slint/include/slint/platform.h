#pragma once

#include <slint/property_store.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

namespace slint {

class Window;
class ComponentBase;

namespace platform {

/// The native side of one toolkit window, made by the installed platform
/// when a component is created. The window binds itself to it; the adapter
/// places the window (`Window::set_screen_geometry`), holds it off the
/// screen while its place is hidden (`Window::set_held`), has it drawn whole
/// when it was exposed (`Window::repaint_whole`) and forwards scale and size
/// changes (`Window::dispatch_*`). UI thread.
class WindowAdapter {
public:
    virtual ~WindowAdapter() = default;
    /// The toolkit wants the window repainted.
    virtual void request_redraw() {}
    /// The window was shown or hidden. Called before the process is told,
    /// so that a window being shown can be placed (or held) first.
    virtual void set_visible(bool) {}
    /// The scale factor the window starts with.
    virtual float scale_factor() const { return 1.0f; }
    /// The process that draws the window started (again, after a restart);
    /// 0 when it ended. Its windows carry this process id.
    virtual void renderer_started(int) {}

    /// The window this adapter serves; null until a component binds it.
    Window* window() const { return window_; }

private:
    friend class slint::Window;
    friend class slint::ComponentBase;
    Window* window_ = nullptr;
};

/// What a program's window library installs: where windows get their
/// adapters, how the UI loop watches a descriptor, and where the layer logs.
class Platform {
public:
    virtual ~Platform() = default;
    /// The adapter for the next window; null: the window has none.
    virtual std::shared_ptr<WindowAdapter> create_window_adapter() { return nullptr; }
    /// Calls `onReadable` on the UI thread whenever `fd` is readable, until
    /// the subscription ends.
    [[nodiscard]] virtual Subscription watch_descriptor(int fd, std::function<void()> onReadable) = 0;
    /// One line of the layer's log (default: standard error).
    virtual void log(std::string_view line);
};

/// Installs the platform (replacing any earlier one); null restores the
/// built-in one. UI thread, while no component exists.
void set_platform(std::unique_ptr<Platform> platform);
/// The installed platform, else the built-in one: no adapters, descriptors
/// watched by the built-in loop below.
Platform& current();

/// The built-in loop: runs the watches of descriptors registered with it on
/// the calling thread, until `done` holds or the deadline passes; returns
/// `done()`. For programs without a UI loop of their own, and for tests.
bool run_until(const std::function<bool()>& done, std::chrono::milliseconds deadline);
/// Watches a descriptor with the built-in loop (what the built-in platform's
/// `watch_descriptor` does; other platforms may delegate to it).
[[nodiscard]] Subscription watch_with_builtin_loop(int fd, std::function<void()> onReadable);

} // namespace platform
} // namespace slint

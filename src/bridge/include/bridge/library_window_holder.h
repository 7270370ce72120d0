#pragma once

#include <timer/ijox_timer_callback.h>
#include <views_contract/ijox_library_window.h>

#include <functional>
#include <memory>

namespace JOX {

class IPluginLogDelegate;
class JOXTimer;

/// The log lines and scope texts that tell the holders of the four windows
/// apart.
struct HolderTexts {
    const char* setWindowScope;
    const char* destructorScope;
    const char* createScope;
    const char* noWindow;
    const char* already;
    const char* initializing;
    const char* initFailed;
    const char* mainTimer;
    const char* meterTimer; ///< only read by holders with a second timer
    const char* attached;
    const char* destroyScope;
};

/// What the holders of the four library windows share: creating the window
/// inside its parent, the 10 ms refresh timer (and an optional second one at
/// the window's own interval), destroying it, and the size and scale last
/// handed to it. The window object itself stays until the holder goes.
///
/// The refresh timer sleeps while the window has no refresh work (asked
/// after each tick, see IJOXLibraryWindow::hasRefreshWork) and wakes when
/// the window calls the wake-up the holder hands it, so an idle window
/// costs no wake-ups of the event loop; the first tick after a wake-up
/// comes within the usual 10 ms.
///
/// Threads: the UI thread only. The timers run on the message-loop path, so
/// their ticks come on the UI thread once the program has installed its UI
/// loop backend (<bridge/ui_loop_timers.h>).
class LibraryWindowHolder : public IJOXTimerCallback {
public:
    ~LibraryWindowHolder() override;

    LibraryWindowHolder(const LibraryWindowHolder&) = delete;
    LibraryWindowHolder& operator=(const LibraryWindowHolder&) = delete;

    /// Initialises the window inside `parent`: a size or scale that is not
    /// positive becomes the holder's default (scale 1). Logs and stays
    /// unattached when there is no window, when the window refuses or when
    /// it throws; a second call while attached changes nothing.
    void create(NativeWindow parent, float width, float height, float scale);
    /// Stops the timers and removes the window's user interface; the window
    /// object stays (a later `create` may initialise it again).
    void destroy();
    /// A refresh tick: `refreshGUI(false)` while a window is set; then the
    /// refresh timer sleeps when the window has no refresh work left.
    void onTimer() override;
    /// While paused (its page is hidden) the timers stop, so a hidden window
    /// wakes the event loop for nothing; resuming an attached window starts
    /// them again and refreshes it at once, so it never shows stale data.
    /// A window attached while paused starts its timers on resuming.
    void setPaused(bool paused);
    bool isPaused() const { return paused_; }

    bool isAttached() const { return attached_; }
    /// The window set, as the part every window has; null before.
    virtual IJOXLibraryWindow* libraryWindow() const = 0;

    float width() const { return width_; }
    float height() const { return height_; }
    float scale() const { return scale_; }
    void setSize(float width, float height);
    void setScale(float scale) { scale_ = scale; }
    IPluginLogDelegate* logDelegate() const { return logDelegate_; }
    void setLogDelegate(IPluginLogDelegate* delegate) { logDelegate_ = delegate; }
    /// True while the window's refresh is on (between attach and destroy,
    /// while not paused), ticking or asleep.
    bool refreshing() const { return refreshTimer_ != nullptr; }
    /// True while the refresh is on but its timer sleeps until the window
    /// has work again.
    bool refreshAsleep() const { return refreshTimer_ != nullptr && refreshAsleep_; }
    /// True while the second timer runs.
    bool secondTimerRunning() const { return secondTimer_ != nullptr; }

protected:
    LibraryWindowHolder(const HolderTexts& texts, float defaultWidth, float defaultHeight);

    /// Registers the log delegate and the application on the window.
    virtual void registerReceivers() = 0;
    /// The callback of the second timer, or null when the holder has none
    /// (asked only when the window wants periodic work).
    virtual IJOXTimerCallback* secondTimerCallback() { return nullptr; }
    /// Runs after attaching, before the first `refreshGUI(true)`.
    virtual void afterAttach() {}

    const HolderTexts& texts() const { return texts_; }
    /// Runs `call` with the window when it is set and attached.
    void whenAttached(const std::function<void(IJOXLibraryWindow&)>& call) const;

private:
    void initialise(NativeWindow parent);
    void startTimers();
    void stopTimers();
    /// The window's wake-up: the sleeping refresh timer runs again.
    void wakeRefresh();

    const HolderTexts& texts_;
    const float defaultWidth_;
    const float defaultHeight_;
    IPluginLogDelegate* logDelegate_ = nullptr;
    std::unique_ptr<JOXTimer> refreshTimer_;
    std::unique_ptr<JOXTimer> secondTimer_;
    float width_ = 0.0f;
    float height_ = 0.0f;
    float scale_ = 1.0f;
    bool attached_ = false;
    bool paused_ = false;
    bool refreshAsleep_ = false;
};

namespace detail {

/// Scope trace of a holder's window setter and destructor (keeps the logger's
/// header out of the holders' headers).
class HolderScope {
public:
    explicit HolderScope(const char* text);
    ~HolderScope();
    HolderScope(const HolderScope&) = delete;
    HolderScope& operator=(const HolderScope&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace detail

/// A holder of one kind of window (`WindowT`) and its application (`AppT`).
/// `registerApp(WindowT&, AppT*)` must be found for the pair.
template <class WindowT, class AppT>
class TypedWindowHolder : public LibraryWindowHolder {
public:
    using Window = WindowT;
    using App = AppT;

    ~TypedWindowHolder() override
    {
        detail::HolderScope scope(texts().destructorScope);
        destroy();
    }

    /// Keeps `window` (a second owner of the factory's object).
    void setWindow(std::shared_ptr<Window> window)
    {
        detail::HolderScope scope(texts().setWindowScope);
        if (window_)
            window_->setRefreshWakeup({}); // it may outlive this holder
        window_ = std::move(window);
    }
    const std::shared_ptr<Window>& window() const { return window_; }
    void setApp(App* app) { app_ = app; }
    App* app() const { return app_; }
    IJOXLibraryWindow* libraryWindow() const override { return window_.get(); }

protected:
    TypedWindowHolder(const HolderTexts& texts, float defaultWidth, float defaultHeight)
        : LibraryWindowHolder(texts, defaultWidth, defaultHeight)
    {
    }

    void registerReceivers() override
    {
        if (logDelegate() != nullptr)
            window_->registerLogManager(logDelegate());
        if (app_ != nullptr)
            registerApp(*window_, app_);
    }

    /// Runs `call` with the typed window when it is set and attached.
    template <class Call>
    void forward(Call&& call) const
    {
        if (window_ && isAttached())
            call(*window_);
    }

    std::shared_ptr<Window> window_;
    App* app_ = nullptr;
};

} // namespace JOX

#pragma once

#include <plugin_editor/ihost_param_edit_listener.h>

#include <frame_view/ijox_gui_window_supervisor.h>
#include <frame_view/ijox_window_log.h>
#include <timer/ijox_timer_callback.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace JOX {

class DefaultGUIEditor;
class IGUIMeterUpdater;
class IJOXControlProxy;
class IJOXEventLoop;
class IJOXGUIWindow;
class IParamContainer;
class IPluginController;
class JOXTimer;

/// The meter timer's callback in thread-timer mode: refreshes the window's
/// meters, holding the window for the duration of the tick.
class MeterTimer : public IJOXTimerCallback {
public:
    void onTimer() override;
    void setWindow(std::shared_ptr<IJOXGUIWindow> window);
    void releaseWindow() { setWindow(nullptr); }

private:
    std::mutex lock_; // the tick may run on a timer thread
    std::shared_ptr<IJOXGUIWindow> window_;
};

/// The format-independent host of one plug-in editor window: computes the
/// window size and scale from the controller's GUI parameters, opens the
/// window inside the host's parent window, wires it to the controller and
/// the product's widget proxy, drives its refresh with a 10 ms timer and a
/// meter timer, answers its size and scale requests, and tears everything
/// down exactly once. Serves one opening: after `destroy` it never opens
/// again (`create` only logs the skip).
///
/// Meter timer: with "core/timer-type" non-zero a thread timer of the UI
/// loop calls the window's `refreshGUITimer`; with 0 (or unset) a timer on
/// a thread of its own posts each tick to the window's native handle, and
/// the window refreshes its meters when its event loop sees the posted
/// message (the form of posting a window message here).
///
/// Threads: the host's UI thread. A process-wide counter numbers the
/// attach and teardown attempts of all editors (atomic).
class DefaultSlintGUI : public IJOXTimerCallback, public IJOXGUIWindowSupervisor, public IHostParamEditListener {
public:
    /// The minimum window size of window types 1 and 2 (others: none).
    static bool minimumSize(int windowType, bool classic, bool mono, int& width, int& height);

    DefaultSlintGUI();
    /// Stops timers still running (a `destroy` that never came), so that no
    /// tick reaches a destroyed object; then releases the references.
    ~DefaultSlintGUI() override;

    DefaultSlintGUI(const DefaultSlintGUI&) = delete;
    DefaultSlintGUI& operator=(const DefaultSlintGUI&) = delete;

    // Wiring, once each, in this order, before `create`.
    void setSlintWindow(std::shared_ptr<IJOXGUIWindow> window);
    void setGUIUpdaterProxy(std::shared_ptr<IJOXControlProxy> proxy);
    /// Needs the window (registers the editor's meter updater with it).
    void setGUIEditor(std::shared_ptr<DefaultGUIEditor> editor);
    void setController(IPluginController* controller) { controller_ = controller; }
    /// The host's event loop, handed to the window before it opens (not
    /// owned; null: the owner pumps the window).
    void setEventLoop(IJOXEventLoop* loop) { eventLoop_ = loop; }

    /// Opens and wires the window inside `parent` (an X11 window id).
    /// Deferred: the window opens and counts as attached, but the steps
    /// that need the controller (the proxy's controls, the controller's
    /// attach and first values) wait for `finishControllerAttach`, so that
    /// an owner can bind the controller to a reopened window in between.
    void create(void* parent, bool deferred = false);
    /// Completes a deferred `create`; logs and does nothing without window
    /// or controller, or when nothing was deferred.
    void finishControllerAttach();
    /// The partial teardown before the window is created again in a new
    /// parent: timers stopped, notify manager unregistered, the proxy's
    /// controls released, the window closed; the window object, proxy and
    /// editor stay, and `create` may run again.
    void teardownAttachedView();
    /// Tears the window down; the first full teardown is final.
    void destroy();

    // IJOXGUIWindowSupervisor
    void requestGeometryChange(int width, int height) override;
    void updateSizeJOX(int width, int height) override;
    void requestScaleChange(float scale) override;
    float getScaleFactor() override { return currentScale_; }

    // IHostParamEditListener: the host side never takes a gesture here.
    bool onHostParamEdit(std::uint32_t paramId, bool editing) override;

    /// The 10 ms refresh.
    void onTimer() override;

    /// The window size and scale from the controller's GUI parameters.
    void loadWindowSize();
    /// The steps of `loadWindowSize`: the configured default size at the
    /// current scale (or 1200 x 700) when the project holds none, and the
    /// remembered sizes of every layout and mode.
    void useDefaultWindowSize(IParamContainer* container, double defaultScale);
    void fillSizeTable(IParamContainer* container, double defaultScale);

    float getWidth() const { return width_; }
    float getHeight() const { return height_; }
    float getBaseScale() const { return baseScale_; }
    std::pair<float, float> getSizeEntry(bool mono, unsigned uiMode) const { return sizeTable_[mono][uiMode & 1]; }
    bool isAttached() const { return attached_; }
    bool isTornDown() const { return tornDown_; }
    bool isControllerAttachPending() const { return controllerAttachPending_; }
    /// Set while an owner runs an attach, so that a nested one is refused.
    bool isAttachInProgress() const { return attachInProgress_; }
    void setAttachInProgress(bool inProgress) { attachInProgress_ = inProgress; }
    bool isMono() const { return mono_; }
    void setMono(bool mono) { mono_ = mono; }
    bool isResizable() const { return resizable_; }
    int getWindowType() const { return windowType_; }
    void setWindowType(int type) { windowType_ = type; }
    bool hasGuiTimer() const { return guiTimer_ != nullptr; }
    bool hasMeterTimer() const { return meterTimer_ != nullptr; }
    bool meterTimerPosts() const;
    const std::shared_ptr<IJOXGUIWindow>& getSlintWindow() const { return slintWin_; }
    const std::shared_ptr<IJOXControlProxy>& getProxy() const { return proxy_; }
    IPluginController* getController() const { return controller_; }

    /// The window type code a window takes unless the product sets its own.
    static constexpr int ProductWindowType = 16;
    /// The window type `setSlintWindow` gives every editor of this library
    /// copy: each product's plug-in library carries its own copy and sets
    /// its type once, when it starts (before any editor exists).
    static void setProductWindowType(int type);
    static int productWindowType();

protected:
    /// Records a size at the base scale in the entry of the current layout
    /// and UI mode.
    void recordSize(int width, int height);
    double paramPlain(std::uint32_t id) const;
    unsigned uiMode() const;
    void completeAttach(std::uint32_t sequence);
    // The steps of `create`.
    void openWindow(void* parent);
    void startTimers();
    void wireController(std::uint32_t sequence);
    void stopTimers();

    /// Forwards the window's log lines to the controller's log delegate.
    class WindowLog : public IJOXWindowLog {
    public:
        explicit WindowLog(DefaultSlintGUI& owner) : owner_(owner) {}
        void logInfo(std::string message, int line, std::string file) override;
        void logTrace(std::string message, int line, std::string file) override;

    private:
        DefaultSlintGUI& owner_;
    };

    float width_ = 0;
    float height_ = 0;
    std::array<std::array<std::pair<float, float>, 2>, 2> sizeTable_{};
    float baseScale_ = 1.0f;
    std::unique_ptr<JOXTimer> guiTimer_;
    std::unique_ptr<JOXTimer> meterTimer_;
    std::shared_ptr<IJOXGUIWindow> slintWin_;
    int windowType_ = 0;
    bool mono_ = false;
    bool resizable_ = true;
    float currentScale_ = 1.0f;
    bool attached_ = false;
    bool tornDown_ = false;
    bool controllerAttachPending_ = false;
    bool attachInProgress_ = false;
    std::shared_ptr<IJOXControlProxy> proxy_;
    std::shared_ptr<DefaultGUIEditor> guiEditor_;
    IPluginController* controller_ = nullptr;
    MeterTimer meterTimerCallback_;
    IGUIMeterUpdater* meterUpdater_ = nullptr;
    IJOXEventLoop* eventLoop_ = nullptr;
    WindowLog windowLog_{*this};
};

/// The process-wide number of the next attach or teardown attempt (the
/// first call answers 1).
std::uint32_t nextViewAttachSequence();

} // namespace JOX

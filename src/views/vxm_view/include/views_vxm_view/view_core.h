#pragma once
// The state and operations the starter, controller and MIDI-mapping views
// share, without their root component: the window adapter, the log sink
// handed to it, the size and scale of the next attach, the view's own log
// lines, and the window operations that only reach the adapter.

#include <views_contract/iplugin_log_delegate.h>
#include <views_contract/native_window.h>
#include <views_contract/window_problem.h>
#include <views_vxm_view/export.h>
#include <views_vxm_view/window_port.h>

#include <frame_view/ijox_window_log.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace slint {
class ComponentBase;
}

namespace JOX::views {

/// What tells the views apart in their log lines and defaults.
struct ViewTraits {
    std::string_view className;  ///< "StarterView": the prefix "[StarterView] " and "~StarterView"
    std::string_view windowName; ///< "starter": "standalone path not implemented for starter"
    std::string_view rootName;   ///< "StarterApp": "Slint StarterApp attached"
    float defaultWidth = 1200.0f;
    float defaultHeight = 800.0f;
};

/// Hands the window adapter's lines to the program's log delegate (the
/// contract's sink and the window library's are separate interfaces with
/// the same two calls).
class VXM_VIEW_EXPORT DelegateLog : public IJOXWindowLog {
public:
    void setDelegate(IPluginLogDelegate* delegate) { delegate_ = delegate; }
    IPluginLogDelegate* delegate() const { return delegate_; }
    void logInfo(std::string message, int line, std::string file) override;
    void logTrace(std::string message, int line, std::string file) override;

private:
    IPluginLogDelegate* delegate_ = nullptr;
};

/// One view's adapter-side state. UI thread only; no locks.
class VXM_VIEW_EXPORT ViewCore {
public:
    explicit ViewCore(const ViewTraits& traits) : traits_(traits) {}

    const ViewTraits& traits() const { return traits_; }
    /// One line on standard error: the view's prefix, the message, a line
    /// feed (written at once, so lines of threads and processes stay whole).
    void log(std::string_view message) const;

    // Steps of attaching, in the order initializeWindow takes them.
    /// Logs "initializeWindow" and sets the toolkit platform up (every call,
    /// also with a null parent; what it throws reaches the caller).
    void beginAttach();
    /// False (and the standalone message logged) for a null parent.
    bool acceptParent(NativeWindow parent) const;
    /// Keeps the size and scale, a value not above 0 replaced by the default.
    void keepSize(float width, float height, float scale);
    /// Prepares the adapter of the component created next.
    void recordAdapter(NativeWindow parent);
    /// Takes the adapter prepared by recordAdapter and hands it the
    /// refresh wake-up.
    void takeAdapter();
    /// Drops the adapter, which forgets the wake-up first (the window
    /// library may keep it a while longer).
    void clearAdapter();

    // The operations that reach only the adapter (nothing while detached).
    void setGeometry(int x, int y, int width, int height);
    void resizeWindow(int width, int height);
    void setScaleFactor(float scale);
    void refreshGUI(bool immediate);
    void registerLogManager(IPluginLogDelegate* delegate);
    NativeWindow nativeWindow() const;
    /// The adapter's refresh work; none while detached (nothing to refresh
    /// until an attach, which refreshes by itself).
    bool hasRefreshWork() const { return adapter_ != nullptr && adapter_->hasRefreshWork(); }
    /// Kept for every adapter this view takes; reaches an attached one at
    /// once.
    void setRefreshWakeup(std::function<void()> wake);

    // The window's interpreter, for the program to say what went wrong.
    /// Remembers why the root could not be created (what its `create`
    /// threw) as the window's problem, and tells the listener.
    void startFailed(const std::exception& error);
    /// Follows the interpreter of the root just created (null: none, the
    /// view is detached): its ends and restarts reach the listener.
    void follow(slint::ComponentBase* component);
    /// The problem now: a failed start, the windows off, or a stopped
    /// interpreter.
    WindowProblem problem() const;
    void setProblemListener(std::function<void()> changed) { problemListener_ = std::move(changed); }
    /// Starts the followed root's interpreter again (false without a root;
    /// a failure to start becomes the problem).
    bool restart();

    bool hasAdapter() const { return adapter_ != nullptr; }
    float width() const { return width_; }
    float height() const { return height_; }
    float scale() const { return scale_; }

private:
    ViewTraits traits_;
    std::unique_ptr<IAdapterPort> adapter_;
    std::function<void()> wake_;
    DelegateLog log_;
    float width_ = 0.0f;
    float height_ = 0.0f;
    float scale_ = 1.0f;
    slint::ComponentBase* component_ = nullptr;
    WindowProblem startProblem_;
    std::function<void()> problemListener_;
};

} // namespace JOX::views

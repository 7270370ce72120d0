#pragma once

#include <views_contract/native_window.h>
#include <views_contract/window_problem.h>

#include <functional>

namespace JOX {

/// What every library window starts with. The calling order every window
/// relies on: the log sink and the application are registered, then
/// `initializeWindow`, `setGeometry`, `refreshGUI(true)`; afterwards any
/// setter, `refreshGUI(false)` on every tick of the holder's 10 ms timer
/// (which runs while the window's page is shown, with one tick at once when
/// it is shown again, and only while the window says it has refresh work:
/// see `hasRefreshWork`),
/// `resizeWindow` and `setScaleFactor` on panel events, and finally
/// `destroyWindow`. Until `initializeWindow` has returned true, and after
/// `destroyWindow`, setters do nothing and `getHWND` gives null.
/// UI thread only.
class IJOXLibraryWindow {
public:
    virtual ~IJOXLibraryWindow();
    /// Creates the user interface as a child of `parent` with this client
    /// size in pixels and display scale; a size or scale that is not
    /// positive means the view's own default. False when it cannot (a null
    /// parent among the reasons); the window then stays uninitialised.
    virtual bool initializeWindow(NativeWindow parent, float width, float height, float scale) = 0;
    /// Removes the user interface; the object stays and may be initialised
    /// again.
    virtual void destroyWindow() = 0;
    /// Places and sizes the child window inside its parent, in pixels.
    virtual void setGeometry(int x, int y, int width, int height) = 0;
    /// New client size in pixels; the window lays itself out and redraws.
    virtual void resizeWindow(int width, int height) = 0;
    /// New display scale; a value that is not positive is ignored.
    virtual void setScaleFactor(float scale) = 0;
    /// With true repaints at once; with false repaints only when a repaint
    /// is pending, and otherwise runs the toolkit's due timers and
    /// animations.
    virtual void refreshGUI(bool immediate) = 0;
    /// The window's own periodic work, at the interval of
    /// `getRefreshGUITimerFreq`.
    virtual void refreshGUITimer() = 0;
    /// Interval in milliseconds at which the window wants `refreshGUITimer`;
    /// 0 means never.
    virtual unsigned int getRefreshGUITimerFreq() = 0;
    /// Whether `refreshGUI(false)` has work now or may get some without
    /// being told (a repaint pending, toolkit timers running in this
    /// process). Asked after each refresh tick: while it is false the
    /// holder's refresh timer sleeps, so an idle window does not wake the
    /// event loop 100 times a second. A window that answers false must call
    /// the wake-up of `setRefreshWakeup` as soon as it has work again; the
    /// next tick then comes within the usual 10 ms. The default (true) keeps
    /// the timer running, for windows that poll a model on every tick.
    virtual bool hasRefreshWork() { return true; }
    /// The call that wakes the holder's sleeping refresh timer (empty:
    /// none). The window keeps it until it is replaced; calling it is cheap
    /// and may happen inside any of the window's operations.
    virtual void setRefreshWakeup(std::function<void()> wake) { (void)wake; }
    /// Why the window shows nothing of its own now (None while it works,
    /// and before `initializeWindow`): a window that could not be created,
    /// or whose interpreter ended and was not started again.
    virtual WindowProblem problem() const { return {}; }
    /// Called whenever `problem()` may have changed (its interpreter ended,
    /// or was started again); empty: nobody is told.
    virtual void setProblemListener(std::function<void()> changed) { (void)changed; }
    /// Starts the window's interpreter again, keeping what the window was
    /// told; false when the window has nothing to start again (it was never
    /// created: the caller creates it anew).
    virtual bool restartWindow() { return false; }
};

} // namespace JOX

#pragma once

#include <memory>
#include <string>

namespace JOX {

class IGUIMeterUpdater;
class IJOXCustomKeyHandler;
class IJOXDisplayManager;
class IJOXEventLoop;
class IJOXGUIControl;
class IJOXGUIPEQControl;
class IJOXGUIWindowSupervisor;
class IJOXMeterListener;
class IJOXWindowLog;
class IPluginNotifListener;

/// One plug-in editor window of the UI library, opened inside a host's
/// parent window. Every operation on the UI thread that runs the window's
/// event loop (without a loop: the thread that calls `processEvents`).
class IJOXGUIWindow {
public:
    /// The posted message that carries a meter tick to the window.
    static constexpr unsigned TimerMessage = 1025;

    virtual ~IJOXGUIWindow() = default;

    /// The window logs through it (not owned; null: no log).
    virtual void registerLogManager(IJOXWindowLog* log) = 0;
    /// The loop the window watches its descriptors with (not owned; null:
    /// none, the owner pumps `processEvents`). Given before
    /// `initializeAppWindow`; a change while open moves the watches, so a
    /// loop that goes away is first replaced (by null).
    virtual void setEventLoop(IJOXEventLoop* loop) = 0;
    /// Opens the window inside `parent` (an X11 window id carried in the
    /// pointer) at the size in pixels. `type` selects the layout of the
    /// product. False when it cannot be opened.
    virtual bool initializeAppWindow(void* parent, int type, bool mono, float width, float height, float scale) = 0;
    virtual void registerWindowSupervisor(IJOXGUIWindowSupervisor* supervisor) = 0;
    /// Receives the window's own Ctrl and Super presses and releases (not
    /// owned; null: none).
    virtual void registerCustomKeyHandler(IJOXCustomKeyHandler* handler) = 0;
    virtual void registerMeterUpdater(IGUIMeterUpdater* updater) = 0;

    virtual std::shared_ptr<IJOXGUIControl> getGUIController() = 0;
    virtual std::shared_ptr<IJOXGUIPEQControl> getPEQController() = 0;
    virtual std::shared_ptr<IPluginNotifListener> getGUINotifListener() = 0;
    virtual std::shared_ptr<IJOXMeterListener> getMeterListener() = 0;
    virtual std::shared_ptr<IJOXDisplayManager> getDisplayManager() = 0;

    /// Places and sizes the window inside its parent.
    virtual void setGeometry(int x, int y, int width, int height) = 0;
    virtual void resizeWindow(int width, int height) = 0;
    /// Whether the layout accepts that size (at least the minimum size).
    virtual bool validWindowSize(int width, int height) = 0;
    virtual void setMinSize(int width, int height) = 0;
    /// Leaves the values unchanged when no minimum is set.
    virtual void getMinSize(int& width, int& height) = 0;
    virtual void setScaleFactor(float scale) = 0;
    /// The display's own scale (an embedding program's).
    virtual void applyDisplayScaleFactor(float scale) = 0;
    virtual void setResizeFromScreenAnchor(bool screenAnchor) = 0;

    /// Redraws from the current values (`full`: everything).
    virtual void refreshGUI(bool full) = 0;
    /// Refreshes the meters (asks the meter updater, then draws them).
    virtual void refreshGUITimer() = 0;
    /// The meter refresh interval in ms; 0: no meter refresh wanted.
    virtual unsigned getRefreshGUITimerFreq() = 0;
    /// The native window (an X11 window id in the pointer); null when closed.
    virtual void* getHWND() = 0;
    /// A key for the focused field: a UTF-8 text (special keys as the
    /// toolkit's key texts).
    virtual void handleKeyEvent(const std::string& text, bool pressed) = 0;
    /// Handles what is pending (display events, posted messages) without
    /// waiting. For owners without an event loop.
    virtual void processEvents() = 0;
    /// Closes the window; later calls do nothing. The object may live on.
    virtual void destroyWindow() = 0;
};

} // namespace JOX

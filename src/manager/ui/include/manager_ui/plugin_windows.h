#pragma once
// The two native windows a hosted plug-in editor lives in: a detached
// top-level window per unit, and a borderless overlay placed over a
// rectangle of the manage window (or of a detached window) whose X11 window
// is the editor's parent. Both only report to their owner; neither decides
// what a close means. UI thread only.

#include <functional>
#include <memory>

class wxFrame;
class wxString;
class wxWindow;

namespace JOX {

/// The window title for a UTF-8 text: "Lorvenix" when the text is null,
/// empty or not valid UTF-8.
wxString windowTitleFromUtf8(const char* text);

class DetachedPluginWindow {
public:
    DetachedPluginWindow() = default;
    ~DetachedPluginWindow();
    DetachedPluginWindow(const DetachedPluginWindow&) = delete;
    DetachedPluginWindow& operator=(const DetachedPluginWindow&) = delete;

    /// A hidden frame with a caption, close and minimize boxes, no resize
    /// border and the dark title bar; its client area `clientWidth` x
    /// `clientHeight`. An earlier window (and its callbacks) goes first.
    bool create(int clientWidth, int clientHeight, const char* utf8Title);
    /// Safe without a window; the callbacks are released either way.
    void destroy();
    void show();
    /// Restores a minimized window, raises it and asks for the focus.
    void bringToFront();
    /// The window icon from an image file; a null or unreadable one is ignored.
    void setIcon(const char* imagePath);
    void setClientSize(int width, int height);
    void setPosition(int x, int y);
    /// Outer position on screen and client size; false without a window.
    bool getGeometry(int& x, int& y, int& width, int& height) const;
    /// Called when the user asks to close (title bar, Alt+F4); the window stays.
    void setOnClose(std::function<void()> onClose);
    /// Called with the new client size (not while minimized).
    void setOnResize(std::function<void(int, int)> onResize);

    /// The frame, for parenting an overlay; null without a window.
    wxFrame* frame() const { return frame_; }

private:
    void bindEvents();
    void onCloseEvent(bool canVeto);
    void onSizeEvent();

    wxFrame* frame_ = nullptr;
    // What the frame's handlers reach this object through: cleared when the
    // window goes, so that late events (a top-level window is deleted when
    // the loop is idle) never reach a destroyed owner.
    std::shared_ptr<DetachedPluginWindow*> link_;
    std::function<void()> onClose_;
    std::function<void(int, int)> onResize_;
};

class PluginOverlayWindow {
public:
    PluginOverlayWindow() = default;
    ~PluginOverlayWindow();
    PluginOverlayWindow(const PluginOverlayWindow&) = delete;
    PluginOverlayWindow& operator=(const PluginOverlayWindow&) = delete;

    /// A hidden borderless child of `parent` at (x, y, width, height) in the
    /// parent's client coordinates. An earlier overlay goes first; false for
    /// a null parent.
    bool create(wxWindow* parent, int x, int y, int width, int height);
    void destroy();
    /// Moves and sizes the overlay, raised over its siblings, keeping whether
    /// it is shown.
    void setBounds(int x, int y, int width, int height);
    void show();

    bool visible() const { return visible_; }
    wxWindow* window() const { return window_; }
    wxWindow* parent() const { return parent_; }
    /// The X11 window id the plug-in editor is attached to (as the
    /// "X11EmbedWindowID" parent); null without an overlay.
    void* nativeParent() const;

private:
    wxWindow* parent_ = nullptr;
    wxWindow* window_ = nullptr;
    bool visible_ = false;
};

} // namespace JOX

#pragma once

#include <frame_view/ijox_event_loop.h>
#include <frame_view/ijox_window_log.h>

#include <slint/platform.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#ifndef FRAME_VIEW_EXPORT
#define FRAME_VIEW_EXPORT __attribute__((visibility("default")))
#endif

/// The timers of the toolkit as `MyWindowAdapter::requestRedraw` asks them.
/// The interpreter process runs its own timers and animations, so the
/// default clock never has one due; tests install their own.
class FRAME_VIEW_EXPORT IToolkitClock {
public:
    virtual ~IToolkitClock() = default;
    /// Time until the next timer is due; none when no timer runs.
    virtual std::optional<std::chrono::milliseconds> untilNextTimer() = 0;
    /// Runs the timers and animations that are due.
    virtual void updateTimersAndAnimations() = 0;
};

/// The native side of one toolkit window inside a program's parent window.
///
/// The interpreter draws its window itself, in a process of its own, as a
/// top-level window (found by its _NET_WM_PID). The adapter makes that window
/// a child of the parent (the program's panel): from then on it is part of
/// the program's window for the server and for any window manager, so it
/// moves, is minimised, restored, stacked and covered with it, and has no
/// frame or taskbar entry of its own. A window manager that framed the
/// window when the process mapped it is first asked to let it go
/// (withdrawn). The interpreter learns the window's place before it may map
/// it: on the screen while it is a top-level, in the parent once it is the
/// parent's child.
///
/// The interpreter redraws only what changed since its last frame, while a
/// window that is exposed again (its page shown, the program restored or
/// uncovered) lost its pixels: the adapter has it drawn whole then. A click
/// on the window gives it the keyboard (the window manager gives it to the
/// program's top-level window only); a click elsewhere in the program gives
/// it back. The adapter keeps the shape the program cut into the window
/// across moves and a restart of the interpreter (a new scale), and lets the
/// process show the window only while the parent is viewable.
///
/// Threads: the UI thread only.
class FRAME_VIEW_EXPORT MyWindowAdapter : public slint::platform::WindowAdapter {
public:
    /// One rectangle of a shape, in window pixels.
    struct ShapeRect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    MyWindowAdapter(unsigned long parent, float width, float height, float scale, JOX::IJOXWindowLog* log);
    ~MyWindowAdapter() override;
    MyWindowAdapter(const MyWindowAdapter&) = delete;
    MyWindowAdapter& operator=(const MyWindowAdapter&) = delete;

    /// Places the window at (x, y) of the parent with this size (pixels).
    /// Returns true (the result is ignored by the views).
    bool setWindowPos(int x, int y, int width, int height);
    /// Gives the toolkit window the adapter's scale factor and the logical
    /// size width/scale x height/scale (rounded half up), logs
    /// "Resize x: <width>, y: <height>" through the log delegate, and marks
    /// a redraw as pending. A window not bound yet gets only the log line.
    void resize(std::uint32_t width, std::uint32_t height);
    /// Repaints when a redraw is pending, the second redraw flag is set or
    /// `immediate`; otherwise runs the toolkit's timers when one is due now.
    void requestRedraw(bool immediate);
    void setLogDelegate(JOX::IJOXWindowLog* log) { log_ = log; }
    /// Stored only: the toolkit gets it with the next `resize`.
    void setScaleFactor(float scale) { scale_ = scale; }
    float scaleFactor() const { return scale_; }

    /// The interpreter's window (0 while it has none): what the views'
    /// `getHWND` names.
    unsigned long nativeWindow() const;
    /// The parent window (the program's panel) the window is made the
    /// child of.
    unsigned long parentWindow() const { return parent_; }
    /// Cuts the window to these rectangles (empty: the whole window again);
    /// kept across moves and restarts.
    void setShape(std::vector<ShapeRect> rects);

    /// Runs the toolkit's timers through `clock` (null: the interpreter's
    /// process runs them, none is ever due here).
    void setToolkitClock(IToolkitClock* clock);
    void setSecondRedraw(bool on);
    bool redrawPending() const { return redrawPending_; }
    /// Whether `requestRedraw(false)` has work now or may get some by
    /// itself: a repaint pending, the second redraw on, a toolkit clock of
    /// this process installed (its timers may start at any time), or a
    /// window manager yet to let go of the window. With the interpreter's
    /// own clock and nothing pending there is none.
    bool hasRefreshWork() const;
    /// Called (UI thread) whenever the adapter goes from no refresh work to
    /// some; empty: nobody is told.
    void setRefreshWakeup(std::function<void()> wake) { wake_ = std::move(wake); }
    /// Counts of repaints asked of the native window (invalidations) and
    /// of those painted at once.
    unsigned invalidations() const { return invalidations_; }
    unsigned immediatePaints() const { return immediatePaints_; }
    /// Whether the interpreter's window is the parent's child now.
    bool embedded() const;

    // slint::platform::WindowAdapter
    void request_redraw() override;
    float scale_factor() const override { return scale_; }
    void set_visible(bool visible) override;
    void renderer_started(int pid) override;

private:
    struct Native;
    /// Places the window and handles what that and the server report,
    /// until nothing moves.
    void follow();
    void placeOnce();
    /// Tells the process where its window lies (on the screen, or in the
    /// parent once embedded).
    void tellPlace();
    /// Calls the wake-up when `hadWork` was false and there is work now.
    void wakeIfWorkAppeared(bool hadWork);

    unsigned long parent_ = 0;
    int offsetX_ = 0;
    int offsetY_ = 0;
    int width_ = 0;
    int height_ = 0;
    float scale_ = 1.0f;
    JOX::IJOXWindowLog* log_ = nullptr;
    IToolkitClock* clock_ = nullptr;
    bool redrawPending_ = false;
    bool secondRedraw_ = false;
    bool visible_ = false;
    unsigned invalidations_ = 0;
    unsigned immediatePaints_ = 0;
    std::vector<ShapeRect> shape_;
    std::function<void()> wake_;
    std::unique_ptr<Native> native_;
};

/// Prepares the adapter of the next toolkit window: the platform that
/// `AppView::initializeSlint` installs hands the adapter recorded last to
/// the next component that is created.
class FRAME_VIEW_EXPORT WindowAdapterFactory {
public:
    /// `parent` carries the X11 window id of the program's panel.
    static void recordWindowAdapter(void* parent, float width, float height, float scale, JOX::IJOXWindowLog* log);
    /// The adapter prepared last (null before any); owned by frame_view.
    static MyWindowAdapter* get();
    /// The UI loop the layer's descriptors are watched with (null: GLib's
    /// default main context, the one wxGTK runs). UI thread.
    static void setEventLoop(JOX::IJOXEventLoop* loop);
};

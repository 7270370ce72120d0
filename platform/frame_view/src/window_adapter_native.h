#pragma once
// The X11 side of MyWindowAdapter: its own display connection, the
// interpreter's window it adopted, and the windows it follows.

#include <frame_view/window_adapter.h>

#include <X11/Xlib.h>

#include <vector>

struct MyWindowAdapter::Native {
    Display* display = nullptr;
    /// The interpreter's top-level window; 0 until found.
    Window window = 0;
    /// The process whose window is sought (0: none runs).
    int pid = 0;
    /// The parent and its ancestors below the root, parent first; the last
    /// is the parent's top-level.
    std::vector<Window> chain;
    /// Whether the adapter unmapped the window (its parent is hidden).
    bool hiddenWithParent = false;
    /// Where the adapter last put the window (root coordinates).
    MyWindowAdapter::ShapeRect placed;
    slint::Subscription watch;

    /// Handles the queued events; true when one may have moved something.
    bool drainEvents();
    /// Whether `target` is the next shown window above the parent's top-level.
    bool stackedAbove(Window target) const;

    /// Finds a mapped top-level window of `pid` (0 when none).
    Window findWindowOf(int pid) const;
    /// Selects structure events on the parent's chain and substructure
    /// events on the root (to see the interpreter's window appear).
    void followChain(Window parent);
    /// Decorations off, transient for the parent's top-level.
    void prepare(Window window) const;
    void applyShape(const std::vector<MyWindowAdapter::ShapeRect>& rects) const;
};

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
    /// Whether the adapter unmapped the window itself (its place or the
    /// window is hidden); the process maps it again when it shows it.
    bool unmapped = false;
    /// Where the adapter last put the window (root coordinates).
    MyWindowAdapter::ShapeRect placed;
    slint::Subscription watch;

    /// Handles the queued events; true when one may have moved something.
    bool drainEvents();
    /// Whether `target` is the next shown window above the parent's top-level.
    bool stackedAbove(Window target) const;

    /// Where the window belongs on the screen: (offsetX, offsetY) of the
    /// parent in root coordinates; returns whether the parent is viewable.
    bool spotOf(Window parent, int offsetX, int offsetY, int& x, int& y) const;
    /// Unmaps the adopted window now unless the adapter did already.
    void unmapNow();
    /// Takes the process's mapped window as the adapter's own and prepares
    /// it (no frame, transient, the program's shape); no-op while none is
    /// mapped.
    void adopt(const std::vector<MyWindowAdapter::ShapeRect>& shape);
    /// Finds a mapped top-level window of `pid` (0 when none).
    Window findWindowOf(int pid) const;
    /// Selects structure events on the parent's chain and substructure
    /// events on the root (to see the interpreter's window appear).
    void followChain(Window parent);
    /// Decorations off, transient for the parent's top-level.
    void prepare(Window window) const;
    void applyShape(const std::vector<MyWindowAdapter::ShapeRect>& rects) const;
};

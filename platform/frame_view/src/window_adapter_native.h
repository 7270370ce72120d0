#pragma once
// The X11 side of MyWindowAdapter: its own display connection, the
// interpreter's window it embeds into the parent, and the windows it
// follows.

#include <frame_view/window_adapter.h>

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <vector>

struct MyWindowAdapter::Native {
    using Clock = std::chrono::steady_clock;

    Display* display = nullptr;
    /// The interpreter's window; 0 until found.
    Window window = 0;
    /// The process whose window is sought (0: none runs).
    int pid = 0;
    /// The parent and its ancestors below the root, parent first; the last
    /// is the root's child that holds the parent (the program's top-level,
    /// or the window manager's frame around it).
    std::vector<Window> chain;
    /// Whether the window is the parent's child (placed in the parent's
    /// coordinates from then on).
    bool embedded = false;
    /// Since when a window manager that managed the window was asked to let
    /// it go (withdrawn, ICCCM 4.1.4); unset while none was asked.
    std::optional<Clock::time_point> withdrawnAt;
    /// Whether the adapter unmapped the window itself (its place or the
    /// window is hidden); the process maps it again when it shows it.
    bool unmapped = false;
    /// Where the adapter last put the window (parent coordinates).
    MyWindowAdapter::ShapeRect placed;
    /// The window's size as the server last reported it, and whether the
    /// exposures that follow come from a size change (the process draws a
    /// new size whole by itself).
    int reportedWidth = 0;
    int reportedHeight = 0;
    bool exposedByResize = false;
    /// Whether an exposure asks for the window to be drawn whole.
    bool repaintWanted = false;
    /// The XInput extension's opcode (0: no raw button events, so no focus
    /// on click).
    int inputOpcode = 0;
    slint::Subscription watch;

    /// Handles the queued events; true when one may have moved something.
    bool drainEvents();
    /// Handles an event of the embedded window itself.
    void onWindowEvent(const XEvent& event);

    /// (offsetX, offsetY) of the parent in root coordinates; false when the
    /// parent is gone.
    bool translate(Window parent, int offsetX, int offsetY, int& x, int& y) const;
    bool parentViewable() const;
    /// Unmaps the window now unless the adapter did already.
    void unmapNow();
    /// Finds the process's shown window (0 when none): a child of the root,
    /// or the child of a window manager's frame.
    Window findWindowOf(int pid) const;
    /// Takes `found` (0: none) as the adapter's window and watches it.
    void take(Window found);
    /// Lets go of the window (it ended, or a new process runs).
    void forget();
    /// Makes the taken window the parent's child at (x, y), mapped: a
    /// window a window manager manages is withdrawn first and embedded once
    /// the manager let go of it (or did not within a second). True once
    /// embedded.
    bool embed(Window parent, int x, int y, const std::vector<MyWindowAdapter::ShapeRect>& shape);
    /// Whether a window manager still holds the window (framed, or marked
    /// with a WM_STATE other than withdrawn).
    bool managed() const;
    /// Selects structure events on the parent's chain, substructure events
    /// on the root (to see the interpreter's window appear) and the raw
    /// button events of the pointer (focus on click).
    void followChain(Window parent);
    void selectRawButtons();
    void applyShape(const std::vector<MyWindowAdapter::ShapeRect>& rects) const;
    /// Raises the window above the parent's other children (the program's
    /// own windows there) unless it is the topmost already.
    void keepOnTop() const;

    /// A press or release of a pointer button anywhere: the keyboard goes to
    /// the window when it is pressed, and back to the program's window
    /// under the pointer when a press leaves it for one of those.
    void onButton(bool press, Time time);
    /// Whether the last press was on the window.
    bool pressedInside = false;
    /// The deepest window under the pointer (0 when it is on another screen).
    Window windowUnderPointer() const;
    /// The program's top-level window that holds the parent.
    Window topLevel() const;
    bool inside(Window inner, Window outer) const;
};

#pragma once
// A program's panel on the test's X server: a mapped top-level window that
// a view lays its toolkit window over; and what the tests ask the server of
// other windows. Xlib stays in the .cpp file.

namespace vexo::test {

class XParent {
public:
    XParent(int x, int y, int width, int height);
    ~XParent();
    XParent(const XParent&) = delete;
    XParent& operator=(const XParent&) = delete;
    /// The window id in a pointer, as the programs pass parents.
    void* handle() const;

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
};

/// A window's rectangle on the screen and whether it is viewable.
struct XWindowState {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;
};

/// What the server says of `window` now (all zero when it does not exist).
XWindowState xWindowState(unsigned long window);

/// The viewable window a click at (x, y) on the screen reaches, the
/// deepest one there (0 when none).
unsigned long xWindowAt(int x, int y);

} // namespace vexo::test

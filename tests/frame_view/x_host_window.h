#pragma once
// A program's window on the test's X server: a top-level window with a
// panel inside it, the parent a toolkit window is laid over. Xlib stays in
// the .cpp: its macros clash with GoogleTest.

#include <utility>

namespace vexo::test {

class XHostWindow {
public:
    static constexpr int panelX = 20;
    static constexpr int panelY = 30;

    /// A mapped top-level window at (x, y) of width x height pixels (asked of
    /// a window manager as the user's choice) with the panel at (panelX,
    /// panelY) filling the rest but a margin. Returns once it is shown.
    XHostWindow(int x, int y, int width, int height);
    ~XHostWindow();
    XHostWindow(const XHostWindow&) = delete;
    XHostWindow& operator=(const XHostWindow&) = delete;

    /// The panel's X11 window id in a pointer, as parents are passed.
    void* panel() const;
    unsigned long topLevel() const { return top_; }
    /// Where the panel's top-left corner is on the screen now (a window
    /// manager puts its frame around the top-level).
    int panelScreenX() { return panelOrigin().first; }
    int panelScreenY() { return panelOrigin().second; }
    /// Whether `window` is the panel's child.
    bool holds(unsigned long window);
    /// A window of the program's own in the panel, mapped over all of it (as
    /// a toolkit makes its client area or a page's control), made on first
    /// use.
    void coverPanel();
    /// The panel's topmost child (0 when it has none).
    unsigned long topmostInPanel();
    /// The window that has the keyboard now.
    unsigned long focus();
    void move(int x, int y);
    void setMapped(bool mapped);
    /// A second panel at the panel's place, not shown (a page of the program
    /// other than the one shown); made on first use.
    void* otherPage();
    /// Shows the other page in the panel's place, or the panel again.
    void showOtherPage(bool shown);
    /// Button presses the panel received so far.
    int panelPresses();

private:
    std::pair<int, int> panelOrigin();

    void* display_ = nullptr;
    unsigned long top_ = 0;
    unsigned long panel_ = 0;
    unsigned long otherPage_ = 0;
    unsigned long cover_ = 0;
    int presses_ = 0;
};

} // namespace vexo::test

#pragma once
// A program's window on the test's X server: a top-level window with a
// panel inside it, the parent a toolkit window is laid over. Xlib stays in
// the .cpp: its macros clash with GoogleTest.

namespace vexo::test {

class XHostWindow {
public:
    static constexpr int panelX = 20;
    static constexpr int panelY = 30;

    /// A mapped top-level window at (x, y) of width x height pixels with the
    /// panel at (panelX, panelY) filling the rest but a margin.
    XHostWindow(int x, int y, int width, int height);
    ~XHostWindow();
    XHostWindow(const XHostWindow&) = delete;
    XHostWindow& operator=(const XHostWindow&) = delete;

    /// The panel's X11 window id in a pointer, as parents are passed.
    void* panel() const;
    unsigned long topLevel() const { return top_; }
    void move(int x, int y);
    void setMapped(bool mapped);
    /// A second panel at the panel's place, not shown (a page of the program
    /// other than the one shown); made on first use.
    void* otherPage();
    /// Shows the other page in the panel's place, or the panel again.
    void showOtherPage(bool shown);
    /// Button presses the panel received so far.
    int panelPresses();
    /// Whether `window` is the root's child stacked right above the top-level.
    bool directlyAbove(unsigned long window);

private:
    void* display_ = nullptr;
    unsigned long top_ = 0;
    unsigned long panel_ = 0;
    unsigned long otherPage_ = 0;
    int presses_ = 0;
};

} // namespace vexo::test

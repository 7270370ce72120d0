#pragma once
// What a desktop does to a program's windows, on the test's X server: the
// pixels a user sees in a rectangle, the program's top-level window around
// a panel, minimising and restoring it (through the window manager when one
// runs, else as one would: unmapped and mapped again), and who has the
// keyboard. Xlib stays in the .cpp file.

#include <cstdint>
#include <string>
#include <vector>

namespace vexo::test {

/// The screen's pixels in a rectangle, row by row, as 0xRRGGBB; empty when
/// the rectangle is off the screen.
struct XPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    /// How many pixels differ from `other` (all of them when the sizes do).
    std::size_t differences(const XPicture& other) const;
    /// Where the first pixel that differs from `other` is, as "x,y
    /// RRGGBB/RRGGBB" ("" when none does).
    std::string firstDifference(const XPicture& other) const;
    /// How many different colours it holds.
    std::size_t colours() const;
};
XPicture xPicture(int x, int y, int width, int height);

/// Whether a window manager runs on the display (_NET_SUPPORTING_WM_CHECK).
bool xWindowManagerRuns();

/// The top-level window that holds `window`: the window manager's client
/// (marked with WM_STATE) when one runs, else the root's child.
unsigned long xTopLevelOf(unsigned long window);

/// Minimises the top-level window and restores it as a user does: through
/// the window manager (iconify, then activate as a taskbar does), or on a
/// bare server as a window manager would (unmapped, mapped again). Neither
/// waits.
void xMinimise(unsigned long topLevel);
void xRestore(unsigned long topLevel);
/// Whether the window is viewable (it and its ancestors mapped).
bool xViewable(unsigned long window);

/// How many top-level windows of their own the process `pid` has: those a
/// window manager manages, else the root's viewable children.
std::size_t xTopLevelsOf(int pid);

/// The window that has the keyboard.
unsigned long xFocusWindow();

} // namespace vexo::test

#pragma once
// What the test's X server knows of a window. Xlib stays in the .cpp: its
// macros clash with GoogleTest.

#include <map>
#include <string>

namespace vexo::test {

/// How many child windows the X11 window has; -1 when it does not exist.
int xChildCount(unsigned long window);

struct XRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// The window's rectangle in root coordinates; false when it does not exist.
bool xWindowRect(unsigned long window, XRect& rect);

/// The titles ("_NET_WM_NAME", else WM_NAME) of the viewable top-level
/// windows whose "_NET_WM_PID" is `pid`, keyed by window.
std::map<unsigned long, std::string> xShownWindowsOf(long pid);

/// Asks the window to close as a window manager's close box does
/// (WM_DELETE_WINDOW); false when the message could not be sent.
bool xRequestClose(unsigned long window);

/// The size of the default screen's root window; false without a display.
bool xScreenSize(int& width, int& height);

} // namespace vexo::test
